// "setLogAreaIDsAndTargetConfig" and "trace": the six log areas, their switches and the target.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "TempFiles.h"
#include "PluginFixture.h"
#include "RK_Log.h"

namespace {

using ae::stagecraft::ASObject;
using ae::stagecraft::ASValue;
using rtstandin::Runtime;

// Table order, which is also the order of registration and switching. Area i answers to mask bit
// 8+i: 768 = 256+512 switches RK_WSAE and RK_WSCFGAE, 12288 = 4096+8192 switches soap_sent and
// soap_test, and 16128 sets bits 8 to 13, which are all six.
const char* const kAreas[] = {"RK_WSAE", "RK_WSCFGAE", "soap_proxy", "soap_recv", "soap_sent", "soap_test"};
// Passed as PreferenceFile: the method reads this environment variable to find the settings file.
const char* const kPrefVariable = "REELIUM_TEST_PREFERENCE_FILE";

class LogAreaTest : public PluginTest {
protected:
    // The working directory changes before the plugin is set up, and is restored in TearDown after
    // the plugin's own tear-down.
    void SetUp() override
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        ASSERT_EQ(chdir(dir_.c_str()), 0);  // "./log.txt" lands in the temp folder
        PluginTest::SetUp();
        ws_ = Runtime::Get().Construct(InitWithWindow(), "com.bryll.RKWSLib");
        ASSERT_NE(ws_, nullptr);
        rklogstandin::Reset();  // only what the methods do is of interest
    }
    void TearDown() override
    {
        PluginTest::TearDown();
        unsetenv(kPrefVariable);
        ASSERT_EQ(chdir(oldCwd_.c_str()), 0);
    }

    // Builds the only shape the method accepts: an Array whose element 0 is an Object with four
    // string properties. Other shapes answer -3.
    ASValue* Config(const std::string& ids, const std::string& target, const std::string& settings,
        const std::string& preference = "")
    {
        Runtime& rt = Runtime::Get();
        ASObject* config = rt.NewObject({{"LogAreaIDs", rt.Str(ids.c_str())}, {"LogTarget", rt.Str(target.c_str())},
            {"SettingsFile", rt.Str(settings.c_str())}, {"PreferenceFile", rt.Str(preference.c_str())}});
        return rt.Obj(rt.NewArray({rt.Obj(config)}));
    }
    std::string Call(const char* method, const std::vector<ASValue*>& args)
    {
        return Runtime::Describe(Runtime::Get().Call(ws_, method, args));
    }
    // Active areas in kAreas order, so the expected lists must follow that order too.
    static std::vector<std::string> ActiveAreas()
    {
        std::vector<std::string> active;
        for (const char* a : kAreas)
            if (rklogstandin::IsActive(a))
                active.push_back(a);
        return active;
    }
    // Sets a file target straight through the library. It serves as the "old target" that failing
    // cases must leave unchanged.
    static void SetFileTarget(const std::string& path)
    {
        uint32_t w0 = 0, w1 = 0;
        ASSERT_EQ(RK_LogGetFileTarget(path.c_str(), &w0, &w1, 0, 1), 0);
        ASSERT_EQ(RK_LogSetTarget(w0, w1), 0);
    }

    testkit::TempFolder folder_{"reelium_log"};
    std::string dir_ = folder_.Path();
    std::string oldCwd_;
    ASObject* ws_ = nullptr;
};

// The mask is parsed in base 10: leading spaces are skipped and trailing text is ignored. Areas
// outside the mask are switched off even though all start on. "-1" switches all six on, while 255
// sets no bit from 8 to 13.
TEST_F(LogAreaTest, MaskSwitchesEachAreaByItsBit)
{
    const struct {
        const char* ids;
        std::vector<std::string> active;
    } cases[] = {
        {"768", {"RK_WSAE", "RK_WSCFGAE"}},
        {"abc", {}},
        {"0x300", {}},  // base 10: the digits stop at 'x'
        {"  1024xyz", {"soap_proxy"}},
        {"16128", {"RK_WSAE", "RK_WSCFGAE", "soap_proxy", "soap_recv", "soap_sent", "soap_test"}},
        {"-1", {"RK_WSAE", "RK_WSCFGAE", "soap_proxy", "soap_recv", "soap_sent", "soap_test"}},
        {"12288", {"soap_sent", "soap_test"}},
        {"255", {}},
    };
    for (const auto& c : cases) {
        rklogstandin::ActivateAll(true);
        EXPECT_EQ(Call("setLogAreaIDsAndTargetConfig", {Config(c.ids, "1", "")}), "0") << c.ids;
        EXPECT_EQ(ActiveAreas(), c.active) << c.ids;
    }
}

// Each area is registered and then switched, in table order. Target 1 then selects the console.
TEST_F(LogAreaTest, AreasAreRegisteredAndSwitchedInTableOrder)
{
    Call("setLogAreaIDsAndTargetConfig", {Config("768", "1", "")});
    std::vector<std::string> calls = rklogstandin::Calls();
    std::vector<std::string> expected;
    for (const char* a : kAreas) {
        bool on = std::string(a) == "RK_WSAE" || std::string(a) == "RK_WSCFGAE";
        expected.push_back(std::string("RK_LogRegisterArea ") + a + " -> 0");
        expected.push_back(std::string("RK_LogActivateArea ") + a + (on ? " 1" : " 0"));
    }
    expected.push_back("RK_LogGetConsoleTarget");
    expected.push_back("RK_LogSetTarget console");
    EXPECT_EQ(calls, expected);
    // Every registration of a name reaches the same area: the switch applies to all its writers.
    int id = -1;
    ASSERT_EQ(RK_LogRegisterArea("RK_WSAE", &id), 0);
    testing::internal::CaptureStdout();
    RK_LogOutput(id, 1, "from another writer");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[RK_WSAE:1] from another writer\n");
}

// Bit 0 of the target selects the console and wins over bit 1, and only the low 8 bits count: 258
// acts as 2. With neither bit set, the answer is 1. A file target is log.txt beside the settings
// file, or ./log.txt for a bare name or for an empty or unset variable. Failures answer 2 or 3 and
// keep old.txt; a scripted library answer of 9 answers 0 but also keeps old.txt.
TEST_F(LogAreaTest, TargetsAndAnswers)
{
    std::string longFolder = dir_ + "/" + std::string(300, 'd') + "/";
    const struct {
        const char* name;
        std::string target;
        std::string settings;
        std::string preference;     // the variable's name
        const char* variableValue;  // null: the variable is unset
        int scriptedFileAnswer;     // -1: none
        const char* answer;
        std::string expectedTarget;  // after the call; the old target is the file old.txt
    } cases[] = {
        {"console", "1", dir_ + "/ffpreference.xml", "", nullptr, -1, "0", "console"},
        {"bit 0 wins", "3", dir_ + "/ffpreference.xml", "", nullptr, -1, "0", "console"},
        {"no target bit", "0", dir_ + "/ffpreference.xml", "", nullptr, -1, "1", "file " + dir_ + "/old.txt"},
        {"low 8 bits", "258", dir_ + "/sub/ffpreference.xml", "", nullptr, -1, "0", "file " + dir_ + "/sub/log.txt"},
        {"beside the settings file", "2", dir_ + "/sub/ffpreference.xml", "", nullptr, -1, "0",
            "file " + dir_ + "/sub/log.txt"},
        {"bare file name", "2", "ffpreference.xml", "", nullptr, -1, "0", "file ./log.txt"},
        {"preference variable", "2", "", kPrefVariable, "/never/used", -1, "2", "file " + dir_ + "/old.txt"},
        {"preference variable set", "2", "", kPrefVariable, "", -1, "0", "file ./log.txt"},
        {"preference variable unset", "2", "", kPrefVariable, nullptr, -1, "0", "file ./log.txt"},
        {"library: bad argument", "2", dir_ + "/sub/f.xml", "", nullptr, 1, "3", "file " + dir_ + "/old.txt"},
        {"library: cannot open", "2", dir_ + "/missing/f.xml", "", nullptr, -1, "2", "file " + dir_ + "/old.txt"},
        {"library: other answer", "2", dir_ + "/sub/f.xml", "", nullptr, 9, "0", "file " + dir_ + "/old.txt"},
        {"path too long", "2", longFolder + "f.xml", "", nullptr, -1, "3", "file " + dir_ + "/old.txt"},
    };
    // The sub folder exists so that its log.txt can be opened; "missing" is never created.
    std::filesystem::create_directories(dir_ + "/sub");
    std::filesystem::create_directories(dir_ + "/pref");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a clean recorder and the old.txt target, so "file .../old.txt" in
        // the table means the target was left unchanged.
        rklogstandin::Reset();
        SetFileTarget(dir_ + "/old.txt");
        if (c.variableValue != nullptr)
            setenv(kPrefVariable, c.variableValue, 1);
        else
            unsetenv(kPrefVariable);
        if (c.scriptedFileAnswer >= 0)
            rklogstandin::ScriptFileTargetAnswer(c.scriptedFileAnswer);
        EXPECT_EQ(Call("setLogAreaIDsAndTargetConfig", {Config("768", c.target, c.settings, c.preference)}), c.answer);
        EXPECT_EQ(rklogstandin::Target(), c.expectedTarget);
        // Areas are switched even when setting the target fails or no target bit is given.
        EXPECT_EQ(ActiveAreas(), (std::vector<std::string>{"RK_WSAE", "RK_WSCFGAE"}))
            << "areas are switched in every case";
    }
}

TEST_F(LogAreaTest, PreferenceVariableNamesTheSettingsFile)
{
    setenv(kPrefVariable, (dir_ + "/pref/ffpreference.xml").c_str(), 1);
    std::filesystem::create_directories(dir_ + "/pref");
    EXPECT_EQ(Call("setLogAreaIDsAndTargetConfig", {Config("256", "2", "", kPrefVariable)}), "0");
    EXPECT_EQ(rklogstandin::Target(), "file " + dir_ + "/pref/log.txt");
    // Lines of a switched-on area now go to that file.
    Runtime::Get().Kill(Runtime::Get().Construct(host_.GetLauncher().GetStageWindow(), "com.bryll.RKWSLib"));
    std::ifstream in(dir_ + "/pref/log.txt");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "[RK_WSAE:4] Entering RKWSLibAE::RKWSLibAE");
}

// Folder lengths are built as "/" plus n-2 characters plus "/": 248 + 7 gives a 255-character
// path, which reaches the library, while 249 gives 256, which is refused before the library is
// asked.
TEST_F(LogAreaTest, LogFilePathIsCutNeverAndFullLengthIsAccepted)
{
    // "log.txt" is 7 characters: a folder of 248 characters gives a path of exactly 255.
    const struct {
        size_t folderLength;
        bool libraryAsked;
    } cases[] = {{248, true}, {249, false}};
    for (const auto& c : cases) {
        rklogstandin::Reset();
        std::string folder = "/" + std::string(c.folderLength - 2, 'f') + "/";
        ASSERT_EQ(folder.size(), c.folderLength);
        Call("setLogAreaIDsAndTargetConfig", {Config("0", "2", folder + "settings.xml")});
        bool asked = false;
        for (const std::string& call : rklogstandin::Calls())
            if (call.rfind("RK_LogGetFileTarget " + folder + "log.txt 0 1 -> ", 0) == 0)
                asked = true;
        EXPECT_EQ(asked, c.libraryAsked) << c.folderLength;
        // In both cases the target stays the console that Reset left.
        EXPECT_EQ(rklogstandin::Target(), "console");
    }
}

// Each malformed shape answers -3 before any log library call is made.
TEST_F(LogAreaTest, MalformedArgumentsAnswerMinusThree)
{
    Runtime& rt = Runtime::Get();
    // A killed object checks that a dead element 0 is refused like a wrong type.
    ASObject* dead = rt.NewObject();
    rt.Kill(dead);
    const struct {
        const char* name;
        std::vector<ASValue*> args;
    } cases[] = {
        {"no argument", {}},
        {"two arguments", {Config("768", "1", ""), Config("768", "1", "")}},
        {"not an array", {rt.Obj(rt.NewObject({{"LogAreaIDs", rt.Str("768")}}))}},
        {"a string", {rt.Str("768")}},
        {"empty array", {rt.Obj(rt.NewArray())}},
        {"element 0 not an object", {rt.Obj(rt.NewArray({rt.Int(768)}))}},
        {"element 0 dead", {rt.Obj(rt.NewArray({rt.Obj(dead)}))}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call("setLogAreaIDsAndTargetConfig", c.args), "-3") << c.name;
    EXPECT_TRUE(rklogstandin::Calls().empty());
}

// The text is printed as data after "FLASH TRACE == ": format specifiers appear literally and the
// integer 5 prints as "5". A wrong argument count answers -3 and prints nothing.
TEST_F(LogAreaTest, TracePrintsTheMovieTextAsData)
{
    Runtime& rt = Runtime::Get();
    const struct {
        std::vector<ASValue*> args;
        const char* answer;
        const char* printed;
    } cases[] = {
        {{rt.Str("%s%n")}, "0", "FLASH TRACE == %s%n\n"},
        {{rt.Str("")}, "0", "FLASH TRACE == \n"},
        {{rt.Str("100% done %x %p")}, "0", "FLASH TRACE == 100% done %x %p\n"},
        {{rt.Int(5)}, "0", "FLASH TRACE == 5\n"},
        {{}, "-3", ""},
        {{rt.Str("a"), rt.Str("b")}, "-3", ""},
    };
    for (const auto& c : cases) {
        std::string answer;
        // Captures the standard output written during the call.
        std::string out = Stdout([&] { answer = Call("trace", c.args); });
        EXPECT_EQ(answer, c.answer) << c.printed;
        EXPECT_EQ(out, c.printed);
    }
    EXPECT_TRUE(rklogstandin::Lines().empty()) << "trace goes to the standard output, not to a log area";
}

}  // namespace
