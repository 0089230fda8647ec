// The board's firmware on a clock the test turns by hand: each request
// reaches the firmware at a board time the test chooses, so the machine's
// every millisecond (motion, homing, probe, spindle) is exact.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "BoardClient.h"
#include "Firmware.h"
#include "MachineState.h"
#include "MotionRequests.h"

namespace boardtest {

constexpr uint32_t kStart = 5000;

class FirmwareClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        machine_.motion.record = &record_;
        Send(Request(proto::kSTAT)); // starts the board clock at kStart
    }

    Bytes Send(const Bytes& request) {
        boardsim::Answer answer;
        firmware_.Handle(request.data(), request.size(), machine_, now_, answer);
        return answer.reply;
    }
    int32_t StatusOf(const Bytes& request) { return boardtest::StatusOf(Send(request)); }
    Bytes At(uint32_t t, const Bytes& request) {
        now_ = t;
        return Send(request);
    }
    int32_t StatusAt(uint32_t t, const Bytes& request) {
        return boardtest::StatusOf(At(t, request));
    }
    Stat StatAt(uint32_t t) { return ParseStat(At(t, Request(proto::kSTAT))); }
    std::string ErrorText() {
        const Bytes r = Send(Request(proto::kEMSG, 0, 4));
        return r.size() == 128 ? std::string(reinterpret_cast<const char*>(r.data() + 8)) : "?";
    }
    void Enable() { ASSERT_EQ(0, StatusOf(EnableRequest(true))); }
    // An e-stop on input 0, active high, with the input active.
    void PressEStop() {
        boardsim::SignalMapView map;
        map.roleMasks[15] = 1;
        map.activeHigh[15] = 1;
        machine_.inputs = 1;
        ASSERT_EQ(0, StatusOf(MapRequest(map)));
    }

    boardsim::Firmware firmware_{boardsim::BoardConfig{}};
    boardsim::MachineState machine_;
    boardsim::ExecutionRecord record_;
    uint32_t now_ = kStart;
};

} // namespace boardtest
