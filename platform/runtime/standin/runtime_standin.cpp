// Stand-in Flash runtime: kernel, values, objects, stage windows and the IStagecraft object.
#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "RuntimeStandin.h"
#include "runtime_internal.h"

using namespace ae::stagecraft;

namespace rtstandin {

namespace {

// Names an allocator selector for violation messages. Any value outside the three known ones gives
// "unknown".
const char* SelectorName(AEMem_Selector s)
{
    static const char* const kNames[] = {"AE_NEW_DELETE", "AE_VECTOR_NEW_DELETE", "AE_MALLOC_FREE"};
    unsigned i = static_cast<unsigned>(s);
    return i < 3 ? kNames[i] : "unknown";
}

// Wraps the text in double quotes and puts a backslash before each quote and backslash, so a"b
// becomes "a\"b". s must not be null.
std::string Quote(const char* s)
{
    std::string out = "\"";
    for (; *s; ++s) {
        if (*s == '"' || *s == '\\')
            out += '\\';
        out += *s;
    }
    return out + "\"";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// State shared by all parts of the stand-in.

class ValueImpl;
class ObjectImpl;
class WindowImpl;

// Holds the registered info together with the method table that GetMethods fills once at
// registration. Runtime::Call searches that table. The window's classes_ map owns each entry, and
// ObjectImpl::class_ points at it.
struct ClassEntry {
    ASExtensionClassInfo info;
    ASMethodArray methods;
};

struct State {
    std::mutex m;  // guards everything below; never held while calling out of the stand-in
    // Holds the thread that first created State, and Runtime::Reset replaces it with the resetting
    // thread. CheckThread compares each checked call against this.
    std::thread::id runtimeThread = std::this_thread::get_id();
    // Values, objects and windows are owned by unique_ptr, so raw pointers handed out stay valid
    // as the vectors grow, until Reset clears them.
    std::vector<std::unique_ptr<ValueImpl>> values;
    std::vector<std::unique_ptr<ObjectImpl>> objects;
    std::vector<std::unique_ptr<WindowImpl>> windows;
    std::vector<KeyEvent> keys;
    std::vector<DispatchedEvent> events;
    std::vector<Registration> registrations;
    std::vector<std::string> violations;
    std::vector<std::string> debug;
    std::map<std::string, bool> missing;
    // The default plane size is 1280x720, and Runtime::Reset restores it.
    uint32_t planeWidth = 1280, planeHeight = 720;

    std::mutex allocM;  // guards the allocation map (kept across Reset)
    std::map<void*, AEMem_Selector> blocks;
    // Counted by MutexImpl's constructor and destructor outside any lock. Reset does not clear it.
    std::atomic<size_t> liveMutexes{0};
};

State& S()
{
    static State* s = new State;  // never destroyed: plug-ins may still free blocks at exit
    return *s;
}

// The record is taken under the lock, but CallLog runs after the lock is released, following the
// rule on State::m.
void Violation(const std::string& what)
{
    {
        std::lock_guard<std::mutex> lock(S().m);
        S().violations.push_back(what);
    }
    CallLog("VIOLATION " + what);
}

// A call from another thread is only recorded. It still goes ahead.
void CheckThread(const char* call)
{
    if (std::this_thread::get_id() != S().runtimeThread)
        Violation(std::string(call) + " called off the runtime thread");
}

// ---------------------------------------------------------------------------------------------
// Values

class ValueImpl : public ASValue {
public:
    // The comma operator runs the thread check, then returns the type.
    Type GetType() const override { return Touch("ASValue::GetType"), type_; }
    // A Number is truncated toward zero when it lies within int32 range: 3.9 gives 3 and -2.5
    // gives -2. NaN, infinities and 3e9 give 0. Strings are not parsed and give 0.
    int32_t ReadInt() const override
    {
        Touch("ASValue::ReadInt");
        switch (type_) {
        case kTypeInteger:
            return int_;
        case kTypeNumber:
            return (std::isfinite(num_) && num_ > -2147483649.0 && num_ < 2147483648.0) ? static_cast<int32_t>(num_)
                                                                                        : 0;
        case kTypeBoolean:
            return bool_ ? 1 : 0;
        default:
            return 0;
        }
    }
    // Strings, null, undefined, void and objects all read as 0.
    double ReadNumber() const override
    {
        Touch("ASValue::ReadNumber");
        switch (type_) {
        case kTypeInteger:
            return int_;
        case kTypeNumber:
            return num_;
        case kTypeBoolean:
            return bool_ ? 1 : 0;
        default:
            return 0;
        }
    }
    AEString ReadString() const override
    {
        Touch("ASValue::ReadString");
        return AEString(Text().c_str());
    }
    // A string is true whenever it is non-empty, so "0" and "false" are both true. Every object is
    // true.
    bool ReadBool() const override
    {
        Touch("ASValue::ReadBool");
        switch (type_) {
        case kTypeBoolean:
            return bool_;
        case kTypeInteger:
            return int_ != 0;
        case kTypeNumber:
            return num_ != 0;
        case kTypeString:
            return !str_.empty();
        case kTypeObject:
            return true;
        default:
            return false;
        }
    }
    ASObject* ReadObject() const override
    {
        Touch("ASValue::ReadObject");
        return type_ == kTypeObject ? obj_ : nullptr;
    }
    // Each setter changes only the type tag and its own field. Stale fields stay behind, but reads
    // switch on the tag, so they are never seen.
    void SetInt(int32_t v) override { Touch("ASValue::SetInt"), type_ = kTypeInteger, int_ = v; }
    void SetNumber(double v) override { Touch("ASValue::SetNumber"), type_ = kTypeNumber, num_ = v; }
    void SetString(const char* v) override { Touch("ASValue::SetString"), type_ = kTypeString, str_ = v ? v : ""; }
    void SetBool(bool v) override { Touch("ASValue::SetBool"), type_ = kTypeBoolean, bool_ = v; }
    // Setting a null object makes the value null rather than an object.
    void SetObject(ASObject* o) override
    {
        Touch("ASValue::SetObject");
        type_ = o ? kTypeObject : kTypeNull;
        obj_ = o;
    }
    void SetNull() override { Touch("ASValue::SetNull"), type_ = kTypeNull; }
    void SetUndefined() override { Touch("ASValue::SetUndefined"), type_ = kTypeUndefined; }

    // obj_ is copied as a pointer, so a copy refers to the same object and does not duplicate it.
    void CopyFrom(const ValueImpl& o)
    {
        type_ = o.type_, int_ = o.int_, num_ = o.num_, bool_ = o.bool_, str_ = o.str_, obj_ = o.obj_;
    }
    // Text as ReadString gives it, without the thread check.
    std::string Text() const
    {
        char buf[64];
        switch (type_) {
        case kTypeString:
            return str_;
        case kTypeInteger:
            return std::to_string(int_);
        case kTypeNumber:
            // Uses 15 significant digits: 0.1 prints as 0.1 and 1e20 as 1e+20.
            std::snprintf(buf, sizeof buf, "%.15g", num_);
            return buf;
        case kTypeBoolean:
            return bool_ ? "true" : "false";
        // Void, null, undefined and object values have no text.
        default:
            return "";
        }
    }
    // Runtime::Describe uses these two accessors because they skip the thread check.
    Type RawType() const { return type_; }
    ASObject* RawObject() const { return obj_; }
    ~ValueImpl() override = default;

private:
    static void Touch(const char* call) { CheckThread(call); }

    // A value made by NewValue and never set stays void. Describe shows it as "void".
    Type type_ = kTypeVoid;
    int32_t int_ = 0;
    double num_ = 0;
    bool bool_ = false;
    std::string str_;
    ASObject* obj_ = nullptr;
};

// State owns the value until Reset. The lock covers only the push, so building the value happens
// outside it.
ValueImpl* NewValue()
{
    auto v = std::make_unique<ValueImpl>();
    ValueImpl* raw = v.get();
    std::lock_guard<std::mutex> lock(S().m);
    S().values.push_back(std::move(v));
    return raw;
}

// A null source gives a void value. Any non-null source must be a ValueImpl, since it is cast
// without a check.
ValueImpl* CopyValue(const ASValue* from)
{
    ValueImpl* v = NewValue();
    if (from != nullptr)
        v->CopyFrom(*static_cast<const ValueImpl*>(from));
    return v;
}

// ---------------------------------------------------------------------------------------------
// Objects

class ObjectImpl : public ASObject {
public:
    ObjectImpl(std::string className, StageWindow* window) : className_(std::move(className)), window_(window) {}

    // Arguments stop at the first null, so a call with a0 null and a1 set records none. Arguments
    // are copied, so later changes by the caller do not alter the recorded call.
    ASValue* CallMethod(const char* name, ASValue* a0, ASValue* a1, ASValue* a2) override
    {
        CheckThread("ASObject::CallMethod");
        ASValue* given[] = {a0, a1, a2};
        RecordedCall call;
        call.method = name ? name : "";
        for (ASValue* a : given) {
            if (a == nullptr)
                break;
            call.args.push_back(CopyValue(a));
            call.described.push_back(Runtime::Describe(a));
        }
        // An array's push appends the copied arguments and returns the new length. For example,
        // one argument pushed onto two elements returns 3.
        if (className_ == "Array" && call.method == "push") {
            for (ASValue* a : call.args)
                elements_.push_back(static_cast<ValueImpl*>(a));
            ValueImpl* len = NewValue();
            len->SetInt(static_cast<int32_t>(elements_.size()));
            return len;
        }
        // Only Array.push and Callback objects respond. Every other method on every other object
        // gets a fresh void value.
        if (className_ != "Callback")
            return NewValue();  // undefined: no such method
        {
            std::lock_guard<std::mutex> lock(S().m);
            calls_.push_back(call);
        }
        CallLog("Callback " + call.method);
        ASValue* result = onCall_ ? onCall_(call) : nullptr;
        return result ? result : NewValue();
    }
    // Searches the properties in insertion order and returns a copy. A missing name gives
    // undefined.
    ASValue* GetProperty(const char* name) override
    {
        CheckThread("ASObject::GetProperty");
        for (auto& p : props_)
            if (p.first == name)
                return CopyValue(p.second);
        ValueImpl* v = NewValue();
        v->SetUndefined();
        return v;
    }
    // An existing name keeps its place with the new copy. A new name goes at the end, which is the
    // order Describe prints.
    bool SetProperty(const char* name, ASValue* value) override
    {
        CheckThread("ASObject::SetProperty");
        ValueImpl* copy = CopyValue(value);
        for (auto& p : props_)
            if (p.first == name)
                return p.second = copy, true;
        props_.emplace_back(name, copy);
        return true;
    }
    // Any object that is not an Array reports a length of 0.
    uint32_t GetArrayLength() override
    {
        CheckThread("ASObject::GetArrayLength");
        return className_ == "Array" ? static_cast<uint32_t>(elements_.size()) : 0;
    }
    ASValue* GetArrayElement(uint32_t index) override
    {
        CheckThread("ASObject::GetArrayElement");
        if (className_ == "Array" && index < elements_.size())
            return CopyValue(elements_[index]);
        ValueImpl* v = NewValue();
        v->SetUndefined();
        return v;
    }
    bool IsValid() override { return CheckThread("ASObject::IsValid"), alive_; }
    bool IsInstanceOf(const char* className) override
    {
        CheckThread("ASObject::IsInstanceOf");
        return className != nullptr && className_ == className;
    }
    // The count is only tracked, for RefCount. Objects are never freed by it.
    ASObject* AddRef() override
    {
        CheckThread("ASObject::AddRef");
        refs_.fetch_add(1);
        return this;
    }
    void Release() override
    {
        CheckThread("ASObject::Release");
        // fetch_sub returns the count before the decrement. A Release with the count at 0 or below
        // is therefore unmatched, for example the second Release after one AddRef, and the count
        // keeps falling below zero.
        if (refs_.fetch_sub(1) <= 0)
            Violation("ASObject::Release without AddRef on " + className_);
    }
    // PumpOnce reads this flag to choose which objects get OnUpdate. Kill clears it.
    void StartUpdates() override { CheckThread("ASObject::StartUpdates"), updating_ = true; }
    void StopUpdates() override { CheckThread("ASObject::StopUpdates"), updating_ = false; }
    ASExtensionClass* GetClassInstance() override { return CheckThread("ASObject::GetClassInstance"), instance_; }
    ASValue* CreateASValue() override { return CheckThread("ASObject::CreateASValue"), NewValue(); }
    ASValue* CreateASValue(int32_t value) override
    {
        CheckThread("ASObject::CreateASValue");
        ValueImpl* v = NewValue();
        v->SetInt(value);
        return v;
    }
    ASValue* CreateASValue(const char* value) override
    {
        CheckThread("ASObject::CreateASValue");
        ValueImpl* v = NewValue();
        v->SetString(value);
        return v;
    }
    ASObject* CreateASObject(const char* className, ASValueArray* args) override;

    // Stand-in side.
    std::string className_;
    StageWindow* window_;
    // class_ is set only by Runtime::Construct. instance_ holds ConstructInstance's result until
    // Kill clears it. destructions_ counts DestructInstance calls. ctorArgs_ is filled only by
    // CreateASObject and shown by Describe for Date. calls_ is guarded by State::m.
    const ClassEntry* class_ = nullptr;  // extension objects
    ASExtensionClass* instance_ = nullptr;
    bool alive_ = true;
    bool updating_ = false;
    int destructions_ = 0;
    std::atomic<int> refs_{0};
    std::vector<std::pair<std::string, ValueImpl*>> props_;
    std::vector<ValueImpl*> elements_;
    std::vector<ValueImpl*> ctorArgs_;
    std::vector<RecordedCall> calls_;
    std::function<ASValue*(const RecordedCall&)> onCall_;
};

// A null class name becomes "Object".
ObjectImpl* NewObjectImpl(const char* className, StageWindow* window)
{
    auto o = std::make_unique<ObjectImpl>(className ? className : "Object", window);
    ObjectImpl* raw = o.get();
    std::lock_guard<std::mutex> lock(S().m);
    S().objects.push_back(std::move(o));
    return raw;
}

// The new object shares this object's window and copies the constructor arguments. No registered
// class is looked up, so it never gets class_ or instance_.
ASObject* ObjectImpl::CreateASObject(const char* className, ASValueArray* args)
{
    CheckThread("ASObject::CreateASObject");
    ObjectImpl* o = NewObjectImpl(className, window_);
    if (args != nullptr)
        for (uint32_t i = 0; i < args->GetSize(); ++i)
            o->ctorArgs_.push_back(CopyValue((*args)[i]));
    return o;
}

// ---------------------------------------------------------------------------------------------
// Stage windows

class WindowImpl : public StageWindow {
public:
    WindowImpl(int32_t w, int32_t h) : width_(w), height_(h) {}

    // GetClassName, GetMethods and FiresEvents are each called once, and their results are stored.
    // A null method name is kept as "". A second registration under the same name replaces the
    // classes_ entry, while registrations keeps both records.
    bool RegisterExtensionClass(const ASExtensionClassInfo& info) override
    {
        auto entry = std::make_unique<ClassEntry>();
        entry->info = info;
        Registration reg{this, info.GetClassName ? info.GetClassName() : "", {}, {}, false};
        if (info.GetMethods)
            info.GetMethods(entry->methods);
        if (info.FiresEvents)
            reg.firesEvents = info.FiresEvents();
        for (uint32_t i = 0; i < entry->methods.GetSize(); ++i) {
            reg.methods.push_back(entry->methods[i].m_pName ? entry->methods[i].m_pName : "");
            reg.types.push_back(entry->methods[i].m_type);
        }
        CallLog("RegisterExtensionClass " + reg.className + " " + std::to_string(reg.methods.size()));
        std::lock_guard<std::mutex> lock(S().m);
        S().registrations.push_back(reg);
        classes_[reg.className] = std::move(entry);
        return true;
    }
    bool DispatchEvent(const char* eventClass, const char* value) override
    {
        return RecordEvent(this, eventClass, value);
    }
    // The terminate key ends the window after the key is recorded, but it does not add to
    // terminations_, which counts only Terminate.
    void DispatchKeyDown(uint32_t key, bool repeat) override
    {
        RecordKey(this, true, key, repeat);
        if (key == AEKEY_TERMINATEANIMATION)
            TerminateWindow(this);  // the movie ends
    }
    void DispatchKeyUp(uint32_t key) override { RecordKey(this, false, key, false); }
    void Terminate() override
    {
        terminations_.fetch_add(1);
        CallLog("StageWindow::Terminate");
        TerminateWindow(this);
    }
    void GetSWFStageDims(int32_t& width, int32_t& height) override
    {
        width = width_;
        height = height_;
    }
    ~WindowImpl() override = default;

    // The lock is needed because RegisterExtensionClass writes classes_ under it, possibly from
    // another thread.
    const ClassEntry* Find(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(S().m);
        auto it = classes_.find(name);
        return it == classes_.end() ? nullptr : it->second.get();
    }

    // Atomic because Runtime::Terminations may read it while another thread terminates the window.
    std::atomic<int> terminations_{0};

private:
    int32_t width_, height_;
    std::map<std::string, std::unique_ptr<ClassEntry>> classes_;
};

StageWindow* NewWindowImpl(int32_t width, int32_t height)
{
    auto w = std::make_unique<WindowImpl>(width, height);
    WindowImpl* raw = w.get();
    std::lock_guard<std::mutex> lock(S().m);
    S().windows.push_back(std::move(w));
    return raw;
}

void FreeWindow(StageWindow* window)
{
    // A pointer that is not among the windows is ignored.
    std::unique_ptr<WindowImpl> freed;  // destroyed outside the lock
    std::lock_guard<std::mutex> lock(S().m);
    for (auto it = S().windows.begin(); it != S().windows.end(); ++it) {
        if (it->get() == window) {
            freed = std::move(*it);
            S().windows.erase(it);
            break;
        }
    }
}

bool RecordEvent(StageWindow* window, const char* eventClass, const char* value)
{
    // A null window marks an event sent through IStagecraft. Null strings are recorded as "". The
    // sending thread is recorded too.
    DispatchedEvent e{eventClass ? eventClass : "", value ? value : "", window, std::this_thread::get_id()};
    CallLog(std::string(window ? "StageWindow" : "IStagecraft") + "::DispatchEvent " + e.eventClass + " " + e.value);
    std::lock_guard<std::mutex> lock(S().m);
    S().events.push_back(e);
    return true;
}

void RecordKey(StageWindow* window, bool down, uint32_t key, bool repeat)
{
    char line[96];
    // The repeat flag is logged only for key-down. For example, key 13 gives
    // "StageWindow::DispatchKeyDown 0xd false".
    std::snprintf(line, sizeof line, "%s::DispatchKey%s 0x%x%s", window ? "StageWindow" : "IStagecraft",
        down ? "Down" : "Up", key, down ? (repeat ? " true" : " false") : "");
    CallLog(line);
    std::lock_guard<std::mutex> lock(S().m);
    S().keys.push_back(KeyEvent{down, key, repeat, window, std::chrono::steady_clock::now()});
}

void RecordDebug(const std::string& text)
{
    std::lock_guard<std::mutex> lock(S().m);
    S().debug.push_back(text);
}

bool InterfaceMissing(const std::string& name)
{
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().missing.find(name);
    // A name never set through SetInterfaceMissing counts as present.
    return it != S().missing.end() && it->second;
}

void PlaneSize(uint32_t& width, uint32_t& height)
{
    std::lock_guard<std::mutex> lock(S().m);
    width = S().planeWidth;
    height = S().planeHeight;
}

// ---------------------------------------------------------------------------------------------
// Allocator and mutexes

void* AllocateBlock(std::size_t size, AEMem_Selector selector)
{
    // malloc(0) may return null, so at least 1 byte is requested. Every successful allocation then
    // has its own key in blocks.
    void* p = std::malloc(size ? size : 1);
    if (p == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(S().allocM);
    // The selector is recorded so that FreeBlock can check the caller frees with the same one.
    S().blocks[p] = selector;
    return p;
}

// Null is ignored. A block the map does not know is reported and left alone. A block freed with a
// different selector is reported, forgotten and still freed.
void FreeBlock(void* p, AEMem_Selector selector)
{
    if (p == nullptr)
        return;
    std::string problem;
    {
        std::lock_guard<std::mutex> lock(S().allocM);
        auto it = S().blocks.find(p);
        if (it == S().blocks.end()) {
            problem = "free of a block the allocator does not own (double free?)";
        } else {
            if (it->second != selector)
                problem = std::string("block of ") + SelectorName(it->second) + " freed as " + SelectorName(selector);
            S().blocks.erase(it);
        }
    }
    if (!problem.empty()) {
        Violation(problem);
        // Only the unknown-block message contains "double", so only that case skips std::free.
        if (problem.find("double") != std::string::npos)
            return;
    }
    std::free(p);
}

class MutexImpl : public IAEKernel::Mutex {
public:
    MutexImpl() { S().liveMutexes.fetch_add(1); }
    ~MutexImpl() override { S().liveMutexes.fetch_sub(1); }
    // A second Lock by the thread that holds the mutex is recorded and returns at once, where
    // std::mutex would deadlock.
    void Lock() override
    {
        if (owner_.load() == std::this_thread::get_id()) {
            Violation("IAEKernel::Mutex locked twice by one thread");
            return;
        }
        m_.lock();
        // The owner is stored only after the mutex is acquired, so Held and the thread checks see
        // the true holder.
        owner_.store(std::this_thread::get_id());
    }
    void Unlock() override
    {
        // An Unlock by a thread that does not hold the mutex is recorded and leaves the mutex
        // locked.
        if (owner_.load() != std::this_thread::get_id()) {
            Violation("IAEKernel::Mutex unlocked by a thread that does not hold it");
            return;
        }
        // The owner is cleared before unlocking, so the next thread to lock never sees a stale
        // owner.
        owner_.store(std::thread::id());
        m_.unlock();
    }
    bool Held() const { return owner_.load() != std::thread::id(); }

private:
    std::mutex m_;
    std::atomic<std::thread::id> owner_{};
};

IAEKernel::Mutex* NewMutex()
{
    return new MutexImpl;
}

void DeleteMutex(IAEKernel::Mutex* mutex)
{
    if (mutex == nullptr)
        return;
    auto* m = static_cast<MutexImpl*>(mutex);
    if (m->Held()) {
        Violation("IAEKernel::Mutex destroyed while held");
        return;  // leaked on purpose: another thread may still unlock it
    }
    delete m;
}

// ---------------------------------------------------------------------------------------------
// Test-side API

namespace {

// GCC's UBSan instrumentation of a pointer-to-member call reads the vtable slot before it knows
// whether the member is virtual (a false stack-buffer-overflow under ASan); the call itself is
// ordinary C++.
__attribute__((no_sanitize("undefined"))) void CallMember(ASExtensionClass* instance,
    ASExtensionClass::MemberFunction f, StageWindow* window, ASObject& object, ASValueArray& args, ASValue& ret)
{
    (instance->*f)(window, object, args, ret);
}

}  // namespace

// The runtime is created once and never destroyed, like State.
Runtime& Runtime::Get()
{
    static Runtime* r = new Runtime;
    return *r;
}

void Runtime::Reset()
{
    // Kill live extension objects first: their destructors may still use values and the kernel.
    std::vector<ObjectImpl*> live;
    {
        std::lock_guard<std::mutex> lock(S().m);
        // The thread that resets becomes the runtime thread for later thread checks.
        S().runtimeThread = std::this_thread::get_id();
        for (auto& o : S().objects)
            if (o->alive_ && o->class_ != nullptr)
                live.push_back(o.get());
    }
    for (ObjectImpl* o : live)
        Kill(o);
    // The allocation map and the live-mutex count are not cleared, so leaks can still be counted
    // across resets. Registered classes go with the windows.
    ResetStagecraft();
    std::lock_guard<std::mutex> lock(S().m);
    S().values.clear();
    S().objects.clear();
    S().windows.clear();
    S().keys.clear();
    S().events.clear();
    S().registrations.clear();
    S().violations.clear();
    S().debug.clear();
    S().missing.clear();
    S().planeWidth = 1280;
    S().planeHeight = 720;
}

IAEKernel* Runtime::Kernel()
{
    return StandinKernel();
}
IStagecraft* Runtime::Stagecraft()
{
    return StandinStagecraft();
}

StageWindow* Runtime::NewWindow(int32_t width, int32_t height)
{
    return NewWindowImpl(width, height);
}

void Runtime::SetInterfaceMissing(const char* name, bool missing)
{
    std::lock_guard<std::mutex> lock(S().m);
    S().missing[name] = missing;
}

void Runtime::SetPlaneSize(uint32_t width, uint32_t height)
{
    std::lock_guard<std::mutex> lock(S().m);
    S().planeWidth = width;
    S().planeHeight = height;
}

ASValue* Runtime::Int(int32_t v)
{
    ValueImpl* x = NewValue();
    x->SetInt(v);
    return x;
}
ASValue* Runtime::Number(double v)
{
    ValueImpl* x = NewValue();
    x->SetNumber(v);
    return x;
}
ASValue* Runtime::Str(const char* v)
{
    ValueImpl* x = NewValue();
    x->SetString(v);
    return x;
}
ASValue* Runtime::Bool(bool v)
{
    ValueImpl* x = NewValue();
    x->SetBool(v);
    return x;
}
ASValue* Runtime::Null()
{
    ValueImpl* x = NewValue();
    x->SetNull();
    return x;
}
ASValue* Runtime::Undefined()
{
    ValueImpl* x = NewValue();
    x->SetUndefined();
    return x;
}
// A null object gives a null value.
ASValue* Runtime::Obj(ASObject* o)
{
    ValueImpl* x = NewValue();
    x->SetObject(o);
    return x;
}

// The object has no window. Each property goes through SetProperty, so it is copied, a repeated
// key keeps the later value, and a call from another thread records violations.
ASObject* Runtime::NewObject(const std::vector<std::pair<std::string, ASValue*>>& properties)
{
    ObjectImpl* o = NewObjectImpl("Object", nullptr);
    for (auto& p : properties)
        o->SetProperty(p.first.c_str(), p.second);
    return o;
}

// Elements are copied straight into the array, without the thread checks that push would make.
ASObject* Runtime::NewArray(const std::vector<ASValue*>& elements)
{
    ObjectImpl* o = NewObjectImpl("Array", nullptr);
    for (ASValue* e : elements)
        o->elements_.push_back(CopyValue(e));
    return o;
}

// Callback objects are the only ones whose CallMethod records calls and runs a handler.
ASObject* Runtime::NewCallback(std::function<ASValue*(const RecordedCall&)> onCall)
{
    ObjectImpl* o = NewObjectImpl("Callback", nullptr);
    o->onCall_ = std::move(onCall);
    return o;
}

std::vector<RecordedCall> Runtime::Calls(ASObject* callback)
{
    std::lock_guard<std::mutex> lock(S().m);
    return static_cast<ObjectImpl*>(callback)->calls_;
}

ASObject* Runtime::Construct(StageWindow* window, const char* className, const std::vector<ASValue*>& args)
{
    const ClassEntry* entry = static_cast<WindowImpl*>(window)->Find(className);
    if (entry == nullptr || entry->info.ConstructInstance == nullptr)
        return nullptr;
    ObjectImpl* o = NewObjectImpl(className, window);
    // class_ is set before ConstructInstance, so the instance receives a fully formed object.
    o->class_ = entry;
    ASValueArray arguments;
    for (ASValue* a : args)
        arguments.Append(a);
    CallLog(std::string("ConstructInstance ") + className);
    o->instance_ = entry->info.ConstructInstance(window, *o, arguments);
    // A failed construction leaves the object in State but dead. Call then refuses it, and Reset
    // and Kill pass over it without a violation.
    if (o->instance_ == nullptr) {
        o->alive_ = false;
        return nullptr;
    }
    return o;
}

// Returns null only for an unusable object or an unknown name, and the first method of that name
// wins. A match whose function pointer is missing still returns a fresh void value. Static
// functions get the object without an instance, while member functions need instance_.
ASValue* Runtime::Call(ASObject* object, const char* method, const std::vector<ASValue*>& args)
{
    auto* o = static_cast<ObjectImpl*>(object);
    if (o == nullptr || !o->alive_ || o->class_ == nullptr)
        return nullptr;
    const ASMethodArray& methods = o->class_->methods;
    for (uint32_t i = 0; i < methods.GetSize(); ++i) {
        const ASExtensionClass::Method& m = methods[i];
        if (m.m_pName == nullptr || std::strcmp(m.m_pName, method) != 0)
            continue;
        ASValueArray arguments;
        for (ASValue* a : args)
            arguments.Append(a);
        ValueImpl* result = NewValue();
        if (m.m_type == ASExtensionClass::kStaticFunction) {
            if (m.m_pStaticFunction)
                m.m_pStaticFunction(o->window_, *o, arguments, *result);
        } else if (m.m_pMemberFunction && o->instance_) {
            CallMember(o->instance_, m.m_pMemberFunction, o->window_, *o, arguments, *result);
        }
        return result;
    }
    return nullptr;
}

void Runtime::Kill(ASObject* object)
{
    auto* o = static_cast<ObjectImpl*>(object);
    if (o == nullptr)
        return;
    // A second Kill is reported only when the first one ran DestructInstance. Objects whose
    // construction failed, or whose class has no destructor, return silently.
    if (!o->alive_) {
        if (o->destructions_ > 0)
            Violation("object killed twice");
        return;
    }
    o->alive_ = false;
    o->updating_ = false;
    if (o->class_ != nullptr && o->class_->info.DestructInstance != nullptr) {
        ++o->destructions_;
        CallLog("DestructInstance " + o->className_);
        o->class_->info.DestructInstance(o->window_, *o);
    }
    // instance_ is cleared even without a destructor, so PumpOnce and Call stop using it.
    o->instance_ = nullptr;
}

void Runtime::PumpOnce()
{
    std::vector<ObjectImpl*> polled;
    {
        std::lock_guard<std::mutex> lock(S().m);
        for (auto& o : S().objects)
            if (o->alive_ && o->updating_ && o->instance_)
                polled.push_back(o.get());
    }
    for (ObjectImpl* o : polled)
        if (o->alive_ && o->updating_ && o->instance_)
            o->instance_->OnUpdate(o->window_, *o);
}

// done is checked before the deadline, so a condition that is already true returns true without
// pumping. Each round runs one PumpOnce and then sleeps 1 ms. A zero timeout checks done once and
// returns.
bool Runtime::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        PumpOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Each of these getters returns a copy taken under the lock, so callers can read it while other
// threads keep appending.
std::vector<KeyEvent> Runtime::Keys()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().keys;
}
std::vector<DispatchedEvent> Runtime::Events()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().events;
}
std::vector<Registration> Runtime::Registrations()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().registrations;
}
std::vector<std::string> Runtime::Violations()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().violations;
}
std::vector<std::string> Runtime::DebugOutput()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().debug;
}
// Only StageWindow::Terminate is counted, not the terminate key.
int Runtime::Terminations(StageWindow* window)
{
    return static_cast<WindowImpl*>(window)->terminations_.load();
}
// Can be negative after a Release without a matching AddRef.
int Runtime::RefCount(ASObject* object)
{
    return static_cast<ObjectImpl*>(object)->refs_.load();
}
bool Runtime::UpdatesStarted(ASObject* object)
{
    return static_cast<ObjectImpl*>(object)->updating_;
}
int Runtime::Destructions(ASObject* object)
{
    return static_cast<ObjectImpl*>(object)->destructions_;
}
size_t Runtime::LiveBlocks()
{
    std::lock_guard<std::mutex> lock(S().allocM);
    return S().blocks.size();
}
size_t Runtime::LiveMutexes()
{
    return S().liveMutexes.load();
}

// Text is quoted, while integers, numbers and booleans print as their text. For example, Int 3
// gives 3, Number 1.5 gives 1.5, and "a" gives "a" in quotes.
std::string Runtime::Describe(const ASValue* value)
{
    if (value == nullptr)
        return "(null value)";
    auto* v = static_cast<const ValueImpl*>(value);
    switch (v->RawType()) {
    case ASValue::kTypeVoid:
        return "void";
    case ASValue::kTypeNull:
        return "null";
    case ASValue::kTypeUndefined:
        return "undefined";
    case ASValue::kTypeString:
        return Quote(v->Text().c_str());
    case ASValue::kTypeObject:
        return Describe(v->RawObject());
    default:
        return v->Text();
    }
}

// Arrays print as [1,"a"] and plain objects as {a:1,b:[2]}, with unquoted keys in insertion order,
// recursing into nested values. Date prints its constructor arguments. Any other class prints as
// <Name>.
std::string Runtime::Describe(ASObject* object)
{
    auto* o = static_cast<ObjectImpl*>(object);
    if (o == nullptr)
        return "null";
    std::string out;
    if (o->className_ == "Array") {
        out = "[";
        for (size_t i = 0; i < o->elements_.size(); ++i)
            out += (i ? "," : "") + Describe(o->elements_[i]);
        return out + "]";
    }
    if (o->className_ == "Object") {
        out = "{";
        for (size_t i = 0; i < o->props_.size(); ++i)
            out += (i ? "," : "") + o->props_[i].first + ":" + Describe(o->props_[i].second);
        return out + "}";
    }
    if (o->className_ == "Date") {
        out = "Date(";
        for (size_t i = 0; i < o->ctorArgs_.size(); ++i)
            out += (i ? "," : "") + Describe(o->ctorArgs_[i]);
        return out + ")";
    }
    if (o->className_ == "Callback")
        return "callback";
    return "<" + o->className_ + ">";
}

}  // namespace rtstandin
