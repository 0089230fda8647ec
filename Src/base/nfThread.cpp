// nfMutex, nfSemaphore and nfCondition on POSIX threads.
#include "nfThread.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <atomic>
#include <pthread.h>
#include <thread>
#include <semaphore.h>

#include "DebugLog.h"
#include "nfThreadReport.h"

// ---------------------------------------------------------------- mutex

class nfMutexInternal {
public:
    nfMutexInternal() {
        // The object's address is used as the name in error reports, and writing at most sizeof
        // m_name - 1 bytes keeps the last byte zero.
        std::snprintf(m_name, sizeof m_name - 1, "nfMutex%p", static_cast<void*>(this));
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        // Recursive, and an unlock by a thread that does not own it fails.
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        // m_created holds pthread's result: -1 before init, 0 on success, otherwise the error
        // code.
        m_created = pthread_mutex_init(&m_mutex, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~nfMutexInternal() {
        // Only a mutex that was initialised is destroyed.
        if (m_created == 0) {
            int err = pthread_mutex_destroy(&m_mutex);
            if (err != 0)
                nfReportApiError(__LINE__, "CloseHandle(mutex)", err);
        }
    }
    bool Created() const { return m_created == 0; }
    int CreateError() const { return m_created; }
    const char* Name() const { return m_name; }

    int Lock() {
        int err = pthread_mutex_lock(&m_mutex);
        if (err != 0) {
            nfReportApiError(__LINE__, "WaitForSingleObject(mutex)", err);
            return nfMUTEX_MISC_ERROR;
        }
        // Owner and depth are recorded only after the lock is held. m_owner is atomic because
        // Unlock reads it from any thread before it holds anything.
        m_owner = std::this_thread::get_id();
        // The depth counts recursive locks: two locks from one thread give 2, and the owner is
        // cleared only when the depth is back at 0.
        ++m_depth;
        return nfMUTEX_NO_ERROR;
    }

    int Unlock() {
        // Only the owner may release it; anyone else fails and the owner
        // keeps it, as the system's kernel mutexes behave.
        if (m_owner.load() != std::this_thread::get_id()) {
            vexlLog::Write(LOG_ERROR, "nfMutexInternal::Unlock() release(%s) failed", m_name);
            nfReportApiError(__LINE__, "ReleaseMutex()", EPERM);
            return nfMUTEX_MISC_ERROR;
        }
        // The owner is cleared before the real unlock, so the next thread to take the mutex
        // records its own id afterwards.
        if (--m_depth == 0)
            m_owner = std::thread::id();
        int err = pthread_mutex_unlock(&m_mutex);
        if (err == 0)
            return nfMUTEX_NO_ERROR;
        nfReportApiError(__LINE__, "ReleaseMutex()", err);
        return nfMUTEX_MISC_ERROR;
    }

private:
    pthread_mutex_t m_mutex;
    std::atomic<std::thread::id> m_owner{};
    int m_depth = 0;  // guarded by m_mutex
    int m_created = -1;
    char m_name[40] = {};
};

// If initialisation failed, m_internal stays null, and every later Lock and Unlock reports an
// assert and returns nfMUTEX_NOT_INIT.
nfMutex::nfMutex() : m_internal(new nfMutexInternal) {
    if (!m_internal->Created()) {
        nfReportAssert("nfMutex::nfMutex", "m_internal", m_internal->Name());
        nfReportApiError(__LINE__, "CreateMutex()", m_internal->CreateError());
        delete m_internal;
        m_internal = nullptr;
    }
}

nfMutex::~nfMutex() { delete m_internal; }

int nfMutex::Lock() {
    if (m_internal == nullptr) {
        nfReportAssert("nfMutex::Lock", "m_internal", "nfMutex::Lock(): not initialized");
        return nfMUTEX_NOT_INIT;
    }
    return m_internal->Lock();
}

int nfMutex::Unlock() {
    if (m_internal == nullptr) {
        nfReportAssert("nfMutex::Unlock", "m_internal", "nfMutex::Unlock(): not initialized");
        return nfMUTEX_NOT_INIT;
    }
    return m_internal->Unlock();
}

// ---------------------------------------------------------------- semaphore

class nfSemaphoreInternal {
public:
    nfSemaphoreInternal() {
        std::snprintf(m_name, sizeof m_name - 1, "nfSemaphore%p", static_cast<void*>(this));
        // The semaphore is private to the process and starts at 0, so the first Wait blocks until
        // a Post; on failure m_created keeps errno.
        m_created = sem_init(&m_sem, 0, 0) == 0 ? 0 : errno;
    }
    ~nfSemaphoreInternal() {
        if (m_created == 0 && sem_destroy(&m_sem) != 0)
            nfReportApiError(__LINE__, "CloseHandle(semaphore)", errno);
    }
    bool Created() const { return m_created == 0; }
    int CreateError() const { return m_created; }
    const char* Name() const { return m_name; }

    int Wait() {
        // A wait interrupted by a signal (EINTR) is retried; any other failure is reported and
        // ends the wait.
        for (;;) {
            if (sem_wait(&m_sem) == 0)
                return nfSEMA_NO_ERROR;
            if (errno != EINTR)
                break;
        }
        nfReportApiError(__LINE__, "WaitForSingleObject(semaphore)", errno);
        return nfSEMA_MISC_ERROR;
    }

    int Post() {
        if (sem_post(&m_sem) == 0)
            return nfSEMA_NO_ERROR;
        // An overflow of the semaphore's count is returned as its own code without a report.
        if (errno == EOVERFLOW)
            return nfSEMA_OVERFLOW;
        nfReportApiError(__LINE__, "ReleaseSemaphore", errno);
        return nfSEMA_MISC_ERROR;
    }

private:
    sem_t m_sem;
    int m_created = -1;
    char m_name[40] = {};
};

// On failure the error code and name go into an assert report, and m_internal is left null, so
// Wait and Post return nfSEMA_INVALID.
nfSemaphore::nfSemaphore() : m_internal(new nfSemaphoreInternal) {
    if (!m_internal->Created()) {
        char msg[160];
        std::snprintf(msg, sizeof msg,
                      "Error %d: %s, Failed to create named semaphore \"%s\" in "
                      "nfSemaphore::nfSemaphore",
                      m_internal->CreateError(), "sem_init failed", m_internal->Name());
        nfReportAssert("nfSemaphore::nfSemaphore", "Assert failure", msg);
        nfReportApiError(__LINE__, "CreateSemaphore()", m_internal->CreateError());
        delete m_internal;
        m_internal = nullptr;
    }
}

nfSemaphore::~nfSemaphore() { delete m_internal; }

int nfSemaphore::Wait() {
    if (m_internal == nullptr) {
        nfReportAssert("nfSemaphore::Wait", "m_internal", "nfSemaphore::Wait(): not initialized");
        return nfSEMA_INVALID;
    }
    return m_internal->Wait();
}

int nfSemaphore::Post() {
    if (m_internal == nullptr) {
        nfReportAssert("nfSemaphore::Post", "m_internal", "nfSemaphore::Post(): not initialized");
        return nfSEMA_INVALID;
    }
    return m_internal->Post();
}

// ---------------------------------------------------------------- condition

class nfConditionInternal {
public:
    explicit nfConditionInternal(nfMutex& mutex) : m_mutex(mutex) {}

    // The condition works only when the caller's mutex and both internal objects were created.
    bool Ok() const { return m_mutex.m_internal != nullptr && m_sema.IsOk() && m_private.IsOk(); }

    int Wait() {
        // The waiter is counted under m_private before the caller's mutex is released, so any
        // Broadcast that comes after that release already counts it.
        m_private.Lock();
        ++m_waiters;
        m_private.Unlock();
        m_mutex.Unlock();
        // A broadcast between the unlock above and this wait is not lost: the
        // semaphore keeps its count.
        int sts = m_sema.Wait();
        // The caller's mutex is taken again before returning, on success and on failure alike.
        m_mutex.Lock();
        // On success Broadcast has already removed this waiter from the count; only a failed wait
        // removes itself.
        if (sts == nfSEMA_NO_ERROR)
            return nfCOND_NO_ERROR;
        m_private.Lock();
        --m_waiters;
        m_private.Unlock();
        return sts == nfSEMA_TIMEOUT ? nfCOND_TIMEOUT : nfCOND_MISC_ERROR;
    }

    int Broadcast() {
        nfMutexLocker lock(m_private);
        // One post is made per counted waiter, so each thread waiting at the moment of the call
        // gets one wake, and threads that wait later are not woken. Example: three waiters give
        // three posts and leave the count at 0.
        while (m_waiters > 0) {
            // If a post fails, the remaining waiters stay counted.
            if (m_sema.Post() != nfSEMA_NO_ERROR)
                return nfCOND_MISC_ERROR;
            --m_waiters;
        }
        return nfCOND_NO_ERROR;
    }

    int Waiters() {
        nfMutexLocker lock(m_private);
        return m_waiters;
    }

private:
    // The number of waits not yet matched by a post.
    int m_waiters = 0;  // guarded by m_private
    nfMutex m_private;
    // The caller's mutex, which this object does not own.
    nfMutex& m_mutex;
    nfSemaphore m_sema;
};

// If any part failed, m_internal stays null, so Wait and Broadcast report an assert and return
// nfCOND_INVALID.
nfCondition::nfCondition(nfMutex& mutex) : m_internal(new nfConditionInternal(mutex)) {
    if (!m_internal->Ok()) {
        delete m_internal;
        m_internal = nullptr;
    }
}

nfCondition::~nfCondition() { delete m_internal; }

int nfCondition::Wait() {
    if (m_internal == nullptr) {
        nfReportAssert("nfCondition::Wait", "m_internal", "nfCondition::Wait(): not initialized");
        return nfCOND_INVALID;
    }
    return m_internal->Wait();
}

int nfCondition::Broadcast() {
    if (m_internal == nullptr) {
        nfReportAssert("nfCondition::Broadcast", "m_internal",
                       "nfCondition::Broadcast(): not initialized");
        return nfCOND_INVALID;
    }
    return m_internal->Broadcast();
}

// A condition that failed to build reports 0 waiters.
int nfCondition::WaiterCount() const { return m_internal ? m_internal->Waiters() : 0; }
