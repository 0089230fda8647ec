// Ends the process when a job runs longer than allowed: a hung plug-in must
// not hang the scripts and tests that run hostsim.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class Watchdog {
public:
    // seconds 0: no watchdog. onExpiry runs on the watchdog's thread and is
    // expected not to return (it ends the process).
    Watchdog(int seconds, std::function<void()> onExpiry);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool disarmed_ = false;
    std::thread thread_;
};
