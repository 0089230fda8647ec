// Opening, sending and closing the serial transport on a real
// pseudo-terminal: addresses, the errors of each failed step and what they
// leave behind, the frame on the wire, and the log lines of a lifetime.
#include "Protocol.h"
#include "SystemError.h"
#include "VcomFixture.h"

using devtest::Bytes;
using devtest::Frame;

TEST_F(VcomTest, SendWritesTheStuffedFrameAndReturnsThePacketLength) {
    const Bytes packet = {0x41, 0x10, 0x42};
    EXPECT_EQ(vcom_.Send(packet.data(), int(packet.size())), 3);
    EXPECT_EQ(board_.Read(8, 2000), (Bytes{0x10, 0x02, 0x41, 0x10, 0x10, 0x42, 0x10, 0x03}));
    EXPECT_EQ(vcom_.LargestFrameSent(), 8u);

    const Bytes stat = {'S', 'T', 'A', 'T', 0, 0, 0, 0};
    EXPECT_EQ(vcom_.Send(stat.data(), int(stat.size())), 8);
    EXPECT_EQ(board_.Read(12, 2000), Frame(stat));
    EXPECT_EQ(vcom_.LargestFrameSent(), 12u);
    EXPECT_EQ(vcom_.Send(packet.data(), int(packet.size())), 3);
    EXPECT_EQ(board_.Read(8, 2000).size(), 8u);
    EXPECT_EQ(vcom_.LargestFrameSent(), 12u);

    // A code shorter than four bytes is padded to four columns.
    const std::vector<std::string> packets = {
        "Packet sending cmd ' A\x10"
        "B', len 3 (stuffed 8)",
        "Packet sending cmd 'STAT', len 8 (stuffed 12)",
        "Packet sending cmd ' A\x10"
        "B', len 3 (stuffed 8)",
    };
    EXPECT_EQ(Logged("PACKET"), packets);
    const std::vector<std::string> infos = {"New packet max len 8 bytes, cmd  A\x10"
                                            "B",
                                            "New packet max len 12 bytes, cmd STAT"};
    EXPECT_EQ(Logged("INFO"), infos);
}

TEST_F(VcomTest, SendToAPortWhoseBoardIsGoneFails) {
    board_.CloseMaster();
    const Bytes packet = {'E', 'N', 'A', 'B', 1, 0, 0, 0};
    EXPECT_EQ(vcom_.Send(packet.data(), int(packet.size())), -1);
    EXPECT_EQ(vcom_.DeviceErrorCode(), proto::DEV_WRITE_FAILED);
    EXPECT_EQ(vcom_.DeviceErrorText(), "Internal Device Error 104 (Could not write to device)");
    EXPECT_NE(vcom_.OSErrorCode(), 0);
    const std::vector<std::string> errors = Logged("ERROR");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "VCOM OS error " + std::to_string(vcom_.OSErrorCode()) + " (" +
                             vcom_.OSErrorText() + ") sending command 'ENAB'");
}

TEST_F(VcomTest, OpeningAnOpenPortFailsAndLeavesItWorking) {
    EXPECT_EQ(vcom_.OpenComms("COM7:9600"), proto::DEV_ALREADY_OPEN);
    EXPECT_EQ(vcom_.DeviceErrorCode(), proto::DEV_ALREADY_OPEN);
    EXPECT_EQ(vcom_.DeviceErrorText(), "Internal Device Error 100 (Device already open)");
    EXPECT_EQ(vcom_.OSErrorCode(), 110);
    const std::vector<std::string> errors = {"VCOM OS error 110 (" +
                                             platform::SystemErrorText(110) +
                                             ") OpenComms() with port already open"};
    EXPECT_EQ(Logged("ERROR"), errors);
    // Still the first port, at its rate.
    EXPECT_EQ(vcom_.GetAddress(), "COM5:115200");
    EXPECT_EQ(vcom_.BaudRate(), 115200);
    EXPECT_TRUE(vcom_.IsPortOpen());
    const Bytes packet = {'S', 'T', 'O', 'P', 0, 0, 0, 0};
    EXPECT_EQ(vcom_.Send(packet.data(), 8), 8);
    EXPECT_EQ(board_.Read(12, 2000), Frame(packet));
    ASSERT_TRUE(board_.Write(Frame(packet)));
    Bytes got(264);
    EXPECT_EQ(vcom_.Receive(got.data(), 264, 2.0), 8);
    // A successful operation clears the errors of the failed one.
    EXPECT_EQ(vcom_.OSErrorCode(), 0);
    EXPECT_EQ(vcom_.OSErrorText(), platform::SystemErrorText(0));
}

TEST_F(VcomTest, DisconnectClosesThePortAndItCanBeOpenedAgain) {
    // A half-received packet of the old connection must not swallow the
    // first packet of the new one.
    ASSERT_TRUE(board_.Write({0x10, 0x02, 'o', 'l', 'd', 0x10}));
    Bytes got(264);
    EXPECT_EQ(vcom_.Receive(got.data(), 264, 0.1), -1);
    MarkLog();
    vcom_.Disconnect();
    EXPECT_FALSE(vcom_.IsPortOpen());
    EXPECT_EQ(Logged("DEBUG"), std::vector<std::string>{"vexVCOM::Disconnect()"});
    // Closed: a receive fails instead of waiting.
    EXPECT_EQ(vcom_.Receive(got.data(), 264, 0.1), -1);
    EXPECT_EQ(vcom_.DeviceErrorCode(), proto::DEV_READ_FAILED);

    ASSERT_EQ(vcom_.OpenComms("COM5:115200"), 0);
    const Bytes ack = {'E', 'N', 'A', 'B', 0, 0, 0, 0};
    ASSERT_TRUE(board_.Write(Frame(ack)));
    EXPECT_EQ(vcom_.Receive(got.data(), 264, 2.0), 8);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 8), ack);
}

// Addresses that cannot be opened: each step's failure, its code and its texts.
class VcomOpenErrors : public VcomTest {};

TEST_F(VcomOpenErrors, EachFailedStepGivesItsCodeAndLeavesThePortClosed) {
    vcom_.Disconnect();
    // COM6 is held by another transport: the open is refused by the system.
    ASSERT_EQ(platform::ComNameRegistry().Publish("COM6", board_.SlavePath()), 0);
    struct Case {
        const char* address;
        int result;
        int osError;
        const char* error; // the one ERROR line, "<dir>" for the registry directory
    };
    const Case cases[] = {
        {"COM5", proto::DEV_INVALID_COMM_TYPE, 0,
         "VCOM device error 6 (Invalid communication type) Cannot parse address 'COM5'"},
        {"COM9:115200", proto::DEV_NOT_FOUND, ENOENT, "VCOM OS error 2 (%s) opening 'COM9'"},
        {"COM5:12345", proto::DEV_INIT_FAILED, EINVAL,
         "VCOM OS error 22 (%s) configuring <dir>/COM5"},
        {"COM5:fast", proto::DEV_INIT_FAILED, EINVAL,
         "VCOM OS error 22 (%s) configuring <dir>/COM5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        MarkLog();
        EXPECT_EQ(vcom_.OpenComms(c.address), c.result);
        EXPECT_EQ(vcom_.DeviceErrorCode(), c.result);
        EXPECT_FALSE(vcom_.IsPortOpen());
        // The reason stays readable after the port was closed again.
        EXPECT_EQ(vcom_.OSErrorCode(), c.osError);
        std::string error = c.error;
        if (size_t at = error.find("%s"); at != std::string::npos)
            error.replace(at, 2, platform::SystemErrorText(c.osError));
        if (size_t at = error.find("<dir>"); at != std::string::npos)
            error.replace(at, 5, comDir_.Path());
        EXPECT_EQ(Logged("ERROR"), std::vector<std::string>{error});
    }
    EXPECT_EQ(vcom_.GetAddress(), "COM5:fast");

    // A port another transport holds.
    vexVCOM holder;
    ASSERT_EQ(holder.OpenComms("COM6:115200"), 0);
    EXPECT_EQ(vcom_.OpenComms("COM5:115200"), proto::DEV_NOT_FOUND);
    EXPECT_EQ(vcom_.OSErrorCode(), EBUSY);
    holder.Disconnect();
    EXPECT_EQ(vcom_.OpenComms("COM5:115200"), 0);
}

TEST_F(VcomOpenErrors, ANewTransportShowsItsPlaceholdersAndLogsItsLifetime) {
    MarkLog();
    {
        vexVCOM fresh;
        EXPECT_EQ(fresh.GetAddress(), "InvalidPort:InvalidBaud");
        EXPECT_TRUE(fresh.IsInitialised());
        EXPECT_EQ(fresh.Name(), "VCOM");
        EXPECT_EQ(fresh.DeviceErrorText(), "No Error");
        EXPECT_EQ(fresh.OSErrorText(), platform::SystemErrorText(0));
        EXPECT_EQ(fresh.LargestFrameSent(), 0u);
        EXPECT_EQ(fresh.OpenComms("COM5:115200"), proto::DEV_NOT_FOUND); // held by the fixture
    }
    const std::vector<std::string> debug = {"serial got 'COM5', 115200 baud", "vexVCOM destructor",
                                            "vexCommsDevice destructor"};
    EXPECT_EQ(Logged("DEBUG"), debug);
    EXPECT_EQ(Logged("INFO"), std::vector<std::string>{"vexCommsDevice::Disconnect()"});
}
