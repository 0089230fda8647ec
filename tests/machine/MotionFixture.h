// Motion against a scripted board and a scripted planner: the device object
// talks to the board stand-in's firmware through a scripted transport that
// acknowledges the motion commands itself (or refuses them as a test asks)
// and keeps every request; the planner hands out the samples a test wrote.
// Host calls other than the planner go to the host stand-in's core.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "ExtraLog.h"
#include "FakeClock.h"
#include "HostTree.h"
#include "MachineLayout.h"
#include "Protocol.h"
#include "ScriptedTransport.h"
#include "TempDir.h"
#include "vexlMotion.h"

using Bytes = std::vector<uint8_t>;

inline Bytes Ack(uint32_t code, int32_t status) {
    Bytes ack(8, 0);
    proto::PutU32(ack.data(), code);
    proto::PutI32(ack.data() + 4, status);
    return ack;
}

// A sample as the planner gives it: one cycle of 1 ms.
inline McPlannerSample Sample(int32_t type, std::array<double, 4> pos, int32_t moveId = 1,
                              int32_t line = 10) {
    McPlannerSample s{};
    for (int m = 0; m < 4; ++m)
        s.position[m] = pos[size_t(m)];
    s.exType = type;
    s.moveId = moveId;
    s.gcodeLine = line;
    s.cycleTime = 0.001;
    s.syncOutputQueue = -1;
    return s;
}

class MotionTest : public ::testing::Test, protected MotionHost {
protected:
    void SetUp() override {
        // A test may run the fixture's set-up again for each case of a table.
        refusals.clear();
        seen.clear();
        samples.clear();
        disables.clear();
        enabled = true;
        plannerOurs = true;
        onTick = true;
        plannerCalls = 0;
        plannerError = 0;
        tree = &HostTree::Get();
        mark = tree->LogMark();
        vexlLog::Open(LOG_ALL, LOGDEV_MACHLOG, 0);
        setenv("VEXL_BOX_ANSWERS", "ok", 1);
        boxFile = scratch.Path() + "/boxes.txt";
        setenv("VEXL_BOX_RECORD", boxFile.c_str(), 1);
        device = std::make_unique<DidazIraDevice>([this](int) {
            auto t = std::make_unique<ScriptedTransport>(boardsim::BoardConfig{}, std::vector<ScriptStep>{});
            transport = t.get();
            t->SetAnswerFirst([this](const Bytes& request) { return BoardAnswer(request); });
            return t;
        });
        ASSERT_EQ(device->connect("COM7"), 0);
        ASSERT_EQ(device->SetMachineEnable(true, DidazIraDevice::EnabNoCmd), 0);
        ASSERT_TRUE(device->pgdUpdate());
        motion = std::make_unique<vexlMotion>(0, 0, *device, static_cast<MotionHost&>(*this),
                                              motionLog, positionLog, clock);
        motion->SendMotionData(true);
    }
    void TearDown() override {
        motion.reset();
        device.reset();
        vexlLog::Close();
        unsetenv("VEXL_BOX_RECORD");
    }

    // The board's part for the motion commands: an ACK, or the refusal a
    // test set for the n-th packet of a code.
    std::optional<Bytes> BoardAnswer(const Bytes& request) {
        const uint32_t code = proto::GetU32(request.data());
        const int n = ++seen[code];
        auto it = refusals.find({code, n});
        // PLAT answers with the latch unless a test refuses it.
        if (code == proto::kPLAT)
            return it != refusals.end() ? std::optional<Bytes>(Ack(code, it->second)) : std::nullopt;
        if (code != proto::kMOVE && code != proto::kSTOP && code != proto::kSPOS &&
            code != proto::kCFG && code != proto::kHOME && code != proto::kPROB &&
            code != proto::kSPND && code != proto::kEPOS)
            return std::nullopt;
        return Ack(code, it != refusals.end() ? it->second : 0);
    }

    // MotionHost.
    bool MachineEnabled() override { return enabled; }
    void DisableMachine(const std::string& reason) override {
        enabled = false;
        disables.push_back(reason);
    }
    bool ProcessSyncOutputs(int32_t queue) override {
        syncQueues.push_back(queue);
        return device->AddMoveDataSyncOut(0x200, 0x400);
    }
    bool PlannerOurs() override { return plannerOurs; }
    bool OnPollingThread() override { return onTick; }
    int32_t CyclePlanner(MINSTANCE, McPlannerSample* sample) override {
        ++plannerCalls;
        if (plannerError != 0)
            return plannerError;
        if (samples.empty()) {
            *sample = Sample(kExNone, idlePos, 0, 0);
        } else {
            *sample = samples.front();
            samples.pop_front();
        }
        if (sample->exType == kExNone)
            idlePos = {sample->position[0], sample->position[1], sample->position[2],
                       sample->position[3]};
        return kMcOk;
    }

    // The MOVE and STOP requests sent, in order: "MOVE:n" or "STOP".
    std::vector<std::string> MotionPackets() {
        std::vector<std::string> out;
        for (const Bytes& p : transport->Sent()) {
            const uint32_t code = proto::GetU32(p.data());
            if (code == proto::kMOVE)
                out.push_back("MOVE:" + std::to_string(proto::GetU32(p.data() + 4)));
            else if (code == proto::kSTOP)
                out.push_back("STOP");
        }
        return out;
    }
    // Every MOVE entry sent, as 40-byte blocks.
    std::vector<Bytes> MoveEntries() {
        std::vector<Bytes> out;
        for (const Bytes& p : transport->Sent()) {
            if (proto::GetU32(p.data()) != proto::kMOVE)
                continue;
            const uint32_t n = proto::GetU32(p.data() + 4);
            for (uint32_t k = 0; k < n && 8 + 40 * (k + 1) <= p.size(); ++k)
                out.emplace_back(p.begin() + 8 + 40 * k, p.begin() + 8 + 40 * (k + 1));
        }
        return out;
    }
    std::vector<Bytes> SentWithCode(uint32_t code) {
        std::vector<Bytes> out;
        for (const Bytes& p : transport->Sent())
            if (proto::GetU32(p.data()) == code)
                out.push_back(p);
        return out;
    }
    // The board's status as the next poll reports it.
    void BoardReports(int32_t freeEntries, std::array<int32_t, 4> positions = {}, uint16_t flags = 0) {
        boardsim::MachineState m;
        m.motion.freeOverride = freeEntries;
        m.positions = positions;
        m.statusFlags = flags;
        m.enabled = true;
        transport->SetMachine(m);
        ASSERT_TRUE(device->pgdUpdate());
    }
    bool Logged(const std::string& text) { return tree->FindLog(text, mark) >= 0; }
    int LogCount(const std::string& text) {
        int n = 0;
        for (const std::string& line : tree->LogSince(mark))
            n += line.find(text) != std::string::npos;
        return n;
    }
    std::string Boxes() { return ReadFile(boxFile); }
    // The host was handed "VEXL: <text>" as its last error.
    bool LastError(const std::string& text) {
        for (const std::string& e : tree->LastErrors())
            if (e.find(text) != std::string::npos)
                return true;
        return false;
    }
    void Queue(std::initializer_list<McPlannerSample> list) {
        samples.insert(samples.end(), list.begin(), list.end());
    }

    HostTree* tree = nullptr;
    size_t mark = 0;
    TempDir scratch;
    std::string boxFile;
    FakeClock clock;
    vexlExtraLog motionLog{vexlExtraLog::Text, "motion"};
    vexlExtraLog positionLog{vexlExtraLog::Text, "position"};
    ScriptedTransport* transport = nullptr;
    std::unique_ptr<DidazIraDevice> device;
    std::unique_ptr<vexlMotion> motion;
    std::map<std::pair<uint32_t, int>, int32_t> refusals;
    std::map<uint32_t, int> seen;
    std::deque<McPlannerSample> samples;
    std::array<double, 4> idlePos{};
    bool enabled = true;
    // The plug-in is the host's motion device; the caller is the polling tick.
    bool plannerOurs = true;
    bool onTick = true;
    // Planner calls made, and the error every call returns when not 0.
    int plannerCalls = 0;
    int32_t plannerError = 0;
    std::vector<std::string> disables;
    std::vector<int32_t> syncQueues;
};
