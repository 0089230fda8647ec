// The device session against scripted exchanges: no port, no board thread,
// each case a script of replies dropped, replaced or preceded by strays.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "DidazIraDevice.h"
#include "Protocol.h"
#include "ScriptedTransport.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t Code(const char (&text)[5]) { return proto::Code(text); }

// A packet of `size` bytes: the code, a status word of 0, then zeros; the
// inputs word (bytes 4..7 of a STAT reply) set where asked.
Bytes Packet(const char (&code)[5], size_t size, uint32_t word = 0) {
    Bytes p(size, 0);
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(code[i]);
    for (int i = 0; i < 4; ++i)
        p[4 + i] = uint8_t(word >> (8 * i));
    return p;
}

struct SessionCase {
    const char* name;
    std::vector<ScriptStep> script;
    int connectResult;
    bool statusValid;
    uint32_t inputs;      // of the status, when valid
    int32_t gcodeLine;    // of the status, when valid
};

class ScriptedSession : public ::testing::TestWithParam<SessionCase> {};

TEST_P(ScriptedSession, ConnectsAsTheScriptAllows) {
    const SessionCase& c = GetParam();
    ScriptedTransport* transport = nullptr;
    boardsim::BoardConfig config;
    DidazIraDevice device([&](int) {
        auto t = std::make_unique<ScriptedTransport>(config, c.script);
        transport = t.get();
        return t;
    });
    EXPECT_EQ(device.connect("COM7"), c.connectResult);
    ASSERT_NE(transport, nullptr);
    std::vector<uint32_t> codes = transport->SentCodes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), Code("ECHO")) << "the link is synchronised first";
    StatusSnapshot status = device.GetStatus();
    EXPECT_EQ(status.valid, c.statusValid);
    if (c.statusValid) {
        EXPECT_EQ(status.inputs, c.inputs);
        EXPECT_EQ(status.gcodeLine, c.gcodeLine);
    }
}

// Byte 4 of a board's reply is its status word; in a STAT reply it is the
// input word, and bytes 68..71 the G-code line.
INSTANTIATE_TEST_SUITE_P(
    Exchanges, ScriptedSession,
    ::testing::Values(
        SessionCase{"Clean", {}, proto::DEV_OK, true, 0, 0},
        SessionCase{"InfoReplyLost",
                    {{Code("INFO"), 1, ScriptStep::Drop, {}}},
                    proto::DEV_NO_INFO, false, 0, 0},
        SessionCase{"InfoAnsweredByAnotherCommand",
                    {{Code("INFO"), 1, ScriptStep::Replace, Packet("OUTP", 8)}},
                    proto::DEV_NO_INFO, false, 0, 0},
        SessionCase{"InfoAnsweredByAnAckOfNoError",
                    {{Code("INFO"), 1, ScriptStep::Replace, Packet("INFO", 8)}},
                    proto::DEV_NO_INFO, false, 0, 0},
        SessionCase{"StatusReplyLost",
                    {{Code("STAT"), 1, ScriptStep::Drop, {}}},
                    proto::DEV_NO_STATUS, false, 0, 0},
        SessionCase{"StatusOfAnOddSize",
                    {{Code("STAT"), 1, ScriptStep::Replace, Packet("STAT", 50, 0xA5)}},
                    proto::DEV_NO_STATUS, false, 0, 0},
        SessionCase{"StatusOfOlderFirmwareIsPaddedAndMarked",
                    {{Code("STAT"), 1, ScriptStep::Replace, Packet("STAT", 68, 0xA5)}},
                    proto::DEV_OK, true, 0xA5, -8888},
        SessionCase{"DeviceMessageBeforeTheStatusIsSkipped",
                    {{Code("STAT"), 1, ScriptStep::Precede, Packet("MSG ", 24)}},
                    proto::DEV_OK, true, 0, 0},
        SessionCase{"StrayAckBeforeTheStatusIsSkipped",
                    {{Code("STAT"), 1, ScriptStep::Precede, Packet("OUTP", 8)}},
                    proto::DEV_OK, true, 0, 0}),
    [](const ::testing::TestParamInfo<SessionCase>& p) { return std::string(p.param.name); });

}  // namespace

namespace {

// An enable the board refuses leaves the board off, and the device's own
// flag with it: the tick must not stream to a board that is not enabled.
TEST(ScriptedEnable, ARefusedEnableLeavesTheFlagOff) {
    const std::vector<ScriptStep> script = {
        {Code("ENAB"), 1, ScriptStep::Replace, Packet("ENAB", 8, 20)}};
    DidazIraDevice device([&](int) {
        return std::make_unique<ScriptedTransport>(boardsim::BoardConfig{}, script);
    });
    ASSERT_EQ(device.connect("COM7"), proto::DEV_OK);
    EXPECT_EQ(device.SetMachineEnable(true, DidazIraDevice::EnabNoCmd), proto::DEV_ESTOP_ACTIVE);
    EXPECT_FALSE(device.MachineEnabled());
    EXPECT_EQ(device.SetMachineEnable(true, DidazIraDevice::EnabNoCmd), proto::DEV_OK);
    EXPECT_TRUE(device.MachineEnabled());
}

}  // namespace
