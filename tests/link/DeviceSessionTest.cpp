// The device session against a board on a real pseudo-terminal: connect,
// identity, status, outputs, enable, and the packet exchange's rules.
#include <atomic>
#include <cstring>
#include <thread>

#include "LinkFixture.h"
#include "OutputSummary.h"
#include "Protocol.h"
#include "vexCommsDevice.h"

namespace {

using boardsim::BoardConfig;
using boardsim::FaultKind;
using boardsim::FaultSpec;

TEST_F(LinkTest, ConnectsByLowerCaseNameAndReadsIdentityAndStatus) {
    BoardConfig config;
    config.deviceType = 3;
    config.pcbRevision = 2;
    config.serialNumber = "12345";
    config.firmware = {1, 2, 4};
    boardsim::BoardSim& board = AddBoard(4, config);
    board.SetInputs(0x00A5);
    board.SetPositions({10, -20, 30, -40});

    DidazIraDevice device;
    // The lower-case name com4 must reach the board on COM4. Connect also reads the identity and a
    // first valid status, so no update is needed before the checks below.
    ASSERT_EQ(device.connect("com4"), 0);
    EXPECT_EQ(device.GetDeviceType(), 3);
    EXPECT_EQ(device.GetSerialNumber(), "12345");
    EXPECT_EQ(device.GetPcbRev(), 2);
    int fw[3];
    device.GetFirmwareVersion(fw);
    // The three firmware parts are folded into one number so they compare at once: 1.2.4 gives
    // 1*10000 + 2*100 + 4 = 10204.
    EXPECT_EQ(fw[0] * 10000 + fw[1] * 100 + fw[2], 10204);
    StatusSnapshot status = device.GetStatus();
    ASSERT_TRUE(status.valid);
    EXPECT_EQ(status.inputs, 0x00A5u);
    EXPECT_EQ(status.positions, (std::array<int32_t, 4>{10, -20, 30, -40}));
    EXPECT_TRUE(Logged("DeviceInfo: DevType 3 (VEXL-168), S/N '12345', Firmware Ver 1.2.4, PCB rev 2 (Rev C)"));
    EXPECT_TRUE(Logged("[INFO]: pgd::connect(com4)"));

    // Outputs reach the board and inputs come back on every update.
    device.SetOutputBits(0x81);
    device.SetSyncOutputsMask(0x80);
    board.SetInputs(0x0F00);
    // This update sends the output bits and sync mask set above, and brings back the inputs
    // changed after connect.
    ASSERT_TRUE(device.pgdUpdate());
    EXPECT_EQ(board.Outputs(), 0x81u);
    EXPECT_EQ(board.SyncMask(), 0x80u);
    EXPECT_EQ(device.GetStatus().inputs, 0x0F00u);
}

// Each case holds an address, the connect result expected for it, and the name the case shows
// under.
struct AddressCase {
    const char* name;
    const char* address;
    int result;
};

class ConnectAddress : public LinkTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(ConnectAddress, ResultOfTheAddress) {
    AddBoard(4);
    DidazIraDevice device;
    EXPECT_EQ(device.connect(GetParam().address), GetParam().result);
}

// USB and unknown prefixes fail with 6, a COM port with no board behind it fails with 102, and the
// upper-case name succeeds.
INSTANTIATE_TEST_SUITE_P(Addresses, ConnectAddress,
                         ::testing::Values(AddressCase{"UsbPrefix", "USB4", 6},
                                           AddressCase{"UnknownPrefix", "XYZ4", 6},
                                           AddressCase{"NoSuchPort", "COM9", 102},
                                           AddressCase{"UpperCase", "COM4", 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LinkTest, ConnectsOverTcpToTheServicePort) {
    boardsim::BoardSim board;
    uint16_t port = 0;
    // The board must listen on the fixed service port, so the test stops here if that port is
    // taken.
    ASSERT_EQ(board.StartTcp(proto::kTcpService, &port), 0) << "port 22225 busy";
    DidazIraDevice device;
    // The address names no port, so the device supplies the service port itself, as the logged
    // 22225 shows.
    ASSERT_EQ(device.connect("TCP:127.0.0.1"), 0);
    EXPECT_EQ(device.GetDeviceType(), board.Config().deviceType);
    EXPECT_TRUE(device.pgdUpdate());
    EXPECT_TRUE(Logged("socket got ip '127.0.0.1', socket '22225'"));
}

TEST_F(LinkTest, OldFirmwareStatusIsPaddedAndMarked) {
    BoardConfig config;
    config.oldFirmware = true;
    AddBoard(4, config);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    // The short reply from old firmware is padded with zeros, and the test expects gcodeLine to
    // read -8888 afterwards.
    EXPECT_EQ(device.GetStatus().gcodeLine, -8888);
    EXPECT_TRUE(Logged("[WARNING]: pgdGetStatus: got Rev6 response, padding with zeros"));
}

TEST_F(LinkTest, SystemErrorTextIsFetchedWithTheStatus) {
    boardsim::BoardSim& board = AddBoard(4);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    StatusSnapshot status = device.GetStatus();
    EXPECT_EQ(status.systemError, 0);
    // Before any error the text is a fixed placeholder. After the board raises an error, the next
    // update brings both the code and its text.
    EXPECT_EQ(status.systemErrorText, "No Device System Error Message");
    board.RaiseSystemError(12, "Stepper driver overheated");
    ASSERT_TRUE(device.pgdUpdate());
    status = device.GetStatus();
    EXPECT_EQ(status.systemError, 12);
    EXPECT_EQ(status.systemErrorText, "Stepper driver overheated");
}

struct EnableCase {
    const char* name;
    int refusal;
    int result;
};

class EnableRefused : public LinkTest, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(EnableRefused, MapsThePacketStatus) {
    boardsim::BoardSim& board = AddBoard(4);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    board.SetEnableRefusal(GetParam().refusal);
    EXPECT_EQ(device.SetMachineEnable(true, DidazIraDevice::EnabNoCmd), GetParam().result);
    EXPECT_FALSE(board.Enabled());
    EXPECT_FALSE(device.IsCommError()) << "a refusal is not a link failure";
}

// Each status the board refuses enable with maps to its own result; for example, 20 becomes 18.
// The board stays disabled and the link is not marked as failed.
INSTANTIATE_TEST_SUITE_P(Statuses, EnableRefused,
                         ::testing::Values(EnableCase{"EStop", 20, 18},
                                           EnableCase{"NotConfigured", 21, 110},
                                           EnableCase{"InternalError", 12, 7}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LinkTest, EnableCarriesItsSubCommand) {
    boardsim::BoardSim& board = AddBoard(4);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    // The sub-command reaches the board unchanged, and the log names it.
    EXPECT_EQ(device.SetMachineEnable(true, DidazIraDevice::EnabPktTimeoutOk), 0);
    EXPECT_TRUE(board.Enabled());
    EXPECT_EQ(board.LastEnableSubCommand(), proto::kEnabPktTimeoutOk);
    EXPECT_TRUE(Logged("pgd::SetMachineEnable  machine enabled, Cmd PktTimeout OK"));
}

TEST_F(LinkTest, BootLoaderRefusesEnableWithoutSendingAndSyncIsNotSupported) {
    BoardConfig config;
    config.deviceType = 3;
    config.bootLoaderMode = true;
    boardsim::BoardSim& board = AddBoard(4, config);
    DidazIraDevice device;
    // A boot loader does not answer ECHO, yet connect must still succeed.
    ASSERT_EQ(device.connect("COM4"), 0) << "no ECHO support must not stop the connection";
    // The board reports 131 here, although it was configured as type 3.
    EXPECT_EQ(device.GetDeviceType(), 131);
    EXPECT_EQ(device.SyncStatus(), 12);
    EXPECT_TRUE(Logged("PGD::SyncComms NOT SUPPORTED (loopcnt 1)"));
    // The ENAB count is taken first so the checks below can prove that neither call sent anything:
    // enabling is refused with 12 and disabling returns 0.
    uint64_t enables = board.RequestCount(proto::kENAB);
    EXPECT_EQ(device.SetMachineEnable(true, DidazIraDevice::EnabNoCmd), 12);
    EXPECT_EQ(device.SetMachineEnable(false, DidazIraDevice::EnabNoCmd), 0);
    EXPECT_EQ(board.RequestCount(proto::kENAB), enables);
}

// Device messages and runts before the awaited reply are skipped.
struct SkipCase {
    const char* name;
    FaultKind kind;
    int param;
    const char* line;
};

class SkippedBeforeReply : public LinkTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkippedBeforeReply, TheReplyStillArrives) {
    boardsim::BoardSim& board = AddBoard(4);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    FaultSpec fault;
    fault.kind = GetParam().kind;
    // Two unwanted packets arrive before the reply; the device must skip both and still apply
    // OUTP.
    fault.count = 2;
    fault.param = GetParam().param;
    fault.text = "board says hello";
    ASSERT_EQ(board.InjectFault(fault), 0);
    device.SetOutputBits(0x3);
    EXPECT_TRUE(device.pgdUpdate());
    EXPECT_EQ(board.Outputs(), 0x3u);
    EXPECT_FALSE(device.IsCommError());
    EXPECT_TRUE(Logged(GetParam().line)) << GetParam().line;
}

// The runt is 7 bytes long, and the expected log line repeats that length.
INSTANTIATE_TEST_SUITE_P(
    Packets, SkippedBeforeReply,
    ::testing::Values(SkipCase{"DeviceMessage", FaultKind::MsgBeforeReply, 0,
                               "[DEBUG]: DEVMSG: board says hello"},
                      SkipCase{"Runt", FaultKind::RuntBeforeReply, 7,
                               "ReceivePacket: cmd 'OUTP' got runt pkt len=7:"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LinkTest, ForeignReplyIsSkippedWithRetrying) {
    AddBoard(4);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    // An ECHO request whose reply is read as if an ACK for OUTP were due.
    uint8_t echo[proto::kEchoRequestSize] = {};
    proto::PutU32(echo, proto::kECHO);
    uint8_t outp[proto::kOutpSize] = {};
    proto::PutU32(outp, proto::kOUTP);
    // The raw ECHO leaves its reply waiting. SendPacketWithAck for OUTP reads that reply first,
    // logs it and retries, and then gets the OUTP ack and returns 0.
    ASSERT_EQ(device.Transport()->Send(echo, sizeof echo), int(sizeof echo));
    EXPECT_EQ(device.SendPacketWithAck(outp, sizeof outp), 0);
    EXPECT_TRUE(Logged("ReceivePacket: cmd 'OUTP' got ack pkt 'ECHO' acksts 0 (No error), retrying"));
}

TEST_F(LinkTest, AckWhereAResponseWasExpectedAndTheReverse) {
    AddBoard(4);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    // A command the board does not know comes back as an 8-byte ACK.
    uint8_t request[8] = {'X', 'Y', 'Z', 'W', 0, 0, 0, 0};
    uint8_t response[32];
    int received = 0;
    // The board does not know XYZW and answers with an 8-byte ACK. The call returns that ACK's
    // status, 1, sets received to 8, and leaves the link in good standing.
    EXPECT_EQ(device.SendPacketWithResponse(request, sizeof request, response, sizeof response,
                                            &received),
              1);
    EXPECT_EQ(received, 8);
    EXPECT_FALSE(device.IsCommError()) << "an ACK instead of a response is not a link failure";
    EXPECT_TRUE(Logged("got ACK/NAK pkt instead of response, ack=1 (Unknown command)"));

    // A full ECHO response where an ACK was expected is a corrupt ACK.
    uint8_t echo[proto::kEchoRequestSize] = {};
    proto::PutU32(echo, proto::kECHO);
    EXPECT_EQ(device.GetCommsStatus(), CommsSyncd);  // from connect
    // SendPacketWithAck expects 8 bytes but the ECHO reply is 16, so the call fails with -2 and
    // the sync that connect set is lost.
    EXPECT_EQ(device.SendPacketWithAck(echo, sizeof echo), -2);
    EXPECT_EQ(device.GetCommsStatus(), CommsLostSync) << "a wrong-size reply is a link failure";
    EXPECT_TRUE(Logged("SendPacketWithAck: pkt 'ECHO' received 16 bytes, expected 8"));

    // A response size below the header is refused before anything is sent.
    EXPECT_EQ(device.SendPacketWithResponse(request, sizeof request, response, 4, &received), -2);
    EXPECT_EQ(received, -2);
}

TEST_F(LinkTest, NothingIsSentWhileNotConnected) {
    DidazIraDevice device;
    uint8_t outp[proto::kOutpSize] = {};
    proto::PutU32(outp, proto::kOUTP);
    // Without a connect every path refuses: both sends give -3, the update fails, enable gives 19,
    // and the comms status reads 3.
    EXPECT_EQ(device.SendPacketWithAck(outp, sizeof outp), -3);
    uint8_t response[16];
    int received = 0;
    EXPECT_EQ(device.SendPacketWithResponse(outp, sizeof outp, response, sizeof response, &received),
              -3);
    EXPECT_FALSE(device.pgdUpdate());
    EXPECT_EQ(device.SetMachineEnable(true, 0), 19);
    EXPECT_EQ(device.GetCommsStatus(), 3);
}

}  // namespace

namespace {

TEST_F(LinkTest, ProbeTriggerInTheStatusReadsTheLatchOnce) {
    boardsim::BoardSim& board = AddBoard(4);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    board.SetLatch({1, -2, 3, -4});
    // The latch is set before the trigger flag, so the first update reads it together with the
    // status.
    board.SetStatusFlags(proto::stat::kFlagProbeTriggered);
    ASSERT_TRUE(device.pgdUpdate());
    EXPECT_TRUE(device.ProbeLatchRead());
    EXPECT_EQ(device.ProbeLatch(), (std::array<int32_t, 4>{1, -2, 3, -4}));
    EXPECT_TRUE(Logged("[INFO]: pgdGetStatus: Probe latch: 1, -2, 3, -4"));
    // The PLAT count is saved so the second update, with the trigger still set and the done flag
    // added, can be shown to send no new latch read.
    uint64_t reads = board.RequestCount(proto::kPLAT);
    board.SetStatusFlags(proto::stat::kFlagProbeTriggered | proto::stat::kFlagProbeDone);
    ASSERT_TRUE(device.pgdUpdate());
    EXPECT_EQ(board.RequestCount(proto::kPLAT), reads) << "the latch is read once per arming";
    EXPECT_TRUE(device.ProbeDone());
}

TEST_F(LinkTest, OutputSummaryCombinesCommandedDrivenAndExtraBits) {
    boardsim::BoardConfig config;
    config.deviceType = 3;
    boardsim::BoardSim& board = AddBoard(4, config);
    DidazIraDevice device;
    OutputConfigView view;
    view.stepDirMode = {1, 2, 0, 0};
    view.spindlePinSelect = 1;
    view.chargePumpMasks = {0x1000, 0x2000};
    // Before connect the status is not valid, and the summary reports that instead of bits.
    EXPECT_FALSE(SummariseOutputs(device.GetStatus(), 0, 3, view).valid);
    ASSERT_EQ(device.connect("COM4"), 0);
    device.SetOutputBits(0x5);
    // Motors 0 and 1 stepping, motor 2 too but without a step/dir mode;
    // spindle output and charge pump on.
    board.SetOutputFlags(0x0007 | 0x4000 | 0x8000);
    ASSERT_TRUE(device.pgdUpdate());
    OutputInfo info =
        SummariseOutputs(device.GetStatus(), device.OutputBits(), device.GetDeviceType(), view);
    ASSERT_TRUE(info.valid);
    EXPECT_EQ(info.commanded, 0x5u);
    EXPECT_EQ(info.driven, 0x5u) << "the board drives what OUTP asked";
    // The extra bits include both charge-pump masks from the view, 0x1000 and 0x2000, next to the
    // bits the set flags add.
    EXPECT_EQ(info.extra, (1u << 1) | (1u << 4) | 0x200u | 0x1000u | 0x2000u);
    EXPECT_EQ(info.expandedInputs, 0u);
}

}  // namespace

namespace {

// A reader beside the polling tick: whatever it takes is one reply whole, so
// positions and the move id it reads together never come from two replies.
TEST_F(LinkTest, StatusSnapshotConcurrencyPositionsAndMoveIdComeFromOneReply) {
    boardsim::BoardSim& board = AddBoard(4);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    // mixed counts every position that is not ten times the move id in the same snapshot; seen
    // proves the reader took at least one valid snapshot.
    std::atomic<bool> polling{true};
    std::atomic<int> mixed{0};
    std::atomic<int> seen{0};
    std::thread reader([&] {
        while (polling) {
            StatusSnapshot s = device.GetStatus();
            if (!s.valid)
                continue;
            ++seen;
            for (int32_t p : s.positions) {
                if (p != s.moveId * 10)
                    ++mixed;
            }
        }
    });
    for (int32_t id = 1; id <= 200; ++id) {
        // The board changes both while no poll is in flight.
        board.SetPositions({id * 10, id * 10, id * 10, id * 10});
        board.SetMoveId(id);
        // Each update finishes before the next change, so every reply holds positions equal to ten
        // times its move id, for example 70 for id 7.
        ASSERT_TRUE(device.pgdUpdate());
        ASSERT_EQ(device.GetStatus().moveId, id);
    }
    polling = false;
    reader.join();
    EXPECT_GT(seen.load(), 0);
    // Any count in mixed means a snapshot combined parts of two replies.
    EXPECT_EQ(mixed.load(), 0);
}

}  // namespace
