// A host thread hands work to the GUI thread and waits until that work is
// done. Requests are numbered: a waiter returns when the GUI thread has
// completed as many requests as its own number, so a wake-up for another
// waiter's request (or a spurious one) sends it back to waiting.
#pragma once

#include <cstdint>

#include "nfThread.h"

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
        nfMutexLocker lock(m_lock);
        if (!post())
            return false;
        const uint64_t ticket = ++m_requested;
        while (m_completed < ticket)
            m_done.Wait();
        return true;
    }

    // GUI thread: one request's work is done.
    void Complete() {
        nfMutexLocker lock(m_lock);
        if (m_completed < m_requested)
            ++m_completed;
        m_done.Broadcast();
    }

private:
    nfMutex m_lock;
    nfCondition m_done{m_lock};
    uint64_t m_requested = 0;  // guarded by m_lock
    uint64_t m_completed = 0;  // guarded by m_lock
};
