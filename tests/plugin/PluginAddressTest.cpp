// The board's address in the profile, through the real plug-in in the host
// stand-in: a board on TCP loopback found without the scan, used, dropped and
// back without a restart; a fixed COM port whose device is not the USB
// driver's; a text that names no address refused with no port opened.
#include "ComNameRegistry.h"
#include "PluginMotionFixture.h"

namespace {

constexpr const char* kSection = "VEXL-Zentrel-USB";

// Starts from a board that the test makes (TCP or a COM port of its own
// choosing) and the profile's "DeviceAddress" set; both go afterwards.
class PluginAddress : public PluginMotion {
protected:
    void SetUp() override {
        PluginStartup::SetUp();
        firstError = core->sim.LastErrorCount();
    }
    void TearDown() override {
        SetAddress("");
        PluginMotion::TearDown();
    }
    static void SetAddress(const std::string& text) {
        core->api.mcProfileWriteString(0, kSection, "DeviceAddress", text.c_str());
    }
    static std::string StoredAddress() {
        char text[300] = {};
        core->api.mcProfileGetString(0, kSection, "DeviceAddress", text, sizeof text, "<none>");
        return text;
    }
    void MakeBoard(const std::string& deviceName = {}) {
        boardsim::BoardConfig config;
        config.comDirectory = *dir + "/ComPorts";
        config.deviceType = 3; // VEXL-168
        config.serialNumber = "TCP-0042";
        config.deviceName = deviceName;
        board = std::make_unique<boardsim::BoardSim>(config);
    }
    // The host's status line saw this text (equal) since the test began.
    bool StatusSaid(const std::string& text, int times = 1, int timeoutMs = 5000) {
        return WaitFor([&] { return LastErrors(text) >= times; }, timeoutMs);
    }
    // A short program, ending with host and board equal to the step.
    void RunProgram(const char* when) {
        Gcode("G21 G90 F2000");
        Gcode("G0 X4 Y-2");
        Gcode("G1 X6.5 Y1.25 Z-0.5");
        Gcode("G2 X8.5 Y1.25 I1 J0");
        ExpectBoardAtPlanner(when);
    }
};

TEST_F(PluginAddress, ABoardOnTcpIsUsedWithoutTheScanAndIsBackAfterADroppedConnection) {
    MakeBoard();
    uint16_t port = 0;
    ASSERT_EQ(board->StartTcp(0, &port), 0);
    const std::string address = "TCP:127.0.0.1:" + std::to_string(port);
    SetAddress("tcp:127.0.0.1:" + std::to_string(port)); // read in any case
    MapInProfile(1, "Input2");                           // Input #0
    StartMachine();
    EXPECT_TRUE(LogHas("Using DeviceAddress from INI, '" + address + "' (no port scan)", mark));
    EXPECT_TRUE(LogHas("Device at " + address + " (fixed address)", mark));
    EXPECT_FALSE(LogHas("Scanning for device ports", mark));
    EXPECT_TRUE(StatusSaid("VEXL: VEXL-168 at " + address + " (fixed address)"));
    std::ifstream report(*dir + "/Profiles/Default/VEXLVersionInfo.txt");
    std::stringstream text;
    text << report.rdbuf();
    EXPECT_NE(text.str().find("\nDevice: VEXL-168 [Rev B PCB] on " + address +
                              " (fixed address)\nSerial Number: TCP-0042\n"),
              std::string::npos)
        << text.str();

    board->SetInputs(0x2);
    EXPECT_TRUE(WaitFor([&] { return Signal(1) == 1; }))
        << "an input on the board reaches the host";
    board->SetInputs(0);
    EXPECT_TRUE(WaitFor([&] { return Signal(1) == 0; }));
    RunProgram("a program over TCP");

    // The board drops the connection: the host is turned off, the plug-in
    // connects again by itself and says where the board is.
    const uint32_t windows = board->ConfigWindows();
    ASSERT_EQ(board->HangUp(), 0);
    EXPECT_TRUE(WaitFor([&] { return LastErrorsWith("VEXL: Communication error '") >= 1; }))
        << LogSince(mark);
    EXPECT_TRUE(WaitFor([&] { return !board->Enabled(); }));
    EXPECT_TRUE(StatusSaid("VEXL: VEXL-168 at " + address + " (fixed address)", 2, 15000))
        << LogSince(mark);
    EXPECT_TRUE(LogHas("pgd::SyncThread port " + address + " reopened", mark));
    ASSERT_TRUE(WaitFor([&] { return board->ConfigWindows() > windows; }, 5000))
        << "configured again";
    Enable();
    Gcode("G91 G1 X1 Y1");
    ExpectBoardAtPlanner("after the connection came back");
    board->SetInputs(0x2);
    EXPECT_TRUE(WaitFor([&] { return Signal(1) == 1; })) << "inputs flow again";
    EXPECT_EQ(StoredAddress(), "tcp:127.0.0.1:" + std::to_string(port))
        << "the profile keeps the user's text";
}

TEST_F(PluginAddress, AFixedComPortOfAnotherDriverIsOpenedWhereTheScanPassesItBy) {
    MakeBoard("Serial4"); // as Wine names COM5's device: not the USB driver's
    ASSERT_EQ(board->StartSerial(5), 0);
    const std::string path = platform::ComNameRegistry(*dir + "/ComPorts").QueryDevice("COM5");
    ASSERT_EQ(path.find("USBSER"), std::string::npos) << path;

    // The scan leaves the port alone.
    Start();
    EXPECT_TRUE(LogHas("QueryDosDevice() found 'COM5', path '" + path + "' *IGNORED*", mark));
    EXPECT_EQ(board->RequestCount(proto::kINFO), 0u);
    EXPECT_TRUE(WaitFor([&] { return Boxes().find("did not find a valid") != std::string::npos; }));
    EXPECT_EQ(entry.cleanup(0), 0);
    core->sim.RemovePlugins();
    EXPECT_EQ(entry.unload(), 0);
    started = false;

    // As a fixed address it is opened and used.
    SetAddress("com5");
    mark = core->sim.LogCount();
    MapInProfile(1, "Input2");
    StartMachine();
    EXPECT_TRUE(LogHas("Device at COM5 (fixed address)", mark));
    EXPECT_FALSE(LogHas("Scanning for device ports", mark));
    EXPECT_TRUE(StatusSaid("VEXL: VEXL-168 at COM5 (fixed address)"));
    board->SetInputs(0x2);
    EXPECT_TRUE(WaitFor([&] { return Signal(1) == 1; }));
    RunProgram("a program on the fixed COM port");
}

// Each text is refused whole: its status line and log line name it, no port
// is opened (a board waits on a USB port the scan would find), the start goes
// on as without a board, and the profile keeps the text.
TEST_F(PluginAddress, ABadAddressIsRefusedWithItsStatusLineAndNoScan) {
    MakeBoard();
    ASSERT_EQ(board->StartSerial(3), 0);
    for (const std::string text : {"COM100", "tcp:board:99999", "USB0", "TCP:"}) {
        SCOPED_TRACE(text);
        SetAddress(text);
        mark = core->sim.LogCount();
        StartAndStop();
        EXPECT_EQ(LastErrors("VEXL: Invalid device address '" + text +
                             "' in the profile, no device used"),
                  1);
        EXPECT_TRUE(LogHas("Invalid DeviceAddress in INI '" + text + "' (", mark));
        EXPECT_FALSE(LogHas("Scanning for device ports", mark));
        EXPECT_NE(Boxes().find("The device address '" + text + "' in the profile is not valid"),
                  std::string::npos)
            << Boxes();
        EXPECT_EQ(board->RequestCount(proto::kINFO), 0u) << "no port opened";
        EXPECT_EQ(StoredAddress(), text) << "the profile is not rewritten";
    }
    // Emptied, the scan finds the board as before.
    SetAddress("");
    mark = core->sim.LogCount();
    StartAndStop();
    EXPECT_TRUE(LogHas("Scanning for device ports", mark));
    EXPECT_TRUE(LogHas("Device at COM3 (found by scan)", mark));
}

} // namespace
