// The stand-in runtime, exercised through a small extension class.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <sstream>
#include <thread>

#include "Movie.h"
#include "RuntimeStandin.h"

using namespace ae::stagecraft;
using rtstandin::Runtime;
using ::testing::ElementsAre;

namespace {

std::atomic<int> g_constructed{0};
std::atomic<int> g_destructed{0};

// Adds numbers; "poll" counts OnUpdate calls and stops itself after three, then reports to the
// callback it was given.
class Counter : public ASExtensionClass {
public:
    // Each constructor and destructor run bumps one of these counters; SetUp zeroes them and
    // TearDown expects them equal, so every Counter a test builds must be destroyed by Kill or
    // Reset.
    Counter() { ++g_constructed; }
    ~Counter() override { ++g_destructed; }

    // Adds each argument's ReadInt to the running total_ kept across calls and answers the new
    // total: add(2, 5) gives 7, then add(1) gives 8. Non-integer arguments follow the ReadInt
    // rules, so a string adds 0.
    void add(StageWindow*, ASObject&, ASValueArray& args, ASValue& ret)
    {
        for (uint32_t i = 0; i < args.GetSize(); ++i)
            total_ += args[i]->ReadInt();
        ret.SetInt(total_);
    }
    // Static, so it sees no instance; answers -1 unless there is exactly one argument, e.g.
    // twice(21) gives 42.
    static void twice(StageWindow*, ASObject&, ASValueArray& args, ASValue& ret)
    {
        ret.SetInt(args.GetSize() == 1 ? 2 * args[0]->ReadInt() : -1);
    }
    // The first argument has to be an object value. Its reference is held in callback_ until
    // OnUpdate reports, and StartUpdates makes the runtime's pump call OnUpdate.
    void poll(StageWindow*, ASObject& self, ASValueArray& args, ASValue& ret)
    {
        // AddRef answers the object itself, so the stored pointer is the callback with one
        // reference taken; the test then sees RefCount 1.
        callback_ = args[0]->ReadObject()->AddRef();
        self.StartUpdates();
        ret.SetBool(true);
    }
    // Called once per pump while updates are started; reports on the third call.
    void OnUpdate(StageWindow*, ASObject& self) override
    {
        // Pre-increment: the first and second calls return here, the third goes on with updates_
        // at 3.
        if (++updates_ < 3)
            return;
        // Stopping before calling back keeps later pumps from running OnUpdate again; the test
        // checks that updates_ stays 3 after another PumpOnce.
        self.StopUpdates();
        ASObject* cb = callback_;
        // callback_ is cleared and the pointer kept locally before the call, so a poll made from
        // inside the callback stores its own callback and the Release below still drops the old
        // one.
        callback_ = nullptr;
        // Sends 3 and "done", which the callback records as "3" and "\"done\"".
        cb->CallMethod("onComplete", self.CreateASValue(updates_), self.CreateASValue("done"));
        // Balances the AddRef in poll, bringing RefCount back to 0.
        cb->Release();
    }

    // Left public so tests can read updates_ through GetClassInstance.
    int total_ = 0;
    int updates_ = 0;
    ASObject* callback_ = nullptr;

    // The name Construct looks classes up by and Registrations reports.
    static const char* ClassName() { return "test.Counter"; }
    // Append order is the order Registration.methods and types record: add, twice, poll as member,
    // static, member.
    static void Methods(ASMethodArray& a)
    {
        // The cast turns a pointer to a Counter member into the MemberFunction type the method
        // table takes.
        a.Append(Method::Member("add", static_cast<MemberFunction>(&Counter::add)));
        a.Append(Method::Static("twice", &Counter::twice));
        a.Append(Method::Member("poll", static_cast<MemberFunction>(&Counter::poll)));
    }
    // False here is what Registration.firesEvents shows.
    static bool Fires() { return false; }
    // Construct makes the instance with AE_NEW, Destruct deletes the object's class instance with
    // AETypes_ScalarDelete; the runtime runs Destruct once per object, however often it is killed.
    static ASExtensionClass* Construct(StageWindow*, ASObject&, ASValueArray&) { return AE_NEW Counter; }
    static void Destruct(StageWindow*, ASObject& o) { AETypes_ScalarDelete(o.GetClassInstance()); }
};

// Aggregate order has to follow ASExtensionClassInfo: name, methods, fires, construct, destruct.
const ASExtensionClassInfo kCounterInfo = {
    &Counter::ClassName, &Counter::Methods, &Counter::Fires, &Counter::Construct, &Counter::Destruct};

class RuntimeStandinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset runs first so this thread becomes the runtime thread and leftovers of an earlier
        // test are destructed; the counters are zeroed after it because those destructions bump
        // g_destructed.
        rt.Reset();
        g_constructed = 0;
        g_destructed = 0;
        window = rt.NewWindow();
        // Gives every test exactly one registration, test.Counter on this window.
        window->RegisterExtensionClass(kCounterInfo);
    }
    void TearDown() override
    {
        // Destructs whatever instances the test left alive, so the equality check also covers
        // them.
        rt.Reset();
        EXPECT_EQ(g_constructed.load(), g_destructed.load());
    }
    Runtime& rt = Runtime::Get();
    StageWindow* window = nullptr;
};

TEST_F(RuntimeStandinTest, RegistrationRecordsClassAndMethodTable)
{
    auto regs = rt.Registrations();
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_EQ(regs[0].window, window);
    EXPECT_EQ(regs[0].className, "test.Counter");
    EXPECT_THAT(regs[0].methods, ElementsAre("add", "twice", "poll"));
    EXPECT_THAT(regs[0].types,
        ElementsAre(
            ASExtensionClass::kMemberFunction, ASExtensionClass::kStaticFunction, ASExtensionClass::kMemberFunction));
    EXPECT_FALSE(regs[0].firesEvents);
    // An unknown class name gives null and constructs nothing.
    EXPECT_EQ(rt.Construct(window, "test.Unknown"), nullptr);
}

TEST_F(RuntimeStandinTest, ConstructedOnceDestructedOnceAndDeadAfterKill)
{
    ASObject* o = rt.Construct(window, "test.Counter");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(g_constructed.load(), 1);
    EXPECT_NE(o->GetClassInstance(), nullptr);
    EXPECT_TRUE(o->IsValid());
    rt.Kill(o);
    // A second Kill runs no second DestructInstance; Destructions stays 1.
    rt.Kill(o);
    EXPECT_EQ(rt.Destructions(o), 1);
    EXPECT_EQ(g_destructed.load(), 1);
    EXPECT_FALSE(o->IsValid());
    EXPECT_EQ(o->GetClassInstance(), nullptr);
    // Calling a method of a dead object gives null, not an undefined value.
    EXPECT_EQ(rt.Call(o, "add", {rt.Int(1)}), nullptr);
    // Reset skips objects already killed, so g_destructed stays 1.
    rt.Reset();  // a killed object is not destructed again
    EXPECT_EQ(g_destructed.load(), 1);
}

TEST_F(RuntimeStandinTest, LiveObjectsAreDestructedOnReset)
{
    // Left alive on purpose: Reset must run its DestructInstance.
    rt.Construct(window, "test.Counter");
    rt.Reset();
    EXPECT_EQ(g_destructed.load(), 1);
}

TEST_F(RuntimeStandinTest, MemberAndStaticHandlersAnswerThroughTheResultValue)
{
    ASObject* o = rt.Construct(window, "test.Counter");
    EXPECT_EQ(rt.Call(o, "add", {rt.Int(2), rt.Int(5)})->ReadInt(), 7);
    // total_ carries over from the call before: 7 + 1 = 8.
    EXPECT_EQ(rt.Call(o, "add", {rt.Int(1)})->ReadInt(), 8);
    EXPECT_EQ(rt.Call(o, "twice", {rt.Int(21)})->ReadInt(), 42);
    // A missing method gives null from Runtime::Call, and records no violation.
    EXPECT_EQ(rt.Call(o, "nothing"), nullptr);
    EXPECT_TRUE(rt.Violations().empty());
}

TEST_F(RuntimeStandinTest, UpdatesStopFromInsideOnUpdateAndCallbackSeesResult)
{
    ASObject* o = rt.Construct(window, "test.Counter");
    ASObject* cb = rt.NewCallback();
    EXPECT_TRUE(rt.Call(o, "poll", {rt.Obj(cb)})->ReadBool());
    EXPECT_TRUE(rt.UpdatesStarted(o));
    EXPECT_EQ(rt.RefCount(cb), 1);
    // poll needs three pumps before onComplete arrives; the five-second limit only guards against
    // a hang.
    ASSERT_TRUE(rt.PumpUntil([&] { return !rt.Calls(cb).empty(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(rt.UpdatesStarted(o));
    auto calls = rt.Calls(cb);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "onComplete");
    EXPECT_THAT(calls[0].described, ElementsAre("3", "\"done\""));
    EXPECT_EQ(rt.RefCount(cb), 0);
    rt.PumpOnce();  // stopped: no more polling
    EXPECT_EQ(static_cast<Counter*>(o->GetClassInstance())->updates_, 3);
}

TEST_F(RuntimeStandinTest, CallbackMayCallBackIntoTheClass)
{
    ASObject* o = rt.Construct(window, "test.Counter");
    int seen = 0;
    // On onComplete the callback calls add with the count it received, 3; with total_ starting at
    // 0, add answers 3, which becomes seen.
    ASObject* cb = rt.NewCallback([&](const rtstandin::RecordedCall& call) {
        if (call.method == "onComplete")
            seen = rt.Call(o, "add", {rt.Int(call.args[0]->ReadInt())})->ReadInt();
        // A non-null onCall result is what CallMethod answers, also for the direct "ping" call
        // below.
        return rt.Str("thanks");
    });
    rt.Call(o, "poll", {rt.Obj(cb)});
    ASSERT_TRUE(rt.PumpUntil([&] { return seen != 0; }, std::chrono::seconds(5)));
    EXPECT_EQ(seen, 3);
    ASValue* answer = cb->CallMethod("ping");
    EXPECT_EQ(Runtime::Describe(answer), "\"thanks\"");
}

TEST_F(RuntimeStandinTest, ObjectsArraysAndDates)
{
    // Describe keeps properties in the order given, b before a.
    ASObject* req = rt.NewObject({{"b", rt.Int(1)}, {"a", rt.Str("x")}});
    EXPECT_EQ(Runtime::Describe(req), "{b:1,a:\"x\"}");
    EXPECT_EQ(req->GetProperty("a")->ReadString(), "x");
    EXPECT_EQ(req->GetProperty("missing")->GetType(), ASValue::kTypeUndefined);
    // SetProperty on an existing name replaces its value in place, so the order stays b, a.
    req->SetProperty("b", rt.Bool(true));
    EXPECT_EQ(Runtime::Describe(req), "{b:true,a:\"x\"}");

    ASObject* arr = req->CreateASObject("Array");
    EXPECT_TRUE(arr->IsInstanceOf("Array"));
    EXPECT_FALSE(req->IsInstanceOf("Array"));
    // push answers the new length, 1 after the first element.
    EXPECT_EQ(arr->CallMethod("push", rt.Int(4))->ReadInt(), 1);
    arr->CallMethod("push", rt.Obj(req));
    EXPECT_EQ(arr->GetArrayLength(), 2u);
    EXPECT_EQ(arr->GetArrayElement(0)->ReadInt(), 4);
    // Index 7 is past the two elements, so the element is undefined rather than null.
    EXPECT_EQ(arr->GetArrayElement(7)->GetType(), ASValue::kTypeUndefined);
    // req was made as "Object", so it has no array length.
    EXPECT_EQ(req->GetArrayLength(), 0u);

    ASValueArray args;
    for (int v : {2010, 1, 2, 3, 4, 5})
        args.Append(rt.Int(v));
    // The six integers become the Date's fields, which Describe prints in the same order.
    ASObject* date = req->CreateASObject("Date", &args);
    EXPECT_EQ(Runtime::Describe(date), "Date(2010,1,2,3,4,5)");
    EXPECT_EQ(Runtime::Describe(arr), "[4,{b:true,a:\"x\"}]");
}

// One value to make and the results ReadInt, ReadString and ReadBool must give for it.
struct ReadCase {
    const char* name;
    std::function<ASValue*(Runtime&)> make;
    int32_t asInt;
    const char* asString;
    bool asBool;
};

TEST_F(RuntimeStandinTest, ReadRules)
{
    // 2.75 and -2.75 truncate toward zero to 2 and -2; 1e12 lies outside int32 so ReadInt gives 0,
    // while "%.15g" still writes all thirteen digits; the string "12" reads as 0 because strings
    // are not parsed.
    const ReadCase cases[] = {
        {"int", [](Runtime& r) { return r.Int(-7); }, -7, "-7", true},
        {"number", [](Runtime& r) { return r.Number(2.75); }, 2, "2.75", true},
        {"negative number", [](Runtime& r) { return r.Number(-2.75); }, -2, "-2.75", true},
        {"huge number", [](Runtime& r) { return r.Number(1e12); }, 0, "1000000000000", true},
        {"string", [](Runtime& r) { return r.Str("12"); }, 0, "12", true},
        {"empty string", [](Runtime& r) { return r.Str(""); }, 0, "", false},
        {"bool", [](Runtime& r) { return r.Bool(true); }, 1, "true", true},
        {"null", [](Runtime& r) { return r.Null(); }, 0, "", false},
        {"undefined", [](Runtime& r) { return r.Undefined(); }, 0, "", false},
        {"object", [](Runtime& r) { return r.Obj(r.NewObject()); }, 0, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASValue* v = c.make(rt);
        EXPECT_EQ(v->ReadInt(), c.asInt);
        EXPECT_STREQ(v->ReadString().CString(), c.asString);
        EXPECT_EQ(v->ReadBool(), c.asBool);
        // ReadObject answers non-null exactly for object-type values.
        EXPECT_EQ(v->ReadObject() != nullptr, v->GetType() == ASValue::kTypeObject);
    }
}

TEST_F(RuntimeStandinTest, KeysEventsAndTerminateAreRecordedInOrder)
{
    window->DispatchKeyDown(0x1000009, false);
    window->DispatchKeyUp(0x1000009);
    // Sent through IStagecraft, so the recorded window is null; AEKEY_TERMINATEANIMATION is
    // recorded as 0x400100.
    rt.Stagecraft()->DispatchKeyDown(AEKEY_TERMINATEANIMATION, true);
    // Dispatched from another thread, which the event records as its thread id.
    std::thread([&] { rt.Stagecraft()->DispatchEvent("TovanEvent", "EVT_X"); }).join();
    window->Terminate();

    auto keys = rt.Keys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_TRUE(keys[0].down);
    EXPECT_EQ(keys[0].key, 0x1000009u);
    EXPECT_EQ(keys[0].window, window);
    EXPECT_FALSE(keys[1].down);
    EXPECT_EQ(keys[2].key, 0x400100u);
    EXPECT_TRUE(keys[2].repeat);
    EXPECT_EQ(keys[2].window, nullptr);
    EXPECT_LE(keys[0].at, keys[2].at);

    auto events = rt.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventClass, "TovanEvent");
    EXPECT_EQ(events[0].value, "EVT_X");
    EXPECT_NE(events[0].thread, std::this_thread::get_id());
    EXPECT_EQ(rt.Terminations(window), 1);
}

TEST_F(RuntimeStandinTest, ValuesTouchedOffTheRuntimeThreadAreViolations)
{
    ASValue* v = rt.Int(1);
    // Reading a value off the runtime thread gives one violation, not a crash.
    std::thread([v] { v->ReadInt(); }).join();
    auto violations = rt.Violations();
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_THAT(violations[0], ::testing::HasSubstr("ASValue::ReadInt called off the runtime thread"));
}

TEST_F(RuntimeStandinTest, MutexMisuseIsCaught)
{
    IAEKernel* k = rt.Kernel();
    IAEKernel::Mutex* m = k->CreateMutex();
    EXPECT_EQ(rt.LiveMutexes(), 1u);
    m->Lock();
    m->Lock();                                 // twice by one thread
    std::thread([m] { m->Unlock(); }).join();  // by a thread that does not hold it
    // Destroying while held only records a violation and keeps the mutex, so the Unlock below is
    // still valid and the second DestroyMutex removes it.
    k->DestroyMutex(m);                        // while held: kept alive
    m->Unlock();
    k->DestroyMutex(m);
    EXPECT_EQ(rt.LiveMutexes(), 0u);
    auto v = rt.Violations();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_THAT(v[0], ::testing::HasSubstr("locked twice"));
    EXPECT_THAT(v[1], ::testing::HasSubstr("does not hold"));
    EXPECT_THAT(v[2], ::testing::HasSubstr("destroyed while held"));
}

TEST_F(RuntimeStandinTest, WrongSelectorAndDoubleFreeAreCaught)
{
    size_t before = rt.LiveBlocks();
    void* p = AE_MALLOC(16);
    EXPECT_EQ(rt.LiveBlocks(), before + 1);
    // The block came from AE_MALLOC; freeing it with the AE_NEW_DELETE selector still frees it but
    // records one violation.
    operator delete(p, AEMem_Selector_AE_NEW_DELETE, __FILE__, __LINE__);
    EXPECT_EQ(rt.LiveBlocks(), before);
    auto v = rt.Violations();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_THAT(v[0], ::testing::HasSubstr("AE_MALLOC_FREE freed as AE_NEW_DELETE"));

    AEString s("abc");
    // Capacity 2 and no growth: the third Append and the Insert are refused, then Remove(0) leaves
    // only "def".
    AEArray<AEString> list(2, 0);  // not growable
    EXPECT_TRUE(list.Append(s));
    EXPECT_TRUE(list.Append("def"));
    EXPECT_FALSE(list.Append("ghi"));
    list.Insert(0, "first");  // refused too: full
    list.Remove(0);
    EXPECT_EQ(list.GetSize(), 1u);
    EXPECT_EQ(list[0], "def");
    // The refused array calls add no violation.
    EXPECT_EQ(rt.Violations().size(), 1u);
}

TEST_F(RuntimeStandinTest, ReleaseWithoutAddRefIsAViolation)
{
    ASObject* o = rt.NewObject();
    EXPECT_EQ(o->AddRef(), o);
    o->Release();
    EXPECT_TRUE(rt.Violations().empty());
    // This second Release has no matching AddRef.
    o->Release();
    EXPECT_EQ(rt.Violations().size(), 1u);
}

TEST_F(RuntimeStandinTest, KernelInterfacesCanBeWithheld)
{
    IAEKernel* k = rt.Kernel();
    auto* sc = static_cast<IStagecraft*>(k->GetInterface("IStagecraft"));
    ASSERT_EQ(sc, rt.Stagecraft());
    auto* gd = static_cast<IGraphicsDriver*>(k->GetInterface("IGraphicsDriver"));
    ASSERT_NE(gd, nullptr);
    rt.SetPlaneSize(960, 540);
    // Only "DirectFBPlane" is answered, with the size set by SetPlaneSize.
    Plane* plane = gd->GetPlane("DirectFBPlane");
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->GetWidth(), 960u);
    EXPECT_EQ(plane->GetHeight(), 540u);
    EXPECT_EQ(gd->GetPlane("OtherPlane"), nullptr);
    rt.SetInterfaceMissing("IStagecraft");
    EXPECT_EQ(k->GetInterface("IStagecraft"), nullptr);
    EXPECT_EQ(k->GetInterface("INothing"), nullptr);
}

TEST_F(RuntimeStandinTest, WindowsOfTheCommandLineRunUntilTheTerminateKeyEndsThem)
{
    IStagecraft* sc = rt.Stagecraft();
    StageWindowSet set;
    char program[] = "launcher", first[] = "a.swf", option[] = "-sdk", second[] = "b.swf";
    char* argv[] = {program, first, option, second};
    // Two windows come from the two movie names; "-sdk" makes none.
    ASSERT_EQ(sc->CreateStageWindows(set, 4, argv, 4), AEError_OK);
    ASSERT_EQ(set.GetSize(), 2u);
    // RunStageWindows blocks until every window has ended, so it runs on another thread.
    auto run = std::async(std::launch::async, [&] { return sc->RunStageWindows(set); });
    set[0]->DispatchKeyDown(AEKEY_TERMINATEANIMATION, false);  // ends that movie only
    // After the key sent to one window the run still waits for the other.
    EXPECT_EQ(run.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    sc->DispatchKeyDown(AEKEY_TERMINATEANIMATION, false);  // ends every movie
    ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_TRUE(run.get());
    sc->DestroyStageWindows(set);
    EXPECT_EQ(set.GetSize(), 0u);
}

// Plays a script and returns whether it ran through, with what it printed.
std::pair<bool, std::string> Play(StageWindow* window, const std::string& script)
{
    // open_memstream gathers the output in memory; buffer and size hold it once the stream is
    // closed, and the buffer is released with free.
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    std::istringstream in(script);
    // The temporary Movie is gone before fclose, so nothing writes to the stream after it closes.
    bool ok = rtstandin::Movie(window, out).Run(in);
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return {ok, text};
}

TEST_F(RuntimeStandinTest, AScriptedMovieCallsMethodsWaitsForCallbacksAndPrintsWhatItReceives)
{
    auto [ok, text] = Play(window,
        "# comment\n"
        "new c test.Counter\n"
        "call c add 1, 2\n"
        "call c twice 21\n"
        "callback cb\n"
        "call c poll $cb\n"
        "wait cb 5000\n"
        "echo done\n");
    EXPECT_TRUE(ok) << text;
    EXPECT_EQ(text,
        "> new c test.Counter\n"
        "  = <test.Counter>\n"
        "> call c add 1, 2\n"
        "  = 3\n"
        "> call c twice 21\n"
        "  = 42\n"
        "> callback cb\n"
        "> call c poll $cb\n"
        "  = true\n"
        "> wait cb 5000\n"
        "  < cb.onComplete(3, \"done\")\n"
        "done\n");
}

TEST_F(RuntimeStandinTest, AScriptedMovieReadsEveryKindOfValue)
{
    // ParseValues prints nothing, so stdout stays quiet here.
    rtstandin::Movie movie(window, stdout);
    movie.SetVar("cb", rt.NewCallback());
    const std::pair<const char*, const char*> cases[] = {
        {"2147483647", "2147483647"},
        {"-2147483648", "-2147483648"},
        {"2147483648", "2147483648"},  // beyond an int: a number
        {"-2.5", "-2.5"},
        {"\"a \\\"b\\\" \\\\\"", "\"a \\\"b\\\" \\\\\""},
        {"true", "true"},
        {"false", "false"},
        {"null", "null"},
        {"undefined", "undefined"},
        {"{}", "{}"},
        {"[]", "[]"},
        {"{a: 1, \"b c\": [true, null]}", "{a:1,b c:[true,null]}"},
        {"$cb", "callback"},
    };
    for (const auto& [text, described] : cases) {
        std::vector<ASValue*> values;
        std::string error;
        ASSERT_TRUE(movie.ParseValues(text, values, error)) << text << ": " << error;
        ASSERT_EQ(values.size(), 1u) << text;
        EXPECT_EQ(Runtime::Describe(values[0]), described) << text;
    }
    std::vector<ASValue*> values;
    std::string error;
    // Blanks around values and commas are skipped: three values.
    ASSERT_TRUE(movie.ParseValues(" 1 , \"x\" ,[2] ", values, error)) << error;
    EXPECT_EQ(values.size(), 3u);
}

TEST_F(RuntimeStandinTest, AScriptedMovieStopsAtTheFirstLineThatFails)
{
    const std::pair<const char*, const char*> cases[] = {
        {"frobnicate\n", "  ! unknown command frobnicate"},
        {"call nobody add 1\n", "  ! unknown object nobody"},
        {"new c test.Counter\ncall c add 1,\n", "  ! value expected"},
        {"new c test.Counter\ncall c add $nobody\n", "  ! unknown object $nobody"},
        {"new c test.Counter\ncall c add \"open\n", "  ! unterminated text"},
        {"new c test.Counter\ncall c nosuch\n", "  ! no method nosuch"},
        {"new c no.Such\n", "  ! no instance of no.Such"},
        {"callback cb\nwait cb 20\n", "  ! no call within 20 ms"},
    };
    for (const auto& [script, failure] : cases) {
        // The echo line added after each script must never print, proving the movie stops at the
        // failing line.
        auto [ok, text] = Play(window, std::string(script) + "echo not reached\n");
        EXPECT_FALSE(ok) << script;
        EXPECT_NE(text.find(failure), std::string::npos) << script << text;
        EXPECT_EQ(text.find("not reached"), std::string::npos) << script;
    }
}

TEST_F(RuntimeStandinTest, AScriptedMoviePrintsEventsAndKeysFromOtherThreads)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    rtstandin::Movie movie(window, out);
    std::thread player([w = window] {
        w->DispatchEvent("TovanEvent", "PLAY_START");
        w->DispatchKeyDown(0x26, false);
    });
    // Joining first means both the event and the key are recorded before the movie waits.
    player.join();
    // The wait ends on the event and prints both the event and the key received since the last
    // print.
    EXPECT_TRUE(movie.RunLine("wait-event 5000"));
    // Both were already printed, so no new event arrives within 10 ms and the line fails.
    EXPECT_FALSE(movie.RunLine("wait-event 10"));  // nothing after the printed ones
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    EXPECT_EQ(text,
        "> wait-event 5000\n"
        "  event TovanEvent PLAY_START\n"
        "  key down 0x26\n"
        "> wait-event 10\n"
        "  ! no event within 10 ms\n");
}

}  // namespace
