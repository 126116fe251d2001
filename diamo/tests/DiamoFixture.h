// Fixture of the live-game plug-in's tests: the stand-in runtime, add-on host and player, a
// virtual clock for the controller's waits and the plug-in's files under a temporary root.
#ifndef DIAMO_FIXTURE_H
#define DIAMO_FIXTURE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>
#include <memory>

#include "TempFiles.h"
#include "DIAMOClock.h"
#include "DIAMOFiles.h"
#include "DIAMOPb_Ctrl.h"
#include "HestoStandin.h"
#include "RuntimeStandin.h"
#include "VexaPbStandin.h"
#include "VirtualClock.h"

class DiamoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rtstandin::Runtime::Get().Reset();
        vexapbstandin::Reset();
        hestostandin::Reset();
        diamo::SetClock(&clock_);
        std::filesystem::create_directories(root_ / "tmp/DIAMO");
        std::filesystem::create_directories(root_ / "mnt/data/diamo");
        diamo::FileRoot() = root_.string();
        DIAMOPb_Ctrl fresh;  // a new controller resets the playback state
    }

    void TearDown() override
    {
        DIAMO_CloseController();
        vexapbstandin::Reset();
        diamo::SetClock(nullptr);
        diamo::FileRoot().clear();
        rtstandin::Runtime::Get().Reset();
    }

    // A started controller, as "DIAMO_begin" makes it.
    DIAMOPb_Ctrl& Begin()
    {
        DIAMO_CloseController();
        diamo_pb_ctrl = new DIAMOPb_Ctrl;
        EXPECT_TRUE(diamo_pb_ctrl->DIAMO_PbCtrl_Start());
        clock_.Settle();  // every worker waits in its first sleep
        return *diamo_pb_ctrl;
    }

    // The "TovanEvent" values the movie received, in order.
    static std::vector<std::string> Events()
    {
        std::vector<std::string> values;
        for (const rtstandin::DispatchedEvent& e : rtstandin::Runtime::Get().Events()) {
            EXPECT_EQ(e.eventClass, "TovanEvent");
            values.push_back(e.value);
        }
        return values;
    }

    // Player calls by name, without the queries the workers make on their own.
    static std::vector<std::string> PlayerCalls()
    {
        std::vector<std::string> names;
        for (const std::string& n : vexapbstandin::CallNames()) {
            if (n != "IVexaPb_Ctrl_GetFeatureInfo")
                names.push_back(n);
        }
        return names;
    }

    // Delivers player events on the player thread and waits until the callback has handled them.
    static void Deliver(const std::vector<IVEXA_PB_CTRL_HLS_NFY_T>& records)
    {
        for (const IVEXA_PB_CTRL_HLS_NFY_T& r : records)
            vexapbstandin::FireHls(r);
        vexapbstandin::WaitIdle();
    }
    static void Deliver(IVEXA_PB_CTRL_EVENT_T event)
    {
        vexapbstandin::Fire(event);
        vexapbstandin::WaitIdle();
    }

    VirtualClock clock_;
    testkit::TempFolder folder_{"diamo_test"};
    std::filesystem::path root_ = folder_.Path();
};

#endif  // DIAMO_FIXTURE_H
