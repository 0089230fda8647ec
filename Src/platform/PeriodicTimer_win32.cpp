// The periodic timer on Windows: a thread of its own that waits for absolute
// deadlines on the performance counter, with the system timer resolution
// raised (timeBeginPeriod) while it runs so that a wait ends within a
// millisecond of its deadline. The wait is on a stop event, so Stop is seen
// at once whatever the period.
#include "PeriodicTimer.h"

#include <atomic>
#include <mutex>
#include <process.h>
#include <windows.h>
#include <mmsystem.h>

#include "Clock.h"
#include "ThreadName.h"

namespace platform {

struct PeriodicTimer::State {
    std::mutex control; // serialises Start and Stop from outside the timer thread
    // Guarded by control; written only while no timer thread is alive:
    HANDLE thread = nullptr;
    Callback callback;
    int64_t periodNs = 0;
    std::string threadName;

    HANDLE stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> running{false};
    std::atomic<uint64_t> overruns{0};
    // Set when the timer was destroyed from its own callback: nobody will
    // wait for the thread, so it lets go of its handle itself.
    std::atomic<bool> detachOnExit{false};

    ~State() {
        if (stopEvent != nullptr)
            CloseHandle(stopEvent);
    }
};

namespace {

// The state of the timer whose callback this thread is running, if any.
thread_local const PeriodicTimer::State* tCurrentTimer = nullptr;

// The finest resolution the system timer offers, at least 1 ms.
UINT FinestResolution() {
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof caps) != MMSYSERR_NOERROR)
        return 1;
    return caps.wPeriodMin > 1 ? caps.wPeriodMin : 1;
}

// Waits until the deadline; false when a stop was requested meanwhile.
bool SleepUntil(const PeriodicTimer::State& state, int64_t deadlineNs) {
    for (;;) {
        if (state.stopRequested.load(std::memory_order_acquire))
            return false;
        const int64_t leftNs = deadlineNs - MonotonicNs();
        if (leftNs <= 0)
            return true;
        // Whole milliseconds, rounded up: a tick is never early.
        const DWORD waitMs = DWORD((leftNs + 999999) / 1000000);
        if (WaitForSingleObject(state.stopEvent, waitMs) == WAIT_OBJECT_0)
            return false;
    }
}

unsigned __stdcall TimerThread(void* arg) {
    // Take over the reference Start handed us.
    std::shared_ptr<PeriodicTimer::State> state(
        std::move(*static_cast<std::shared_ptr<PeriodicTimer::State>*>(arg)));
    delete static_cast<std::shared_ptr<PeriodicTimer::State>*>(arg);
    tCurrentTimer = state.get();
    NameThisThread(state->threadName);
    const UINT resolution = FinestResolution();
    const bool raised = timeBeginPeriod(resolution) == TIMERR_NOERROR;

    const int64_t periodNs = state->periodNs;
    int64_t deadlineNs = MonotonicNs() + periodNs;
    while (SleepUntil(*state, deadlineNs)) {
        state->callback();
        if (state->stopRequested.load(std::memory_order_acquire))
            break;
        deadlineNs += periodNs;
        int64_t nowNs = MonotonicNs();
        if (nowNs >= deadlineNs) {
            // Late: skip to the first deadline still ahead, no catch-up calls.
            int64_t missed = (nowNs - deadlineNs) / periodNs + 1;
            deadlineNs += missed * periodNs;
            state->overruns.fetch_add(uint64_t(missed), std::memory_order_relaxed);
        }
    }
    if (raised)
        timeEndPeriod(resolution);
    tCurrentTimer = nullptr;
    if (state->detachOnExit.load(std::memory_order_acquire)) {
        CloseHandle(state->thread);
        state->thread = nullptr;
    }
    return 0;
}

// Waits for the thread to end and lets go of it.
void Join(PeriodicTimer::State& s) {
    WaitForSingleObject(s.thread, INFINITE);
    CloseHandle(s.thread);
    s.thread = nullptr;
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
    if (s.running.load(std::memory_order_acquire) || s.stopEvent == nullptr)
        return false;
    if (s.thread != nullptr) {
        // Stopped from its callback earlier; that thread is on its way out.
        Join(s);
    }
    s.callback = std::move(callback);
    s.periodNs = int64_t(periodMs) * 1000000;
    ResetEvent(s.stopEvent);
    s.stopRequested.store(false, std::memory_order_relaxed);
    s.overruns.store(0, std::memory_order_relaxed);
    s.running.store(true, std::memory_order_release);

    auto* ref = new std::shared_ptr<State>(state_);
    // Created suspended so the handle is stored before the thread can look at it.
    uintptr_t h = _beginthreadex(nullptr, 0, TimerThread, ref, CREATE_SUSPENDED, nullptr);
    if (h == 0) {
        delete ref;
        s.running.store(false, std::memory_order_release);
        s.callback = nullptr;
        return false;
    }
    s.thread = reinterpret_cast<HANDLE>(h);
    ResumeThread(s.thread);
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
    SetEvent(s.stopEvent);
    if (s.thread != nullptr) {
        Join(s);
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
