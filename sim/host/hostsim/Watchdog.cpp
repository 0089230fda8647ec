/*
 * Runs a thread that waits out the given seconds on the condition variable and calls the expiry
 * callback unless the destructor disarms it first.
 */
#include "Watchdog.h"

#include <chrono>

Watchdog::Watchdog(int seconds, std::function<void()> onExpiry) {
    // Zero or negative seconds start no thread, so the destructor's joinable check skips the join.
    if (seconds <= 0)
        return;
    thread_ = std::thread([this, seconds, onExpiry = std::move(onExpiry)] {
        std::unique_lock lock(mutex_);
        const bool disarmed =
            wake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return disarmed_; });
        if (!disarmed)
            onExpiry();
    });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(mutex_);
        disarmed_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}
