// The store's three ActionScript extension classes as the plug-in registers them.
#ifndef STORE_CLASSES_H
#define STORE_CLASSES_H

#include "Stagecraft.h"

namespace store {

// A kMemberFunction record for a handler of a native class derived from ASExtensionClass.
template <class C>
ae::stagecraft::ASExtensionClass::Method MemberMethod(const char* name,
    void (C::*handler)(ae::stagecraft::StageWindow*, ae::stagecraft::ASObject&, ae::stagecraft::ASValueArray&,
        ae::stagecraft::ASValue&))
{
    return ae::stagecraft::ASExtensionClass::Method::Member(
        name, static_cast<ae::stagecraft::ASExtensionClass::MemberFunction>(handler));
}

inline bool NoEvents()
{
    return false;
}

// The class information records in the order they are registered: "com.bryll.RKWSLib",
// "com.bryll.RKCfgLib", "com.bryll.RKPlayerLibAE".
constexpr int kStoreClassCount = 3;
const ae::stagecraft::ASExtensionClassInfo* const* StoreClassInfos();

}  // namespace store

#endif  // STORE_CLASSES_H
