// When the board's configuration is due: the first after the start-up delay,
// later ones at once; I/O halted while the host edits. On a fake clock.
#include <gtest/gtest.h>

#include "ConfigurationSchedule.h"
#include "FakeClock.h"

namespace {

class Schedule : public ::testing::Test {
protected:
    FakeClock clock{0xFFFFFF00u};  // close to the wrap of the millisecond clock
    ConfigurationSchedule schedule{clock};
    bool io = true;
};

TEST_F(Schedule, NothingIsDueBeforeTheHostEndsAnEdit) {
    EXPECT_FALSE(schedule.TakeDue(io));
    EXPECT_FALSE(io) << "no I/O passes before the first configuration";
    EXPECT_TRUE(schedule.FirstPending());
}

TEST_F(Schedule, TheFirstWaitsTheStartupDelayAcrossTheClocksWrap) {
    schedule.EditEnded(500);
    clock.Advance(499);
    EXPECT_FALSE(schedule.TakeDue(io));
    EXPECT_FALSE(io);
    clock.Advance(1);
    EXPECT_TRUE(schedule.TakeDue(io));
    EXPECT_TRUE(io);
    EXPECT_FALSE(schedule.TakeDue(io)) << "taken once";
    EXPECT_TRUE(io);
}

TEST_F(Schedule, LaterEditsAreDueAtOnceAndHaltIoMeanwhile) {
    schedule.EditEnded(500);
    clock.Advance(500);
    ASSERT_TRUE(schedule.TakeDue(io));
    schedule.FirstConfigurationRan();

    schedule.EditStarted();
    EXPECT_FALSE(schedule.TakeDue(io));
    EXPECT_FALSE(io) << "halted while the host edits";
    schedule.EditEnded(500);
    EXPECT_TRUE(schedule.TakeDue(io)) << "no delay after the first";
    EXPECT_TRUE(io);
}

TEST_F(Schedule, AnEditBeforeTheFirstRanStillWaitsTheDelay) {
    schedule.EditEnded(300);
    clock.Advance(300);
    ASSERT_TRUE(schedule.TakeDue(io));
    // The configuration was taken but never reached the board.
    schedule.EditEnded(300);
    EXPECT_FALSE(schedule.TakeDue(io));
    clock.Advance(300);
    EXPECT_TRUE(schedule.TakeDue(io));
}

}  // namespace
