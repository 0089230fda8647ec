// Thread names as the system keeps them: cut to 15 characters rather than
// refused, and the timer's thread carrying the name it was given.
#include "ThreadName.h"
#include "PeriodicTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "PtySupport.h"

using namespace platform;

namespace {

// The name a fresh thread ends up with after naming itself.
std::string NameOnAThread(const std::string& name) {
    std::string seen;
    std::thread t([&] {
        NameThisThread(name);
        seen = ThisThreadName();
    });
    t.join();
    return seen;
}

TEST(ThreadNameTest, NamesAreKeptOrCutToFifteenCharacters) {
    const struct {
        const char* given;
        const char* kept;
    } cases[] = {
        {"vexl-gui", "vexl-gui"},
        {"fifteen-chars-x", "fifteen-chars-x"},
        {"sixteen-chars-xy", "sixteen-chars-x"},
        {"a-name-far-longer-than-the-system-allows", "a-name-far-long"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameOnAThread(c.given), c.kept) << c.given;
}

// The name the timer's callback finds its thread carrying.
std::string NameInCallback(PeriodicTimer& timer) {
    std::mutex lock;
    std::string seen;
    if (!timer.Start(5, [&] {
            std::lock_guard guard(lock);
            seen = ThisThreadName();
        }))
        return "(not started)";
    for (int i = 0; i < 2000; ++i) {
        {
            std::lock_guard guard(lock);
            if (!seen.empty())
                break;
        }
        testsupport::SleepMs(1);
    }
    timer.Stop();
    return seen;
}

TEST(ThreadNameConcurrency, TheTimerThreadCarriesItsName) {
    PeriodicTimer named("vexl-tick");
    EXPECT_EQ(NameInCallback(named), "vexl-tick");
    PeriodicTimer unnamed;
    EXPECT_EQ(NameInCallback(unnamed), "vexl-timer");
}

} // namespace
