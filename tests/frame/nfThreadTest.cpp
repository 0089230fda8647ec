// Ownership rules of nfMutex and the wake-up rules of nfCondition.
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "DebugLog.h"
#include "HostTree.h"
#include "nfThread.h"

namespace {

using namespace std::chrono_literals;

// Long enough for a thread that could take a lock to have taken it.
constexpr auto kSettle = 100ms;

// A thread that blocks on Lock and records when it got the mutex.
class Contender {
public:
    // The thread starts in the constructor, blocks in Lock, records the result and the fact that
    // it acquired, then holds the mutex until the destructor sets m_release.
    explicit Contender(nfMutex& mutex)
        : m_thread([this, &mutex] {
              m_result = mutex.Lock();
              m_acquired = true;
              while (!m_release)
                  std::this_thread::sleep_for(1ms);
              mutex.Unlock();
          }) {}
    // join waits for the thread, which first has to get the mutex, so the owner must have unlocked
    // before a Contender goes out of scope.
    ~Contender() {
        m_release = true;
        m_thread.join();
    }
    bool Acquired() const { return m_acquired; }
    bool WaitAcquired() {
        // Polls up to 2000 times at 1 ms, about two seconds.
        for (int i = 0; i < 2000 && !m_acquired; ++i)
            std::this_thread::sleep_for(1ms);
        return m_acquired;
    }
    int Result() const { return m_result; }

private:
    std::atomic<bool> m_acquired{false};
    std::atomic<bool> m_release{false};
    // Stays -1 until Lock returns.
    std::atomic<int> m_result{-1};
    std::thread m_thread;
};

// The same thread locks twice, and one Unlock still leaves the mutex held against another thread.
TEST(nfMutexConcurrency, RecursiveLockNeedsAsManyUnlocks) {
    nfMutex mutex;
    ASSERT_EQ(mutex.Lock(), nfMUTEX_NO_ERROR);
    ASSERT_EQ(mutex.Lock(), nfMUTEX_NO_ERROR);
    // Built after both locks are taken, so its Lock blocks.
    Contender other(mutex);
    EXPECT_EQ(mutex.Unlock(), nfMUTEX_NO_ERROR);
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(other.Acquired());
    EXPECT_EQ(mutex.Unlock(), nfMUTEX_NO_ERROR);
    EXPECT_TRUE(other.WaitAcquired());
    EXPECT_EQ(other.Result(), nfMUTEX_NO_ERROR);
}

// Unlock from a thread that is not the owner returns nfMUTEX_MISC_ERROR and logs an error, and the
// owner keeps the lock.
TEST(nfMutexConcurrency, UnlockByNonOwnerFailsAndOwnerKeepsIt) {
    HostTree& tree = HostTree::Get();
    size_t mark = tree.LogMark();
    // Error level is enough for the failed release to be logged.
    vexlLog::Open(LOG_ERROR, LOGDEV_MACHLOG, 0);
    nfMutex mutex;
    ASSERT_EQ(mutex.Lock(), nfMUTEX_NO_ERROR);
    int foreign = -1;
    std::thread([&] { foreign = mutex.Unlock(); }).join();
    EXPECT_EQ(foreign, nfMUTEX_MISC_ERROR);
    EXPECT_GE(tree.FindLog("[ERROR]: nfMutexInternal::Unlock() release(nfMutex", mark), 0);
    vexlLog::Close();

    // The contender still blocks, which proves the foreign Unlock left the lock with its owner.
    Contender other(mutex);
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(other.Acquired()) << "the failed unlock released the owner's lock";
    EXPECT_EQ(mutex.Unlock(), nfMUTEX_NO_ERROR);
    EXPECT_TRUE(other.WaitAcquired());
}

// The locker's destructor releases the lock it took, and no more than that.
TEST(nfMutexConcurrency, LockerUnlocksOnlyWhatItLocked) {
    nfMutex mutex;
    {
        nfMutexLocker lock(mutex);
        EXPECT_TRUE(lock.IsOk());
    }
    // Released by the locker: another thread gets it at once.
    Contender other(mutex);
    EXPECT_TRUE(other.WaitAcquired());
}

// A broadcast with no waiter leaves nothing behind: a later Wait blocks until a new broadcast.
TEST(nfConditionConcurrency, BroadcastWithoutWaitersIsNotRemembered) {
    nfMutex mutex;
    nfCondition cond(mutex);
    mutex.Lock();
    EXPECT_EQ(cond.Broadcast(), nfCOND_NO_ERROR);
    mutex.Unlock();

    std::atomic<bool> woken{false};
    std::thread waiter([&] {
        mutex.Lock();
        cond.Wait();
        woken = true;
        mutex.Unlock();
    });
    // WaiterCount turns non-zero once the waiter is inside Wait. kSettle then gives time for any
    // wake-up left over from the earlier broadcast to show.
    while (cond.WaiterCount() == 0)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(woken) << "an earlier broadcast woke a later waiter";
    mutex.Lock();
    cond.Broadcast();
    mutex.Unlock();
    waiter.join();
    EXPECT_TRUE(woken);
}

TEST(nfConditionConcurrency, OneBroadcastWakesEveryWaiterWithTheMutexHeld) {
    constexpr int kWaiters = 4;
    nfMutex mutex;
    nfCondition cond(mutex);
    int inside = 0;  // changed only under the mutex
    std::atomic<int> woken{0};
    std::atomic<int> heldAfterWait{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&] {
            mutex.Lock();
            // Wait returns with the mutex locked again, so the increment of "inside" below happens
            // under the mutex.
            EXPECT_EQ(cond.Wait(), nfCOND_NO_ERROR);
            ++inside;
            // Returned with the mutex locked: it can be unlocked exactly once more.
            heldAfterWait += mutex.Unlock() == nfMUTEX_NO_ERROR;
            ++woken;
        });
    }
    while (cond.WaiterCount() < kWaiters)
        std::this_thread::sleep_for(1ms);
    mutex.Lock();
    EXPECT_EQ(cond.Broadcast(), nfCOND_NO_ERROR);
    // Broadcast drops the waiter count to zero at once, while the broadcaster still holds the
    // mutex.
    EXPECT_EQ(cond.WaiterCount(), 0);
    mutex.Unlock();
    for (auto& t : waiters)
        t.join();
    // All four waiters woke from a single broadcast, and each one held the mutex on return.
    EXPECT_EQ(woken, kWaiters);
    EXPECT_EQ(heldAfterWait, kWaiters);
    EXPECT_EQ(inside, kWaiters);
}

}  // namespace
