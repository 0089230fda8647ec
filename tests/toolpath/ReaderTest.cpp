// The two record readers: good files with comments, blank lines and CRLF
// endings, every kind of malformed line refused with the file and line named,
// and the bounds on columns, line length and line count.
#include <gtest/gtest.h>

#include <sstream>

#include "RecordReaders.h"
#include "TempDir.h"
#include "ToolpathFixtures.h"

using namespace toolpath;

namespace {

// Reads text as a planner recording named p.txt, expects the read to fail and returns the error;
// BoardError does the same for a board record named b.txt.
std::string PlannerError(const std::string& text) {
    std::istringstream in(text);
    PlannerRecording recording;
    std::string error;
    EXPECT_FALSE(ReadPlannerRecording(in, "p.txt", recording, error)) << text;
    return error;
}

std::string BoardError(const std::string& text) {
    std::istringstream in(text);
    BoardRecord record;
    std::string error;
    EXPECT_FALSE(ReadBoardRecord(in, "b.txt", record, error)) << text;
    return error;
}

// Five motor columns between line and stop make ten fields per sample, which kGoodSample has.
const std::string kFiveMotors = "time\texType\tmoveId\tline\tm0\tm1\tm2\tm3\tm4\tstop\n";
const std::string kGoodSample = "0.001\t1\t3\t12\t1.5\t-2\t3\t4\t5\t0\n";

} // namespace

TEST(PlannerRecordingReader, ReadsSamplesAndKeepsTheFirstFourMotors) {
    // Mixes a comment before the header, CRLF endings, a blank line, a comment between samples and
    // a comment after the last one, none of which may break the read.
    const std::string text = "# recorded by the host\r\n" + kFiveMotors +
                             "0.000\t-1\t0\t0\t0.0000\t0\t0\t0\t0\t0\n"
                             "\n"
                             "0.001\t1\t3\t12\t1.5000\t-2.2500\t3\t4\t99\t3\r\n"
                             "# a comment between samples\n"
                             "2.500\t1\t3\t12\t1e3\t-0.0001\t0\t0\t0\t4294967295\n"
                             "# the recording ends here: too long\n";
    std::istringstream in(text);
    PlannerRecording recording;
    std::string error;
    ASSERT_TRUE(ReadPlannerRecording(in, "p.txt", recording, error)) << error;
    // motorCount keeps the header's five motors, while positions are read back here only up to m3.
    EXPECT_EQ(recording.motorCount, 5);
    ASSERT_EQ(recording.samples.size(), 3u);
    EXPECT_DOUBLE_EQ(recording.samples[1].time, 0.001);
    // Four-decimal text parses exactly, and the third sample's 1e3 shows exponent form is
    // accepted.
    EXPECT_DOUBLE_EQ(recording.samples[1].position[0], 1.5);
    EXPECT_DOUBLE_EQ(recording.samples[1].position[1], -2.25);
    EXPECT_DOUBLE_EQ(recording.samples[1].position[3], 4);
    // The third sample's stop bits 4294967295, the largest unsigned 32-bit value, must be
    // accepted.
    EXPECT_DOUBLE_EQ(recording.samples[2].time, 2.5);
    EXPECT_DOUBLE_EQ(recording.samples[2].position[0], 1000);
}

TEST(PlannerRecordingReader, ReadsWhatTheRecorderWrites) {
    // Eight motors, four decimals, as the host stand-in's recorder prints them.
    const std::string text = tptest::PlannerText({{0, 0}, {12.3456, -7}}, 0, 1, 8);
    std::istringstream in(text);
    PlannerRecording recording;
    std::string error;
    ASSERT_TRUE(ReadPlannerRecording(in, "p.txt", recording, error)) << error;
    EXPECT_EQ(recording.motorCount, 8);
    ASSERT_EQ(recording.samples.size(), 2u);
    EXPECT_DOUBLE_EQ(recording.samples[1].position[0], 12.3456);
    EXPECT_DOUBLE_EQ(recording.samples[1].position[1], -7);
}

TEST(PlannerRecordingReader, RefusesMalformedLinesNamingFileAndLine) {
    // A header with 17 motor columns, one past the limit of 16 the message names.
    std::string seventeen = "time\texType\tmoveId\tline";
    for (int m = 0; m < 17; ++m)
        seventeen += "\tm" + std::to_string(m);
    seventeen += "\tstop\n";
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "p.txt: no header line"},
        {"# only a comment\n", "p.txt: no header line"},
        {kFiveMotors, "p.txt: no samples"},
        {"time\texType\tmoveId\tlin\tm0\tstop\n", "p.txt:1: the header's column 4 is not \"line\""},
        {"time\texType\tmoveId\tline\tm1\tm0\tstop\n",
         "p.txt:1: the header's column 5 is not \"m0\""},
        {"time\texType\tmoveId\tline\tm0\tm1\n", "p.txt:1: the header's last column is not"},
        {"time\texType\tmoveId\tline\tstop\n", "p.txt:1: the header has too few columns"},
        {"# c\n" + seventeen, "p.txt:2: the header has more than 16 motor columns"},
        {kFiveMotors + "0.001\t1\t3\t12\t1\t2\t3\t4\t5\n", "p.txt:2: 9 fields, the header has 10"},
        {kFiveMotors + kGoodSample + "0.002\t1\t3\t12\t1\t2\t3\t4\t5\t0\t7\n",
         "p.txt:3: more than 10 fields"},
        {kFiveMotors + "abc\t1\t3\t12\t1\t2\t3\t4\t5\t0\n", "p.txt:2: the time is not"},
        {kFiveMotors + "nan\t1\t3\t12\t1\t2\t3\t4\t5\t0\n", "p.txt:2: the time is not"},
        {kFiveMotors + "-0.001\t1\t3\t12\t1\t2\t3\t4\t5\t0\n", "p.txt:2: the time is not"},
        {kFiveMotors + "0.001\t1.5\t3\t12\t1\t2\t3\t4\t5\t0\n",
         "p.txt:2: the execution type is not a 32-bit integer"},
        {kFiveMotors + "0.001\t1\t2147483648\t12\t1\t2\t3\t4\t5\t0\n",
         "p.txt:2: the move id is not a 32-bit integer"},
        {kFiveMotors + "0.001\t1\t3\t\t1\t2\t3\t4\t5\t0\n",
         "p.txt:2: the G-code line is not a 32-bit integer"},
        {kFiveMotors + "0.001\t1\t3\t12\t1\t2\tinf\t4\t5\t0\n",
         "p.txt:2: the position of m2 is not a number of steps"},
        {kFiveMotors + "0.001\t1\t3\t12\t1\t2\t3\t4\t1e13\t0\n",
         "p.txt:2: the position of m4 is not a number of steps"},
        {kFiveMotors + "0.001\t1\t3\t12\t1 \t2\t3\t4\t5\t0\n",
         "p.txt:2: the position of m0 is not a number of steps"},
        {kFiveMotors + "0.001\t1\t3\t12\t1\t2\t3\t4\t5\t-1\n",
         "p.txt:2: the stop bits are not an unsigned 32-bit number"},
        {kFiveMotors + kGoodSample + "# c\n0.000\t1\t3\t12\t1\t2\t3\t4\t5\t0\n",
         "p.txt:4: the time goes back"},
    };
    // PlannerError runs again only to print the actual message when the check fails.
    for (const auto& c : cases)
        EXPECT_EQ(PlannerError(c.text).rfind(c.message, 0), 0u)
            << PlannerError(c.text) << "\nexpected: " << c.message;
}

TEST(RecordReaders, BoundTheLineLength) {
    // A comment of 4096 bytes is a line like any other; one byte more is not,
    // and a line that never ends is refused before it is read whole.
    const std::string longest = "#" + std::string(4095, 'x') + "\n";
    const std::string tooLong = "#" + std::string(4096, 'x') + "\n";
    const std::string endless = std::string(1 << 20, '7');

    std::istringstream in(kFiveMotors + longest + kGoodSample);
    PlannerRecording recording;
    std::string error;
    EXPECT_TRUE(ReadPlannerRecording(in, "p.txt", recording, error)) << error;

    EXPECT_EQ(PlannerError(kFiveMotors + kGoodSample + tooLong),
              "p.txt:3: the line is longer than 4096 bytes");
    EXPECT_EQ(BoardError(tptest::kBoardHeader + endless),
              "b.txt:2: the line is longer than 4096 bytes");
}

TEST(RecordReaders, BoundTheLineCount) {
    // Comments count too: a file of nothing but comments still ends.
    std::string text = tptest::kBoardHeader;
    // Header plus kMaxRecordLines comment lines is one line past the limit; each comment is two
    // bytes, hence the reservation.
    text.reserve(text.size() + 2 * (kMaxRecordLines + 1));
    for (uint64_t i = 0; i < kMaxRecordLines; ++i)
        text += "#\n";
    // The count error names the file but no line number.
    EXPECT_EQ(BoardError(text), "b.txt: more than " + std::to_string(kMaxRecordLines) + " lines");
}

TEST(BoardRecordReader, ReadsEntriesAndEvents) {
    // A stop comment before the header is not an event, "#flush" counts without a space, and a
    // comment naming no known event is ignored.
    const std::string text = "# stop before the header is only a note\n"
                             "ms\tmoveId\tline\td0\td1\td2\td3\tp0\tp1\tp2\tp3\r\n"
                             "# sync active 0x00000004\n"
                             "7\t2\t15\t3\t-4\t0\t1\t103\t-4\t0\t-2147483649\n"
                             "\n"
                             "8\t2\t15\t-2147483648\t0\t0\t0\t-2147483545\t-4\t0\t-2147483649\n"
                             "# underrun\n"
                             "# a note about nothing\n"
                             "# stop\n"
                             "#flush\n"
                             "# underrun\n";
    std::istringstream in(text);
    BoardRecord record;
    std::string error;
    ASSERT_TRUE(ReadBoardRecord(in, "b.txt", record, error)) << error;
    ASSERT_EQ(record.entries.size(), 2u);
    EXPECT_EQ(record.entries[0].ms, 7);
    EXPECT_EQ(record.entries[0].delta[0], 3);
    EXPECT_EQ(record.entries[0].delta[1], -4);
    EXPECT_EQ(record.entries[0].delta[3], 1);
    EXPECT_EQ(record.entries[0].position[0], 103);
    // Positions hold values below the 32-bit minimum, such as -2147483649, while deltas go down
    // exactly to -2147483648.
    EXPECT_EQ(record.entries[0].position[3], -2147483649);
    EXPECT_EQ(record.entries[1].delta[0], -2147483648);

    const std::array<uint64_t, kBoardEventKinds> counts{1, 2, 1, 1}; // stop, underrun, sync, flush
    EXPECT_EQ(record.eventCounts, counts);
    // Events keep file order: sync, underrun, stop, flush, underrun.
    ASSERT_EQ(record.events.size(), 5u);
    EXPECT_EQ(record.events[0].kind, BoardEvent::Sync);
    // entriesBefore counts entries read before the event line: 0 for the sync ahead of any entry,
    // 2 for the underrun after the second.
    EXPECT_EQ(record.events[0].entriesBefore, 0u);
    EXPECT_EQ(record.events[1].kind, BoardEvent::Underrun);
    EXPECT_EQ(record.events[1].entriesBefore, 2u);
    EXPECT_EQ(record.events[3].kind, BoardEvent::Flush);
}

// A header with only an event line is a valid board record, unlike a planner recording without
// samples; index 3 is the flush count in the order stop, underrun, sync, flush.
TEST(BoardRecordReader, AcceptsARecordWithoutEntries) {
    std::istringstream in(std::string(tptest::kBoardHeader) + "# flush\n");
    BoardRecord record;
    std::string error;
    ASSERT_TRUE(ReadBoardRecord(in, "b.txt", record, error)) << error;
    EXPECT_TRUE(record.entries.empty());
    EXPECT_EQ(record.eventCounts[3], 1u);
}

TEST(BoardRecordReader, RefusesMalformedLinesNamingFileAndLine) {
    const std::string h = tptest::kBoardHeader;
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "b.txt: no header line"},
        {"ms moveId line d0 d1 d2 d3 p0 p1 p2 p3\n", "b.txt:1: the header is not"},
        {"ms\tmoveId\tline\td0\td1\td2\td3\tp0\tp1\tp2\n", "b.txt:1: the header is not"},
        {h + "1\t1\t1\t0\t0\t0\t0\t0\t0\t0\n", "b.txt:2: 10 fields, the header has 11"},
        {h + "1\t1\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\n", "b.txt:2: more than 11 fields"},
        {h + "-1\t1\t1\t0\t0\t0\t0\t0\t0\t0\t0\n", "b.txt:2: the time is not"},
        {h + "1\tx\t1\t0\t0\t0\t0\t0\t0\t0\t0\n", "b.txt:2: the move id or G-code line"},
        {h + "1\t1\t1\t0\t2147483648\t0\t0\t0\t0\t0\t0\n",
         "b.txt:2: the step delta d1 is not a 32-bit integer"},
        {h + "1\t1\t1\t0\t0\t0\t0\t0\t0\t1.0\t0\n", "b.txt:2: the position p2 is not"},
        {h + "1\t1\t1\t0\t0\t0\t0\t0\t0\t0\t1000000000001\n", "b.txt:2: the position p3 is not"},
        {h + "5\t1\t1\t0\t0\t0\t0\t0\t0\t0\t0\n# stop\n4\t1\t1\t0\t0\t0\t0\t0\t0\t0\t0\n",
         "b.txt:4: the time goes back"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoardError(c.text).rfind(c.message, 0), 0u)
            << BoardError(c.text) << "\nexpected: " << c.message;
}

TEST(RecordReaders, NameAFileThatCannotBeRead) {
    TempDir dir;
    PlannerRecording recording;
    BoardRecord record;
    std::string error;
    EXPECT_FALSE(ReadPlannerRecordingFile(dir / "missing.txt", recording, error));
    // A missing file yields its path followed by ": cannot be read", with no line number.
    EXPECT_EQ(error, dir / "missing.txt" + ": cannot be read");
    WriteFile(dir / "board.txt",
              std::string(tptest::kBoardHeader) + "0\t1\t1\t1\t0\t0\t0\t1\t0\t0\t0\n");
    // The board file from disk is read through the same checks as a stream.
    EXPECT_TRUE(ReadBoardRecordFile(dir / "board.txt", record, error)) << error;
    EXPECT_EQ(record.entries.size(), 1u);
}
