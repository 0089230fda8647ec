// Percentiles of the tick's work time from its fixed histogram.
#include <gtest/gtest.h>

#include "TickTiming.h"

TEST(TickTiming, PercentilesComeFromTheBucketsAndNeverExceedTheMaximum) {
    TickTiming timing;
    EXPECT_EQ(timing.PercentileMicros(0.5), 0u) << "no samples";
    for (int i = 0; i < 98; ++i)
        timing.Add(105);  // bucket 100..110
    timing.Add(2000);
    timing.Add(250000);   // beyond the last bucket
    EXPECT_EQ(timing.Count(), 100u);
    EXPECT_EQ(timing.PercentileMicros(0.5), 110u);
    EXPECT_EQ(timing.PercentileMicros(0.99), 2010u);
    EXPECT_EQ(timing.PercentileMicros(1.0), 250000u);
    EXPECT_EQ(timing.MaxMicros(), 250000u);
    TickTiming one;
    one.Add(3);
    EXPECT_EQ(one.PercentileMicros(0.99), 3u) << "capped by the longest sample";
}
