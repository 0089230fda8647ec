// The firmware update against a board on a real pseudo-terminal: connecting
// again over a live link, and whole downloads through the board stand-in's
// boot loader (every block deciphered and checked there), with its faults.
#include <chrono>
#include <memory>
#include <thread>

#include "FirmwareKeys.h"
#include "FirmwareSender.h"
#include "LinkFixture.h"
#include "Protocol.h"
#include "ShippedSet.h"

namespace {

using Clock = std::chrono::steady_clock;

// Connects twice on one live link, then forces a communication error, and checks that the recovery
// thread left over still brings the link back and that Disconnect then ends the link.
TEST_F(LinkTest, ConnectAgainOverALiveLinkEndsTheFirstRecoveryThread) {
    boardsim::BoardSim& board = AddBoard(4);
    DidazIraDevice device;
    ASSERT_EQ(device.connect("COM4"), 0);
    // A second connect on the same object (as a download's reconnect does
    // when the link never went down) must not start a second recovery thread
    // over the running one.
    ASSERT_EQ(device.connect("COM4"), 0);
    // This log line shows that the second connect stopped the first recovery thread before it went
    // on.
    EXPECT_TRUE(Logged("pgd::connect terminating resync thread"));
    ASSERT_TRUE(device.pgdUpdate());

    // The one recovery thread left still brings the link back.
    board.SetInputs(0x0003);
    // Marks the link in error as a failed exchange would, so the remaining recovery thread has
    // something to recover.
    device.ProcessCommError();
    // Waits at most 300 steps of 10 ms (about 3 s) until the error flag is clear and SyncStatus
    // reports 0; both must hold before the loop stops early.
    for (int i = 0; i < 300 && (device.IsCommError() || device.SyncStatus() != 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(device.IsCommError());
    ASSERT_TRUE(device.pgdUpdate());
    // The inputs were set on the board before the error, so reading 0x0003 here shows that the
    // update after recovery really reached the board.
    EXPECT_EQ(device.GetStatus().inputs, 0x0003u);
    device.Disconnect();
    EXPECT_FALSE(device.IsConnected());
}

// A VEXL-168 on an older firmware, a device object with the key tables as
// installed beside the plug-in and a short reconnect delay (the board comes
// back well inside it).
class FirmwareDownload : public LinkTest {
protected:
    // Every test in this fixture needs the key table installed beside the plug-in, so a missing or
    // unreadable file stops the test in SetUp with the loader's error text.
    void SetUp() override {
        LinkTest::SetUp();
        std::string error;
        keys = LoadFirmwareKeyTable(
            std::string(VEXL_STAGE_DIR) + "/Plugins/VEXL-Zentrel-USB/firmware-keys.bin", &error);
        ASSERT_NE(keys, nullptr) << error;
    }

    // Makes a type 3 board on COM4 with firmware 0.59.101, older than the 0.60.208 the shipped
    // image carries, so a download has something to replace. With bootLoader set, the board starts
    // in its boot loader.
    boardsim::BoardSim& OlderBoard(bool bootLoader = false) {
        boardsim::BoardConfig config;
        config.deviceType = 3;
        config.pcbRevision = 1;
        config.firmware = {0, 59, 101};
        config.bootLoaderMode = bootLoader;
        boardsim::BoardSim& board = AddBoard(4, config);
        // A 50 ms boot delay ends well within the device's half-second reconnect delay, so each
        // reboot is over before the reconnect is tried.
        EXPECT_EQ(board.SetBootDelayMs(50), 0);
        return board;
    }

    // Each device gets the fixture's key table and the short delay step, and is connected to COM4
    // before it is returned. A failed connect is only recorded, so the test still runs on with
    // that device.
    std::unique_ptr<DidazIraDevice> Device() {
        auto device = std::make_unique<DidazIraDevice>();
        device->SetFirmwareKeys(keys);
        device->SetFirmwareDelayStepMs(10);  // 51 steps: half a second
        EXPECT_EQ(device->connect("COM4"), 0);
        return device;
    }

    // Waits for the download to end; its status, and all its lines in text.
    static int Finish(DidazIraDevice& device, std::string& text, int timeoutMs = 30000) {
        // The deadline bounds the wait, so a download that never ends fails the test instead of
        // hanging it.
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // Status 8 is treated as "still running". Messages are drained every 20 ms while it lasts,
        // so the text keeps them in the order they came.
        while (device.GetFirmwareStatus() == 8 && Clock::now() < end) {
            text += device.TakeFirmwareMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Called whether the download ended or the deadline passed, and before the last messages
        // and the status are read, so those include whatever the end adds.
        device.EndFirmwareDownload(false);
        text += device.TakeFirmwareMessages();
        return device.GetFirmwareStatus();
    }

    // The clear payload of shipped image n, rebuilt from the generator's seed.
    static std::vector<uint8_t> ShippedPayload(int n) {
        // The flash is compared with this plaintext, so it must be rebuilt with the same
        // parameters, board key and per-image seed the generator used for image n.
        return fwgen::BuildImage(fwgen::ShippedImageParams(n),
                                 fwtest::GeneratedSecrets().boardKey,
                                 fwgen::ShippedImageSeed(fwtest::GeneratorSeed(), n))
            .payload;
    }

    // progBefore: the board's PROG count before the download; every packet
    // (key header, image header, 429 blocks) went once.
    static void ExpectUpdated(boardsim::BoardSim& board, DidazIraDevice& device,
                              uint64_t progBefore) {
        const boardsim::BootLoaderView view = board.BootLoaderState();
        EXPECT_FALSE(view.bootLoaderRunning);
        // Only the PROG requests since progBefore are counted. The 429 blocks plus the key header
        // and the image header make 431, so a resent or skipped packet shows as a different count.
        EXPECT_EQ(board.RequestCount(proto::kPROG) - progBefore, 431u);
        EXPECT_TRUE(board.Flash() == ShippedPayload(4)) << "the flash holds image 4's plaintext";
        EXPECT_EQ(device.GetDeviceType(), 3);
        int fw[3];
        device.GetFirmwareVersion(fw);
        // Packs the version into one number: 0.60.208 gives 0*1000000 + 60*1000 + 208 = 60208. The
        // old board's 0.59.101 would give 59101.
        EXPECT_EQ(fw[0] * 1000000 + fw[1] * 1000 + fw[2], 60208);
        // Progress must reach 100 once the download has ended well.
        EXPECT_EQ(device.GetFirmwareProgress(), 100);
    }

    // Each device made by Device() uses this table; a test can still set other keys, or none, on a
    // device afterwards.
    std::shared_ptr<const FirmwareKeyTable> keys;
};

TEST_F(FirmwareDownload, AnOlderBoardIsUpdatedAndRunsTheNewVersion) {
    boardsim::BoardSim& board = OlderBoard();
    auto device = Device();
    const uint64_t prog = board.RequestCount(proto::kPROG);
    ASSERT_EQ(device->StartFirmwareDownload(), 0);
    // While the first download runs, a second start is refused with 8, the same value Finish
    // treats as running.
    EXPECT_EQ(device->StartFirmwareDownload(), 8) << "one download at a time";
    std::string text;
    ASSERT_EQ(Finish(*device, text), 0) << text;
    // The whole text in order: reboot into the boot loader, wait, reconnect, send the image, then
    // restart into the new firmware and reconnect again.
    EXPECT_EQ(text,
              "Entering download mode (may take a few seconds)\n"
              "Delaying for device disconnect/reconnect\n"
              "Attempting to reconnect\n"
              "Downloading firmware version 0.60.208 for VEXL-168 Rev A and newer PCB\n"
              "Firmware download complete\n"
              "Done\nRestarting device with new firmware (may take a few seconds)\n"
              "Delaying for device disconnect/reconnect\n"
              "Attempting to reconnect\n");
    ExpectUpdated(board, *device, prog);
    EXPECT_TRUE(Logged("Firmware download started, total block num 429"));
    // Type 131 is the boot loader's device type, so the board really came back as its boot loader
    // between the two restarts.
    EXPECT_TRUE(Logged("FirmwareThread: reconnect into boot loader device type 131 (VEXL-168 Boot Loader)"))
        << "the board came back as its boot loader in between";
}

// One device and one key table serve three full downloads in a row. Each must again send all 431
// packets and leave the new version, so state left over from the download before would show as a
// wrong count or a wrong flash.
TEST_F(FirmwareDownload, ThreeDownloadsInOneLoadEachGetTheirOwnKeys) {
    boardsim::BoardSim& board = OlderBoard();
    auto device = Device();
    for (int download = 0; download < 3; ++download) {
        // Read afresh each round, so ExpectUpdated counts only this download's packets.
        const uint64_t prog = board.RequestCount(proto::kPROG);
        ASSERT_EQ(device->StartFirmwareDownload(), 0) << download;
        std::string text;
        ASSERT_EQ(Finish(*device, text), 0) << download << "\n" << text;
        ExpectUpdated(board, *device, prog);
    }
}

TEST_F(FirmwareDownload, ABoardInItsBootLoaderIsNotRebootedFirst) {
    boardsim::BoardSim& board = OlderBoard(true);
    auto device = Device();
    // Connected straight to a board in its boot loader, the device reports the boot loader's type
    // 131.
    ASSERT_EQ(device->GetDeviceType(), 131);
    const uint64_t prog = board.RequestCount(proto::kPROG);
    ASSERT_EQ(device->StartFirmwareDownload(), 0);
    std::string text;
    ASSERT_EQ(Finish(*device, text), 0) << text;
    // rfind with position 0 can only match at the start, so this checks that the text begins with
    // these lines and that no reboot message comes before them.
    EXPECT_EQ(text.rfind("Device boot loader already running (this is not an error)\n"
                         "Downloading firmware version 0.60.208",
                         0),
              0u)
        << text;
    ExpectUpdated(board, *device, prog);
}

TEST_F(FirmwareDownload, SilenceLeavesTheBoardInItsBootLoaderAndARetrySucceeds) {
    boardsim::BoardSim& board = OlderBoard();
    boardsim::BootLoaderFaults faults;
    // The board stops answering from block 17 on, in the middle of the transfer.
    faults.silentFromBlock = 17;
    ASSERT_EQ(board.SetBootLoaderFaults(faults), 0);
    auto device = Device();
    ASSERT_EQ(device->StartFirmwareDownload(), 0);
    std::string text;
    // 9 is the failed end status, the same one every fault case below expects.
    ASSERT_EQ(Finish(*device, text), 9) << text;
    EXPECT_NE(text.find("** ERROR 103 (Internal Device Error 103 (Could not read from device)) "
                        "sending block #17 **\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(board.BootLoaderState().bootLoaderRunning);
    EXPECT_TRUE(device->IsConnected()) << "the link to the boot loader stays";

    // Read after the failed try, so the blocks sent before the silence are not counted in the 431
    // of the retry.
    const uint64_t prog = board.RequestCount(proto::kPROG);
    ASSERT_EQ(device->StartFirmwareDownload(), 0);
    text.clear();
    ASSERT_EQ(Finish(*device, text), 0) << text;
    // The retry skips the reboot because the board never left its boot loader.
    EXPECT_NE(text.find("Device boot loader already running (this is not an error)\n"),
              std::string::npos);
    ExpectUpdated(board, *device, prog);
}

// One fault setup, the line it must put in the download's text, and whether the board ends up in
// its boot loader.
struct FaultCase {
    const char* name;
    boardsim::BootLoaderFaults faults;
    const char* line;       // in the download's text
    bool bootLoaderAfter;   // where the board is left
};

class FirmwareFaults : public FirmwareDownload, public ::testing::WithParamInterface<FaultCase> {};

// Fills all five fault fields in one call, so each case below reads as one row. Block fields take
// a block number, and 0 is the image header, as the CorruptImageHeader case shows.
boardsim::BootLoaderFaults Faults(int silent, int corrupt, int refusals, int lateMs, bool wrong) {
    boardsim::BootLoaderFaults f;
    f.silentFromBlock = silent;
    f.corruptBlock = corrupt;
    f.bootRefusals = refusals;
    f.lateOnceMs = lateMs;
    f.wrongModeOnce = wrong;
    return f;
}

// Every case must fail with 9, print its own line, leave the board where the case says, and end
// with the device connected again.
TEST_P(FirmwareFaults, EachFaultEndsWithItsLineAndALink) {
    const FaultCase& c = GetParam();
    boardsim::BoardSim& board = OlderBoard();
    ASSERT_EQ(board.SetBootLoaderFaults(c.faults), 0);
    auto device = Device();
    ASSERT_EQ(device->StartFirmwareDownload(), 0);
    std::string text;
    ASSERT_EQ(Finish(*device, text), 9) << text;
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    EXPECT_EQ(board.BootLoaderState().bootLoaderRunning, c.bootLoaderAfter);
    EXPECT_TRUE(device->IsConnected()) << "the board was looked for again\n" << text;
    // The device type follows where the board was left: 131 for its boot loader, 3 for its
    // application.
    EXPECT_EQ(device->GetDeviceType(), c.bootLoaderAfter ? 131 : 3);
}

constexpr int kNo = boardsim::kNoBlock;

INSTANTIATE_TEST_SUITE_P(
    Faults, FirmwareFaults,
    ::testing::Values(
        FaultCase{"BootRefused", Faults(kNo, kNo, 1, 0, false),
                  "Could not enter download mode, error 7 Communication error\n\n"
                  "Please contact VEXL suppport",
                  false},
        FaultCase{"CorruptBlock", Faults(kNo, 5, 0, 0, false),
                  "** ERROR 7 (Communication error) sending block #5 **\n", true},
        FaultCase{"CorruptImageHeader", Faults(kNo, 0, 0, 0, false),
                  "** ERROR 7 (Communication error) sending block #0 **\n", true},
        FaultCase{"ComesBackLate", Faults(kNo, kNo, 0, 1500, false),
                  "Could not reconnect to device, error 102 ", true},
        FaultCase{"ComesBackInTheApplication", Faults(kNo, kNo, 0, 0, true),
                  "Unable to start boot loader (rebooted back into main application)\n"
                  "Aborting download\n",
                  false}),
    [](const auto& param) { return std::string(param.param.name); });

// A type 8 board is refused twice, first for having no image and then for having no keys, and both
// refusals come before any BOOT request.
TEST_F(FirmwareDownload, NothingIsSentToABoardWithoutAnImageOrKeys) {
    boardsim::BoardConfig config;
    config.deviceType = 8;  // no image serves it
    boardsim::BoardSim& board = AddBoard(4, config);
    auto device = Device();
    ASSERT_EQ(device->StartFirmwareDownload(), 0);
    std::string text;
    ASSERT_EQ(Finish(*device, text), 9);
    // The whole text is this one line, with nothing before it, so the check came before "Entering
    // download mode".
    EXPECT_EQ(text, "No matching firmware image for PCB revision (1, 'Rev B'), aborting");
    EXPECT_EQ(board.RequestCount(proto::kBOOT), 0u) << "checked before the board left its application";

    // An image for it, but no usable key tables (none given, none installed
    // beside this program): refused before BOOT too.
    FirmwareImage row = ShippedFirmwareImages().back();
    // The last shipped row is aimed at type 8, so that this time only the keys are missing.
    row.deviceType = 8;
    device->SetFirmwareImages({row});
    // With no table given and none installed beside the test program, the key check fails.
    device->SetFirmwareKeys(nullptr);
    ASSERT_EQ(device->StartFirmwareDownload(), 0);
    text.clear();
    ASSERT_EQ(Finish(*device, text), 9);
    EXPECT_EQ(text, "** INTERNAL ERROR: Firmware key table missing or damaged **\n");
    EXPECT_EQ(board.RequestCount(proto::kBOOT), 0u);
}

TEST_F(FirmwareDownload, AVersionOtherThanTheImagesFailsTheDownload) {
    boardsim::BoardSim& board = OlderBoard();
    auto device = Device();
    // The row says 0.61.1, the image inside still carries 0.60.208.
    std::vector<FirmwareImage> rows;
    for (const FirmwareImage& row : ShippedFirmwareImages())
        rows.push_back(row);
    // Every row now says 0.61.1 while the image inside still carries 0.60.208, so the version the
    // restarted board reports cannot match the row.
    for (FirmwareImage& row : rows)
        row.minor = 61, row.build = 1;
    device->SetFirmwareImages(rows);
    ASSERT_EQ(device->StartFirmwareDownload(), 0);
    std::string text;
    ASSERT_EQ(Finish(*device, text), 9) << text;
    EXPECT_NE(text.find("The device reports firmware version 0.60.208, expected 0.61.1\n"),
              std::string::npos)
        << text;
    // The mismatch is found after the board is back in its application, so the board is not left
    // in its boot loader.
    EXPECT_FALSE(board.BootLoaderState().bootLoaderRunning);
}

TEST_F(FirmwareDownload, AStopDuringTheDelayEndsAtOnceAndTheLinkComesBack) {
    OlderBoard();
    auto device = Device();
    // With 100 ms steps the delay is long enough that the stop surely lands inside it.
    device->SetFirmwareDelayStepMs(100);  // the real delay: 5.1 s
    ASSERT_EQ(device->StartFirmwareDownload(), 0);
    std::string text;
    // Waits up to 300 steps of 10 ms for the "Delaying" line, so the stop is sent while the delay
    // runs.
    for (int i = 0; i < 300 && text.find("Delaying") == std::string::npos; ++i) {
        text += device->TakeFirmwareMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(text.find("Delaying"), std::string::npos);
    const auto stop = Clock::now();
    device->RequestFirmwareStop();
    while (device->GetFirmwareStatus() == 8 && Clock::now() - stop < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stop);
    // 10 is the status that a download stopped on request ends with.
    EXPECT_EQ(device->GetFirmwareStatus(), 10);
    EXPECT_LT(took.count(), 500) << "a step of the delay at most";
    device->EndFirmwareDownload(false);
    text += device->TakeFirmwareMessages();
    // Even when stopped during the delay, the download reconnects, so the device is left with a
    // link.
    EXPECT_NE(text.find("Reconnecting to the device\n"), std::string::npos) << text;
    EXPECT_TRUE(device->IsConnected()) << text;
}

// The device is destroyed after at least 20 blocks have reached the board's boot loader, and its
// destruction must stop the transfer before all 429 blocks are sent.
TEST_F(FirmwareDownload, ADeviceDestroyedDuringATransferStopsItsDownload) {
    boardsim::BoardSim& board = OlderBoard(true);
    auto device = Device();
    ASSERT_EQ(device->StartFirmwareDownload(), 0);
    // Polls the board every 5 ms, at most 500 times (2.5 s), until 20 blocks have been accepted.
    for (int i = 0; i < 500 && board.BootLoaderState().blocksAccepted < 20; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(board.BootLoaderState().blocksAccepted, 20);
    device.reset();  // joins the download thread
    // Fewer than 429 accepted blocks shows the transfer was cut off rather than waited out.
    EXPECT_LT(board.BootLoaderState().blocksAccepted, 429);
    EXPECT_TRUE(Logged("EndFirmwareDownload: Delete()"));
    EXPECT_TRUE(Logged("Firmware download aborted by user"));
}

// A board that answers after the reboot must be the one the image was
// chosen for: another model's boot loader on the same port gets nothing.
TEST_F(FirmwareDownload, ABootLoaderOfAnotherModelGetsNoImage) {
    boardsim::BoardSim& older = OlderBoard();
    auto device = Device();
    device->SetFirmwareDelayStepMs(40); // two seconds to swap the boards
    ASSERT_EQ(device->StartFirmwareDownload(), 0);
    std::string text;
    for (int i = 0; i < 300 && text.find("Delaying") == std::string::npos; ++i) {
        text += device->TakeFirmwareMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(text.find("Delaying"), std::string::npos) << text;
    // The first board is stopped during the delay, and a type 6 board in its boot loader takes the
    // same COM number, so the reconnect finds another model.
    older.Stop();
    boardsim::BoardConfig other;
    other.deviceType = 6; // a VEXL-157, served by another image
    other.pcbRevision = 1;
    other.bootLoaderMode = true;
    boardsim::BoardSim& next = AddBoard(4, other);
    ASSERT_EQ(Finish(*device, text), 9) << text;
    EXPECT_NE(text.find("Unexpected boot loader found, device type 134 (VEXL-157 Boot Loader) PCB "
                        "Rev B, the firmware was chosen for VEXL-168 PCB Rev B\nAborting "
                        "download\n"),
              std::string::npos)
        << text;
    // The wrong model gets no PROG at all and stays in its boot loader.
    EXPECT_EQ(next.RequestCount(proto::kPROG), 0u);
    EXPECT_TRUE(next.BootLoaderState().bootLoaderRunning);
}

// The board restarts during a download: not while the machine is enabled.
TEST_F(FirmwareDownload, NoDownloadStartsWhileTheMachineIsEnabled) {
    boardsim::BoardSim& board = OlderBoard();
    auto device = Device();
    ASSERT_EQ(device->SetMachineEnable(true, DidazIraDevice::EnabNoCmd), 0);
    // While the machine is enabled, start is refused with 12 before any thread or BOOT request.
    EXPECT_EQ(device->StartFirmwareDownload(), 12);
    EXPECT_FALSE(device->FirmwareThreadExists());
    EXPECT_EQ(board.RequestCount(proto::kBOOT), 0u);
    // Once the machine is disabled, the same device starts and finishes a download.
    ASSERT_EQ(device->SetMachineEnable(false, DidazIraDevice::EnabNoCmd), 0);
    ASSERT_EQ(device->StartFirmwareDownload(), 0);
    std::string text;
    EXPECT_EQ(Finish(*device, text), 0) << text;
}

TEST_F(FirmwareDownload, NoDownloadStartsWithoutALink) {
    DidazIraDevice device;
    // Without a connect, start is refused with 19, and no thread is made.
    EXPECT_EQ(device.StartFirmwareDownload(), 19);
    EXPECT_FALSE(device.FirmwareThreadExists());
}

}  // namespace
