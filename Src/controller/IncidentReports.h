// Incident reports: when the machine stops on its own (or the user asks),
// one text file in the profile's folder holds what support needs: the
// reason and time, the versions and the board's identity, the settings in
// force, and the last seconds of log lines, board status and packets
// (decoded as the packetlog program prints them), up to the fault and a
// little after it. Reports are written on a thread of their own, never on
// the polling tick; each cause writes at most one a minute, and the folder
// keeps the newest twenty.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "StatusRecorder.h"

enum class IncidentCause {
    Underrun,
    LinkLost,
    EStopOrLimit,
    MoveRefused,
    HomingOrProbe,
    StopSync,
    BoardRestart,
    SystemError,
    MotionAborted,
    UserRequest,
    Count,
};

const char* IncidentCauseName(IncidentCause cause);

constexpr const char* kIncidentPrefix = "VEXL-incident-";
constexpr const char* kIncidentSuffix = ".txt";

struct IncidentSources {
    std::string folder; // where the files go, with its trailing separator
    // Taken when the incident is reported, on the reporting thread.
    std::function<std::string()> identity;
    std::function<std::string()> settings;
    // A packet-log image of the packets between two monotonic times.
    std::function<std::vector<uint8_t>(int64_t, int64_t)> packets;
    const StatusRecorder* statuses = nullptr;
    // A report was written (the file's name): for the status line.
    std::function<void(const std::string&)> written;
};

class IncidentReporter {
public:
    static constexpr int64_t kBeforeNs = 10'000'000'000LL;
    static constexpr int64_t kAfterNs = 2'000'000'000LL;
    static constexpr int64_t kPerCauseNs = 60'000'000'000LL;
    static constexpr size_t kKeep = 20;

    explicit IncidentReporter(IncidentSources sources);
    // Writes what is still pending (without its after-window) and ends the thread.
    ~IncidentReporter();
    IncidentReporter(const IncidentReporter&) = delete;
    IncidentReporter& operator=(const IncidentReporter&) = delete;

    // Automatic reports on or off (the user's request always writes).
    void SetEnabled(bool on) { m_enabled = on; }
    // Any thread. False when reports are off or the cause wrote less than a
    // minute ago.
    bool Report(IncidentCause cause, const std::string& reason);
    // Waits until every report asked for so far is written (at most ms);
    // the path of the last one written, empty for none.
    std::string WaitWritten(int ms);

    // The text of a report; the folder's housekeeping. For tests too.
    struct Pending {
        IncidentCause cause = IncidentCause::UserRequest;
        std::string reason;
        int64_t monoNs = 0;
        int64_t wallMs = 0;
        std::string identity;
        std::string settings;
    };
    std::string Compose(const Pending& p, int64_t toNs) const;
    static void KeepNewest(const std::string& folder, size_t keep);

private:
    void Run();
    std::string WriteOne(const Pending& p, int64_t toNs);

    IncidentSources m_sources;
    std::atomic<bool> m_enabled{true};
    std::mutex m_lock; // guards everything below
    std::condition_variable m_wake;
    std::deque<Pending> m_pending;
    std::array<int64_t, size_t(IncidentCause::Count)> m_lastNs{};
    std::array<bool, size_t(IncidentCause::Count)> m_haveLast{};
    bool m_stop = false;
    bool m_busy = false;
    std::string m_lastWritten;
    std::thread m_thread;
};
