// The call recorder and script tables the stand-ins share: what is scripted in-process wins over
// the environment, which wins over the fallback; calls reach the call log and the observer. And the
// "key=value" list settings they read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TempFiles.h"
#include "FileText.h"
#include "CallRecorder.h"

namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

// The one variable these tests put their settings in; TearDown unsets it.
const char kVariable[] = "STANDINKIT_TEST_RESULT";

class CallRecorderTest : public ::testing::Test {
protected:
    // setenv changes the whole process, so each test's variables are removed here to keep them
    // from reaching the next test.
    void TearDown() override
    {
        unsetenv(kVariable);
        unsetenv("STANDIN_CALL_LOG");
        unsetenv("RTSTUB_LOG");  // old name, still honoured
    }
};

TEST_F(CallRecorderTest, ListSettingsSplitIntoKeysAndValues)
{
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(standinkit::EnvPairs(kVariable), Pairs{}) << "unset";
    // "b" and the empty item have no '=' and are dropped; "c=x=y" splits at its first '='; "=z"
    // gives an empty key, "a=" an empty value; the second "a" is kept after the first.
    setenv(kVariable, "a=1,b,,c=x=y,=z,a=", 1);
    EXPECT_EQ(standinkit::EnvPairs(kVariable), (Pairs{{"a", "1"}, {"c", "x=y"}, {"", "z"}, {"a", ""}}));
}

TEST_F(CallRecorderTest, ListSettingsNameWholeItems)
{
    EXPECT_FALSE(standinkit::EnvListHas(kVariable, "IStagecraft")) << "unset";
    setenv(kVariable, "IStagecraft,IGraphicsDriver", 1);
    EXPECT_TRUE(standinkit::EnvListHas(kVariable, "IStagecraft"));
    EXPECT_TRUE(standinkit::EnvListHas(kVariable, "IGraphicsDriver"));
    // A prefix of a listed item does not count, and neither does a name holding a comma, since it
    // can never equal a single item.
    EXPECT_FALSE(standinkit::EnvListHas(kVariable, "IGraphics"));
    EXPECT_FALSE(standinkit::EnvListHas(kVariable, "IStagecraft,IGraphics"));
}

TEST_F(CallRecorderTest, ScriptedValuesComeFromTheTestThenTheEnvironment)
{
    // "Close=x" is skipped because x is no number; "Read=" has no number either, so Read stays
    // unscripted; "Op" is only a prefix of "Open" and is not found.
    setenv(kVariable, "Open=-2,Close=x,Close=7,Read=", 1);
    standinkit::ScriptTable table(kVariable);
    EXPECT_THAT(table.Find("Open"), Optional(-2));
    EXPECT_THAT(table.Find("Close"), Optional(7)) << "the first item with a number counts";
    EXPECT_EQ(table.Find("Read"), std::nullopt);
    EXPECT_EQ(table.Find("Op"), std::nullopt);
    // A value set in-process overrides the environment; Clear drops only in-process values, so the
    // environment's -2 answers again.
    table.Set("Open", 3);
    EXPECT_THAT(table.Find("Open"), Optional(3));
    table.Clear();
    EXPECT_THAT(table.Find("Open"), Optional(-2));
    // A table built without a variable name reads nothing from the environment.
    EXPECT_EQ(standinkit::ScriptTable().Find("Open"), std::nullopt) << "no variable: in-process only";
}

TEST_F(CallRecorderTest, AnswersScriptedResultsAndCountsOccurrences)
{
    setenv(kVariable, "Read=5", 1);
    standinkit::CallRecorder recorder(kVariable);
    recorder.Script("Open", -1);
    // The fallback 9 loses to the in-process -1; occurrence counts the calls of one name from 1.
    standinkit::CallRecorder::Answer open = recorder.Record({"Open", {"a", "1"}}, 9);
    EXPECT_EQ(open.result, -1);
    EXPECT_TRUE(open.scripted);
    EXPECT_EQ(open.occurrence, 1u);
    EXPECT_EQ(recorder.CallWith("Read", {"16"}), 5);
    // Close is scripted nowhere, so the fallback 4 comes back.
    EXPECT_EQ(recorder.Call("Close", 4), 4);
    // The second Read: occurrence 2, and the environment's 5 wins over the fallback 9.
    standinkit::CallRecorder::Answer again = recorder.Record({"Read", {}}, 9);
    EXPECT_EQ(again.result, 5);
    EXPECT_EQ(again.occurrence, 2u);
    // No fallback given: the answer is 0 and not marked as scripted.
    standinkit::CallRecorder::Answer close = recorder.Record({"Close", {}});
    EXPECT_FALSE(close.scripted);
    EXPECT_EQ(close.result, 0);
    EXPECT_THAT(recorder.Calls(), ElementsAre("Open", "Read", "Close", "Read", "Close"));
    // Lines joins the name and its arguments with spaces; Calls keeps the names only.
    EXPECT_THAT(recorder.Lines(), ElementsAre("Open a 1", "Read 16", "Close", "Read", "Close"));
    ASSERT_EQ(recorder.Records().size(), 5u);
    EXPECT_THAT(recorder.Records()[0].args, ElementsAre("a", "1"));

    recorder.Reset();
    EXPECT_TRUE(recorder.Calls().empty());
    // This Open is the first call after Reset, so the Record below is counted as the second.
    EXPECT_EQ(recorder.Call("Open"), 0) << "Reset forgets what was scripted in-process";
    EXPECT_EQ(recorder.Record({"Open", {}}).occurrence, 2u) << "and counts the calls anew";
}

TEST_F(CallRecorderTest, CallsReachTheCallLogAndTheObserver)
{
    // A private folder keeps the log file away from other tests.
    const testkit::TempFolder folder("call_recorder_test");
    const std::filesystem::path log = folder.Path("calls.log");
    // The path is read at call time, so setting it after the recorder exists still works.
    setenv("STANDIN_CALL_LOG", log.c_str(), 1);
    standinkit::CallRecorder recorder;
    std::vector<std::string> seen;
    recorder.SetObserver([&](const std::string& line) { seen.push_back(line); });
    recorder.CallWith("Open", {"a"});
    recorder.Call("Close");
    // One line per call, each ended by a newline, in call order.
    EXPECT_EQ(testkit::ReadFile(log), "Open a\nClose\n");
    EXPECT_THAT(seen, ElementsAre("Open a", "Close"));
}

TEST_F(CallRecorderTest, TheCallLogsOldNameIsStillHonoured)
{
    const testkit::TempFolder folder("call_recorder_test");
    const std::filesystem::path current = folder.Path("current.log"), old = folder.Path("old.log");
    struct Case {
        bool setCurrent, setOld;
        std::string inCurrent, inOld;
    };
    // Only the old name set: the old file gets the line; both set: only the current file; only
    // current: the current file; neither: nothing is written and both files are expected to read
    // as empty.
    for (const Case& c : {Case{false, true, "", "Open\n"}, Case{true, true, "Open\n", ""},
             Case{true, false, "Open\n", ""}, Case{false, false, "", ""}}) {
        // Each case starts with neither file present; removing a missing file just returns false.
        std::filesystem::remove(current);
        std::filesystem::remove(old);
        if (c.setCurrent)
            setenv("STANDIN_CALL_LOG", current.c_str(), 1);
        else
            unsetenv("STANDIN_CALL_LOG");
        if (c.setOld)
            setenv("RTSTUB_LOG", old.c_str(), 1);  // old name, still honoured
        else
            unsetenv("RTSTUB_LOG");  // old name, still honoured
        // A fresh recorder logs one Open to whatever path the variables name right now.
        standinkit::CallRecorder().Call("Open");
        EXPECT_EQ(testkit::ReadFile(current), c.inCurrent) << c.setCurrent << c.setOld;
        EXPECT_EQ(testkit::ReadFile(old), c.inOld) << c.setCurrent << c.setOld;
        // CallLogPath must give the same choice that decided where the line went.
        EXPECT_EQ(standinkit::CallLogPath(), c.setCurrent ? current.string() : c.setOld ? old.string() : "");
    }
}

}  // namespace
