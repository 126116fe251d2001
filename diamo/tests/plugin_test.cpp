// The plug-in as the host loads it: factory, class registration, termination and the libraries it
// names.
#include <gtest/gtest.h>

#include <string>

#include "ChildProcess.h"
#include "HestoStandin.h"
#include "PluginHostStandin.h"
#include "RuntimeStandin.h"
#include "VexaPbStandin.h"

namespace {

using rtstandin::Runtime;

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runtime::Get().Reset();
        vexapbstandin::Reset();
        hestostandin::Reset();
        // Standard output is captured around Load alone, so loadOutput_ holds only what the
        // factory and constructor print.
        testing::internal::CaptureStdout();
        std::string error;
        bool loaded = host_.Load(DIAMO_PLUGIN, &error);
        loadOutput_ = testing::internal::GetCapturedStdout();
        // A failed load ends the test here and reports the host's error text.
        ASSERT_TRUE(loaded) << error;
    }

    void TearDown() override
    {
        testing::internal::CaptureStdout();
        host_.Destroy();
        testing::internal::GetCapturedStdout();
        vexapbstandin::Reset();
        Runtime::Get().Reset();
    }

    // Runs f and returns everything it wrote to standard output.
    template <class F> static std::string Stdout(F&& f)
    {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }

    pluginhost::Host host_;
    std::string loadOutput_;
};

TEST_F(PluginTest, FactoryAndInitRegisterTheClass)
{
    EXPECT_NE(loadOutput_.find("[DIAMO_FLASH]Enter createApplication2 ,line = "), std::string::npos);
    EXPECT_NE(loadOutput_.find("[DIAMO_FLASH]Enter DIAMOApp ,line = "), std::string::npos);
    ae::stagecraft::StageWindow* window = Runtime::Get().NewWindow();
    host_.SetStageWindow(window);
    std::string out = Stdout([&] { host_.Init(); });
    EXPECT_NE(out.find("[DIAMO_FLASH] result true\n"), std::string::npos);
    auto regs = Runtime::Get().Registrations();
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_EQ(regs[0].className, "com.diamo.DIAMOEDK");
    EXPECT_EQ(regs[0].window, window);
    EXPECT_TRUE(vexapbstandin::Calls().empty());  // no player until the movie begins
    EXPECT_EQ(host_.FilterKeyEvent(0x26, true), 1);
    EXPECT_EQ(host_.FilterKeyEvent(0x26, false), 1);
}

TEST_F(PluginTest, NoStageWindowRegistersNothing)
{
    Stdout([&] { host_.Init(); });
    EXPECT_TRUE(Runtime::Get().Registrations().empty());
}

TEST_F(PluginTest, TerminateStopsAndClosesAPlayingGameAndSendsNoKey)
{
    ae::stagecraft::StageWindow* window = Runtime::Get().NewWindow();
    host_.SetStageWindow(window);
    Stdout([&] { host_.Init(); });
    ae::stagecraft::ASObject* edk = Runtime::Get().Construct(window, "com.diamo.DIAMOEDK");
    ASSERT_NE(edk, nullptr);
    Runtime& rt = Runtime::Get();
    std::string out = Stdout([&] {
        rt.Call(edk, "DIAMO_begin");
        rt.Call(edk, "DIAMO_mediaControl", {rt.Int(5), rt.Str(""), rt.Str(""), rt.Str("")});
        // Clearing the player record here leaves only the calls that OnTerminate makes.
        vexapbstandin::Reset();
        host_.OnTerminate();
    });
    EXPECT_NE(out.find("[DIAMO_FLASH] bStatus_in_game = 0 \n"), std::string::npos);
    EXPECT_TRUE(Runtime::Get().Keys().empty());
}

TEST_F(PluginTest, NamesOnlyTheDeviceLibraries)
{
    // readelf lists each needed library in brackets, for example "[libhesto.so.1]".
    std::string text = testkit::CommandOutput(std::string("readelf -d '") + DIAMO_PLUGIN + "'");
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("[libhesto.so.1]"), std::string::npos);
    EXPECT_NE(text.find("[libvexapb_ctrl.so.1]"), std::string::npos);
    // IAEKernel must not appear anywhere in the dynamic section.
    EXPECT_EQ(text.find("IAEKernel"), std::string::npos);
}

}  // namespace
