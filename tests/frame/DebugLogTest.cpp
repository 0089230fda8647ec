// The debug log: formats, the cut at 1022 characters, the three destinations
// and the fall-backs to the debugger's channel.
#include <gtest/gtest.h>
#include <regex>
#include <thread>

#include "DebugLog.h"
#include "HostTree.h"

namespace {

class DebugLog : public ::testing::Test {
protected:
    // The host tree is a singleton shared by every test.
    void SetUp() override { tree = &HostTree::Get(); }
    // Closing after each test leaves the log closed for the next one, which
    // WritesNothingBeforeItIsOpened depends on.
    void TearDown() override { vexlLog::Close(); }

    // Opens the log at `level` on the host's log window and returns the mark.
    size_t OpenOnHost(int level) {
        // The mark is taken before Open, so LogSince returns the start banner as the first line.
        size_t mark = tree->LogMark();
        vexlLog::Open(level, LOGDEV_MACHLOG, 0);
        return mark;
    }

    HostTree* tree = nullptr;
};

TEST_F(DebugLog, WritesNothingBeforeItIsOpened) {
    testing::internal::CaptureStderr();
    size_t mark = tree->LogMark();
    // Written while closed: neither stderr nor the host log receives anything.
    vexlLog::Write(LOG_SYSTEM, "not yet");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(tree->LogSince(mark).empty());
}

TEST_F(DebugLog, HostLogLinesCarryLevelNameAndNoTimestamp) {
    size_t mark = OpenOnHost(LOG_DEBUG);
    vexlLog::Write(LOG_WARNING, "value %d of %s", 42, "x");
    // LOG_MOTION lies beyond LOG_DEBUG, so at level LOG_DEBUG it is dropped, leaving only the
    // banner and the warning.
    vexlLog::Write(LOG_MOTION, "above the level");
    std::vector<std::string> lines = tree->LogSince(mark);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(" VEXL debug log started *RELEASE VERSION*")) << lines[0];
    EXPECT_EQ(lines[1], "VEXL [WARNING]: value 42 of x");
}

TEST_F(DebugLog, LongMessageIsCutAt1022CharactersAndMarked) {
    size_t mark = OpenOnHost(LOG_ALL);
    std::string text(5000, 'a');
    vexlLog::WriteText(text, LOG_INFO);
    std::vector<std::string> lines = tree->LogSince(mark);
    ASSERT_EQ(lines.size(), 2u);
    // The message is cut to 1022 characters plus '#', then the line again.
    std::string message = std::string(1022, 'a') + "#";
    // The text is cut twice. First, 5000 characters become 1022 plus '#'. Then "VEXL [INFO]: " (13
    // characters) plus that makes 1036, which is cut again to 1022 plus '#', leaving 1009 'a's and
    // a '#'.
    std::string line = ("VEXL [INFO]: " + message).substr(0, 1022) + "#";
    EXPECT_EQ(lines[1], line);
    EXPECT_EQ(lines[1].size(), 1023u);
}

TEST_F(DebugLog, PercentSignsInReadyMadeTextPassUnchanged) {
    size_t mark = OpenOnHost(LOG_INFO);
    // Ready-made text and streams are not format strings, so %s, %d and %n are printed as they
    // stand.
    vexlLog::WriteText("100% done, %s %d %n", LOG_INFO);
    std::ostringstream stream;
    stream << "stream 50% " << 7;
    vexlLog::WriteStream(stream, LOG_INFO);
    std::vector<std::string> lines = tree->LogSince(mark);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "VEXL [INFO]: 100% done, %s %d %n");
    EXPECT_EQ(lines[2], "VEXL [INFO]: stream 50% 7");
}

TEST_F(DebugLog, HostStatusReportsNameFailuresAndSkipSuccess) {
    size_t mark = OpenOnHost(LOG_INFO);
    // Status 0 writes nothing, hence only the banner and two lines. A failure adds ", error N" and
    // the status name in parentheses, and an unknown code gets a generic name with its number.
    vexlLog::ReportHostStatus("all fine, ", 0, LOG_ERROR);
    vexlLog::ReportHostStatus("Could not retrieve debug level from INI, ", -14, LOG_ERROR);
    vexlLog::ReportHostStatus("odd", -77, LOG_ERROR);
    std::vector<std::string> lines = tree->LogSince(mark);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1],
              "VEXL [ERROR]: Could not retrieve debug level from INI, , error -14 (Motor Not Found)");
    EXPECT_EQ(lines[2], "VEXL [ERROR]: odd, error -77 (Unknown Mach4 Error -77)");
}

TEST_F(DebugLog, StatusLineReachesTheHostWithPrefix) {
    // The log is not opened here, and TearDown closed it before; the line still reaches the host's
    // error list with the VEXL: prefix.
    vexlLog::StatusLine(0, "Converting CYCLE STOP into Mach Disable");
    std::vector<std::string> errors = tree->LastErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "VEXL: Converting CYCLE STOP into Mach Disable");
}

TEST_F(DebugLog, DebuggerChannelLinesAreTimestampedAndEndInNewline) {
    testing::internal::CaptureStderr();
    // Instance -1 is accepted for the debugger channel. Its lines go to stderr with a millisecond
    // time of day and no VEXL prefix, and the LOG_DEBUG line falls below level LOG_INFO.
    vexlLog::Open(LOG_INFO, LOGDEV_DEBUGAPI, -1);
    vexlLog::Write(LOG_ERROR, "first");
    vexlLog::Write(LOG_INFO, "second");
    vexlLog::Write(LOG_DEBUG, "filtered");
    std::string out = testing::internal::GetCapturedStderr();
    std::regex expected(
        "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4} VEXL debug log started "
        "\\*RELEASE VERSION\\*\n"
        "\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[ERROR\\]: first\n"
        "\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[INFO\\]: second\n");
    EXPECT_TRUE(std::regex_match(out, expected)) << out;
}

TEST_F(DebugLog, FileLinesEndInExactlyOneNewlineAndAppendAcrossOpens) {
    std::string path = "./Profiles/Default/VEXL-Zentrel-USB.log";
    // Removed first so the file holds only these two runs.
    std::remove(path.c_str());
    vexlLog::Open(LOG_INFO, LOGDEV_FILE, 0);
    vexlLog::Write(LOG_INFO, "one");
    vexlLog::Close();
    vexlLog::Open(LOG_INFO, LOGDEV_FILE, 0);
    vexlLog::Write(LOG_SYSTEM, "two");
    vexlLog::Close();
    std::string text = ReadFile(path);
    // Each Open appends two blank lines and a banner to the same file, and every line ends in
    // exactly one newline.
    std::regex expected(
        "\n\n[^\n]+ VEXL debug log started \\*RELEASE VERSION\\*\n"
        "\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[INFO\\]: one\n"
        "\n\n[^\n]+ VEXL debug log started \\*RELEASE VERSION\\*\n"
        "\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[SYSTEM\\]: two\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

// Each bad destination falls back to the debugger's channel, which carries
// the banner and then the error line.
struct FallbackCase {
    const char* name;
    int device;
    MINSTANCE inst;
    const char* profile;  // profile name for the instance, or null to keep it
    const char* error;
};

class DebugLogFallback : public DebugLog, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(DebugLogFallback, GoesToTheDebuggerChannelWithItsError) {
    const FallbackCase& c = GetParam();
    // Gives instance 1 a profile whose folder does not exist, so the log file path cannot be
    // opened.
    if (c.profile != nullptr)
        tree->Core().sim.SetProfileName(1, c.profile);
    testing::internal::CaptureStderr();
    vexlLog::Open(LOG_ERROR, c.device, c.inst);
    // LOG_SYSTEM passes at level LOG_ERROR, showing the fallback channel keeps writing after its
    // error line.
    vexlLog::Write(LOG_SYSTEM, "after");
    std::string out = testing::internal::GetCapturedStderr();
    // Restored before the checks, so a failing case cannot leave the bad profile behind for later
    // tests.
    tree->Core().sim.SetProfileName(1, "Default");
    // After each failed Open, the device reads back as the debugger channel.
    EXPECT_EQ(vexlLog::Device(), LOGDEV_DEBUGAPI);
    EXPECT_NE(out.find("VEXL debug log started *RELEASE VERSION*\n"), std::string::npos) << out;
    EXPECT_NE(out.find(c.error), std::string::npos) << out;
    EXPECT_NE(out.find("[SYSTEM]: after\n"), std::string::npos) << out;
}

// Test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(
    Destinations, DebugLogFallback,
    ::testing::Values(
        FallbackCase{"FileCannotOpen", LOGDEV_FILE, 1, "NoSuchProfileFolder",
                     "[ERROR]: ERROR: Could not open debug log file "
                     "'./Profiles/NoSuchProfileFolder/VEXL-Zentrel-USB.log'"},
        FallbackCase{"HostLogWithoutInstance", LOGDEV_MACHLOG, -1, nullptr,
                     "[SYSTEM]: ERROR: Device MACHLOG given with missing/invald mInst -1"},
        FallbackCase{"UnknownDevice", 5, 0, nullptr, "[SYSTEM]: ERROR: Invalid debug device 5"}),
    [](const auto& p) { return std::string(p.param.name); });

// Lines written while another thread closes and reopens the file log are
// either written whole or dropped, never into a closed file.
TEST(DebugLogConcurrency, WritersSurviveCloseAndReopen) {
    // Creates the host tree before any writer thread starts.
    HostTree::Get();
    std::remove("./Profiles/Default/VEXL-Zentrel-USB.log");
    vexlLog::Open(LOG_INFO, LOGDEV_FILE, 0);
    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t) {
        writers.emplace_back([&, t] {
            while (!stop) {
                vexlLog::Write(LOG_INFO, "writer %d line", t);
                ++writes;
            }
        });
    }
    // Enough cycles, with the writers busy during them, however loaded the machine.
    for (int i = 0; i < 200 || writes < 5000; ++i) {
        // The loop runs at least 200 cycles and until 5000 writes are counted. Odd cycles reopen
        // the file and even ones the host log, so file writing is cut off and resumed many times.
        vexlLog::Close();
        vexlLog::Open(LOG_INFO, i % 2 ? LOGDEV_FILE : LOGDEV_MACHLOG, 0);
        std::this_thread::yield();
    }
    stop = true;
    for (auto& w : writers)
        w.join();
    vexlLog::Close();
    std::istringstream text(ReadFile("./Profiles/Default/VEXL-Zentrel-USB.log"));
    // A file line may be empty (the blank lines before a banner), a banner, or one whole writer
    // line. A torn or merged line fails the match.
    std::regex whole("|.* VEXL debug log started \\*RELEASE VERSION\\*|"
                     "\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[INFO\\]: writer \\d line");
    std::string line;
    int written = 0;
    while (std::getline(text, line)) {
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
        written += line.find("writer") != std::string::npos;
    }
    // At least one writer line must have reached the file, otherwise the per-line check proves
    // nothing.
    EXPECT_GT(written, 0);
}

}  // namespace
