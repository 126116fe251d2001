// Fixture for the plug-in's tests: loads the built plug-in through the stand-in plug-in host,
// resets every stand-in and merges the calls of the DRM service and the network message queue
// into one ordered journal.
#ifndef REELIUM_PLUGIN_FIXTURE_H
#define REELIUM_PLUGIN_FIXTURE_H

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "DrmStandin.h"
#include "NetMsgQueueStandin.h"
#include "PlayerLibStandin.h"
#include "PluginHostStandin.h"
#include "RKLogStandin.h"
#include "RuntimeStandin.h"

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rtstandin::Runtime::Get().Reset();
        rklogstandin::Reset();
        playerlibstandin::Recorder().Reset();
        for (standinkit::CallRecorder* r : {&drmstandin::Recorder(), &netmsgqstandin::Recorder()}) {
            r->Reset();
            r->SetObserver([this](const std::string& call) {
                std::lock_guard<std::mutex> lock(journalMutex_);
                journal_.push_back(call);
            });
        }
        std::string error;
        testing::internal::CaptureStdout();
        bool loaded = host_.Load(REELIUM_PLUGIN, &error);
        loadOutput_ = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded) << error;
        spFlag_ = static_cast<unsigned char*>(host_.Symbol("sp_flag"));
        ASSERT_NE(spFlag_, nullptr);
        *spFlag_ = 0;
    }

    void TearDown() override
    {
        testing::internal::CaptureStdout();
        host_.Destroy();
        testing::internal::GetCapturedStdout();
        drmstandin::Recorder().Reset();
        netmsgqstandin::Recorder().Reset();
        rklogstandin::Reset();
        rtstandin::Runtime::Get().Reset();
    }

    std::vector<std::string> Journal()
    {
        std::lock_guard<std::mutex> lock(journalMutex_);
        return journal_;
    }

    // Runs f with the standard output captured and returns what was printed.
    template <class F> static std::string Stdout(F&& f)
    {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }

    // A window given to the host and the plug-in initialised on it (console output dropped).
    ae::stagecraft::StageWindow* InitWithWindow()
    {
        ae::stagecraft::StageWindow* window = rtstandin::Runtime::Get().NewWindow();
        host_.SetStageWindow(window);
        Stdout([&] { host_.Init(); });
        return window;
    }

    pluginhost::Host host_;
    unsigned char* spFlag_ = nullptr;
    std::string loadOutput_;

private:
    std::mutex journalMutex_;
    std::vector<std::string> journal_;
};

#endif  // REELIUM_PLUGIN_FIXTURE_H
