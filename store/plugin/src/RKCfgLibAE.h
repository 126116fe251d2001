// RKCfgLibAE: the native class behind the ActionScript class "com.bryll.RKCfgLib", the store's
// access to its configuration file (read only) and its settings file (one per service
// environment). All methods are synchronous and run on the runtime thread.
#ifndef RKCFGLIB_AE_H
#define RKCFGLIB_AE_H

#include "Stagecraft.h"

#define RKCFGLIB_HANDLER_ARGS                                                                                          \
    ae::stagecraft::StageWindow *pStageWindow, ae::stagecraft::ASObject &asObject,                                     \
        ae::stagecraft::ASValueArray &arguments, ae::stagecraft::ASValue &retValToSet

class RKCfgLibAE : public ae::stagecraft::ASExtensionClass {
public:
    static const ae::stagecraft::ASExtensionClassInfo& ClassInfo();
    static ASExtensionClass* ConstructInstance(ae::stagecraft::StageWindow* pStageWindow,
        ae::stagecraft::ASObject& asObject, ae::stagecraft::ASValueArray& arguments);
    static void DestructInstance(ae::stagecraft::StageWindow* pStageWindow, ae::stagecraft::ASObject& asObject);

    void init(RKCFGLIB_HANDLER_ARGS);
    void setFile(RKCFGLIB_HANDLER_ARGS);
    void read(RKCFGLIB_HANDLER_ARGS);
    void write(RKCFGLIB_HANDLER_ARGS);
    void selectEnv(RKCFGLIB_HANDLER_ARGS);
    void clearEnv(RKCFGLIB_HANDLER_ARGS);

private:
    static const char* GetClassName();
    static void GetMethods(ae::stagecraft::ASMethodArray& arrayToFill);

    // Rewrites the settings file in the configuration's format version when the configuration
    // announces a newer one, keeping only the token and the device identifier.
    void checkXMLupgrade();
    // Moves an old settings file into the current folder layout and empties the old cache folder.
    void MoveOldSettings(const AEString& oldSettings, const AEString& oldCache);

    AEString m_ConfigurationFile;
    AEString m_SettingsFile;
    AEString m_SettingsFileBase;
};

#endif  // RKCFGLIB_AE_H
