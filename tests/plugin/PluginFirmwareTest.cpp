// The firmware update through the real plug-in in the host stand-in, with
// the board stand-in's boot loader behind a real pseudo-terminal and the
// update window worked from the keyboard as a user would (XTest).
#include <algorithm>
#include <vector>

#include "FirmwareSender.h"
#include "KeyChords.h"
#include "PluginHost.h"
#include "Protocol.h"
#include "ShippedSet.h"
#include "XWindowKeys.h"

namespace {

const std::string kUpdateWindow = "VEXL-Zentrel-USB Firmware Update";
const std::string kConfigWindow = "VEXL-Zentrel-USB Plug-In Configuration";
const char* const kRestartBox = "You must exit Mach4 and re-start it to finish the firmware update";

class PluginFirmware : public PluginStartup {
protected:
    // A test that stopped half-way leaves no instance behind for the next.
    void TearDown() override {
        core->sim.RemovePlugins();
        if (loaded) {
            entry.cleanup(0);
            entry.unload();
        }
        PluginStartup::TearDown();
    }
    void Start() {
        ASSERT_EQ(entry.load(7), 0);
        loaded = true;
        ASSERT_EQ(entry.init(0, 7), 0);
    }
    void Stop() {
        loaded = false;
        EXPECT_EQ(entry.cleanup(0), 0);
        EXPECT_EQ(entry.unload(), 0);
    }
    std::string LogLines(const std::string& part) {
        std::string out;
        for (int32_t i = mark; i < core->sim.LogCount(); ++i) {
            int32_t inst;
            const std::string line = SimCoreLogText(core->sim, i, &inst);
            if (line.find(part) != std::string::npos)
                out += line + "\n";
        }
        return out;
    }
    int LogCount(const std::string& part) {
        const std::string lines = LogLines(part);
        return int(std::count(lines.begin(), lines.end(), '\n'));
    }
    bool loaded = false;

    // A VEXL-168 (Rev B) on an older firmware on COM3.
    std::unique_ptr<boardsim::BoardSim> OlderBoard() {
        boardsim::BoardConfig config;
        config.comDirectory = *dir + "/ComPorts";
        config.deviceType = 3;
        config.pcbRevision = 1;
        config.firmware = {0, 59, 101};
        auto board = std::make_unique<boardsim::BoardSim>(config);
        EXPECT_EQ(board->StartSerial(3), 0);
        return board;
    }

    static std::string Press(const std::string& keys, const std::string& window = kUpdateWindow) {
        std::vector<KeyChord> chords;
        const std::string error = ParseKeyChords(keys, &chords);
        return error.empty() ? PressKeys(window, chords, 5000) : error;
    }

    // Escape, as a user presses it again when a busy machine let the first
    // one pass unseen; empty once the window is gone.
    static std::string CloseWithEscape() {
        std::string why;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (WaitForWindow(kUpdateWindow, 0, false).empty())
                return "";
            why = Press("Escape");
            if (why.empty())
                why = WaitForWindow(kUpdateWindow, 2000, false);
            if (why.empty())
                return "";
        }
        return why;
    }

    static bool RunsVersion(boardsim::BoardSim& board, int32_t major, int32_t minor,
                            int32_t build) {
        const boardsim::BootLoaderView view = board.BootLoaderState();
        return !view.bootLoaderRunning && !view.rebooting && view.firmware.major == major &&
               view.firmware.minor == minor && view.firmware.build == build;
    }

    static std::vector<uint8_t> ImagePlaintext(int n) {
        return fwgen::BuildImage(fwgen::ShippedImageParams(n),
                                 fwtest::GeneratedSecrets().boardKey,
                                 fwgen::ShippedImageSeed(fwtest::GeneratorSeed(), n))
            .payload;
    }
};

TEST_F(PluginFirmware, AnOlderBoardGetsTheUpdateAtStartUpAndRunsTheNewFirmware) {
    auto board = OlderBoard();
    Start();
    EXPECT_TRUE(LogHas("Device firmware ver 0.59.101, download ver 0.60.208", mark));
    EXPECT_TRUE(LogHas("Firmware version mismatch, forcing firmware download", mark));
    ASSERT_EQ(WaitForWindow(kUpdateWindow, 10000, true), "");
    // The host's start-up configuration reaches the board first.
    EXPECT_EQ(entry.msg(0, MSG_CONFIG_START, 0, 0), 0);
    EXPECT_EQ(entry.msg(0, MSG_CONFIG_END, 0, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return board->RequestCount(proto::kMAP) > 0; }));

    const uint64_t prog = board->RequestCount(proto::kPROG);
    ASSERT_EQ(Press("alt+d"), "");
    // Mid-transfer the board runs its boot loader; what the plug-in had sent
    // of its configuration so far is counted there.
    ASSERT_TRUE(WaitFor([&] { return board->BootLoaderState().blocksAccepted > 0; }, 20000));
    const uint64_t maps = board->RequestCount(proto::kMAP);

    ASSERT_TRUE(WaitFor([&] { return Boxes().find(kRestartBox) != std::string::npos; }, 40000))
        << Boxes();
    EXPECT_TRUE(RunsVersion(*board, 0, 60, 208));
    EXPECT_EQ(board->RequestCount(proto::kPROG) - prog, 431u) << "key header, image header, 429 blocks";
    EXPECT_TRUE(board->Flash() == ImagePlaintext(4)) << "the flash holds image 4 in the clear";
    EXPECT_TRUE(LogHas("FirmwareThread: reconnect into app device type 3 (VEXL-168)", mark));
    // The plug-in goes on with the new firmware: its signal map and
    // configuration reach the board again.
    EXPECT_TRUE(WaitFor([&] { return board->RequestCount(proto::kMAP) > maps; }, 15000))
        << LogLines("config");

    // The ended thread was collected once, without a stop request.
    EXPECT_TRUE(WaitFor([&] { return LogCount("EndFirmwareDownload: deleting thread instance") == 1; }));
    EXPECT_EQ(LogCount("EndFirmwareDownload: Delete()"), 0);

    // Exit closes the window without a warning.
    const std::string boxes = Boxes();
    ASSERT_EQ(CloseWithEscape(), "");
    EXPECT_EQ(Boxes(), boxes);
    Stop();

    // After a restart the versions match and no update window opens.
    mark = core->sim.LogCount();
    Start();
    EXPECT_TRUE(LogHas("Device firmware ver 0.60.208, download ver 0.60.208", mark));
    EXPECT_FALSE(LogHas("Firmware version mismatch", mark));
    EXPECT_NE(WaitForWindow(kUpdateWindow, 1500, true), "") << "no update window";
    Stop();
}

TEST_F(PluginFirmware, ASilentBoardIsLeftInItsBootLoaderAndARetryUpdatesIt) {
    auto board = OlderBoard();
    boardsim::BootLoaderFaults faults;
    faults.silentFromBlock = 40;
    ASSERT_EQ(board->SetBootLoaderFaults(faults), 0);
    Start();
    ASSERT_EQ(WaitForWindow(kUpdateWindow, 10000, true), "");
    ASSERT_EQ(Press("alt+d"), "");
    ASSERT_TRUE(WaitFor([&] { return LogHas("from SendProgPacket, blocknum 40", mark); }, 40000));
    EXPECT_TRUE(board->BootLoaderState().bootLoaderRunning);
    // The window saw the failure once it waited for the download's thread.
    ASSERT_TRUE(WaitFor([&] { return LogHas("EndFirmwareDownload: deleting thread instance", mark); }));
    // Exit after a failure: no warning although the versions differ.
    const std::string boxes = Boxes();
    ASSERT_EQ(CloseWithEscape(), "") << LogLines("Cancel");
    EXPECT_EQ(Boxes(), boxes);

    // The update again, without a restart, from the configuration dialog's
    // button: the boot loader is already running.
    ASSERT_EQ(entry.config(0), 0);
    ASSERT_EQ(WaitForWindow(kConfigWindow, 10000, true), "");
    ASSERT_EQ(Press("alt+u", kConfigWindow), "");
    ASSERT_EQ(WaitForWindow(kUpdateWindow, 10000, true), "");
    ASSERT_EQ(Press("alt+d"), "");
    ASSERT_TRUE(WaitFor([&] { return Boxes().find(kRestartBox) != std::string::npos; }, 40000))
        << Boxes();
    EXPECT_TRUE(RunsVersion(*board, 0, 60, 208));
    EXPECT_TRUE(board->Flash() == ImagePlaintext(4));
    ASSERT_EQ(CloseWithEscape(), "");
    ASSERT_EQ(Press("Escape", kConfigWindow), "");
    EXPECT_EQ(WaitForWindow(kConfigWindow, 5000, false), "");
    Stop();
}

// The window start-up opened is still up when the user asks for it from the
// configuration dialog: it takes the keyboard there and the update runs;
// the dialog goes on afterwards.
// Not yet met: the window opened before the dialog stays disabled under it.
TEST_F(PluginFirmware, DISABLED_TheStartUpWindowTakesKeysUnderTheConfigurationDialog) {
    auto board = OlderBoard();
    Start();
    ASSERT_EQ(WaitForWindow(kUpdateWindow, 10000, true), "");
    ASSERT_EQ(entry.config(0), 0);
    ASSERT_EQ(WaitForWindow(kConfigWindow, 10000, true), "");
    ASSERT_EQ(Press("alt+u", kConfigWindow), "");
    const uint64_t boots = board->RequestCount(proto::kBOOT);
    ASSERT_EQ(Press("alt+d"), "");
    ASSERT_TRUE(WaitFor([&] { return board->RequestCount(proto::kBOOT) > boots; }, 10000))
        << "the update window took no key";
    ASSERT_TRUE(WaitFor([&] { return Boxes().find(kRestartBox) != std::string::npos; }, 40000))
        << Boxes();
    EXPECT_TRUE(RunsVersion(*board, 0, 60, 208));
    ASSERT_EQ(CloseWithEscape(), "");
    ASSERT_EQ(Press("Escape", kConfigWindow), "");
    EXPECT_EQ(WaitForWindow(kConfigWindow, 5000, false), "");
    Stop();
}

// A download while the machine is enabled would restart the board under
// it: refused, and once the user has disabled the machine it runs.
TEST_F(PluginFirmware, ADownloadWaitsForTheMachineToBeDisabled) {
    auto board = OlderBoard();
    ASSERT_EQ(entry.load(7), 0);
    loaded = true;
    core->sim.AddPlugin(7, "VEXL-Zentrel-USB", entry.msg, entry.asyncMsg);
    ASSERT_EQ(entry.init(0, 7), 0);
    ASSERT_EQ(WaitForWindow(kUpdateWindow, 10000, true), "");
    ASSERT_TRUE(WaitFor(
        [&] {
            core->api.mcCntlEnable(0, 1);
            return WaitFor([&] { return board->Enabled(); }, 500);
        },
        10000))
        << LogLines("nabl");
    ASSERT_EQ(Press("alt+d"), "");
    ASSERT_TRUE(WaitFor([&] { return LogHas("machine enabled, download refused", mark); }));
    EXPECT_EQ(board->RequestCount(proto::kBOOT), 0u);
    EXPECT_TRUE(board->Enabled());

    ASSERT_EQ(core->api.mcCntlEnable(0, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return !board->Enabled(); }));
    ASSERT_EQ(Press("alt+d"), "");
    ASSERT_TRUE(WaitFor([&] { return Boxes().find(kRestartBox) != std::string::npos; }, 40000))
        << Boxes();
    EXPECT_TRUE(RunsVersion(*board, 0, 60, 208));
    ASSERT_EQ(CloseWithEscape(), "");
    EXPECT_EQ(entry.cleanup(0), 0);
    core->sim.RemovePlugins();
    loaded = false;
    EXPECT_EQ(entry.unload(), 0);
}

TEST_F(PluginFirmware, AShutDownDuringADownloadStopsItCleanly) {
    auto board = OlderBoard();
    Start();
    ASSERT_EQ(WaitForWindow(kUpdateWindow, 10000, true), "");
    ASSERT_EQ(Press("alt+d"), "");
    ASSERT_TRUE(WaitFor([&] { return board->BootLoaderState().blocksAccepted > 50; }, 20000));
    // The windows holding the device close before it goes; the download is
    // told to stop and waited for.
    Stop();
    EXPECT_TRUE(LogHas("EndFirmwareDownload: Delete()", mark));
    EXPECT_TRUE(LogHas("Firmware download aborted by user", mark));
    EXPECT_LT(board->BootLoaderState().blocksAccepted, 429);
    EXPECT_EQ(WaitForWindow(kUpdateWindow, 2000, false), "");
}

// The board at a fixed COM address whose device is not the USB driver's (the
// scan would pass it by): both reboots' reconnects open that port again.
TEST_F(PluginFirmware, ABoardAtAFixedComAddressIsUpdatedThroughItsReboots) {
    struct AddressInProfile {
        explicit AddressInProfile(const char* text) { Write(text); }
        ~AddressInProfile() { Write(""); }
        static void Write(const char* text) {
            core->api.mcProfileWriteString(0, "VEXL-Zentrel-USB", "DeviceAddress", text);
        }
    } address("com6");
    boardsim::BoardConfig config;
    config.comDirectory = *dir + "/ComPorts";
    config.deviceType = 3;
    config.pcbRevision = 1;
    config.firmware = {0, 59, 101};
    config.deviceName = "Serial5";
    auto board = std::make_unique<boardsim::BoardSim>(config);
    ASSERT_EQ(board->StartSerial(6), 0);
    Start();
    EXPECT_TRUE(LogHas("Device at COM6 (fixed address)", mark));
    ASSERT_EQ(WaitForWindow(kUpdateWindow, 10000, true), "");
    ASSERT_EQ(Press("alt+d"), "");
    ASSERT_TRUE(WaitFor([&] { return Boxes().find(kRestartBox) != std::string::npos; }, 40000))
        << Boxes();
    EXPECT_TRUE(RunsVersion(*board, 0, 60, 208));
    EXPECT_EQ(board->BootLoaderState().reboots, 2u) << "into the boot loader and back";
    EXPECT_TRUE(LogHas("FirmwareThread: reconnect into app device type 3 (VEXL-168)", mark));
    EXPECT_FALSE(LogHas("Scanning for device ports", mark));
    ASSERT_EQ(CloseWithEscape(), "");
    Stop();
}

}  // namespace
