// The signal map and what the board does with it: MAP stored whole and
// acknowledged, the e-stop role refusing and dropping the enable at either
// polarity, ENAB's packet-timeout sub-commands, and the control channel's
// view of all of it.
#include "BoardTransport.h"

#include <map>
#include <sstream>

#include "ControlExecutor.h"

namespace boardtest {
namespace {

using boardsim::SignalMapView;

constexpr size_t kEStop = size_t(proto::map::kRoleEStop);
constexpr uint32_t kEStopBit = 0x800; // the VEXL-168's "EStop" terminal

SignalMapView EStopMap(uint32_t mask, uint32_t activeHigh) {
    SignalMapView map;
    map.roleMasks[kEStop] = mask;
    map.activeHigh[kEStop] = activeHigh;
    return map;
}

// The words of a control reply, by key.
std::map<std::string, std::string> StatusFields(const std::string& reply) {
    std::map<std::string, std::string> fields;
    std::istringstream words(reply);
    std::string word;
    while (words >> word) {
        const size_t eq = word.find('=');
        if (eq != std::string::npos)
            fields[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return fields;
}

class BoardSignalMapTest : public TransportFixture {
protected:
    int32_t Enab(uint32_t word) { return StatusOf(Ask(Request(proto::kENAB, word))); }
    int32_t SendMap(const SignalMapView& map) { return StatusOf(Ask(MapRequest(map))); }
    std::string Control(const std::string& line) {
        return boardsim::HandleControlLine(*board_, line, nullptr);
    }
};

TEST_P(BoardSignalMapTest, TheMapIsStoredWholeAndAcknowledged) {
    StartOn();
    EXPECT_FALSE(board_->SignalMap().received);

    // Every entry different, and 0x10 bytes for the pty's byte stuffing.
    SignalMapView sent;
    for (size_t i = 0; i < SignalMapView::kRoles; ++i) {
        sent.roleMasks[i] = 0x10u << i | 0x10101000u;
        sent.activeHigh[i] = i % 2 == 0 ? sent.roleMasks[i] : 0;
    }
    sent.chargePumpMasks = {0x200, 0x400};
    sent.chargePumpActiveHigh = {0x200, 0};
    sent.roleMasks[kEStop] = 0; // no e-stop, so the enable below is free
    sent.activeHigh[kEStop] = 0;
    ASSERT_EQ(proto::PKT_OK, SendMap(sent));

    const SignalMapView got = board_->SignalMap();
    EXPECT_TRUE(got.received);
    EXPECT_EQ(sent.roleMasks, got.roleMasks);
    EXPECT_EQ(sent.activeHigh, got.activeHigh);
    EXPECT_EQ(sent.chargePumpMasks, got.chargePumpMasks);
    EXPECT_EQ(sent.chargePumpActiveHigh, got.chargePumpActiveHigh);
    EXPECT_EQ(1u, board_->RequestCount(proto::kMAP));

    // A refused size leaves the stored map alone.
    for (size_t size : {size_t(8), proto::kMapSize - 4, proto::kMapSize + 1, proto::kMaxPacket}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(proto::PKT_BAD_SIZE, StatusOf(Ask(Request(proto::kMAP, 0, size))));
    }
    EXPECT_EQ(sent.roleMasks, board_->SignalMap().roleMasks);

    // A later map replaces the earlier one whole.
    ASSERT_EQ(proto::PKT_OK, SendMap(SignalMapView{}));
    EXPECT_EQ(SignalMapView{}.roleMasks, board_->SignalMap().roleMasks);
    EXPECT_EQ(SignalMapView{}.chargePumpMasks, board_->SignalMap().chargePumpMasks);
}

struct EStopCase {
    const char* name;
    bool sendMap;
    uint32_t mask;
    uint32_t activeHigh;
    uint32_t inputs;
    bool active;
};

TEST_P(BoardSignalMapTest, TheEStopRefusesAnEnableAtItsActiveLevel) {
    StartOn();
    const EStopCase cases[] = {
        {"no map", false, 0, 0, 0, false},
        {"no map, all inputs set", false, 0, 0, 0xFFFFFFFF, false},
        {"map without e-stop", true, 0, 0, 0, false},
        {"map without e-stop, only an active-high entry", true, 0, kEStopBit, kEStopBit, false},
        {"active high, set", true, kEStopBit, kEStopBit, kEStopBit | 1, true},
        {"active high, clear", true, kEStopBit, kEStopBit, ~kEStopBit, false},
        {"active low, clear", true, kEStopBit, 0, ~kEStopBit, true},
        {"active low, set", true, kEStopBit, 0, kEStopBit, false},
        // Bits of the active-high entry outside the role do not count.
        {"stray active-high bits", true, kEStopBit, 0xFFFFFFFF & ~kEStopBit, 0, true},
        // Two switches of opposite levels: either one stops the machine.
        {"two bits, low one clear", true, 0x3, 0x1, 0x0, true},
        {"two bits, high one set", true, 0x3, 0x1, 0x3, true},
        {"two bits, both released", true, 0x3, 0x1, 0x2, false},
    };
    // The cases without a map come first: a map once sent stays.
    for (const EStopCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sendMap) {
            ASSERT_EQ(proto::PKT_OK, SendMap(EStopMap(c.mask, c.activeHigh)));
        }
        board_->SetInputs(c.inputs);
        EXPECT_EQ(c.active, board_->EStopActive());
        EXPECT_EQ(c.active ? proto::PKT_ESTOP_ACTIVE : proto::PKT_OK, Enab(1));
        EXPECT_EQ(!c.active, board_->Enabled());
        EXPECT_EQ(proto::PKT_OK, Enab(0)) << "a disable is never refused";
    }
}

TEST_P(BoardSignalMapTest, AnEnabledBoardDropsItsEnableWhenTheEStopTrips) {
    StartOn();
    // Active low: the switch opens the circuit.
    ASSERT_EQ(proto::PKT_OK, SendMap(EStopMap(kEStopBit, 0)));
    board_->SetInputs(kEStopBit | 0x5);
    ASSERT_EQ(proto::PKT_OK, Enab(1));
    ASSERT_TRUE(board_->Enabled());

    // Another input moving changes nothing.
    EXPECT_EQ(0, board_->SetInput(0, false));
    EXPECT_TRUE(board_->Enabled());

    EXPECT_EQ(0, board_->SetInput(11, false));
    EXPECT_TRUE(board_->EStopActive());
    EXPECT_FALSE(board_->Enabled()) << "dropped at once, before any request";
    EXPECT_EQ(0x4u, board_->Inputs());
    EXPECT_EQ(0x4u, proto::GetU32(Ask(Request(proto::kSTAT)).data() + proto::stat::kInputs));
    EXPECT_EQ(proto::PKT_ESTOP_ACTIVE, Enab(1));

    // Released, the board stays off until it is told to enable.
    board_->SetInputs(kEStopBit);
    EXPECT_FALSE(board_->EStopActive());
    EXPECT_FALSE(board_->Enabled());
    ASSERT_EQ(proto::PKT_OK, Enab(1));

    // The control channel trips it the same way.
    EXPECT_EQ(0u, Control("input 11 0").rfind("ok input 11 0", 0));
    EXPECT_FALSE(board_->Enabled());
    EXPECT_EQ("ok input 11 1, inputs 0x00000800", Control("input 11 1"));
    ASSERT_EQ(proto::PKT_OK, Enab(1));

    // So does a new map under which the present inputs are an e-stop.
    ASSERT_EQ(proto::PKT_OK, SendMap(EStopMap(kEStopBit, kEStopBit)));
    EXPECT_TRUE(board_->EStopActive());
    EXPECT_FALSE(board_->Enabled());

    // A refusal of another kind comes second to the e-stop.
    board_->SetEnableRefusal(proto::PKT_NOT_CONFIGURED);
    EXPECT_EQ(proto::PKT_ESTOP_ACTIVE, Enab(1));
    board_->SetInputs(0);
    EXPECT_EQ(proto::PKT_NOT_CONFIGURED, Enab(1));
}

struct SubCommandCase {
    const char* name;
    uint32_t word;
    int32_t status;
    bool enabled;
    bool suspended;
    uint32_t windows;
};

TEST_P(BoardSignalMapTest, EnableSubCommandsBracketConfigurationsAndCloseTheSession) {
    StartOn();
    const SubCommandCase cases[] = {
        {"enable", 1, proto::PKT_OK, true, false, 0},
        {"reconfiguration begins", proto::kEnabPktTimeoutOk, proto::PKT_OK, false, true, 0},
        {"it ends", proto::kEnabPktTimeoutNotOk, proto::PKT_OK, false, false, 1},
        {"an end without a beginning", proto::kEnabPktTimeoutNotOk, proto::PKT_OK, false, false, 1},
        {"begins again", proto::kEnabPktTimeoutOk, proto::PKT_OK, false, true, 1},
        {"twice", proto::kEnabPktTimeoutOk, proto::PKT_OK, false, true, 1},
        {"ends", proto::kEnabPktTimeoutNotOk, proto::PKT_OK, false, false, 2},
        {"enable for close", 1, proto::PKT_OK, true, false, 2},
        {"begins once more", 1 | proto::kEnabPktTimeoutOk, proto::PKT_OK, true, true, 2},
        // Comms close disables even with the enable bit set, and the host
        // that goes configures nothing any more.
        {"comms close", 1 | proto::kEnabCommsClose, proto::PKT_OK, false, false, 2},
        {"no command", 1 | proto::kEnabNoCmd, proto::PKT_OK, true, false, 2},
    };
    for (const SubCommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.status, Enab(c.word));
        EXPECT_EQ(c.enabled, board_->Enabled());
        EXPECT_EQ(c.suspended, board_->PacketTimeoutSuspended());
        EXPECT_EQ(c.windows, board_->ConfigWindows());
        EXPECT_EQ(c.word & proto::kEnabSubCommandMask, board_->LastEnableSubCommand());
    }

    // A refused request leaves the timeouts as they were.
    board_->SetEnableRefusal(proto::PKT_NOT_CONFIGURED);
    EXPECT_EQ(proto::PKT_NOT_CONFIGURED, Enab(1 | proto::kEnabPktTimeoutOk));
    EXPECT_FALSE(board_->PacketTimeoutSuspended());
    EXPECT_EQ(proto::kEnabPktTimeoutOk, board_->LastEnableSubCommand());
}

TEST_P(BoardSignalMapTest, StatusShowsTheMapTheEStopOutputsAndTimeouts) {
    StartOn();
    auto status = [&] {
        const std::string reply = Control("status");
        EXPECT_EQ(0u, reply.rfind("ok ", 0)) << reply;
        return StatusFields(reply);
    };
    auto fresh = status();
    EXPECT_EQ("0", fresh["mapreceived"]);
    EXPECT_EQ("0", fresh["estop"]);
    EXPECT_EQ("0x00000000", fresh["estopmask"]);
    EXPECT_EQ("0", fresh["pktsuspended"]);
    EXPECT_EQ("0", fresh["configwindows"]);
    EXPECT_EQ("0", fresh["map"]);

    ASSERT_EQ(proto::PKT_OK, SendMap(EStopMap(kEStopBit, 0)));
    ASSERT_EQ(proto::PKT_OK, StatusOf(Ask(OutpRequest(0x200, 0))));
    ASSERT_EQ(proto::PKT_OK, Enab(proto::kEnabPktTimeoutOk));
    ASSERT_EQ(proto::PKT_OK, Enab(proto::kEnabPktTimeoutNotOk));
    ASSERT_EQ(proto::PKT_OK, Enab(proto::kEnabPktTimeoutOk));
    auto s = status();
    EXPECT_EQ("1", s["mapreceived"]);
    EXPECT_EQ("1", s["estop"]) << "active low and the input clear";
    EXPECT_EQ("0x00000800", s["estopmask"]);
    EXPECT_EQ("0x00000000", s["estophigh"]);
    EXPECT_EQ("0x00000200", s["outputs"]);
    EXPECT_EQ("1", s["pktsuspended"]);
    EXPECT_EQ("1", s["configwindows"]);
    EXPECT_EQ("1", s["map"]);
    EXPECT_EQ("0", s["enabled"]);
    EXPECT_EQ("COM3", s["com"]) << "the older fields stay";

    EXPECT_EQ(0u, Control("input 11 1").rfind("ok ", 0));
    ASSERT_EQ(proto::PKT_OK, Enab(1));
    s = status();
    EXPECT_EQ("0", s["estop"]);
    EXPECT_EQ("1", s["enabled"]);
    EXPECT_EQ("0x00000800", s["inputs"]);
}

INSTANTIATE_TEST_SUITE_P(Transports, BoardSignalMapTest,
                         ::testing::Values(Transport::Serial, Transport::Tcp), TransportName);

} // namespace
} // namespace boardtest
