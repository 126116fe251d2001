// Flash runtime interfaces that extension classes, plug-ins and launchers use: ActionScript
// values and objects, extension classes, stage windows, the IStagecraft runtime object and the
// graphics driver's planes. All of them are abstract: the runtime implements them, so code in a
// host process calls them without linking against the runtime.
//
// Threading: only the runtime thread touches ASValue and ASObject. StageWindow::DispatchEvent,
// the key dispatch calls and every IStagecraft dispatch may be called from any thread.
#ifndef AE_STAGECRAFT_H
#define AE_STAGECRAFT_H

#include <cstdint>

#include "AEKernel.h"

// Key that ends the running movie.
enum : uint32_t { AEKEY_TERMINATEANIMATION = 0x400100 };

namespace ae {
namespace stagecraft {

class ASObject;
class ASExtensionClass;
class StageWindow;

// One ActionScript value. Values made by the runtime belong to it.
class ASValue {
public:
    enum Type {
        kTypeVoid = 0,
        kTypeNull = 1,
        kTypeUndefined = 2,
        kTypeInteger = 3,
        kTypeNumber = 4,
        kTypeString = 5,
        kTypeBoolean = 6,
        kTypeObject = 7,
    };

    virtual Type GetType() const = 0;
    virtual int32_t ReadInt() const = 0;
    virtual double ReadNumber() const = 0;
    virtual AEString ReadString() const = 0;
    virtual bool ReadBool() const = 0;
    virtual ASObject* ReadObject() const = 0;  // null unless the value holds an object

    virtual void SetInt(int32_t value) = 0;
    virtual void SetNumber(double value) = 0;
    virtual void SetString(const char* value) = 0;  // null sets the empty string
    virtual void SetBool(bool value) = 0;
    virtual void SetObject(ASObject* object) = 0;  // null sets null
    virtual void SetNull() = 0;
    virtual void SetUndefined() = 0;

protected:
    virtual ~ASValue() {}
};

// The argument list of an extension method.
typedef AEArray<ASValue*> ASValueArray;

// A live ActionScript object.
class ASObject {
public:
    // Calls an ActionScript method synchronously; the result value belongs to the runtime
    // (undefined when the method does not exist).
    virtual ASValue* CallMethod(
        const char* name, ASValue* arg0 = nullptr, ASValue* arg1 = nullptr, ASValue* arg2 = nullptr) = 0;
    virtual ASValue* GetProperty(const char* name) = 0;
    virtual bool SetProperty(const char* name, ASValue* value) = 0;
    virtual uint32_t GetArrayLength() = 0;
    virtual ASValue* GetArrayElement(uint32_t index) = 0;
    virtual bool IsValid() = 0;
    virtual bool IsInstanceOf(const char* className) = 0;

    // Keeps the object alive for a native holder; returns the pointer to keep.
    virtual ASObject* AddRef() = 0;
    virtual void Release() = 0;

    // While updates are started the runtime polls the native instance's OnUpdate.
    virtual void StartUpdates() = 0;
    virtual void StopUpdates() = 0;

    // The native instance of an extension-class object (null for other objects).
    virtual ASExtensionClass* GetClassInstance() = 0;

    virtual ASValue* CreateASValue() = 0;  // an undefined value
    virtual ASValue* CreateASValue(int32_t value) = 0;
    virtual ASValue* CreateASValue(const char* value) = 0;
    // "Object", "Array", "Date" (constructor arguments optional).
    virtual ASObject* CreateASObject(const char* className, ASValueArray* args = nullptr) = 0;

protected:
    virtual ~ASObject() {}
};

// Base of every native extension class.
class ASExtensionClass {
public:
    typedef void (ASExtensionClass::*MemberFunction)(
        StageWindow* pStageWindow, ASObject& asObject, ASValueArray& arguments, ASValue& retValToSet);
    typedef void (*StaticFunction)(
        StageWindow* pStageWindow, ASObject& asObject, ASValueArray& arguments, ASValue& retValToSet);

    enum MethodType { kMemberFunction = 0, kStaticFunction = 1 };

    // One method of the class: a member function of the native instance, or a static function
    // that gets the same arguments without one.
    struct Method {
        const char* m_pName;
        MethodType m_type;
        MemberFunction m_pMemberFunction;
        StaticFunction m_pStaticFunction;

        static Method Member(const char* name, MemberFunction f) { return Method{name, kMemberFunction, f, nullptr}; }
        static Method Static(const char* name, StaticFunction f) { return Method{name, kStaticFunction, nullptr, f}; }
    };

    // Polled on the runtime thread while updates are started on the object.
    virtual void OnUpdate(StageWindow* pStageWindow, ASObject& asObject) {}
    virtual ~ASExtensionClass() {}
};

typedef AEArray<ASExtensionClass::Method> ASMethodArray;

// What a stage window needs to make an extension class constructible.
struct ASExtensionClassInfo {
    const char* (*GetClassName)();
    void (*GetMethods)(ASMethodArray& arrayToFill);
    bool (*FiresEvents)();
    ASExtensionClass* (*ConstructInstance)(StageWindow* pStageWindow, ASObject& asObject, ASValueArray& arguments);
    void (*DestructInstance)(StageWindow* pStageWindow, ASObject& asObject);
};

// One running movie.
class StageWindow {
public:
    virtual bool RegisterExtensionClass(const ASExtensionClassInfo& info) = 0;
    virtual bool DispatchEvent(const char* eventClass, const char* value) = 0;
    virtual void DispatchKeyDown(uint32_t key, bool repeat) = 0;
    virtual void DispatchKeyUp(uint32_t key) = 0;
    virtual void Terminate() = 0;  // ends the movie at once
    virtual void GetSWFStageDims(int32_t& width, int32_t& height) = 0;

protected:
    virtual ~StageWindow() {}
};

typedef AEArray<StageWindow*> StageWindowSet;

struct Rect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// A drawing plane of the graphics driver.
class Plane {
public:
    virtual uint32_t GetWidth() = 0;
    virtual uint32_t GetHeight() = 0;
    virtual void Refresh() = 0;  // redraws the plane from the runtime's content

protected:
    virtual ~Plane() {}
};

// The runtime's graphics driver ("IGraphicsDriver"): planes by class name ("DirectFBPlane").
class IGraphicsDriver {
public:
    virtual Plane* GetPlane(const char* planeClass) = 0;

protected:
    virtual ~IGraphicsDriver() {}
};

// Told by the runtime about the windows it runs.
class StageWindowNotifier {
public:
    enum Event {
        kOnRunStart = 0,
        kOnRunEnd = 1,
        kOnOutputPlaneUpdate = 12,
    };

    virtual void OnStageWindowRunEvent(StageWindow* pStageWindow, Event event) = 0;
    virtual void OnStageWindowPlaneEvent(StageWindow* pStageWindow, Event event, Plane* pPlane, const Rect& rect) = 0;
    virtual ~StageWindowNotifier() {}
};

enum MouseButton { kMouseButtonLeft = 0, kMouseButtonRight = 1, kMouseButtonMiddle = 2 };

// The runtime object ("IStagecraft"): creates, runs and destroys stage windows and takes device
// input for the running movie.
class IStagecraft {
public:
    int m_ExitCode = 0;                                     // the movie's exit code
    StageWindowNotifier* m_pStageWindowNotifier = nullptr;  // handed to every new window

    virtual AEError CreateStageWindows(StageWindowSet& set, int argc, char** argv, int maxWindows) = 0;
    virtual bool RunStageWindows(StageWindowSet& set) = 0;  // returns when the movies have ended
    virtual void DestroyStageWindows(StageWindowSet& set) = 0;
    virtual void PrintUsage(const char* programName, int indent, int flags) = 0;

    virtual bool DispatchEvent(const char* eventClass, const char* value) = 0;
    virtual void DispatchKeyDown(uint32_t key, bool repeat) = 0;
    virtual void DispatchKeyUp(uint32_t key) = 0;
    virtual void DispatchMouseButtonDown(MouseButton button, uint16_t x, uint16_t y, bool inside) = 0;
    virtual void DispatchMouseButtonUp(MouseButton button, uint16_t x, uint16_t y, bool inside) = 0;
    virtual void DispatchMouseMove(uint16_t x, uint16_t y) = 0;
    virtual void DispatchFontChangeEvent() = 0;
    virtual void DispatchForceScreenUpdate() = 0;

    virtual bool GetScriptStruckStatus() = 0;  // frozen: the runtime's name; true while the movie's script is stuck
    virtual void SetKeyBoardMode(uint32_t mode) = 0;
    virtual uint32_t GetKeyBoardMode() = 0;
    virtual int GetExecutePID() = 0;
    virtual int GetDisplayMode() = 0;

protected:
    virtual ~IStagecraft() {}
};

}  // namespace stagecraft
}  // namespace ae

#endif  // AE_STAGECRAFT_H
