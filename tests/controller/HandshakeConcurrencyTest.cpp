// The motion-device handshake: a host thread returns only once the GUI thread
// completed its own request, not on a wake-up meant for another waiter.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "vexlHandshake.h"

namespace {

using namespace std::chrono_literals;

template <typename Done>
bool WaitUntil(Done done) {
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(10ms);
    return done();
}

TEST(HandshakeConcurrency, EachWaiterReturnsWithItsOwnCompletion) {
    vexlHandshake handshake;
    std::atomic<int> posted{0};
    std::atomic<int> returned{0};
    auto host = [&] {
        handshake.Request([&] {
            ++posted;
            return true;
        });
        ++returned;
    };
    std::thread first(host);
    ASSERT_TRUE(WaitUntil([&] { return posted == 1; }));
    std::thread second(host);
    ASSERT_TRUE(WaitUntil([&] { return posted == 2; }));

    handshake.Complete();  // the first request's work
    ASSERT_TRUE(WaitUntil([&] { return returned == 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(returned, 1) << "the second waiter woke with the first completion";

    handshake.Complete();
    ASSERT_TRUE(WaitUntil([&] { return returned == 2; }));
    first.join();
    second.join();
}

TEST(HandshakeConcurrency, NothingHandedOverMeansNoWait) {
    vexlHandshake handshake;
    EXPECT_FALSE(handshake.Request([] { return false; }));
    // A completion with no request pending is not kept for a later one.
    handshake.Complete();
    std::atomic<bool> returned{false};
    std::thread host([&] {
        handshake.Request([] { return true; });
        returned = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned);
    handshake.Complete();
    ASSERT_TRUE(WaitUntil([&] { return returned.load(); }));
    host.join();
}

}  // namespace
