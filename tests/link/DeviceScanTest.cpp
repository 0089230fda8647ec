// Finding boards among the COM ports, and the communication timeout rules.
#include <cstdlib>
#include <unistd.h>

#include "CommTimeoutsRepair.h"
#include "ComNameRegistry.h"
#include "DeviceScan.h"
#include "LinkFixture.h"

namespace {

// Boards sit on COM3 and COM5, and COM4 is published as a plain serial path. The scan counts both
// boards but keeps only the first, COM3, and it logs COM4 as ignored.
TEST_F(LinkTest, ScanFindsUsbBoardsKeepsTheFirstAndNeverOpensOtherPorts) {
    boardsim::BoardConfig first;
    first.deviceType = 3;
    first.serialNumber = "12345";
    AddBoard(3, first);
    boardsim::BoardConfig second;
    second.deviceType = 6;
    second.serialNumber = "777";
    AddBoard(5, second);
    // A serial port without USB behind it: never opened.
    platform::ComNameRegistry registry;
    ASSERT_EQ(registry.Publish("COM4", "/dev/ttyS_does_not_matter"), 0);

    DeviceScanResult result;
    EXPECT_EQ(AutoScan(result), 2);
    EXPECT_EQ(result.port, "COM3");
    EXPECT_EQ(result.deviceType, 3);
    EXPECT_EQ(result.serial, "12345");
    EXPECT_EQ(GetScanSummary(result), "COM3: VEXL-168 with S/N '12345'\n");
    EXPECT_TRUE(Logged("QueryDosDevice() found 'COM4', path '/dev/ttyS_does_not_matter' *IGNORED*"));
    EXPECT_TRUE(Logged("Found device type 6 (VEXL-157) s/n '777' at COM5"));
    EXPECT_EQ(FindPortBySerial(result, "12345"), "COM3");
    // The lookup matches only the kept board: the second board's serial gives an empty port, and
    // an empty serial returns the kept board's port.
    EXPECT_EQ(FindPortBySerial(result, "777"), "");
    EXPECT_EQ(FindPortBySerial(result, ""), "COM3");
}

// A board looked for by its serial number is kept even when another one
// comes first; the count still tells every board found.
TEST_F(LinkTest, ScanForASerialNumberKeepsThatBoard) {
    AddBoard(3);
    boardsim::BoardConfig wanted;
    wanted.serialNumber = "777";
    AddBoard(5, wanted);
    DeviceScanResult result;
    result.wantedSerial = "777";
    EXPECT_EQ(AutoScan(result), 2);
    EXPECT_EQ(FindPortBySerial(result, "777"), "COM5");
    // When no board has the wanted serial, the lookup finds nothing, though the count is still 2.
    result.wantedSerial = "999";
    EXPECT_EQ(AutoScan(result), 2);
    EXPECT_EQ(FindPortBySerial(result, "999"), "");
}

TEST_F(LinkTest, ScanSkipsTheNamedPortAndNamesBootLoaders) {
    AddBoard(3);
    boardsim::BoardConfig loader;
    loader.deviceType = 2;
    loader.bootLoaderMode = true;
    AddBoard(6, loader);
    DeviceScanResult result;
    result.skipPort = "COM3";
    EXPECT_EQ(AutoScan(result), 1);
    EXPECT_EQ(result.port, "COM6");
    // In boot-loader mode the reported type is 130, not the configured 2, and the summary names
    // the boot loader.
    EXPECT_EQ(result.deviceType, 130);
    EXPECT_EQ(GetScanSummary(result), "COM6: VEXL-151 Boot Loader with S/N '12345'\n");
    EXPECT_TRUE(Logged("AutoScan ignoring port 'COM3'"));
    EXPECT_EQ(boards[0]->GetCounters().requests, 0u) << "the skipped port was opened";
}

TEST_F(LinkTest, EmptyScanSaysSo) {
    DeviceScanResult result;
    EXPECT_EQ(AutoScan(result), 0);
    EXPECT_EQ(GetScanSummary(result), "No Devices Found\n");
    EXPECT_EQ(FindPortBySerial(result, ""), "");
}

struct TimeoutCase {
    int bump;
    int packet;
    bool valid;
};

class CommTimeoutRules : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(CommTimeoutRules, BumpAndPacketBounds) {
    EXPECT_EQ(ValidateCommTimeouts({GetParam().bump, GetParam().packet}), GetParam().valid);
}

// The cases sit at and just beyond each bound: bump 20 to 100 and packet 100 to 2000 pass at their
// ends, and one step outside fails. {100, 100} fails even though each value is in range on its
// own.
INSTANTIATE_TEST_SUITE_P(Bounds, CommTimeoutRules,
                         ::testing::Values(TimeoutCase{50, 1000, true}, TimeoutCase{20, 100, true},
                                           TimeoutCase{100, 2000, true}, TimeoutCase{19, 1000, false},
                                           TimeoutCase{101, 1000, false}, TimeoutCase{50, 99, false},
                                           TimeoutCase{50, 2001, false},
                                           TimeoutCase{100, 100, false}));

TEST_F(LinkTest, InvalidTimeoutsAreFixedOrLeftAsTheUserSays) {
    // The variable supplies the answer to the box the check raises. With ok, the invalid pair
    // becomes 50 and 1000, the packet value is written back to configured, and the call returns
    // false.
    setenv("VEXL_BOX_ANSWERS", "ok", 1);
    CommTimeouts settings{100, 100};
    CommTimeouts configured{0, 0};
    EXPECT_FALSE(CheckCommTimeouts(0, settings, configured));
    EXPECT_EQ(settings.bumpMs, 50);
    EXPECT_EQ(settings.packetMs, 1000);
    EXPECT_EQ(configured.packetMs, 1000);

    // With cancel, the invalid bump of 10 is kept, configured is left untouched, and the call
    // returns true.
    setenv("VEXL_BOX_ANSWERS", "cancel", 1);
    settings = {10, 1000};
    configured = {0, 0};
    EXPECT_TRUE(CheckCommTimeouts(0, settings, configured));
    EXPECT_EQ(settings.bumpMs, 10);
    EXPECT_EQ(configured.bumpMs, 0);
    // Cleared so this answer does not leak into later tests.
    unsetenv("VEXL_BOX_ANSWERS");
    EXPECT_TRUE(Logged("Config_Timeouts bump 50, packet 1000"));
}

}  // namespace
