// A small unbounded queue between threads, and the acknowledgement a sender
// can wait for with a time limit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

template <typename T>
class MessageQueue {
public:
    void Post(T item) {
        {
            std::lock_guard lock(m_lock);
            m_items.push_back(std::move(item));
        }
        m_cv.notify_one();
    }
    // Waits until an item arrives.
    T Receive() {
        std::unique_lock lock(m_lock);
        m_cv.wait(lock, [&] { return !m_items.empty(); });
        T item = std::move(m_items.front());
        m_items.pop_front();
        return item;
    }
    // The next item if there is one, without waiting.
    std::optional<T> TryReceive() {
        std::lock_guard lock(m_lock);
        if (m_items.empty())
            return std::nullopt;
        T item = std::move(m_items.front());
        m_items.pop_front();
        return item;
    }
    void Clear() {
        std::lock_guard lock(m_lock);
        m_items.clear();
    }
    size_t Size() const {
        std::lock_guard lock(m_lock);
        return m_items.size();
    }

private:
    mutable std::mutex m_lock;  // protects m_items
    std::condition_variable m_cv;
    std::deque<T> m_items;
};

// A binary semaphore that a command's sender waits on for its acknowledgement.
class AckSemaphore {
public:
    enum Result { Ok, Timeout };
    void Post() {
        {
            std::lock_guard lock(m_lock);
            m_posted = true;
        }
        m_cv.notify_all();
    }
    Result WaitFor(std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_lock);
        return m_cv.wait_for(lock, timeout, [&] { return m_posted; }) ? Ok : Timeout;
    }

private:
    std::mutex m_lock;  // protects m_posted
    std::condition_variable m_cv;
    bool m_posted = false;
};
