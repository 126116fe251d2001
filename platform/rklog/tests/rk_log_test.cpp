#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <memory>

#include "TempFiles.h"
#include "FileText.h"
#include "RKLogStandin.h"
#include "RK_Log.h"

namespace {

class RKLogTest : public ::testing::Test {
protected:
    void SetUp() override { rklogstandin::Reset(); }
    void TearDown() override { rklogstandin::Reset(); }
    static int Register(const char* name)
    {
        // Starts at -1 so a failed registration, which leaves the id alone, is visible to the
        // caller.
        int id = -1;
        EXPECT_EQ(RK_LogRegisterArea(name, &id), 0);
        return id;
    }
    testkit::TempFolder folder_{"rklog_test"};
    std::string dir_ = folder_.Path();
};

TEST_F(RKLogTest, SameNameYieldsSameIdAndSwitchReachesAllWriters)
{
    int a = Register("area_a");
    int b = Register("area_b");
    EXPECT_NE(a, b);
    EXPECT_EQ(Register("area_a"), a);
    // Both registrations count, though only one area exists.
    EXPECT_EQ(rklogstandin::Registrations("area_a"), 2);

    RK_LogOutput(a, 4, "off %d", 1);
    EXPECT_TRUE(rklogstandin::Lines().empty()) << "a new area is off";
    EXPECT_EQ(RK_LogActivateArea(a, 1), 0);
    EXPECT_TRUE(rklogstandin::IsActive("area_a"));
    // The newline in the format is dropped from the captured text.
    RK_LogOutput(a, 4, "on %d\n", 2);
    RK_LogOutput(b, 1, "still off");
    ASSERT_EQ(rklogstandin::Lines().size(), 1u);
    EXPECT_EQ(rklogstandin::Lines()[0].area, "area_a");
    EXPECT_EQ(rklogstandin::Lines()[0].level, 4);
    EXPECT_EQ(rklogstandin::Lines()[0].text, "on 2");
    EXPECT_EQ(RK_LogActivateArea(a, 0), 0);
    RK_LogOutput(a, 4, "off again");
    EXPECT_EQ(rklogstandin::Lines().size(), 1u);
}

TEST_F(RKLogTest, IdsSurviveResetAndUnknownIdsAreDropped)
{
    int a = Register("kept_area");
    rklogstandin::Reset();
    EXPECT_EQ(Register("kept_area"), a);
    EXPECT_EQ(rklogstandin::AreaId("kept_area"), a);
    EXPECT_EQ(rklogstandin::AreaId("never"), -1);
    // 9999 was never registered, so activating and writing both fail, unlike writing into a known
    // area that is off, which answers 0.
    EXPECT_NE(RK_LogActivateArea(9999, 1), 0);
    EXPECT_NE(RK_LogOutput(9999, 1, "x"), 0);
    EXPECT_NE(RK_LogOutput(-1, 1, "x"), 0);
    EXPECT_TRUE(rklogstandin::Lines().empty());
}

TEST_F(RKLogTest, ScriptedRegistrationFailureLeavesIdAlone)
{
    rklogstandin::FailRegistration("flaky", 1);
    int id = -1;
    EXPECT_EQ(RK_LogRegisterArea("flaky", &id), 1);
    // The failed call left the id as it was.
    EXPECT_EQ(id, -1);
    EXPECT_EQ(RK_LogRegisterArea("flaky", &id), 0);
    EXPECT_GE(id, 0);
    // Null name or null id pointer fail before any scripted failure is looked at.
    EXPECT_NE(RK_LogRegisterArea(nullptr, &id), 0);
    EXPECT_NE(RK_LogRegisterArea("x", nullptr), 0);
}

TEST_F(RKLogTest, ConsoleTargetWritesAreaLevelAndText)
{
    int a = Register("console_area");
    RK_LogActivateArea(a, 1);
    testing::internal::CaptureStdout();
    // The text is an argument, not the format, so its %n is printed literally.
    RK_LogOutput(a, 8, "%s", "detail %n text");
    const char raw[] = {'r', 'a', 'w', '\0', 'x'};
    // Length 3 stops before the NUL, so only "raw" is written.
    RK_LogOutputwithLen(a, 4, raw, 3);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[console_area:8] detail %n text\n[console_area:4] raw\n");
    EXPECT_EQ(rklogstandin::Target(), "console");
}

TEST_F(RKLogTest, FileTargetAppendsAndSwitchesBackToConsole)
{
    int a = Register("file_area");
    RK_LogActivateArea(a, 1);
    std::string path = dir_ + "/log.txt";
    {
        // Filled beforehand so the test can see that append 1 keeps old content.
        std::ofstream(path) << "old\n";
    }
    uint32_t w0 = 0, w1 = 0;
    ASSERT_EQ(RK_LogGetFileTarget(path.c_str(), &w0, &w1, 0, 1), RK_LOG_FILE_OK);
    EXPECT_EQ(rklogstandin::Target(), "console") << "describing a target does not set it";
    ASSERT_EQ(RK_LogSetTarget(w0, w1), 0);
    EXPECT_EQ(rklogstandin::Target(), "file " + path);
    testing::internal::CaptureStdout();
    RK_LogOutput(a, 1, "to file %d", 7);
    // Nothing reaches standard output while a file is the target.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testkit::ReadFile(path), "old\n[file_area:1] to file 7\n");

    ASSERT_EQ(RK_LogGetConsoleTarget(&w0, &w1), 0);
    ASSERT_EQ(RK_LogSetTarget(w0, w1), 0);
    EXPECT_EQ(rklogstandin::Target(), "console");
    // 77 is neither target kind, so the call fails and the target stays the console.
    EXPECT_NE(RK_LogSetTarget(77, 0), 0);
}

TEST_F(RKLogTest, FileTargetFailuresAndTruncation)
{
    uint32_t w0 = 0, w1 = 0;
    EXPECT_EQ(RK_LogGetFileTarget("", &w0, &w1, 0, 1), RK_LOG_FILE_BAD_ARGUMENT);
    EXPECT_EQ(RK_LogGetFileTarget(nullptr, &w0, &w1, 0, 1), RK_LOG_FILE_BAD_ARGUMENT);
    EXPECT_EQ(RK_LogGetFileTarget((dir_ + "/log.txt").c_str(), nullptr, &w1, 0, 1), RK_LOG_FILE_BAD_ARGUMENT);
    // The missing directory is not created, so the file cannot be opened.
    EXPECT_EQ(RK_LogGetFileTarget((dir_ + "/missing/log.txt").c_str(), &w0, &w1, 0, 1), RK_LOG_FILE_CANNOT_OPEN);
    rklogstandin::ScriptFileTargetAnswer(5);
    // The scripted code is passed through as is, even though it is no RK_LOG_FILE_* value.
    EXPECT_EQ(RK_LogGetFileTarget((dir_ + "/log.txt").c_str(), &w0, &w1, 0, 1), 5);
    rklogstandin::ClearFileTargetAnswer();

    std::string path = dir_ + "/small.txt";
    {
        std::ofstream(path) << "old\n";
    }
    ASSERT_EQ(RK_LogGetFileTarget(path.c_str(), &w0, &w1, 40, 0), RK_LOG_FILE_OK);
    // The file is emptied when described, before any target is set.
    EXPECT_EQ(testkit::ReadFile(path), "") << "append 0 empties the file";
    ASSERT_EQ(RK_LogSetTarget(w0, w1), 0);
    int a = Register("small");
    RK_LogActivateArea(a, 1);
    RK_LogOutput(a, 4, "first line");   // "[small:4] first line\n" = 21 bytes
    RK_LogOutput(a, 4, "second line");  // would pass 40: the file starts afresh
    EXPECT_EQ(testkit::ReadFile(path), "[small:4] second line\n");
}

TEST_F(RKLogTest, CallLogAndActivateAll)
{
    rklogstandin::ActivateAll(true);
    int a = Register("late_area");
    EXPECT_TRUE(rklogstandin::IsActive("late_area")) << "areas registered after ActivateAll(true) are on";
    // Switching the area off again is recorded by area name.
    RK_LogActivateArea(a, 0);
    std::vector<std::string> calls = rklogstandin::Calls();
    // ActivateAll is test side and not recorded, and SetUp cleared the log, so only the two C
    // calls appear.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "RK_LogRegisterArea late_area -> 0");
    EXPECT_EQ(calls[1], "RK_LogActivateArea late_area 0");
}

TEST_F(RKLogTest, ConcurrentWritersKeepLinesWhole)
{
    int a = Register("threads");
    RK_LogActivateArea(a, 1);
    std::string path = dir_ + "/threads.txt";
    uint32_t w0 = 0, w1 = 0;
    ASSERT_EQ(RK_LogGetFileTarget(path.c_str(), &w0, &w1, 0, 1), 0);
    ASSERT_EQ(RK_LogSetTarget(w0, w1), 0);
    std::vector<std::thread> threads;
    // Four threads of 100 lines each give 400 lines, both captured and in the file.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([a, t] {
            for (int i = 0; i < 100; ++i)
                RK_LogOutput(a, 4, "thread %d line %d", t, i);
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(rklogstandin::LinesOf("threads").size(), 400u);
    std::istringstream in(testkit::ReadFile(path));
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        // Each line must start with the full area prefix; interleaved writes would break a prefix
        // or the count.
        EXPECT_EQ(line.rfind("[threads:4] thread ", 0), 0u) << line;
        ++count;
    }
    EXPECT_EQ(count, 400);
}

}  // namespace
