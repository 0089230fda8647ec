// A host thread hands work to the GUI thread and waits until that work is
// done. Requests are numbered: a waiter returns when the GUI thread has
// completed as many requests as its own number, so a wake-up for another
// waiter's request (or a spurious one) sends it back to waiting.
//
// Built on the standard condition variable, not nfCondition: with several
// waiters, one that waits again after a broadcast can take the wake-up meant
// for another (the semaphore keeps the broadcast's count), and that one then
// sleeps for ever.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class vexlHandshake {
public:
    vexlHandshake() = default;
    vexlHandshake(const vexlHandshake&) = delete;
    vexlHandshake& operator=(const vexlHandshake&) = delete;

    // Host thread: `post` hands the work over (under the lock, so that the
    // completion cannot come first) and says whether it was handed over;
    // then waits for its completion. False when nothing was handed over.
    template <typename Post>
    bool Request(Post post) {
        std::unique_lock lock(m_lock);
        if (!post())
            return false;
        const uint64_t ticket = ++m_requested;
        m_done.wait(lock, [&] { return m_completed >= ticket; });
        return true;
    }

    // GUI thread: one request's work is done.
    void Complete() {
        std::lock_guard lock(m_lock);
        if (m_completed < m_requested)
            ++m_completed;
        m_done.notify_all();
    }

private:
    std::mutex m_lock;  // guards the two counts
    std::condition_variable m_done;
    uint64_t m_requested = 0;
    uint64_t m_completed = 0;
};
