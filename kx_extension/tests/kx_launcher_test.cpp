// kx_extension in a launcher's process: the launcher loads it as a needed library, and a scripted
// movie registers its class from the library's exports, constructs an instance (with the
// launcher's allocation operators) and sends requests through "delegator".
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <memory>

#include "TempFiles.h"
#include "ChildProcess.h"
#include "FileText.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

struct Played {
    std::string output;  // standard output and error, then "exit N"
    std::string calls;   // the stand-ins' call log
};

class KxLauncherTest : public ::testing::Test {
protected:
    // Runs a launcher that plays movie; the run also ends after five seconds.
    Played Play(const char* launcher, const std::string& movie)
    {
        std::ofstream(dir_ / "test.movie") << movie;
        testkit::ChildOptions child;
        child.args = {"premium.swf"};
        child.env = {{"LD_LIBRARY_PATH", RUNTIME_DIR}, {"STANDIN_CALL_LOG", (dir_ / "calls.log").string()},
            {"RTSTANDIN_MOVIE", (dir_ / "test.movie").string()}, {"RTSTANDIN_RUN_MS", "5000"}};
        testkit::ChildRun ran = testkit::RunChild(launcher, child, std::chrono::seconds(60), true);
        EXPECT_FALSE(ran.timedOut) << launcher << " did not end";
        Played run;
        run.output = ran.out + "exit " + std::to_string(ran.status) + "\n";
        run.calls = testkit::ReadFile(dir_ / "calls.log");
        return run;
    }

    testkit::TempFolder folder_{"kx_launcher_test"};
    fs::path dir_ = folder_.Path();
};

const char kMovie[] = R"(register KXExtension VEXAExtensionClass
new kx KXExtension
call kx delegator 0
call kx delegator 23, 3
call kx delegator 19
)";

TEST_F(KxLauncherTest, BothLaunchersRunTheClassFromTheirNeededLibrary)
{
    for (const char* launcher : {APPSTORE_LAUNCHER, GENERIC_LAUNCHER}) {
        SCOPED_TRACE(launcher);
        Played run = Play(launcher, kMovie);
        EXPECT_THAT(run.output, HasSubstr("call ConstructInstance("));
        EXPECT_THAT(run.output, HasSubstr("  = \"[VEXA KX EDK]Call EDK Test function successfully!\n\""));
        EXPECT_THAT(run.output, HasSubstr("[VEXA KX EDK] deregister from AddonMgr\n  = \"OK\"\n"));
        EXPECT_THAT(run.output, HasSubstr("exit 0\n"));
        // The movie's own code first, then the launcher's exit code once the window has ended.
        EXPECT_THAT(run.calls, HasSubstr("HOA_APP_DeregisterFromMgr 3\nStageWindow::Terminate\nmovie played\n"));
        EXPECT_THAT(run.calls, HasSubstr("HOA_APP_DeregisterFromMgr 0\n"));
        EXPECT_THAT(run.calls, Not(HasSubstr("VIOLATION")));
    }
}

TEST_F(KxLauncherTest, AMovieThatCannotRegisterItsClassFailsTheRun)
{
    Played run = Play(GENERIC_LAUNCHER, "register KXExtension NoSuchClass\nnew kx KXExtension\n");
    EXPECT_THAT(run.output, HasSubstr("  ! no exported extension class NoSuchClass\n"));
    EXPECT_THAT(run.output, Not(HasSubstr("> new kx")));
    EXPECT_THAT(run.output, HasSubstr("exit 253\n"));  // the run reports failure: -3
    EXPECT_THAT(run.calls, HasSubstr("movie failed\n"));
}

}  // namespace
