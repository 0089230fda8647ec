// The version report: the texts it makes of what the host and the board say,
// the file support receives, and the host's build as text and number.
#include <array>
#include <climits>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>

#include "DebugLog.h"
#include "HostTree.h"
#include "ProfilePaths.h"
#include "VersionReport.h"

#if __has_include("BoardSim.h")
#include "BoardSim.h"
#include "ComNameRegistry.h"
#include "DidazIraDevice.h"
#endif

namespace {

// ---------------------------------------------------------------- from the board's values

VersionReportDevice Board(int type, int pcbRev, const char* port, const char* serial,
                          std::array<int, 3> boot, std::array<int, 3> firmware) {
    // Copies all three parts of both the boot loader and firmware versions into the device value.
    VersionReportDevice d;
    d.type = type;
    d.pcbRev = pcbRev;
    d.port = port;
    d.serialNumber = serial;
    for (int i = 0; i < 3; ++i) {
        d.bootloader[i] = boot[i];
        d.firmware[i] = firmware[i];
    }
    return d;
}

// One row per board: the device value and the four texts the report must show for it.
struct DeviceCase {
    const char* name;
    VersionReportDevice device;
    const char* deviceText;
    const char* serial;
    const char* bootloader;
    const char* firmware;
};

// The text every board field of the report shows when no board is identified.
const char* const kNone = "Unavailable, no device found";

class VersionReportDevices : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(VersionReportDevices, NameTheBoardAndItsVersions) {
    const DeviceCase& c = GetParam();
    // Host build and screen set are fixed, so only the device varies. The plug-in version stays
    // the same for every device.
    VersionReport report = ComposeVersionReport("4809", "wxVEXL.set", c.device);
    EXPECT_EQ(report.device, c.deviceText);
    EXPECT_EQ(report.serialNumber, c.serial);
    EXPECT_EQ(report.bootloaderVersion, c.bootloader);
    EXPECT_EQ(report.firmwareVersion, c.firmware);
    EXPECT_EQ(report.pluginVersion, "0.53.263");
}

// The cases show the rules. Revisions 0, 1, 2, 4 and 7 name PCBs A, B, C, R and H. Type 131 names
// type 3's board plus Boot Loader. A version that is all zeros is marked invalid, but any non-zero
// part is valid. Unidentified boards and unlisted types get the unavailable text. Control
// characters in the serial become '?'.
INSTANTIATE_TEST_SUITE_P(
    Boards, VersionReportDevices,
    ::testing::Values(
        DeviceCase{"Vexl150RevA", Board(0, 0, "COM3", "A1234", {1, 2, 3}, {0, 60, 208}),
                   "VEXL-150 [Rev A PCB] on COM3", "A1234", "1.2.3", "0.60.208"},
        DeviceCase{"Vexl168RevB", Board(3, 1, "COM4", "77", {2, 0, 1}, {1, 2, 4}),
                   "VEXL-168 [Rev B PCB] on COM4", "77", "2.0.1", "1.2.4"},
        DeviceCase{"RevisionFourIsR", Board(8, 4, "COM9", "9", {1, 0, 0}, {1, 0, 0}),
                   "VEXL-170 [Rev R PCB] on COM9", "9", "1.0.0", "1.0.0"},
        DeviceCase{"BootLoaderWithoutApplication",
                   Board(131, 7, "COM5", "S5", {1, 2, 3}, {0, 0, 0}),
                   "VEXL-168 Boot Loader [Rev H PCB] on COM5", "S5", "1.2.3",
                   "0.0.0 (no valid application firmware)"},
        DeviceCase{"NoBootLoaderVersion", Board(2, 2, "COM6", "S6", {0, 0, 0}, {0, 60, 1}),
                   "VEXL-151 [Rev C PCB] on COM6", "S6", "0.0.0 (no valid bootloader)", "0.60.1"},
        DeviceCase{"OnlyAllZeroIsInvalid", Board(1, 0, "COM7", "S7", {0, 0, 1}, {0, 1, 0}),
                   "VEXL-165 [Rev A PCB] on COM7", "S7", "0.0.1", "0.1.0"},
        DeviceCase{"NoDeviceObject", VersionReportDevice{},
                   "Unknown VEXL device [UNKNOWN PCB] on NoDevice", kNone, kNone, kNone},
        DeviceCase{"UnidentifiedBoardOnAPort",
                   Board(255, -1, "COM8", "00000", {1, 2, 3}, {1, 2, 3}),
                   "Unknown VEXL device [UNKNOWN PCB] on COM8", kNone, kNone, kNone},
        DeviceCase{"UnlistedType", Board(9, 12, "COM10", "S10", {1, 2, 3}, {1, 2, 3}),
                   "Unknown VEXL Device Type 9 [INVALID PCB] on COM10", kNone, kNone, kNone},
        DeviceCase{"BeyondTheLastBootLoader", Board(137, 0, "COM11", "S11", {1, 2, 3}, {1, 2, 3}),
                   "Unknown VEXL Device Type 137 [Rev A PCB] on COM11", kNone, kNone, kNone},
        // A board's text cannot break the file's lines.
        DeviceCase{"ControlCharactersInTheSerial",
                   Board(0, 0, "COM3", "12\n34\t5", {1, 2, 3}, {1, 2, 3}),
                   "VEXL-150 [Rev A PCB] on COM3", "12?34?5", "1.2.3", "1.2.3"}),
    [](const ::testing::TestParamInfo<DeviceCase>& p) { return std::string(p.param.name); });

TEST(VersionReportTexts, HostTextsAndDefaults) {
    // A default report holds UNKNOWN in all seven text fields.
    VersionReport fresh;
    for (const std::string* field :
         {&fresh.machBuild, &fresh.screenSet, &fresh.device, &fresh.serialNumber,
          &fresh.pluginVersion, &fresh.bootloaderVersion, &fresh.firmwareVersion})
        EXPECT_EQ(*field, "UNKNOWN");

    VersionReport named = ComposeVersionReport("4809", "wxVEXL.set", VersionReportDevice{});
    EXPECT_EQ(named.machBuild, "4809");
    EXPECT_EQ(named.screenSet, "wxVEXL.set");
    // An empty answer leaves the screen set unknown; a failed build read
    // shows as empty.
    VersionReport empty = ComposeVersionReport("", "", VersionReportDevice{});
    EXPECT_EQ(empty.screenSet, "UNKNOWN");
    EXPECT_EQ(empty.machBuild, "");
}

// ---------------------------------------------------------------- the file's text

TEST(VersionReportFile, LayoutLineByLine) {
    // The date string goes in as the first line unchanged. The fields follow in fixed order, then
    // a blank line and the end marker.
    VersionReport report = ComposeVersionReport(
        "4809", "wxVEXL.set", Board(0, 0, "COM3", "A1234", {1, 2, 3}, {0, 60, 208}));
    EXPECT_EQ(FormatVersionReport(report, "Wed Feb 13 14:05:09 2019"),
              "Wed Feb 13 14:05:09 2019\n"
              "Mach4 Version: 4809\n"
              "Screen Set: wxVEXL.set\n"
              "Device: VEXL-150 [Rev A PCB] on COM3\n"
              "Serial Number: A1234\n"
              "Plug-in Version: 0.53.263\n"
              "Bootloader Version: 1.2.3\n"
              "Firmware Version: 0.60.208\n"
              "\n"
              "---  End  ---\n");
}

// Converts calendar values to tm's offsets: year minus 1900, month counted from 0. The weekday is
// taken as given, never computed, so tests can pass invalid ones.
std::tm Time(int year, int month, int day, int wday, int h, int m, int s) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_wday = wday;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    return t;
}

TEST(VersionReportFile, DateLineAsAsctimeWritesIt) {
    std::tm feb = Time(2019, 2, 13, 3, 14, 5, 9);
    // Matches asctime's layout. The single-digit day is padded with a space ("Mar  3"), and second
    // 60 is kept.
    EXPECT_EQ(VersionReportDate(&feb), "Wed Feb 13 14:05:09 2019");
    std::tm single = Time(2024, 3, 3, 0, 1, 2, 3);
    EXPECT_EQ(VersionReportDate(&single), "Sun Mar  3 01:02:03 2024");
    std::tm leap = Time(2016, 12, 31, 6, 23, 59, 60);
    EXPECT_EQ(VersionReportDate(&leap), "Sat Dec 31 23:59:60 2016");

    // A null time, a five-digit year, month 13 and weekday 7 all give the fallback text instead of
    // a date line.
    EXPECT_EQ(VersionReportDate(nullptr), "**Date Not Available**");
    std::tm farAway = Time(10000, 1, 1, 6, 0, 0, 0);
    EXPECT_EQ(VersionReportDate(&farAway), "**Date Not Available**");
    std::tm badMonth = Time(2019, 13, 1, 0, 0, 0, 0);
    EXPECT_EQ(VersionReportDate(&badMonth), "**Date Not Available**");
    std::tm badDay = Time(2019, 1, 1, 7, 0, 0, 0);
    EXPECT_EQ(VersionReportDate(&badDay), "**Date Not Available**");
}

// ---------------------------------------------------------------- through the host

// Instance 1 on a profile of its own per test, so that each starts without
// a screen set; the log goes to the host's log window.
class VersionReportHost : public ::testing::Test {
protected:
    // All host tests use instance 1, whose profile name SetUp changes per test.
    static constexpr MINSTANCE kInst = 1;

    void SetUp() override {
        tree = &HostTree::Get();
        // The static counter gives each test a new profile folder, VersionReport1, VersionReport2
        // and so on, with no Screen entry yet.
        static int serial = 0;
        profile = "VersionReport" + std::to_string(++serial);
        mkdir((tree->Dir() + "/Profiles/" + profile).c_str(), 0755);
        tree->Core().sim.SetProfileName(kInst, profile.c_str());
        vexlLog::Open(LOG_ALL, LOGDEV_MACHLOG, 0);
        // FindLog searches from this mark, so lines logged by earlier tests cannot satisfy a
        // check.
        mark = tree->LogMark();
    }
    // Restores build 4809 and the Default profile, so a test that sets another build leaves no
    // trace for the next one.
    void TearDown() override {
        vexlLog::Close();
        tree->Core().sim.SetBuild("4809");
        tree->Core().sim.SetProfileName(kInst, "Default");
    }

    void SetScreen(const char* name) {
        ASSERT_EQ(tree->Core().api.mcProfileWriteString(kInst, "Preferences", "Screen", name), 0);
    }

    HostTree* tree = nullptr;
    std::string profile;
    size_t mark = 0;
};

TEST_F(VersionReportHost, ScreenSetMissingNamedOrEmpty) {
    // With no Screen entry in the profile the report names the INI file. An empty entry gives
    // UNKNOWN instead.
    EXPECT_EQ(BuildVersionReport(kInst, nullptr).screenSet, "*not found in INI file*");
    SetScreen("wxVEXL.set");
    EXPECT_EQ(BuildVersionReport(kInst, nullptr).screenSet, "wxVEXL.set");
    SetScreen("");
    EXPECT_EQ(BuildVersionReport(kInst, nullptr).screenSet, "UNKNOWN");
}

TEST_F(VersionReportHost, WithoutADeviceTheBoardFieldsSaySo) {
    tree->Core().sim.SetBuild("4612");
    // A null device fills every board field with the no-device texts, while the host's build is
    // still read.
    VersionReport report = BuildVersionReport(kInst, nullptr);
    EXPECT_EQ(report.machBuild, "4612");
    EXPECT_EQ(report.device, "Unknown VEXL device [UNKNOWN PCB] on NoDevice");
    EXPECT_EQ(report.serialNumber, kNone);
    EXPECT_EQ(report.bootloaderVersion, kNone);
    EXPECT_EQ(report.firmwareVersion, kNone);
    EXPECT_EQ(report.pluginVersion, "0.53.263");
}

struct BuildCase {
    const char* name;
    // Text the host returns as its build.
    const char* text;  // what the host says
    // Text the report keeps, which may be shorter than what the host returned.
    const char* shown; // the build text we keep
    // The build number parsed from the kept text.
    int number;
    // Whether the non-numeric error line is logged.
    bool reported; // trailing characters logged
};

class VersionReportBuild : public VersionReportHost,
                           public ::testing::WithParamInterface<BuildCase> {};

TEST_P(VersionReportBuild, TextAndNumber) {
    const BuildCase& c = GetParam();
    // The build is set on the host for each case, then the kept text, the number and the presence
    // of the error line are checked.
    tree->Core().sim.SetBuild(c.text);
    EXPECT_EQ(GetMachBuildString(kInst), c.shown);
    EXPECT_EQ(GetMachBuildNumber(kInst), c.number);
    const std::string line =
        std::string("[ERROR]: GetMachBuildNumber() found non-numeric build # '") + c.shown + "'";
    EXPECT_EQ(tree->FindLog(line, mark) >= 0, c.reported) << line;
}

// The number is taken from the leading digits. Trailing text keeps those digits but is logged, and
// no digits gives 0, logged. Empty text gives 0 without a log line. A 53-character text is cut to
// 48 characters. A value past int's range gives INT_MAX, unlogged.
INSTANTIATE_TEST_SUITE_P(
    Texts, VersionReportBuild,
    ::testing::Values(BuildCase{"Plain", "4809", "4809", 4809, false},
                      BuildCase{"Oldest", "2872", "2872", 2872, false},
                      BuildCase{"TrailingText", "3481-beta", "3481-beta", 3481, true},
                      BuildCase{"NoNumber", "dev", "dev", 0, true},
                      BuildCase{"Empty", "", "", 0, false},
                      // Longer than the buffer: cut (the host leaves room for its terminator).
                      BuildCase{"LongTextCut",
                                "12345678901234567890123456789012345678901234567890123",
                                "123456789012345678901234567890123456789012345678", INT_MAX, false},
                      BuildCase{"BeyondInt", "99999999999", "99999999999", INT_MAX, false}),
    [](const ::testing::TestParamInfo<BuildCase>& p) { return std::string(p.param.name); });

TEST_F(VersionReportHost, SavedInTheProfileFolderReplacingAnOlderFile) {
    tree->Core().sim.SetBuild("4809");
    SetScreen("wxVEXL.set");
    const std::string path = ProfileFilePath(kInst, kVersionInfoFileName);
    // The path is relative to the working directory and built from the instance's profile name.
    EXPECT_EQ(path, "./Profiles/" + profile + "/VEXLVersionInfo.txt");
    // A 4000-byte older file is written first. The later exact text comparison shows the save
    // replaced it rather than adding to it.
    std::ofstream(path) << std::string(4000, 'x');

    VersionReport report = BuildVersionReport(kInst, nullptr);
    EXPECT_TRUE(SaveVersionReport(path, report));
    EXPECT_GE(tree->FindLog("[INFO]: Saving version info to '" + path + "'", mark), 0);

    const std::string text = ReadFile(path);
    const size_t firstBreak = text.find('\n');
    ASSERT_NE(firstBreak, std::string::npos);
    // The date line holds the current time, so only its pattern is checked. The whole file is then
    // compared with FormatVersionReport using that same date.
    const std::string date = text.substr(0, firstBreak);
    EXPECT_TRUE(std::regex_match(
        date, std::regex("(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct"
                         "|Nov|Dec) [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}")))
        << date;
    EXPECT_EQ(text, FormatVersionReport(report, date));
    EXPECT_NE(text.find("\nScreen Set: wxVEXL.set\nDevice: Unknown VEXL device [UNKNOWN PCB] on "
                        "NoDevice\nSerial Number: Unavailable, no device found\n"),
              std::string::npos);
    // The last 16 characters are two newlines, the 13-character end marker and the final newline.
    EXPECT_EQ(text.substr(text.size() - 16), "\n\n---  End  ---\n");
}

TEST_F(VersionReportHost, UnwritableFileIsOnlyLogged) {
    const std::string path = "./Profiles/NoSuchFolder/VEXLVersionInfo.txt";
    // Saving into a missing folder returns false. The info line is still logged, and no file is
    // left behind.
    EXPECT_FALSE(SaveVersionReport(path, VersionReport{}));
    EXPECT_GE(tree->FindLog("[INFO]: Saving version info to '" + path + "'", mark), 0);
    EXPECT_FALSE(FileExists(path));
}

#if __has_include("BoardSim.h")
// A board on a real pseudo-terminal, as start-up finds it.
TEST_F(VersionReportHost, ConnectedBoardAsItIdentifiesItself) {
    char tmpl[] = "/tmp/vexl-com-XXXXXX";
    // mkdtemp creates a unique folder by replacing the XXXXXX. COM names then resolve inside it
    // through the registry's default directory.
    const std::string comDir = mkdtemp(tmpl);
    platform::ComNameRegistry::SetDefaultDirectory(comDir);
    boardsim::BoardConfig config;
    config.deviceType = 0;
    config.pcbRevision = 0;
    config.serialNumber = "VR-2019";
    config.firmware = {0, 60, 208};
    config.bootLoader = {1, 4, 2};
    config.comDirectory = comDir;
    {
        // The inner scope ends the board and the device before the default directory is reset and
        // the folder removed.
        boardsim::BoardSim board(config);
        ASSERT_EQ(board.StartSerial(3), 0);
        DidazIraDevice device;
        ASSERT_EQ(device.connect("COM3"), 0);
        VersionReport report = BuildVersionReport(kInst, &device);
        EXPECT_EQ(report.device, "VEXL-150 [Rev A PCB] on COM3");
        EXPECT_EQ(report.serialNumber, "VR-2019");
        EXPECT_EQ(report.bootloaderVersion, "1.4.2");
        EXPECT_EQ(report.firmwareVersion, "0.60.208");
    }
    platform::ComNameRegistry::SetDefaultDirectory("");
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing at the end of the test.
    std::filesystem::remove_all(comDir, ec);
}
#endif

} // namespace
