// The plug-in's own mutex, semaphore and condition, shared by every thread of
// the system. Ownership is per thread and recursive: a thread may lock a mutex
// again, each lock needs its unlock, and an unlock from another thread fails
// with 6 and leaves the owner holding it.
#pragma once

// Result codes of nfMutex.
enum nfMutexError {
    nfMUTEX_NO_ERROR = 0,
    nfMUTEX_NOT_INIT = 1,
    nfMUTEX_BUSY = 3,
    nfMUTEX_MISC_ERROR = 6,
};

// Result codes of nfSemaphore.
enum nfSemaError {
    nfSEMA_NO_ERROR = 0,
    nfSEMA_INVALID = 1,
    nfSEMA_TIMEOUT = 3,
    nfSEMA_OVERFLOW = 4,
    nfSEMA_MISC_ERROR = 5,
};

// Result codes of nfCondition.
enum nfCondError {
    nfCOND_NO_ERROR = 0,
    nfCOND_INVALID = 1,
    nfCOND_TIMEOUT = 2,
    nfCOND_MISC_ERROR = 3,
};

class nfMutexInternal;
class nfSemaphoreInternal;
class nfConditionInternal;

class nfMutex {
public:
    nfMutex();
    ~nfMutex();
    nfMutex(const nfMutex&) = delete;
    nfMutex& operator=(const nfMutex&) = delete;

    int Lock();
    int Unlock();
    bool IsOk() const { return m_internal != nullptr; }

private:
    friend class nfConditionInternal;
    nfMutexInternal* m_internal;
};

// Counting semaphore; used inside nfCondition only.
class nfSemaphore {
public:
    nfSemaphore();
    ~nfSemaphore();
    nfSemaphore(const nfSemaphore&) = delete;
    nfSemaphore& operator=(const nfSemaphore&) = delete;

    int Wait();
    int Post();
    bool IsOk() const { return m_internal != nullptr; }

private:
    nfSemaphoreInternal* m_internal;
};

class nfCondition {
public:
    explicit nfCondition(nfMutex& mutex);
    ~nfCondition();
    nfCondition(const nfCondition&) = delete;
    nfCondition& operator=(const nfCondition&) = delete;

    // Call with the mutex locked; returns with it locked again.
    int Wait();
    // Wakes every thread waiting at the moment of the call.
    int Broadcast();
    bool IsOk() const { return m_internal != nullptr; }
    // Threads currently counted as waiting (for tests and diagnostics).
    int WaiterCount() const;

private:
    nfConditionInternal* m_internal;
};

// Scoped lock; unlocks only if its lock succeeded.
class nfMutexLocker {
public:
    explicit nfMutexLocker(nfMutex& mutex) : m_mutex(mutex), m_locked(mutex.Lock() == 0) {}
    ~nfMutexLocker() {
        if (m_locked)
            m_mutex.Unlock();
    }
    nfMutexLocker(const nfMutexLocker&) = delete;
    nfMutexLocker& operator=(const nfMutexLocker&) = delete;
    bool IsOk() const { return m_locked; }

private:
    nfMutex& m_mutex;
    bool m_locked;
};
