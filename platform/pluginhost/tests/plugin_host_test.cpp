#include <gtest/gtest.h>

#include "PluginHostStandin.h"
#include "RuntimeStandin.h"

namespace {

using rtstandin::Runtime;

class PluginHostTest : public ::testing::Test {
protected:
    void SetUp() override { Runtime::Get().Reset(); }
    void TearDown() override { Runtime::Get().Reset(); }
};

TEST_F(PluginHostTest, LoadsInitsAndDrivesAPlugin)
{
    pluginhost::Host host;
    std::string error;
    ASSERT_TRUE(host.Load(SAMPLE_PLUGIN, &error)) << error;
    auto* flag = static_cast<unsigned char*>(host.Symbol("sample_flag"));
    ASSERT_NE(flag, nullptr);
    // 5 is the value the sample plug-in exports as sample_flag, so this shows that Symbol looks
    // names up in the plug-in's own exports.
    EXPECT_EQ(*flag, 5);

    ae::stagecraft::StageWindow* window = Runtime::Get().NewWindow();
    host.SetStageWindow(window);
    host.Init();
    // The sample's init asks for the window exactly once.
    EXPECT_EQ(host.GetLauncher().WindowQueries(), 1);
    ASSERT_EQ(Runtime::Get().Registrations().size(), 1u);
    EXPECT_EQ(Runtime::Get().Registrations()[0].className, "test.Sample");
    EXPECT_NE(Runtime::Get().Construct(window, "test.Sample"), nullptr);

    // The sample answers 0 only for key 7 and 1 for any other key, whatever the pressed flag.
    EXPECT_EQ(host.FilterKeyEvent(7, true), 0);
    EXPECT_EQ(host.FilterKeyEvent(8, false), 1);
    host.OnTerminate();
    ASSERT_EQ(Runtime::Get().Keys().size(), 1u);
    EXPECT_EQ(Runtime::Get().Keys()[0].key, AEKEY_TERMINATEANIMATION);
    host.Destroy();
    EXPECT_EQ(host.App(), nullptr);
}

// Without SetStageWindow the launcher keeps its null window, so the sample's init returns early
// and onTerminate has no window to send to.
TEST_F(PluginHostTest, NullStageWindowRegistersNothing)
{
    pluginhost::Host host;
    ASSERT_TRUE(host.Load(SAMPLE_PLUGIN));
    host.Init();
    host.OnTerminate();
    EXPECT_TRUE(Runtime::Get().Registrations().empty());
    EXPECT_TRUE(Runtime::Get().Keys().empty());
}

TEST_F(PluginHostTest, MissingPluginOrFactoryIsReported)
{
    pluginhost::Host host;
    std::string error;
    EXPECT_FALSE(host.Load("/nonexistent/libnothing.so", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
