// The plug-in as the host's motion device on a board stand-in: configured,
// started as the motion device, enabled; G-code, jogs and feed holds from
// the host's planner; the board's positions compared with the planner's.
#pragma once

#include <cmath>
#include <string>
#include <thread>

#include "PluginIoFixture.h"

class PluginMotion : public PluginIo {
protected:
    // Configured, the motion device, enabled: ready to move.
    void StartMachine() {
        MapInProfile(164, "EStop");
        Start();
        Configure();
        const uint32_t windows = board->ConfigWindows();
        ASSERT_EQ(core->sim.StartMotionDevice(0), 0);
        // The motors' fields reach the board with the motion device; the
        // enable follows that configuration (one in its middle is held until
        // it is through).
        ASSERT_TRUE(WaitFor([&] {
            boardsim::BoardCfgView cfg = board->LastCfg();
            return cfg.received && proto::GetI32(cfg.bytes.data() + 24) == 400000 &&
                   board->ConfigWindows() > windows;
        })) << "configured again with the motors";
        Enable();
    }
    // Enabled as the host and the board both see it.
    void Enable() {
        ASSERT_EQ(core->api.mcCntlEnable(0, 1), 0);
        ASSERT_TRUE(WaitFor([&] {
            int32_t host = 0;
            core->api.mcCntlIsEnabled(0, &host);
            return host == 1 && board->Enabled();
        })) << LogSince(mark);
    }
    // After a fault that disabled: enabled again, as a user would, until
    // host and board stay on (a poll that left before the enable may still
    // carry the fault and turn the machine off once more).
    bool EnableAgain() {
        bool on = false;
        for (int attempt = 0; attempt < 5 && !on; ++attempt) {
            core->api.mcCntlEnable(0, 1);
            WaitFor([&] { return board->Enabled(); }, 2000);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            int32_t host = 0;
            core->api.mcCntlIsEnabled(0, &host);
            on = host == 1 && board->Enabled();
        }
        return on;
    }
    int32_t Gcode(const std::string& line) {
        char error[256] = "";
        int32_t rc = core->sim.Gcode(0, line.c_str(), ++gcodeLine, error, sizeof error);
        EXPECT_EQ(rc, 0) << line << ": " << error;
        return rc;
    }
    // The planner idle, the board stopped with its queue empty.
    bool WaitStill(int timeoutMs = 20000) {
        if (core->sim.WaitIdle(0, timeoutMs) != 0)
            return false;
        return WaitFor([&] { return board->DeviceStopped() && board->QueueDepth() == 0; },
                       timeoutMs);
    }
    std::array<int32_t, 4> PlannerSteps() {
        double counts[4] = {};
        EXPECT_EQ(core->sim.PlannerCounts(0, counts, 4), 0);
        std::array<int32_t, 4> steps{};
        for (int m = 0; m < 4; ++m)
            steps[size_t(m)] = int32_t(std::lround(counts[m]));
        return steps;
    }
    // Every motor of the board where the planner put it.
    void ExpectBoardAtPlanner(const char* when) {
        ASSERT_TRUE(WaitStill()) << when;
        EXPECT_TRUE(WaitFor([&] { return board->Positions() == PlannerSteps(); }, 3000))
            << when << ": board " << Text(board->Positions()) << ", planner "
            << Text(PlannerSteps());
    }
    static std::string Text(const std::array<int32_t, 4>& p) {
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) +
               "," + std::to_string(p[3]);
    }
    int32_t gcodeLine = 0;
};
