// The premium launcher's extension class in-process: its registration and instances, every
// request of "delegator" with the platform calls it makes and what it answers, and the library's
// exports and needed libraries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HestoStandin.h"
#include "RuntimeStandin.h"
#include "TeskStandin.h"
#include "VEXAExtensionClass.h"

namespace {

using ae::stagecraft::ASExtensionClass;
using ae::stagecraft::ASExtensionClassInfo;
using ae::stagecraft::ASObject;
using ae::stagecraft::ASValue;
using ae::stagecraft::StageWindow;
using rtstandin::Runtime;
using teskstandin::App;
using teskstandin::Number;
using teskstandin::Text;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// Every test shares one runtime, which SetUp and TearDown reset.
Runtime& rt()
{
    return Runtime::Get();
}

const char* ClassName()
{
    // The ActionScript name the fixture registers the class under.
    return "KXExtension";
}
// A second registration whose objects the runtime forgets without destroying them: the test
// destroys the native instance itself.
const char* ProbeClassName()
{
    return "KXProbe";
}
// The registration's event flag: the class asks for no events.
bool NoEvents()
{
    return false;
}
// Does nothing, so the native instance survives the runtime forgetting the object, and the test
// must call DestructInstance itself.
void ForgetInstance(StageWindow*, ASObject&) {}

// Returns everything f wrote to stdout; Print flushes each line, so all of it is captured.
template <class F> std::string Stdout(F&& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// What one "delegator" call did.
struct Outcome {
    std::string answer;              // Runtime::Describe of the result; "void" when none was set
    std::string output;              // console lines
    std::vector<std::string> calls;  // platform calls, in order
};

// Each test starts with scripted agent values, a registered class, one constructed object and an
// opened wrapper.
class KxExtensionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt().Reset();
        teskstandin::Reset();
        hestostandin::Reset();
        // Request 10 writes this value into the process-wide handle, so the rows expect 4097
        // wherever a handle is passed.
        teskstandin::SetNumber(Number::RpcHandle, 4097);
        // Index 5 of the language list is "ita", which is what request 3 answers.
        teskstandin::SetNumber(Number::OsdLang, 5);
        teskstandin::SetNumber(Number::CpNr, 4);
        teskstandin::SetNumber(Number::ActiveCp, 3);
        teskstandin::SetNumber(Number::NoticeNum, 2);
        teskstandin::SetNumber(Number::SearchOption, 1);
        teskstandin::SetNumber(Number::TovanAppOption, 2);
        teskstandin::SetNumber(Number::EnableTovanApp, 1);
        teskstandin::SetText(Text::Location, "Lyon");
        teskstandin::SetText(Text::CelsiusTemp, "-3");
        teskstandin::SetText(Text::LoginId, "anna.k");
        // The %d takes the passed index, so argument 2 gives "/mnt/cp/2/cp.swf"; notice title and
        // content work the same way.
        teskstandin::SetText(Text::CpSwfPath, "/mnt/cp/%d/cp.swf");
        teskstandin::SetText(Text::NoticeTitle, "Notice %d");
        teskstandin::SetText(Text::NoticeContent, "Body %d");
        teskstandin::SetText(Text::SkyvaneBgImgPath, "/res/bg.png");
        teskstandin::SetText(Text::WeatherBgImgPath, "/res/weather.png");
        teskstandin::SetText(Text::SkyvaneDirPath, "/res");
        // An empty bar, so request 27 sends only setQaNum(0) and prints no icon line.
        teskstandin::SetLauncherBar({});

        window_ = rt().NewWindow();
        // Captured for RegistersOneMemberMethodDelegator, which checks the GetMethods trace.
        registrationOutput_ = Stdout([&] {
            window_->RegisterExtensionClass(ASExtensionClassInfo{ClassName, VEXAExtensionClass::GetMethods, NoEvents,
                VEXAExtensionClass::ConstructInstance, VEXAExtensionClass::DestructInstance});
        });
        // Construct keeps its traces in constructOutput_.
        object_ = Construct();
        ASSERT_NE(object_, nullptr);
        // The wrapper is open: the requests that pass its control handle pass 4097.
        ASSERT_EQ(Delegate({rt().Int(10)}).answer, "\"OK\"");
    }

    void TearDown() override
    {
        // Any misuse the runtime recorded fails the test that caused it.
        EXPECT_THAT(rt().Violations(), IsEmpty());
        // Resetting destroys any remaining instances, and their destructor traces are discarded.
        Stdout([] { rt().Reset(); });
        teskstandin::Reset();
        hestostandin::Reset();
    }

    ASObject* Construct(const char* className = ClassName())
    {
        ASObject* o = nullptr;
        // Each call overwrites constructOutput_ with its construction traces.
        constructOutput_ = Stdout([&] { o = rt().Construct(window_, className); });
        return o;
    }

    // Runs one call on object_ or the given object and keeps only what happened during it, by
    // noting how long each record was beforehand.
    Outcome Delegate(const std::vector<ASValue*>& args, ASObject* object = nullptr)
    {
        size_t teskBefore = teskstandin::Recorder().Calls().size();
        size_t hestoBefore = hestostandin::Calls().size();
        int terminationsBefore = rt().Terminations(window_);
        Outcome out;
        out.output = Stdout([&] {
            // Describe renders strings quoted and integers bare, and gives "void" when no answer
            // was set.
            out.answer = Runtime::Describe(rt().Call(object != nullptr ? object : object_, "delegator", args));
        });
        std::vector<std::string> tesk = teskstandin::Recorder().Calls();
        // Drops the agent and launcher calls made before this request, such as SetUp's open.
        out.calls.assign(tesk.begin() + static_cast<long>(teskBefore), tesk.end());
        std::vector<hestostandin::Call> hesto = hestostandin::Calls();
        // Add-on manager calls are appended after all agent calls, so Outcome::calls is ordered by
        // library, not strictly by time.
        for (size_t i = hestoBefore; i < hesto.size(); ++i)
            out.calls.push_back(hesto[i].Line());
        // Each termination is counted from the window and added after the other calls under its
        // own name.
        for (int i = terminationsBefore; i < rt().Terminations(window_); ++i)
            out.calls.push_back("StageWindow::Terminate");
        return out;
    }

    // delegator(number) or delegator(number, argument).
    Outcome Request(int32_t number, std::optional<int32_t> argument = std::nullopt)
    {
        // The number is always an integer here; non-integer numbers are tested through Delegate.
        std::vector<ASValue*> args = {rt().Int(number)};
        // Any argument, even 0, adds a second value; nullopt sends the number alone.
        if (argument)
            args.push_back(rt().Int(*argument));
        return Delegate(args);
    }

    // The window the class is registered with in SetUp.
    StageWindow* window_ = nullptr;
    // The object constructed in SetUp, on which request 10 has opened the wrapper.
    ASObject* object_ = nullptr;
    std::string registrationOutput_;
    std::string constructOutput_;
};

// ---- The request table ----

// The console line each request writes first.
const char* const kLogLines[] = {
    "[VEXA KX EDK]Call VEXA test function 0\n",
    "[VEXA KX EDK]initialize CPLauncher \n",
    "[VEXA KX EDK]initialize skyvane premium agent\n",
    "[VEXA KX EDK]get language code\n",
    "[VEXA KX EDK]get city name\n",
    "[VEXA KX EDK]get skyvane background path\n",
    "[VEXA KX EDK]get cp number\n",
    "[VEXA KX EDK]get cp swf path\n",
    "[VEXA KX EDK]get previous index\n",
    "[VEXA KX EDK]check platform support cp\n",
    "[VEXA KX EDK]open CPLauncher wrapper\n",
    "[VEXA KX EDK]execute CP\n",
    "[VEXA KX EDK]set CP index to agent\n",
    "[VEXA KX EDK] Close CPLauncher handler\n",
    "[VEXA KX EDK]terminate skyvane premium agent\n",
    "[VEXA KX EDK]terminate CPLauncher\n",
    "[VEXA KX EDK]return to homemenu\n",
    "[VEXA KX EDK]get weather background path\n",
    "[VEXA KX EDK]get skyvane dir path\n",
    "[VEXA KX EDK]Terminate skyvane premium and exit\n",
    "[VEXA KX EDK]Swtich to FW upg process\n",
    "[VEXA KX EDK]get tempurature\n",
    "[VEXA KX EDK]get login ID\n",
    "[VEXA KX EDK] deregister from AddonMgr\n",
    "[VEXA KX EDK] get notice list number\n",
    "[VEXA KX EDK] get notice list title by index\n",
    "[VEXA KX EDK] get notice list content by index\n",
    "[VEXA KX EDK] get launch bar app list\n",
    "[VEXA KX EDK]get tesk option code\n",
    "[VEXA KX EDK]get tesk option code\n",
    "[VEXA KX EDK]get tovan apps option code\n",
};

// One request, the call scripted to fail for it, and what it must produce.
struct Row {
    int32_t number;
    std::optional<int32_t> argument;  // the second ActionScript argument
    const char* failing;              // the platform call scripted to fail (-1), or null
    // Expected platform calls with their arguments, e.g. "KXA_i4GetCpSwfPath 2".
    std::vector<std::string> calls;
    // Describe's rendering: strings in quotes, numbers bare, "void" for no answer.
    std::string answer;
};

// The first 31 rows cover each request number once; the rest repeat requests whose platform call
// returns -1.
const Row kRows[] = {
    {0, {}, nullptr, {}, "\"[VEXA KX EDK]Call EDK Test function successfully!\n\""},
    {1, {}, nullptr, {"ITESKRPC_Wrapper_Init"}, "\"OK\""},
    {2, {}, nullptr, {"KXA_i4Init 4097"}, "\"OK\""},
    {3, {}, nullptr, {"KXA_i4GetOsdLang"}, "\"ita\""},
    {4, {}, nullptr, {"KXA_i4GetLocation"}, "\"Lyon\""},
    {5, {}, nullptr, {"KXA_i4GetSkyvaneUIResPath"}, "\"/res/bg.png\""},
    {6, {}, nullptr, {"KXA_i4GetCpNr"}, "4"},
    {7, 2, nullptr, {"KXA_i4GetCpSwfPath 2"}, "\"/mnt/cp/2/cp.swf\""},
    {8, {}, nullptr, {"KXA_i4GetActiveCp"}, "3"},
    {9, 2, nullptr, {"KXA_i4PlatformSupportCp 2"}, "1"},
    {10, {}, nullptr, {"ITESKRPC_Wrapper_Open"}, "\"OK\""},
    {11, 2, nullptr, {"ITESKRPC_Wrapper_SkyvaneCP_Exec 4097 2"}, "\"OK\""},
    {12, 2, nullptr, {"KXA_i4SetActiveCp 2"}, "\"OK\""},
    {13, {}, nullptr, {"ITESKRPC_Wrapper_Close 4097"}, "\"OK\""},
    {14, {}, nullptr, {"KXA_vUninit"}, "\"OK\""},
    {15, {}, nullptr, {"ITESKRPC_Wrapper_Terminate"}, "\"OK\""},
    {16, {}, nullptr, {"ITESKRPC_Wrapper_Skyvane_Return 4097"}, "\"OK\""},
    {17, {}, nullptr, {"KXA_i4GetSkyvaneUIResPath"}, "\"/res/weather.png\""},
    {18, {}, nullptr, {"KXA_i4GetSkyvaneUIResPath"}, "\"/res\""},
    {19, {}, nullptr, {"StageWindow::Terminate"}, "void"},
    {20, {}, nullptr, {"ITESKRPC_Wrapper_FW_Upgrade 4097"}, "\"OK\""},
    {21, {}, nullptr, {"KXA_i4GetCelsiusTemp"}, "\"-3\""},
    {22, {}, nullptr, {"KXA_i4GetLoginId"}, "\"anna.k\""},
    {23, 7, nullptr, {"HOA_APP_DeregisterFromMgr 7"}, "\"OK\""},
    {24, {}, nullptr, {"KXA_i4GetNoticeListNum"}, "2"},
    {25, 1, nullptr, {"KXA_i4GetNoticeTitle 1"}, "\"Notice 1\""},
    {26, 1, nullptr, {"KXA_i4GetNoticeContent 1"}, "\"Body 1\""},
    {27, {}, nullptr, {"i4ParseLauncherbar"}, "void"},
    {28, {}, nullptr, {"KXA_i4GetteskOption"}, "1"},
    {29, {}, nullptr, {"KXA_i4GetteskOption"}, "2"},
    {30, {}, nullptr, {"KXA_i4GetTovanAppsOptioncode"}, "1"},
    // The platform call fails.
    {1, {}, "ITESKRPC_Wrapper_Init", {"ITESKRPC_Wrapper_Init"}, "\"FAIL\""},
    {2, {}, "KXA_i4Init", {"KXA_i4Init 4097"}, "\"FAIL\""},
    {3, {}, "KXA_i4GetOsdLang", {"KXA_i4GetOsdLang"}, "\"eng\""},
    {4, {}, "KXA_i4GetLocation", {"KXA_i4GetLocation"}, "\"\""},
    {6, {}, "KXA_i4GetCpNr", {"KXA_i4GetCpNr"}, "0"},
    {7, 2, "KXA_i4GetCpSwfPath", {"KXA_i4GetCpSwfPath 2"}, "\"\""},
    {8, {}, "KXA_i4GetActiveCp", {"KXA_i4GetActiveCp"}, "0"},
    {9, 2, "KXA_i4PlatformSupportCp", {"KXA_i4PlatformSupportCp 2"}, "0"},
    {10, {}, "ITESKRPC_Wrapper_Open", {"ITESKRPC_Wrapper_Open"}, "\"FAIL\""},
    {11, 2, "ITESKRPC_Wrapper_SkyvaneCP_Exec", {"ITESKRPC_Wrapper_SkyvaneCP_Exec 4097 2"}, "\"FAIL\""},
    {12, 2, "KXA_i4SetActiveCp", {"KXA_i4SetActiveCp 2"}, "\"FAIL\""},
    {13, {}, "ITESKRPC_Wrapper_Close", {"ITESKRPC_Wrapper_Close 4097"}, "\"FAIL\""},
    {15, {}, "ITESKRPC_Wrapper_Terminate", {"ITESKRPC_Wrapper_Terminate"}, "\"FAIL\""},
    {16, {}, "ITESKRPC_Wrapper_Skyvane_Return", {"ITESKRPC_Wrapper_Skyvane_Return 4097"}, "\"FAIL\""},
    {17, {}, "KXA_i4GetSkyvaneUIResPath", {"KXA_i4GetSkyvaneUIResPath"}, "\"Polling\""},
    {20, {}, "ITESKRPC_Wrapper_FW_Upgrade", {"ITESKRPC_Wrapper_FW_Upgrade 4097"}, "\"FAIL\""},
    {23, 7, "HOA_APP_DeregisterFromMgr", {"HOA_APP_DeregisterFromMgr 7"}, "\"FAIL\""},
    {24, {}, "KXA_i4GetNoticeListNum", {"KXA_i4GetNoticeListNum"}, "0"},
    {25, 1, "KXA_i4GetNoticeTitle", {"KXA_i4GetNoticeTitle 1"}, "\"\""},
};

class RequestTableTest : public KxExtensionTest, public ::testing::WithParamInterface<Row> {};

TEST_P(RequestTableTest, MakesItsPlatformCallAndAnswers)
{
    const Row& row = GetParam();
    // Calls whose names start with HOA_ are scripted on the add-on manager's recorder, all others
    // on the agent's.
    if (row.failing != nullptr && std::string(row.failing).rfind("HOA_", 0) == 0)
        hestostandin::SetResult(row.failing, -1);
    else if (row.failing != nullptr)
        teskstandin::SetResult(row.failing, -1);
    // Request 27 also gets the filler values 0 and null, so its listener lands at index 3, making
    // the four arguments kListener requires.
    std::vector<ASValue*> args = {rt().Int(row.number)};
    if (row.argument)
        args.push_back(rt().Int(*row.argument));
    if (row.number == 27)  // the listener is the fourth argument
        args.insert(args.end(), {rt().Int(0), rt().Null(), rt().Obj(rt().NewCallback())});

    Outcome out = Delegate(args);
    EXPECT_EQ(out.calls, row.calls);
    EXPECT_EQ(out.answer, row.answer);
    // Only the request's log line is printed: every row passes enough arguments and the bar is
    // empty.
    EXPECT_EQ(out.output, kLogLines[row.number]);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RequestTableTest, ::testing::ValuesIn(kRows), [](const ::testing::TestParamInfo<Row>& row) {
        // Yields names like Request7 and Request7WhenItsCallFails; each number appears at most
        // once per kind, so the names stay unique.
        return "Request" + std::to_string(row.param.number) + (row.param.failing ? "WhenItsCallFails" : "");
    });

// ---- Calls that are not requests ----

TEST_F(KxExtensionTest, ARequestNumberThatIsNoIntegerIsAWrongCall)
{
    // A string, a double, a boolean, null, undefined before a valid integer, and no argument at
    // all.
    const std::vector<std::vector<ASValue*>> calls = {
        {rt().Str("3")}, {rt().Number(3.0)}, {rt().Bool(true)}, {rt().Null()}, {rt().Undefined(), rt().Int(1)}, {}};
    for (const std::vector<ASValue*>& args : calls) {
        Outcome out = Delegate(args);
        EXPECT_EQ(out.output, "[VEXA KX EDK]Wrong function calls\n");
        EXPECT_EQ(out.answer, "void");
        EXPECT_THAT(out.calls, IsEmpty());
    }
}

TEST_F(KxExtensionTest, ANumberOutsideTheTableIsNamedAndAnswersNothing)
{
    // Both ends of the table plus far and extreme values; the log shows each number as given.
    for (int32_t number : {-1, 31, 1000, INT32_MIN}) {
        Outcome out = Request(number);
        EXPECT_EQ(out.output, "[VEXA KX EDK]Call VEXA function " + std::to_string(number) + "\n");
        EXPECT_EQ(out.answer, "void");
        EXPECT_THAT(out.calls, IsEmpty());
    }
}

TEST_F(KxExtensionTest, ARequestWithoutTheArgumentItNeedsMakesNoCallAndAnswersNothing)
{
    ASObject* listener = rt().NewCallback();
    std::vector<std::vector<ASValue*>> calls;
    for (int32_t number : {7, 9, 11, 12, 23, 25, 26})
        calls.push_back({rt().Int(number)});
    // Three arguments fall short of the four request 27 needs.
    calls.push_back({rt().Int(27), rt().Int(0), rt().Int(0)});
    // A listener that is no object.
    for (ASValue* notAnObject : {rt().Int(5), rt().Null(), rt().Str("listener"), rt().Undefined()})
        calls.push_back({rt().Int(27), rt().Int(0), rt().Int(0), notAnObject});
    for (const std::vector<ASValue*>& args : calls) {
        // Every first argument here is an integer, so ReadInt gives the request number for the log
        // check.
        int32_t number = args[0]->ReadInt();
        Outcome out = Delegate(args);
        EXPECT_EQ(out.output, kLogLines[number]);
        EXPECT_EQ(out.answer, "void") << number;
        EXPECT_THAT(out.calls, IsEmpty()) << number;
    }
    // Request 23 is among them, so no deregistration reached the add-on manager.
    EXPECT_TRUE(hestostandin::Calls().empty());
    EXPECT_THAT(rt().Calls(listener), IsEmpty());
}

// ---- Single requests ----

TEST_F(KxExtensionTest, LanguageIndexOutsideTheListAnswersEnglish)
{
    // 33 is the last code; 34, -1 and INT32_MAX all fall back to slot 0.
    const struct {
        int32_t index;
        const char* answer;
    } cases[] = {
        {0, "\"eng\""}, {1, "\"spa\""}, {33, "\"ukr\""}, {34, "\"eng\""}, {-1, "\"eng\""}, {INT32_MAX, "\"eng\""}};
    for (const auto& c : cases) {
        teskstandin::SetNumber(Number::OsdLang, c.index);
        EXPECT_EQ(Request(3).answer, c.answer) << c.index;
    }
}

TEST_F(KxExtensionTest, ANullTextOfTheAgentIsAnsweredAsTheEmptyString)
{
    const struct {
        Text text;
        int32_t number;
    } cases[] = {{Text::Location, 4}, {Text::SkyvaneBgImgPath, 5}, {Text::CpSwfPath, 7}, {Text::WeatherBgImgPath, 17},
        {Text::SkyvaneDirPath, 18}, {Text::CelsiusTemp, 21}, {Text::LoginId, 22}, {Text::NoticeTitle, 25},
        {Text::NoticeContent, 26}};
    for (const auto& c : cases) {
        teskstandin::SetText(c.text, std::nullopt);
        // Requests that take no argument ignore the 1; requests 7, 25 and 26 use it as the index.
        EXPECT_EQ(Request(c.number, 1).answer, "\"\"") << c.number;
    }
}

TEST_F(KxExtensionTest, AFailedResourceQueryLeavesNoStalePaths)
{
    // Two successful queries fill the shared paths first.
    EXPECT_EQ(Request(5).answer, "\"/res/bg.png\"");
    EXPECT_EQ(Request(18).answer, "\"/res\"");
    teskstandin::SetResult("KXA_i4GetSkyvaneUIResPath", -1);
    // After the failure the earlier paths are gone, so both answer "".
    EXPECT_EQ(Request(5).answer, "\"\"");
    EXPECT_EQ(Request(18).answer, "\"\"");
    // Request 17 answers "Polling" for the same failure.
    EXPECT_EQ(Request(17).answer, "\"Polling\"");
    teskstandin::SetResult("KXA_i4GetSkyvaneUIResPath", 0);
    // A successful query fills the structure again.
    EXPECT_EQ(Request(17).answer, "\"/res/weather.png\"");
}

TEST_F(KxExtensionTest, TheOpenedHandleReachesEveryWrapperCallOfEveryInstance)
{
    // A second instance of the same class.
    ASObject* other = Construct();
    teskstandin::SetNumber(Number::RpcHandle, 77);
    // Opening on the other instance overwrites the one process-wide handle.
    EXPECT_EQ(Delegate({rt().Int(10)}, other).answer, "\"OK\"");
    std::vector<std::string> calls;
    for (int32_t number : {2, 11, 13, 16, 20})
        for (const std::string& call : Request(number, 5).calls)
            calls.push_back(call);
    // Every request on object_ then passes 77; requests 2, 13, 16 and 20 ignore the argument 5,
    // and request 11 passes it on.
    EXPECT_THAT(calls,
        ElementsAre("KXA_i4Init 77", "ITESKRPC_Wrapper_SkyvaneCP_Exec 77 5", "ITESKRPC_Wrapper_Close 77",
            "ITESKRPC_Wrapper_Skyvane_Return 77", "ITESKRPC_Wrapper_FW_Upgrade 77"));
}

TEST_F(KxExtensionTest, InitialisingTheLauncherStartsUpdatesFirst)
{
    // Without stopping them first, the updates started by the constructor would make the check
    // pass on their own.
    object_->StopUpdates();
    bool startedAtInit = false;
    // Samples the update state at the moment the Init call reaches the agent's recorder.
    teskstandin::Recorder().SetObserver([&](const std::string& call) {
        if (call == "ITESKRPC_Wrapper_Init")
            startedAtInit = rt().UpdatesStarted(object_);
    });
    EXPECT_EQ(Request(1).answer, "\"OK\"");
    EXPECT_TRUE(startedAtInit);
}

TEST_F(KxExtensionTest, DeregisteringPassesTheMoviesCode)
{
    // The code reaches the manager unchanged, negative values included, and with no scripted
    // failure the answer is "OK".
    for (int32_t code : {0, -1, 42}) {
        Outcome out = Request(23, code);
        EXPECT_THAT(out.calls, ElementsAre("HOA_APP_DeregisterFromMgr " + std::to_string(code)));
        EXPECT_EQ(out.answer, "\"OK\"");
    }
}

TEST_F(KxExtensionTest, TerminatingEndsTheStageWindowAndAnswersNothing)
{
    Outcome out = Request(19);
    // Exactly one termination, and no answer was set.
    EXPECT_EQ(rt().Terminations(window_), 1);
    EXPECT_EQ(out.answer, "void");
}

// ---- Launcher bar ----

TEST_F(KxExtensionTest, LauncherBarReachesTheListener)
{
    // Must match the install root the extension puts before every icon.
    const std::string dir = "/mnt/appstore/contents/installed/";
    const struct {
        const char* what;
        std::vector<App> apps;
        std::vector<std::string> calls;  // as the listener received them
    } cases[] = {
        {"two applications", {App{"Weather", "1001/", "icon_m.png"}, App{"News", "1002/", "n.png"}},
            {"setQaNum(2)", "setQaPro(1, \"Weather\", \"" + dir + "1001/icon_m.png\")",
                "setQaPro(2, \"News\", \"" + dir + "1002/n.png\")"}},
        {"no application", {}, {"setQaNum(0)"}},
        {"null title", {App{std::nullopt, "1001/", "i.png"}},
            {"setQaNum(1)", "setQaPro(1, \"\", \"" + dir + "1001/i.png\")"}},
        {"null path and null icon", {App{"A", std::nullopt, "i.png"}, App{"B", "1002/", std::nullopt}},
            {"setQaNum(2)", "setQaPro(1, \"A\", \"" + dir + "i.png\")", "setQaPro(2, \"B\", \"" + dir + "1002/\")"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        teskstandin::SetLauncherBar(c.apps);
        ASObject* listener = rt().NewCallback();
        // Filler values at indices 1 and 2, and the listener at 3.
        Outcome out = Delegate({rt().Int(27), rt().Int(0), rt().Int(0), rt().Obj(listener)});
        std::vector<std::string> received;
        std::string expectedOutput = kLogLines[27];
        // Rebuilds each received call as text and, for each setQaPro, the strIcon line it should
        // have printed, taken from the quoted icon argument with its quotes stripped.
        for (const rtstandin::RecordedCall& call : rt().Calls(listener)) {
            std::string args;
            for (const std::string& d : call.described)
                args += (args.empty() ? "" : ", ") + d;
            received.push_back(call.method + "(" + args + ")");
            if (call.method == "setQaPro")
                expectedOutput += "strIcon:" + call.described[2].substr(1, call.described[2].size() - 2) + "\n";
        }
        EXPECT_EQ(received, c.calls);
        // The log line comes first, then one strIcon line per application in order.
        EXPECT_EQ(out.output, expectedOutput);
        // The listener receives the data; delegator itself answers nothing.
        EXPECT_EQ(out.answer, "void");
    }
}

// ---- Registration and instances ----

TEST_F(KxExtensionTest, RegistersOneMemberMethodDelegator)
{
    std::vector<rtstandin::Registration> regs = rt().Registrations();
    // Only the fixture's registration exists at this point.
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_EQ(regs[0].className, ClassName());
    EXPECT_THAT(regs[0].methods, ElementsAre("delegator"));
    EXPECT_THAT(regs[0].types, ElementsAre(ASExtensionClass::kMemberFunction));
    // The trace carries a source line number, so any digits are accepted.
    EXPECT_THAT(registrationOutput_, MatchesRegex("call GetMethods\\([0-9]+\\)\n"));
}

TEST_F(KxExtensionTest, AnInstanceHoldsItsObjectWithUpdatesStartedUntilItDies)
{
    // Allocator blocks alive before this object, to show that it adds exactly one.
    size_t blocks = rt().LiveBlocks();
    ASObject* o = Construct();
    ASSERT_NE(o, nullptr);
    EXPECT_THAT(constructOutput_,
        MatchesRegex("call ConstructInstance\\([0-9]+\\)\ncall VEXAExtensionClassImpl\\([0-9]+\\)\n"));
    EXPECT_EQ(rt().LiveBlocks(), blocks + 1);  // from the runtime's allocator
    // The instance's AddRef is the only reference counted here.
    EXPECT_EQ(rt().RefCount(o), 1);
    EXPECT_TRUE(rt().UpdatesStarted(o));

    // Killing the object makes the runtime call DestructInstance, which deletes the instance.
    std::string output = Stdout([&] { rt().Kill(o); });
    EXPECT_THAT(output, MatchesRegex("call DestructInstance\\([0-9]+\\)\ncall ~VEXAExtensionClassImpl\\([0-9]+\\)\n"));
    EXPECT_EQ(rt().Destructions(o), 1);
    EXPECT_EQ(rt().RefCount(o), 0);
    // The instance's block is back in the runtime's allocator.
    EXPECT_EQ(rt().LiveBlocks(), blocks);
}

TEST_F(KxExtensionTest, DestroyingAnInstanceStopsUpdatesAndReleasesTheObject)
{
    // The probe class shares the methods and constructor, but its destroy hook does nothing.
    Stdout([&] {
        window_->RegisterExtensionClass(ASExtensionClassInfo{ProbeClassName, VEXAExtensionClass::GetMethods, NoEvents,
            VEXAExtensionClass::ConstructInstance, ForgetInstance});
    });
    ASObject* o = Construct(ProbeClassName());
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(rt().UpdatesStarted(o));
    // Called directly, because the probe's hook leaves the instance alive.
    Stdout([&] { VEXAExtensionClass::DestructInstance(window_, *o); });
    EXPECT_FALSE(rt().UpdatesStarted(o));
    // The destructor released the constructor's reference.
    EXPECT_EQ(rt().RefCount(o), 0);
}

// ---- The library file ----

TEST(KxExtensionLibrary, ExportsOnlyTheClassAndTakesTheAllocatorFromTheHost)
{
    // KX_EXTENSION names the built library; -C demangles, so names match as they are written in
    // source.
    std::string defined = testkit::CommandOutput(std::string("nm -D --defined-only -C ") + KX_EXTENSION);
    std::string undefined = testkit::CommandOutput(std::string("nm -D --undefined-only -C ") + KX_EXTENSION);
    for (const char* name : {"VEXAExtensionClass::GetMethods(", "VEXAExtensionClass::ConstructInstance(",
             "VEXAExtensionClass::DestructInstance("})
        EXPECT_THAT(defined, ::testing::HasSubstr(name));
    // Every defined symbol but the standard library's template code is the class's.
    std::regex symbol(R"(^[0-9a-f]+ [A-Za-z] (.*)$)");
    std::istringstream lines(defined);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        // Lines of any other format are skipped, and std:: names are allowed as template code.
        if (std::regex_match(line, m, symbol) && m[1].str().find("std::") == std::string::npos) {
            EXPECT_THAT(m[1].str(), ::testing::HasSubstr("VEXAExtensionClass")) << line;
        }
    }
    // The allocation operators that take an AEMem_Selector must be undefined here, so the host
    // process supplies them.
    EXPECT_TRUE(std::regex_search(undefined, std::regex(R"(U operator new\(.*AEMem_Selector)"))) << undefined;
    EXPECT_TRUE(std::regex_search(undefined, std::regex(R"(U operator delete\(void\*, AEMem_Selector)"))) << undefined;
}

TEST(KxExtensionLibrary, NamesTheDeviceLibrariesItNeeds)
{
    std::string dynamic = testkit::CommandOutput(std::string("readelf -d ") + KX_EXTENSION);
    // Prefixes such as "[libssl.so." accept any version suffix.
    for (const char* library : {"[libtesk.so]", "[libvexa_rpcipc.so]", "[libplenq.so]", "[libhesto.so.1]",
             "[libcurl.so.4]", "[libssl.so.", "[libcrypto.so.", "[libexpat.so.1]", "[libz.so.1]", "[libxml2.so.2]",
             "[liblirc_client.so.0]", "Library soname: [libkx_extension.so]"})
        EXPECT_THAT(dynamic, ::testing::HasSubstr(library));
}

}  // namespace
