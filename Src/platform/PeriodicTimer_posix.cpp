// The periodic timer as a thread sleeping to absolute CLOCK_MONOTONIC
// deadlines. A sleep is cut into slices of at most kStopLatencyNs so that a
// stop request is seen soon even with a long period; the tick itself is
// still taken at its deadline.
#include "PeriodicTimer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <pthread.h>
#include <time.h>

#include "ThreadName.h"

namespace platform {

namespace {

constexpr int64_t kStopLatencyNs = 20 * 1000000;

int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

struct PeriodicTimer::State {
    std::mutex control; // serialises Start and Stop from outside the timer thread
    // Guarded by control; written only while no timer thread is alive:
    pthread_t thread{};
    bool joinable = false;
    Callback callback;
    int64_t periodNs = 0;
    std::string threadName;

    std::atomic<bool> stopRequested{false};
    std::atomic<bool> running{false};
    std::atomic<uint64_t> overruns{0};
    // Set when the timer was destroyed from its own callback: nobody will
    // join the thread, so it detaches itself.
    std::atomic<bool> detachOnExit{false};
};

namespace {

// The state of the timer whose callback this thread is running, if any.
thread_local const PeriodicTimer::State* tCurrentTimer = nullptr;

// Sleeps until the deadline; false when a stop was requested meanwhile.
bool SleepUntil(const PeriodicTimer::State& state, int64_t deadlineNs) {
    for (;;) {
        if (state.stopRequested.load(std::memory_order_acquire))
            return false;
        int64_t nowNs = NowNs();
        if (nowNs >= deadlineNs)
            return true;
        int64_t wakeNs = std::min(deadlineNs, nowNs + kStopLatencyNs);
        timespec ts{time_t(wakeNs / 1000000000), long(wakeNs % 1000000000)};
        // EINTR just loops; the deadline is absolute.
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    }
}

void* TimerThread(void* arg) {
    // Take over the reference Start handed us.
    std::shared_ptr<PeriodicTimer::State> state(
        std::move(*static_cast<std::shared_ptr<PeriodicTimer::State>*>(arg)));
    delete static_cast<std::shared_ptr<PeriodicTimer::State>*>(arg);
    tCurrentTimer = state.get();
    NameThisThread(state->threadName);

    const int64_t periodNs = state->periodNs;
    int64_t deadlineNs = NowNs() + periodNs;
    while (SleepUntil(*state, deadlineNs)) {
        state->callback();
        if (state->stopRequested.load(std::memory_order_acquire))
            break;
        deadlineNs += periodNs;
        int64_t nowNs = NowNs();
        if (nowNs >= deadlineNs) {
            // Late: skip to the first deadline still ahead, no catch-up calls.
            int64_t missed = (nowNs - deadlineNs) / periodNs + 1;
            deadlineNs += missed * periodNs;
            state->overruns.fetch_add(uint64_t(missed), std::memory_order_relaxed);
        }
    }
    tCurrentTimer = nullptr;
    if (state->detachOnExit.load(std::memory_order_acquire))
        pthread_detach(pthread_self());
    return nullptr;
}

} // namespace

PeriodicTimer::PeriodicTimer(std::string threadName) : state_(std::make_shared<State>()) {
    state_->threadName = std::move(threadName);
}

PeriodicTimer::~PeriodicTimer() {
    if (tCurrentTimer == state_.get()) {
        // Destroyed by its own callback: the thread cannot wait for itself.
        state_->stopRequested.store(true, std::memory_order_release);
        state_->running.store(false, std::memory_order_release);
        state_->detachOnExit.store(true, std::memory_order_release);
        return;
    }
    Stop();
}

bool PeriodicTimer::Start(uint32_t periodMs, Callback callback) {
    // From inside its own callback the timer is running by definition.
    if (periodMs == 0 || !callback || tCurrentTimer == state_.get())
        return false;
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.control);
    if (s.running.load(std::memory_order_acquire))
        return false;
    if (s.joinable) {
        // Stopped from its callback earlier; that thread is on its way out.
        pthread_join(s.thread, nullptr);
        s.joinable = false;
    }
    s.callback = std::move(callback);
    s.periodNs = int64_t(periodMs) * 1000000;
    s.stopRequested.store(false, std::memory_order_relaxed);
    s.overruns.store(0, std::memory_order_relaxed);
    s.running.store(true, std::memory_order_release);

    auto* ref = new std::shared_ptr<State>(state_);
    if (pthread_create(&s.thread, nullptr, TimerThread, ref) != 0) {
        delete ref;
        s.running.store(false, std::memory_order_release);
        s.callback = nullptr;
        return false;
    }
    s.joinable = true;
    return true;
}

void PeriodicTimer::Stop() {
    State& s = *state_;
    if (tCurrentTimer == &s) {
        // Inside the callback: waiting for ourselves would never end.
        s.stopRequested.store(true, std::memory_order_release);
        s.running.store(false, std::memory_order_release);
        return;
    }
    std::lock_guard<std::mutex> lock(s.control);
    s.stopRequested.store(true, std::memory_order_release);
    if (s.joinable) {
        pthread_join(s.thread, nullptr);
        s.joinable = false;
        s.callback = nullptr;
    }
    s.running.store(false, std::memory_order_release);
}

bool PeriodicTimer::IsRunning() const {
    return state_->running.load(std::memory_order_acquire);
}

uint64_t PeriodicTimer::Overruns() const {
    return state_->overruns.load(std::memory_order_relaxed);
}

} // namespace platform
