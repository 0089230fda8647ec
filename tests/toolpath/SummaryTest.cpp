// The summary figures and the speed series on small fixtures: counts, final
// positions and their differences, peak speeds in both units, the time
// alignment of the two streams and the idle gaps the recorder leaves out.
#include <gtest/gtest.h>

#include <sstream>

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
              "file)");
}

TEST_F(SmallPair, OtherMotorsGiveTheirOwnSpeedAndAlignment) {
    // m1 and m2: the board's m2 never changes within its entries.
    const PathSummary summary = Summarize(planner_, board_, MotorPair{2, 1});
    EXPECT_NEAR(PeakSpeed(summary.plannerSpeed), 4000, 1e-6);
    EXPECT_NEAR(PeakSpeed(summary.boardSpeed), 4000, 1e-6);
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
