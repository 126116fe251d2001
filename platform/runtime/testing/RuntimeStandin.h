// Test side of the stand-in Flash runtime (libIAEKernel.so).
//
// A test drives the runtime in-process: it registers extension classes on a stage window,
// constructs and kills instances, calls methods by name with ActionScript values, pumps the
// OnUpdate polling, and then reads what happened (keys, events, registrations, reference counts,
// misuse). The thread that calls Runtime::Reset is the runtime thread.
//
// Read rules (what the real runtime leaves open; tests rely on them):
//   - GetProperty of a missing name, GetArrayElement past the end, and CallMethod of a method an
//     object does not have yield an undefined value (never null).
//   - ReadInt: integer as is; number truncated toward zero (0 when out of range); boolean 1/0;
//     anything else (string, null, undefined, void, object) 0.
//   - ReadNumber: integer or number as is; boolean 1/0; anything else 0.
//   - ReadString: string as is; integer in decimal; number as "%.15g"; boolean "true"/"false";
//     anything else "".
//   - ReadBool: boolean as is; integer or number non-zero; string non-empty; object true;
//     anything else false.
//   - ReadObject: the object for an object value (also a killed one: IsValid tells), else null.
//   - GetArrayLength of something that is not an "Array" is 0. IsInstanceOf compares the class
//     name the object was created with ("Object", "Array", "Date", an extension class name,
//     "Callback" for callback objects).
//   - GetProperty returns a fresh copy of the stored value; SetProperty stores a copy.
//   - An "Array" answers CallMethod("push", v) by appending a copy of v; it returns the new length.
//   - Values and objects live until Reset; a killed object stays readable (IsValid false).
//
// Misuse is recorded as a violation (Violations()), not a crash: an ASValue or ASObject used
// off the runtime thread, a mutex locked twice by one thread, unlocked by a thread that does not
// hold it or destroyed while held, a block freed with another selector than it was allocated
// with or freed twice, Release without a matching AddRef, and DestructInstance run twice.
#ifndef AE_RUNTIME_STANDIN_H
#define AE_RUNTIME_STANDIN_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Stagecraft.h"

namespace rtstandin {

using ae::stagecraft::ASExtensionClassInfo;
using ae::stagecraft::ASObject;
using ae::stagecraft::ASValue;
using ae::stagecraft::StageWindow;

struct KeyEvent {
    bool down;  // false: key up
    uint32_t key;
    bool repeat;          // the flag of a key down
    StageWindow* window;  // null when sent through IStagecraft
    std::chrono::steady_clock::time_point at;
};

struct DispatchedEvent {
    std::string eventClass;
    std::string value;
    StageWindow* window;  // null when sent through IStagecraft
    std::thread::id thread;
};

struct Registration {
    StageWindow* window;
    std::string className;
    std::vector<std::string> methods;  // in the order GetMethods appended them
    std::vector<int> types;            // kMemberFunction / kStaticFunction per method
    bool firesEvents;
};

// One ActionScript call received by a callback object.
struct RecordedCall {
    std::string method;
    std::vector<ASValue*> args;          // copies, owned by the runtime
    std::vector<std::string> described;  // Describe() of each argument at the time of the call
};

class Runtime {
public:
    static Runtime& Get();

    // Forgets everything: kills live extension objects (DestructInstance), frees values and
    // objects, clears logs, violations and scripted results. The calling thread becomes the
    // runtime thread.
    void Reset();

    IAEKernel* Kernel();
    ae::stagecraft::IStagecraft* Stagecraft();

    // --- scripting ---
    StageWindow* NewWindow(int32_t width = 1280, int32_t height = 720);
    void SetInterfaceMissing(const char* name, bool missing = true);  // "IStagecraft", "IGraphicsDriver"
    void SetPlaneSize(uint32_t width, uint32_t height);

    // --- values and objects (runtime thread) ---
    ASValue* Int(int32_t v);
    ASValue* Number(double v);
    ASValue* Str(const char* v);
    ASValue* Bool(bool v);
    ASValue* Null();
    ASValue* Undefined();
    ASValue* Obj(ASObject* o);
    ASObject* NewObject(const std::vector<std::pair<std::string, ASValue*>>& properties = {});
    ASObject* NewArray(const std::vector<ASValue*>& elements = {});
    // A callback object: records every method called on it and then runs onCall (which may call
    // back into the plug-in). onCall's result, if not null, is what CallMethod returns.
    ASObject* NewCallback(std::function<ASValue*(const RecordedCall&)> onCall = {});
    std::vector<RecordedCall> Calls(ASObject* callback);

    // Constructs an instance of a class registered on the window (null when the class is unknown
    // or ConstructInstance gives no instance).
    ASObject* Construct(StageWindow* window, const char* className, const std::vector<ASValue*>& args = {});
    // Calls a method by name; returns the value the handler set (null when there is no such method
    // or the object is dead).
    ASValue* Call(ASObject* object, const char* method, const std::vector<ASValue*>& args = {});
    // The object dies: DestructInstance runs (once) and IsValid turns false.
    void Kill(ASObject* object);

    // Calls OnUpdate of every live object whose updates are started, once.
    void PumpOnce();
    // Pumps until done() holds (true) or the time-out passes (false).
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // --- observation ---
    std::vector<KeyEvent> Keys();
    std::vector<DispatchedEvent> Events();
    std::vector<Registration> Registrations();
    std::vector<std::string> Violations();
    std::vector<std::string> DebugOutput();  // IAEKernel::DebugPrintf texts
    int Terminations(StageWindow* window);   // StageWindow::Terminate calls
    int RefCount(ASObject* object);          // AddRef minus Release
    bool UpdatesStarted(ASObject* object);
    int Destructions(ASObject* object);  // DestructInstance calls
    size_t LiveBlocks();                 // allocator blocks not yet freed
    size_t LiveMutexes();

    // Describes a value for assertions: 1, 2.5, "text", true, null, undefined, void,
    // {a:1,b:"x"}, [1,2], Date(2010,1,2,3,4,5), callback, <ClassName>.
    static std::string Describe(const ASValue* value);
    static std::string Describe(ASObject* object);

private:
    Runtime() = default;
};

}  // namespace rtstandin

#endif  // AE_RUNTIME_STANDIN_H
