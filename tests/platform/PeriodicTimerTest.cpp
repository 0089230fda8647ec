// The periodic timer with real threads and real time; bounds are wide so that
// a loaded machine or a sanitizer build does not make them flaky.
#include "PeriodicTimer.h"

#include "PtySupport.h"

#include <mutex>

using namespace platform;
using namespace testsupport;

namespace {

// Waits up to timeoutMs for the condition; true when it came.
template <typename Cond> bool WaitFor(Cond cond, int timeoutMs) {
    const int64_t end = NowMs() + timeoutMs;
    while (!cond()) {
        if (NowMs() >= end)
            return false;
        SleepMs(1);
    }
    return true;
}

} // namespace

TEST(PeriodicTimerTest, StartRefusesBadArguments) {
    PeriodicTimer timer;
    EXPECT_FALSE(timer.Start(0, [] {}));
    EXPECT_FALSE(timer.Start(10, nullptr));
    EXPECT_FALSE(timer.IsRunning());
    timer.Stop(); // stopping a timer that never ran is harmless
    EXPECT_FALSE(timer.IsRunning());
}

TEST(PeriodicTimerConcurrency, TicksAtThePeriod) {
    PeriodicTimer timer;
    std::atomic<int> ticks{0};
    ASSERT_TRUE(timer.Start(10, [&] { ++ticks; }));
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_FALSE(timer.Start(10, [] {})) << "already running";
    SleepMs(300);
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    const int n = ticks.load();
    // 30 deadlines pass; a timer on a grid never gets more than that.
    EXPECT_GE(n, 10);
    EXPECT_LE(n, 31);
    SleepMs(50);
    EXPECT_EQ(n, ticks.load()) << "no tick after Stop";
}

TEST(PeriodicTimerConcurrency, StopWaitsForTheCallbackInProgress) {
    PeriodicTimer timer;
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    std::atomic<int> calls{0};
    ASSERT_TRUE(timer.Start(5, [&] {
        ++calls;
        if (entered.exchange(true))
            return;
        SleepMs(150);
        finished = true;
    }));
    ASSERT_TRUE(WaitFor([&] { return entered.load(); }, 5000));
    timer.Stop();
    EXPECT_TRUE(finished.load()) << "Stop returned while the callback was still running";
    const int n = calls.load();
    SleepMs(30);
    EXPECT_EQ(n, calls.load());
}

TEST(PeriodicTimerConcurrency, StopFromInsideTheCallbackDoesNotDeadlock) {
    PeriodicTimer timer;
    std::atomic<int> calls{0};
    std::atomic<bool> stillRunningInside{true};
    ASSERT_TRUE(timer.Start(5, [&] {
        if (++calls == 3) {
            timer.Stop();
            stillRunningInside = timer.IsRunning();
            EXPECT_FALSE(timer.Start(5, [] {})) << "no restart from inside";
        }
    }));
    ASSERT_TRUE(WaitFor([&] { return !timer.IsRunning(); }, 5000));
    SleepMs(40);
    EXPECT_EQ(3, calls.load());
    EXPECT_FALSE(stillRunningInside.load());
    timer.Stop(); // joins the finished thread

    // The timer can be started again afterwards.
    ASSERT_TRUE(timer.Start(5, [&] { ++calls; }));
    EXPECT_TRUE(WaitFor([&] { return calls.load() > 4; }, 5000));
    timer.Stop();
}

TEST(PeriodicTimerConcurrency, RestartFromAnotherThreadAfterStopInsideCallback) {
    PeriodicTimer timer;
    std::atomic<int> calls{0};
    ASSERT_TRUE(timer.Start(5, [&] {
        ++calls;
        timer.Stop();
        SleepMs(30); // still inside when the restart below comes
    }));
    ASSERT_TRUE(WaitFor([&] { return !timer.IsRunning(); }, 5000));
    std::atomic<int> second{0};
    ASSERT_TRUE(timer.Start(5, [&] { ++second; }));
    EXPECT_TRUE(WaitFor([&] { return second.load() >= 2; }, 5000));
    timer.Stop();
    EXPECT_EQ(1, calls.load());
}

TEST(PeriodicTimerConcurrency, OverrunsAreSkippedNotBurst) {
    constexpr int kPeriodMs = 20;
    struct Call {
        int64_t startMs;
        uint64_t overrunsBefore;
    };
    PeriodicTimer timer;
    std::mutex lock; // protects calls
    std::vector<Call> calls;
    std::atomic<int> longCalls{0};
    const int64_t begin = NowMs();
    ASSERT_TRUE(timer.Start(kPeriodMs, [&] {
        size_t n;
        {
            std::lock_guard<std::mutex> g(lock);
            calls.push_back({NowMs(), timer.Overruns()});
            n = calls.size();
        }
        if (n % 4 == 0) {
            ++longCalls;
            SleepMs(3 * kPeriodMs);
        }
    }));
    SleepMs(600);
    timer.Stop();
    const int64_t elapsed = NowMs() - begin;

    std::lock_guard<std::mutex> g(lock);
    ASSERT_GE(longCalls.load(), 2);
    // A long call runs past the next three deadlines: they are skipped and
    // counted, not made up for by calls in a burst afterwards.
    for (size_t i = 3; i + 1 < calls.size(); i += 4)
        EXPECT_GE(calls[i + 1].overrunsBefore - calls[i].overrunsBefore, 3u) << "call " << i;
    // Each call serves the deadline after those called or skipped before it,
    // and never comes before that deadline.
    for (size_t i = 0; i < calls.size(); ++i) {
        const int64_t deadline = int64_t(i + 1 + calls[i].overrunsBefore);
        EXPECT_GE(calls[i].startMs - begin + 1, deadline * kPeriodMs) << "call " << i;
    }
    // Deadlines are not lost either (loosely: the machine may be loaded).
    EXPECT_GE(int64_t(calls.size() + timer.Overruns()), elapsed / kPeriodMs / 2);
}

TEST(PeriodicTimerConcurrency, DestructorStops) {
    std::atomic<int> ticks{0};
    {
        PeriodicTimer timer;
        ASSERT_TRUE(timer.Start(2, [&] { ++ticks; }));
        ASSERT_TRUE(WaitFor([&] { return ticks.load() > 0; }, 5000));
    }
    const int n = ticks.load();
    SleepMs(30);
    EXPECT_EQ(n, ticks.load());
}

TEST(PeriodicTimerConcurrency, DestroyedFromItsOwnCallback) {
    auto* timer = new PeriodicTimer;
    std::atomic<bool> started{false}; // no other thread is inside the timer any more
    std::atomic<int> ticks{0};
    ASSERT_TRUE(timer->Start(5, [&ticks, &started, timer] {
        if (!started.load())
            return;
        ++ticks;
        delete timer;
    }));
    started = true;
    ASSERT_TRUE(WaitFor([&] { return ticks.load() > 0; }, 5000));
    SleepMs(50);
    EXPECT_EQ(1, ticks.load());
}

TEST(PeriodicTimerConcurrency, StartAndStopFromManyThreads) {
    PeriodicTimer timer;
    std::atomic<int> ticks{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                timer.Start(1, [&] { ++ticks; });
                SleepMs(1);
                timer.Stop();
            }
        });
    }
    for (auto& th : threads)
        th.join();
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
}
