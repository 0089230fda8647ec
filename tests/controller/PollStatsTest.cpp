// The tick's timing statistics.
#include <cmath>
#include <gtest/gtest.h>

#include "PollStats.h"

namespace {

// The sample deviation divides by n−1: for 10 and 20 the mean is 15 and (25+25)/1=50, so its
// square root is about 7.0711; no samples or one give 0.
TEST(PollStats, MeanAndSampleStandardDeviation) {
    vexlStdDev stats("AllPoll");
    EXPECT_EQ(stats.Mean(), 0.0);
    EXPECT_EQ(stats.SampleStdDev(), 0.0);
    stats.Add(10);
    EXPECT_EQ(stats.SampleStdDev(), 0.0) << "one sample has no spread";
    stats.Add(20);
    EXPECT_DOUBLE_EQ(stats.Mean(), 15.0);
    EXPECT_NEAR(stats.SampleStdDev(), 7.0711, 1e-4);
    EXPECT_EQ(stats.Min(), 10.0);
    EXPECT_EQ(stats.Max(), 20.0);
    EXPECT_EQ(stats.Count(), 2);
}

}  // namespace
