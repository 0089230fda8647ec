// The motion bench's own parts, where a fault would make its figures lie:
// the /proc lines it reads CPU from, the board's status words it samples,
// the job it feeds (a cycle that drifted would walk the machine away), and
// its command line.
#include <atomic>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

#include "BenchOptions.h"
#include "BoardProcess.h"
#include "BoardSim.h"
#include "ControlExecutor.h"
#include "GcodeInterpreter.h"
#include "MotionJob.h"
#include "ThreadCpu.h"
#include "ThreadName.h"

namespace {

// Each case is one /proc task stat line. The name is what sits between the first '(' and the last
// ')'. The ticks are the two numbers that follow the state letter and ten more fields, added
// together: 250 + 30 = 280, and 5 + 6 = 11. A line that stops after the first of the two numbers,
// holds a non-digit such as "2x0", holds a negative number, has no parentheses, or is empty gives
// no value. Empty parentheses still give an empty name with 0 ticks.
TEST(MotionBenchCpu, TaskStatLinesGiveTheNameAndUserPlusSystemTicks) {
    const struct {
        const char* line;
        std::optional<TaskStat> expected;
    } cases[] = {
        {"4242 (vexl-tick) S 1 2 3 4 5 6 7 8 9 10 250 30 0 0 20 0 1\n", TaskStat{"vexl-tick", 280}},
        // A name may hold blanks and parentheses: fields count from the last ')'.
        {"7 (a (b) c) R 1 2 3 4 5 6 7 8 9 10 5 6 0 0", TaskStat{"a (b) c", 11}},
        {"7 () S 1 2 3 4 5 6 7 8 9 10 0 0", TaskStat{"", 0}},
        {"7 (short) S 1 2 3 4 5 6 7 8 9 10 250", std::nullopt},
        {"7 (bad) S 1 2 3 4 5 6 7 8 9 10 2x0 30", std::nullopt},
        {"7 (bad) S 1 2 3 4 5 6 7 8 9 10 -1 30", std::nullopt},
        {"7 no name S 1 2 3 4 5 6 7 8 9 10 250 30", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<TaskStat> got = ParseTaskStat(c.line);
        // Whether a value is present is checked first, so the fields of expected are read only
        // when both sides hold a value.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.line;
        if (got) {
            EXPECT_EQ(got->name, c.expected->name) << c.line;
            EXPECT_EQ(got->ticks, c.expected->ticks) << c.line;
        }
    }
}

// Each thread is sorted by its name in the later reading, with "vexl-" marking the plug-in's.
// Owned: tid 11 gives 0.75 - 0.5 = 0.25 although it was named motion_bench before, tid 12 gives
// 2.5 - 2.0 = 0.5, and tid 14 is new and counts its whole 0.25, for 1.0 in all. Others: tid 10
// gives 1.5 - 1.0 = 0.5. Tid 13 is missing from the later reading, so it is only counted in gone.
TEST(MotionBenchCpu, TheWindowCountsEachThreadUnderItsLastName) {
    const std::vector<ThreadCpu> before = {{10, "motion_bench", 1.0},
                                           {11, "motion_bench", 0.5},
                                           {12, "vexl-tick", 2.0},
                                           {13, "core-clock", 3.0}};
    const std::vector<ThreadCpu> after = {
        {10, "motion_bench", 1.5},
        {11, "vexl-gui", 0.75}, // named itself after the first reading
        {12, "vexl-tick", 2.5},
        {14, "vexl-resync", 0.25}, // new: counts whole
    };
    const CpuSplit split = SplitThreadCpu(before, after, "vexl-");
    ASSERT_EQ(split.owned.size(), 3u);
    EXPECT_DOUBLE_EQ(split.ownedSeconds, 0.25 + 0.5 + 0.25);
    ASSERT_EQ(split.others.size(), 1u);
    EXPECT_EQ(split.others[0].tid, 10);
    EXPECT_DOUBLE_EQ(split.otherSeconds, 0.5);
    EXPECT_EQ(split.gone, 1) << "core-clock ended: its share is unknown";
}

// CPU time used by the calling thread alone, so the busy loop below stops after 0.3 s of its own
// work, not 0.3 s of wall time. For example, tv_sec 0 and tv_nsec 300000000 give 0.3.
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Real threads, real /proc: a named thread that burns CPU is found and
// counted as the plug-in's, whatever else runs beside it.
TEST(MotionBenchCpu, ANamedBusyThreadIsCountedAsThePlugInsInProc) {
    // The first reading is taken before the busy thread exists, so that thread is new in the split
    // and counts its whole CPU time.
    const std::vector<ThreadCpu> before = ReadThreadCpu();
    ASSERT_FALSE(before.empty());
    // burnt tells the main thread the work is done. release keeps the busy thread alive until the
    // second reading is taken, because a thread that had ended would be absent from /proc and
    // counted under gone rather than owned.
    std::atomic<bool> burnt{false}, release{false};
    std::thread busy([&] {
        // The name is set before any CPU is spent, so the whole 0.3 s is counted under the name
        // the split sees.
        platform::NameThisThread("vexl-busy");
        const double start = ThreadCpuSeconds();
        // The volatile store keeps the compiler from removing the loop as work with no effect.
        volatile double sink = 0;
        while (ThreadCpuSeconds() - start < 0.3)
            sink = sink + 1.0;
        burnt = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!burnt)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // This reading must come before release is set and the thread is joined, while the thread is
    // still listed.
    const std::vector<ThreadCpu> after = ReadThreadCpu();
    release = true;
    busy.join();
    // Other tests of this process may have left plug-in threads behind.
    const CpuSplit split = SplitThreadCpu(before, after, "vexl-");
    const ThreadCpu* found = nullptr;
    // The search keeps the last thread named vexl-busy among the owned ones; other plug-in threads
    // may also be in that list.
    for (const ThreadCpu& t : split.owned)
        found = t.name == "vexl-busy" ? &t : found;
    ASSERT_NE(found, nullptr);
    for (const ThreadCpu& t : split.others)
        EXPECT_NE(t.name, "vexl-busy");
    // Clock ticks are coarse (10 ms); 0.3 s of CPU cannot read as much less.
    EXPECT_GT(found->seconds, 0.2);
    // The upper bound is loose and only catches a reading that is wildly off, such as one in the
    // wrong units.
    EXPECT_LT(found->seconds, 5.0);
    const std::optional<double> process = ProcessCpuSeconds(getpid());
    ASSERT_TRUE(process.has_value());
    // The process total covers every thread, so it cannot be less than one thread's share. A pid
    // of -1 gives no value at all.
    EXPECT_GE(*process, found->seconds);
    EXPECT_FALSE(ProcessCpuSeconds(-1).has_value());
}

// The sample is read from the very reply the board's control socket sends.
TEST(MotionBenchBoard, TheStatusReplyOfARealBoardIsRead) {
    boardsim::BoardSim board;
    // The lowest int32 is among the positions, so the reply must keep the full signed range from
    // board to sample.
    board.SetPositions({-40, 0, 123456, -2147483647 - 1});
    const std::string reply = boardsim::HandleControlLine(board, "status", nullptr);
    const std::optional<BoardSample> s = ParseBoardSample(reply);
    ASSERT_TRUE(s.has_value()) << reply;
    EXPECT_EQ(s->positions, (std::array<int32_t, 4>{-40, 0, 123456, -2147483647 - 1}));
    // A fresh simulated board reports an empty queue, stopped, not enabled, no underruns and 1024
    // free entries, as these checks expect.
    EXPECT_EQ(s->queue, 0);
    EXPECT_TRUE(s->stopped);
    EXPECT_FALSE(s->enabled);
    EXPECT_EQ(s->underruns, 0u);
    EXPECT_EQ(s->minFree, 1024);
    EXPECT_EQ(s->accel0, 0) << "no CFG yet";
    EXPECT_EQ(s->requests, 0u);
}

TEST(MotionBenchBoard, RepliesThatAreNotAWholeStatusAreRefused) {
    // A reply that holds every word the parser asks for; each must be key=value with a number.
    const std::string whole = "ok pos0=1 pos1=-2 pos2=3 pos3=4 queue=250 stopped=0 enabled=1 "
                              "underruns=2 moverefused=0 configwindows=1 accel0=400000 minfree=700 "
                              "requests=90 stat=60 move=25 outp=4";
    const std::optional<BoardSample> s = ParseBoardSample(whole);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->positions[1], -2);
    EXPECT_EQ(s->queue, 250);
    EXPECT_EQ(s->underruns, 2u);
    EXPECT_EQ(s->accel0, 400000);
    EXPECT_EQ(s->requests, 90u);
    EXPECT_EQ(s->statRequests, 60u);
    EXPECT_EQ(s->moveRequests, 25u);
    EXPECT_EQ(s->outpRequests, 4u);
    // Each bad reply must be refused. substr(3) drops "ok ". Cutting at " move=" drops the move
    // and outp words. whole.substr(8) starts just after "ok pos0=", so the result reads "pos0=x1",
    // which is not a number.
    for (const std::string& bad : {
             std::string("error unknown command 'status'"), std::string(""),
             whole.substr(3),                       // no "ok"
             whole.substr(0, whole.find(" move=")), // a word missing
             "ok pos0=x" + whole.substr(8),         // not a number
         })
        EXPECT_FALSE(ParseBoardSample(bad).has_value()) << bad;
}

// Runs lines through the host's interpreter; the position after them, or
// nothing with the first refusal in *error. Every move's end is checked
// against the job's box.
std::optional<AxisVector> Interpret(GcodeInterpreter& gcode, const std::vector<std::string>& lines,
                                    std::string* error) {
    // The count is raised before each call, so the first line goes to the interpreter as number 1.
    int32_t number = 0;
    for (const std::string& line : lines) {
        std::vector<GcodeAction> actions;
        if (!gcode.Execute(line, ++number, &actions, error)) {
            *error = line + ": " + *error;
            return std::nullopt;
        }
        const AxisVector& p = gcode.Position();
        // The box is X 0..80, Y 0..80, Z -4..4. Only the position after each line is checked, so
        // the points along an arc are not.
        if (p[0] < 0 || p[0] > 80 || p[1] < 0 || p[1] > 80 || p[2] < -4 || p[2] > 4) {
            *error = line + ": leaves the job's box";
            return std::nullopt;
        }
    }
    return gcode.Position();
}

TEST(MotionBenchJob, TheCycleIsAcceptedAndClosesOnItsStart) {
    GcodeInterpreter gcode;
    gcode.Reset(AxisVector{}, false);
    MotionJob job;
    std::vector<std::string> lines;
    // 2 preamble lines plus 3 cycles of 34 lines each (13 listed, 20 short pieces and the closing
    // rapid) gives 104 lines. Because only whole cycles are run, the job must end on the cycle's
    // start.
    const size_t count = MotionJob::Preamble().size() + 3 * MotionJob::Cycle().size();
    for (size_t i = 0; i < count; ++i)
        lines.push_back(job.Next());
    std::string error;
    const std::optional<AxisVector> end = Interpret(gcode, lines, &error);
    ASSERT_TRUE(end.has_value()) << error;
    for (size_t a = 0; a < 3; ++a)
        EXPECT_NEAR((*end)[a], MotionJob::kStart[a], 1e-9) << "axis " << a;
    EXPECT_EQ(job.LinesGiven(), long(count));
}

// With no arguments the run lasts 60 s with no delay. The delay is given in ms and kept in µs, for
// example 2.5 becomes 2500 and 60000 becomes 60000000. It may come before or after the seconds.
// Refused: 0.0001 ms, a trailing dot, more than 60000 ms, seconds of 0 or below, two counts,
// suffixes, a count too large for the type, a flag with no value, and an unknown flag.
TEST(MotionBenchOptions, TheCommandLine) {
    const struct {
        std::vector<std::string> args;
        bool ok;
        int seconds;
        int64_t delayUs;
    } cases[] = {
        {{}, true, 60, 0},
        {{"30"}, true, 30, 0},
        {{"30", "--reply-delay-ms", "1"}, true, 30, 1000},
        {{"30", "--reply-delay-ms", "1.0"}, true, 30, 1000},
        {{"--reply-delay-ms", "2.5"}, true, 60, 2500},
        {{"--reply-delay-ms", "0.125"}, true, 60, 125},
        {{"--reply-delay-ms", "60000", "5"}, true, 5, 60000000},
        {{"--reply-delay-ms", "0"}, true, 60, 0},
        {{"--reply-delay-ms", "0.0001"}, false, 0, 0},
        {{"--reply-delay-ms", "1."}, false, 0, 0},
        {{"--reply-delay-ms", "60000.1"}, false, 0, 0},
        {{"0"}, false, 0, 0},
        {{"-5"}, false, 0, 0},
        {{"30", "40"}, false, 0, 0},
        {{"30s"}, false, 0, 0},
        {{"99999999999999999999"}, false, 0, 0},
        {{"--reply-delay-ms"}, false, 0, 0},
        {{"--reply-delay-ms", "60001"}, false, 0, 0},
        {{"--reply-delay-ms", "1ms"}, false, 0, 0},
        {{"--delay", "1"}, false, 0, 0},
    };
    for (const auto& c : cases) {
        const ParsedBenchOptions p = ParseBenchOptions(c.args);
        std::string text;
        for (const std::string& a : c.args)
            text += a + " ";
        ASSERT_EQ(p.ok, c.ok) << text << p.error;
        if (p.ok) {
            EXPECT_EQ(p.options.seconds, c.seconds) << text;
            EXPECT_EQ(p.options.replyDelayUs, c.delayUs) << text;
        } else {
            // A refused command line must always carry a message explaining why.
            EXPECT_FALSE(p.error.empty()) << text;
        }
    }
}

} // namespace
