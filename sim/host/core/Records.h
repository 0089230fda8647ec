// What the plug-ins handed to the host: log window lines, last-error texts and
// plug-in registrations, in arrival order, for hostsim and the tests to read.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

struct LogRecord {
    int32_t inst = 0;
    std::string text;
};

struct Registration {
    int32_t pluginId = 0;
    int32_t type = 0;
    std::string developer;
    std::string description;
    std::string version;
};

// Keeps the newest entries of an unbounded stream; indexes stay absolute, so
// a reader that remembers a count still finds the entries after it.
template <typename T> class History {
public:
    explicit History(size_t capacity) : capacity_(capacity) {}
    void Add(T item) {
        items_.push_back(std::move(item));
        if (items_.size() > capacity_) {
            items_.pop_front();
            ++first_;
        }
    }
    int64_t Count() const { return first_ + static_cast<int64_t>(items_.size()); }
    const T* At(int64_t index) const {
        if (index < first_ || index >= Count())
            return nullptr;
        return &items_[static_cast<size_t>(index - first_)];
    }
    void Clear() {
        items_.clear();
        first_ = 0;
    }

private:
    size_t capacity_;
    int64_t first_ = 0;
    std::deque<T> items_;
};

class Records {
public:
    static constexpr int kInstances = 6;

    void AddLog(int32_t inst, std::string text);
    void AddLastError(int32_t inst, std::string text);
    void AddRegistration(Registration registration);

    int32_t LogCount() const;
    bool GetLog(int32_t index, LogRecord* out) const;
    int32_t LastErrorCount() const;
    bool GetLastError(int32_t index, LogRecord* out) const;
    int32_t RegistrationCount() const;
    bool GetRegistration(int32_t index, Registration* out) const;
    // The newest registration of a plug-in id.
    bool FindRegistration(int32_t pluginId, Registration* out) const;
    // The newest last-error text of an instance 0..5 (empty when none).
    std::string LastErrorOf(int32_t inst) const;

    // A host function called with an instance's plain number after the
    // instance handle was handed out (a host with handles expects them).
    void HandOutInstanceHandle(int32_t inst);
    void NotePlainInstanceCall(int32_t inst, const char* function);
    // The functions so called, each once, in order of first call.
    std::string PlainInstanceCalls() const;

    void SetEcho(bool on);
    void Clear();

private:
    mutable std::mutex mutex_;
    bool echo_ = false;
    History<LogRecord> log_{200000};
    History<LogRecord> lastErrors_{20000};
    History<Registration> registrations_{1000};
    std::array<std::string, kInstances> lastErrorOf_;
    std::array<bool, kInstances> handleHandedOut_{};
    std::deque<std::string> plainInstanceCalls_;  // bounded, unique
};
