// A periodic callback on a thread of its own, the counterpart of a
// multimedia timer. Ticks keep to a fixed grid of deadlines one period apart;
// a callback that runs past one or more deadlines does not get them later as
// a burst of calls: they are skipped and counted as overruns.
//
// Start, Stop and IsRunning may be called from any thread. Stop from inside
// the callback only marks the timer stopped (the thread ends when the
// callback returns); from any other thread it also waits for a callback in
// progress to return. The destructor stops the timer; the callback may even
// destroy its own timer, once no other thread is still inside one of its calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class PeriodicTimer {
public:
    using Callback = std::function<void()>;

    // The timer's thread carries threadName (see ThreadName.h).
    explicit PeriodicTimer(std::string threadName = "vexl-timer");
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Calls callback every periodMs, the first time one period from now.
    // False when already running, for a zero period or an empty callback, or
    // when the thread cannot be started.
    bool Start(uint32_t periodMs, Callback callback);
    void Stop();
    bool IsRunning() const;
    // Deadlines skipped because a callback was still running, since Start.
    uint64_t Overruns() const;

    // What the timer shares with its thread; defined by the implementation.
    struct State;

private:
    // Shared with the timer thread, so that the thread never touches a timer
    // that was destroyed from inside its own callback.
    std::shared_ptr<State> state_;
};

} // namespace platform
