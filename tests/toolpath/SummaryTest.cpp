// The summary figures and the speed series on small fixtures: counts, final
// positions and their differences, peak speeds in both units, the time
// alignment of the two streams and the idle gaps the recorder leaves out.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <utility>
#include <vector>

#include "PathSummary.h"
#include "ToolpathFixtures.h"

using namespace toolpath;
using tptest::Point;

namespace {

PlannerRecording Planner(const std::string& text) {
    std::istringstream in(text);
    PlannerRecording recording;
    std::string error;
    EXPECT_TRUE(ReadPlannerRecording(in, "planner", recording, error)) << error;
    return recording;
}

BoardRecord Board(const std::string& text) {
    std::istringstream in(text);
    BoardRecord record;
    std::string error;
    EXPECT_TRUE(ReadBoardRecord(in, "board", record, error)) << error;
    return record;
}

// The planner moves (3, 4) steps a millisecond from its 3rd sample on for 10
// samples, m2 at 5 throughout; the board runs one still entry at 100 ms, then
// the same ten moves, and ends with m2 at 7.
class SmallPair : public ::testing::Test {
protected:
    void SetUp() override {
        std::string planner = tptest::PlannerHeader(3);
        std::string board = std::string(tptest::kBoardHeader) + "# sync active 0x1\n";
        for (int i = 0; i < 13; ++i) {
            const int k = std::max(0, i - 2);
            planner += std::to_string(i) + "e-3\t" + (i < 3 ? "-1" : "1") + "\t1\t5\t" +
                       std::to_string(3 * k) + "\t" + std::to_string(4 * k) + "\t5\t0\n";
        }
        board += "100\t1\t5\t0\t0\t0\t0\t0\t0\t7\t0\n";
        for (int k = 1; k <= 10; ++k)
            board += std::to_string(100 + k) + "\t1\t5\t3\t4\t0\t0\t" + std::to_string(3 * k) +
                     "\t" + std::to_string(4 * k) + "\t7\t0\n";
        board += "# underrun\n# stop\n";
        planner_ = Planner(planner);
        board_ = Board(board);
    }

    PlannerRecording planner_;
    BoardRecord board_;
};

} // namespace

TEST_F(SmallPair, CountsFinalPositionsAndDifferences) {
    const PathSummary summary = Summarize(planner_, board_, MotorPair{0, 1});
    EXPECT_EQ(summary.samples, 13u);
    EXPECT_EQ(summary.entries, 11u);
    EXPECT_EQ(summary.comparedMotors, 3); // the planner has three motors
    EXPECT_DOUBLE_EQ(summary.plannerFinal[0], 30);
    EXPECT_DOUBLE_EQ(summary.plannerFinal[1], 40);
    EXPECT_EQ(summary.boardFinal[2], 7);
    EXPECT_DOUBLE_EQ(FinalDifference(summary, 1), 0);
    EXPECT_DOUBLE_EQ(FinalDifference(summary, 2), 2);

    const SummaryText text = SummaryLines(summary, SpeedUnitFor(0));
    const std::vector<std::string> head{
        "planner 13 samples, board 11 entries; board events: 1 stop, 1 underrun, 1 sync, 0 flush",
        "peak path speed: planner 5000, board 5000 steps/s",
        "final positions in steps, diff = board - planner:"};
    EXPECT_EQ(text.head, head);
    const std::vector<std::string> motors{"m0 planner 30 board 30 diff 0",
                                          "m1 planner 40 board 40 diff 0",
                                          "m2 planner 5 board 7 diff 2"};
    EXPECT_EQ(text.motors, motors);
}

TEST_F(SmallPair, SpeedsInUnitsPerMinuteWithAScale) {
    // 5000 steps/s at 100 steps a unit: 50 units/s, 3000 units/min.
    const PathSummary summary = Summarize(planner_, board_, MotorPair{0, 1});
    EXPECT_EQ(SummaryLines(summary, SpeedUnitFor(100)).head[1],
              "peak path speed: planner 3000, board 3000 units/min");
}

TEST_F(SmallPair, AlignsEachStreamAtItsFirstMotion) {
    const PathSummary summary = Summarize(planner_, board_, MotorPair{0, 1});
    // The planner's first motion is its 4th sample (3 ms), the board's its
    // 2nd entry (101 ms): both at t = 0, full speed from there.
    EXPECT_DOUBLE_EQ(summary.plannerSpeed.origin, 0.003);
    EXPECT_DOUBLE_EQ(summary.boardSpeed.origin, 0.101);
    for (const SpeedSeries* series : {&summary.plannerSpeed, &summary.boardSpeed}) {
        for (const SpeedPoint& point : series->points) {
            const bool moving = point.t > -1e-9 && point.t < 0.0095;
            EXPECT_NEAR(point.speed, moving ? 5000 : 0, 1e-6) << point.t;
        }
    }
    EXPECT_EQ(AlignmentCaption(summary),
              "t = 0: each stream's first motion of m0/m1 (planner 0.003 s, board 0.101 s into its "
              "file); each board move starts with the planner's");
}

TEST_F(SmallPair, OtherMotorsGiveTheirOwnSpeedAndAlignment) {
    // m1 and m2: the board's m2 never changes within its entries.
    const PathSummary summary = Summarize(planner_, board_, MotorPair{2, 1});
    EXPECT_NEAR(PeakSpeed(summary.plannerSpeed), 4000, 1e-6);
    EXPECT_NEAR(PeakSpeed(summary.boardSpeed), 4000, 1e-6);
}

namespace {

// A run of moves along X, each `length` ms at 10 steps a millisecond, with
// its own move id; before each the planner stands plannerPause[k] samples
// and the board runs no entry for boardPause[k] ms (both recorders leave
// those out), and the board may run on for boardTail[k] entries past the
// planner's samples (a ramp after an underrun).
struct MoveRun {
    std::vector<int> plannerPause, boardPause, boardTail;
    int length = 20;
};

std::pair<std::string, std::string> MoveRunTexts(const MoveRun& run) {
    std::string planner = tptest::PlannerHeader(2), board = tptest::kBoardHeader;
    int plannerMs = 0, x = 0, boardX = 0;
    int64_t boardMs = 500; // the board's record started long before
    char line[128];
    for (size_t k = 0; k < run.plannerPause.size(); ++k) {
        const int id = int(k) + 1;
        // The planner's standing sample before the move, then its gap.
        std::snprintf(line, sizeof line, "%.3f\t-1\t%d\t1\t%d\t0\t0\n", plannerMs / 1000.0, id - 1,
                      x);
        planner += line;
        plannerMs += 1 + run.plannerPause[k];
        boardMs += run.boardPause[k];
        for (int i = 0; i < run.length; ++i) {
            x += 10;
            std::snprintf(line, sizeof line, "%.3f\t1\t%d\t1\t%d\t0\t0\n", plannerMs / 1000.0, id,
                          x);
            planner += line;
            ++plannerMs;
        }
        for (int i = 0; i < run.length + run.boardTail[k]; ++i) {
            boardX += 10;
            board += std::to_string(++boardMs) + "\t" + std::to_string(id) + "\t1\t10\t0\t0\t0\t" +
                     std::to_string(boardX) + "\t0\t0\t0\n";
        }
    }
    return {planner, board};
}

} // namespace

TEST(SpeedSeries, EachBoardMoveStartsWhereThePlannerStartedIt) {
    struct Case {
        const char* what;
        MoveRun run;
        std::vector<double> lateMs; // the board's start of each move after the planner's
    };
    const Case cases[] = {
        {"the board waits longer before each later move",
         {{0, 30, 5}, {3, 80, 40}, {0, 0, 0}},
         {0, 0, 0}},
        {"the board waits less", {{2, 200, 90}, {0, 7, 1}, {0, 0, 0}}, {0, 0, 0}},
        {"the board runs on into the planner's pause",
         {{0, 10, 10}, {0, 10, 10}, {0, 8, 0}},
         {0, 0, 0}},
        // 25 entries past the planner's last sample of move 2, which started
        // move 3 12 ms after it: the board's move 3 keeps its 11 ms from its
        // own last entry, 24 ms after the planner's start.
        {"the board runs on past the planner's next start",
         {{0, 10, 10}, {0, 10, 10}, {0, 25, 0}},
         {0, 0, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [plannerText, boardText] = MoveRunTexts(c.run);
        const PathSummary summary =
            Summarize(Planner(plannerText), Board(boardText), MotorPair{0, 1});
        ASSERT_TRUE(summary.boardSpeed.onPlanner);
        // Where each move starts on the planner's axis: its first moving point.
        std::vector<double> plannerStarts, boardStarts;
        for (const auto& [series, starts] : {std::pair{&summary.plannerSpeed, &plannerStarts},
                                             {&summary.boardSpeed, &boardStarts}}) {
            double last = -1e9;
            for (size_t i = 0; i < series->points.size(); ++i) {
                const SpeedPoint& p = series->points[i];
                EXPECT_GE(p.t, last) << "time goes back at point " << i;
                if (p.speed > 0 && (i == 0 || series->points[i - 1].speed == 0))
                    starts->push_back(p.t);
                last = p.t;
            }
        }
        ASSERT_EQ(plannerStarts.size(), 3u);
        ASSERT_EQ(boardStarts.size(), plannerStarts.size());
        for (size_t k = 0; k < plannerStarts.size(); ++k)
            EXPECT_NEAR(boardStarts[k], plannerStarts[k] + c.lateMs[k] / 1000, 1e-9)
                << "move " << k + 1;
    }
}

TEST(SpeedSeries, IdleGapsAreStillnessNotSlowMotion) {
    // Motion, one idle sample, two seconds left out, then motion again: the
    // sample after the gap moved 10 steps in one cycle, not in two seconds.
    std::string text = tptest::PlannerHeader(2);
    text += "0.000\t-1\t0\t0\t0\t0\t0\n"
            "0.001\t1\t1\t1\t10\t0\t0\n"
            "0.002\t-1\t1\t1\t10\t0\t0\n"
            "2.002\t1\t2\t2\t20\t0\t0\n";
    const SpeedSeries planner = PlannerSpeeds(Planner(text), MotorPair{0, 1});
    ASSERT_TRUE(planner.moved);
    ASSERT_FALSE(planner.points.empty());
    EXPECT_NEAR(planner.points.back().t, 2.001, 1e-9);
    EXPECT_NEAR(planner.points.back().speed, 10000, 1e-6);
    const SpeedPoint beforeGap = planner.points[planner.points.size() - 2];
    EXPECT_NEAR(beforeGap.t, 2.000, 1e-9);
    EXPECT_EQ(beforeGap.speed, 0);

    // The board ran no entries between 5 and 900 ms.
    const SpeedSeries board = BoardSpeeds(
        Board(tptest::BoardText({{10, 0}}, 5) + "900\t1\t1\t10\t0\t0\t0\t20\t0\t0\t0\n"),
        MotorPair{0, 1});
    ASSERT_EQ(board.points.size(), 4u);
    EXPECT_NEAR(board.points[2].t, 0.894, 1e-9);
    EXPECT_EQ(board.points[2].speed, 0);
    EXPECT_NEAR(board.points[3].speed, 10000, 1e-6);
}

TEST(SpeedSeries, AJumpIntoAStandingPlannerIsNoSpeed) {
    // A disable in the middle of a move: the planner takes the board's
    // positions, 4000 steps back, in its next (idle) sample.
    std::string text = tptest::PlannerHeader(2);
    text += "0.000\t1\t1\t1\t5000\t0\t0\n"
            "0.001\t1\t1\t1\t5010\t0\t0\n"
            "0.002\t-1\t1\t1\t1000\t0\t0\n";
    const SpeedSeries planner = PlannerSpeeds(Planner(text), MotorPair{0, 1});
    ASSERT_EQ(planner.points.size(), 3u);
    EXPECT_NEAR(planner.points[1].speed, 10000, 1e-6);
    EXPECT_EQ(planner.points[2].speed, 0);
    EXPECT_NEAR(PeakSpeed(planner), 10000, 1e-6);
}

TEST(PathSummaryEdges, NoMotionAndNoBoardEntries) {
    const PlannerRecording planner = Planner(tptest::PlannerText({{5, 5}, {5, 5}}));
    const BoardRecord board = Board(tptest::kBoardHeader);
    const PathSummary summary = Summarize(planner, board, MotorPair{0, 1});
    EXPECT_FALSE(summary.plannerSpeed.moved);
    EXPECT_FALSE(summary.boardSpeed.moved);
    EXPECT_EQ(summary.entries, 0u);
    const SummaryText text = SummaryLines(summary, SpeedUnitFor(0));
    ASSERT_EQ(text.motors.size(), 4u);
    EXPECT_EQ(text.motors[0], "m0 planner 5 board none");
    EXPECT_EQ(AlignmentCaption(summary), "t = 0: each stream's first motion of m0/m1 (planner "
                                         "never moves, board never moves into its file)");
}
