// Writing incident reports.
#include "IncidentReports.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Clock.h"
#include "DebugLog.h"
#include "LogRecorder.h"
#include "PacketLogProgram.h"
#include "PacketLogReader.h"

namespace {

// "HH:MM:SS.mmm" of a wall time, local.
std::string TimeOfDay(int64_t wallMs) {
    // The milliseconds come from wallMs % 1000; a failed local-time conversion still keeps them
    // behind question marks.
    const time_t seconds = time_t(wallMs / 1000);
    tm local{};
    char text[32];
    if (localtime_r(&seconds, &local) == nullptr)
        std::snprintf(text, sizeof text, "??:??:??.%03d", int(wallMs % 1000));
    else
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                      local.tm_sec, int(wallMs % 1000));
    return text;
}

// The date and time for the file's name: sorts as it is written.
std::string NameStamp(int64_t wallMs) {
    const time_t seconds = time_t(wallMs / 1000);
    tm local{};
    // An all-zero stamp of the same width is used when local time cannot be had, so the name keeps
    // its shape.
    char text[40] = "00000000-000000.000";
    if (localtime_r(&seconds, &local) != nullptr)
        std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d.%03d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                      int(wallMs % 1000));
    return text;
}

std::string DateText(int64_t wallMs) {
    const time_t seconds = time_t(wallMs / 1000);
    tm local{};
    char text[64];
    // strftime returns 0 when the text did not fit; either failure gives the fixed placeholder
    // rather than a partial date.
    if (localtime_r(&seconds, &local) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
        return "**Date Not Available**";
    char ms[8];
    std::snprintf(ms, sizeof ms, ".%03d", int(wallMs % 1000));
    return std::string(text) + ms;
}

bool IsReportName(const std::string& name) {
    const std::string prefix = kIncidentPrefix;
    const std::string suffix = kIncidentSuffix;
    // A name counts only with the prefix, the suffix and at least one character between them.
    return name.size() > prefix.size() + suffix.size() &&
           name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

const char* IncidentCauseName(IncidentCause cause) {
    switch (cause) {
    case IncidentCause::Underrun:
        return "motion queue underrun";
    case IncidentCause::LinkLost:
        return "link lost";
    case IncidentCause::EStopOrLimit:
        return "e-stop or limit";
    case IncidentCause::MoveRefused:
        return "move refused by the board";
    case IncidentCause::HomingOrProbe:
        return "homing or probe failure";
    case IncidentCause::StopSync:
        return "stop synchronisation gave up";
    case IncidentCause::BoardRestart:
        return "board restarted";
    case IncidentCause::SystemError:
        return "board system error";
    case IncidentCause::MotionAborted:
        return "motion aborted";
    case IncidentCause::UserRequest:
        return "requested by the user";
    // Count only sizes the tables; it and any value outside the enum fall through to "unknown".
    case IncidentCause::Count:
        break;
    }
    return "unknown";
}

IncidentReporter::IncidentReporter(IncidentSources sources) : m_sources(std::move(sources)) {
    m_thread = std::thread([this] { Run(); });
}

IncidentReporter::~IncidentReporter() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // With m_stop set, Run writes whatever is still queued without waiting out its
        // after-window and then leaves; join waits for that.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool IncidentReporter::Report(IncidentCause cause, const std::string& reason) {
    const bool user = cause == IncidentCause::UserRequest;
    if (!user && !m_enabled)
        return false;
    const int64_t now = platform::MonotonicNs();
    const size_t slot = size_t(cause);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stop)
            return false;
        // Per-cause throttle: a cause reported at 0 s is refused at 30 s and taken again at 60 s,
        // while the user's request skips it. The time is claimed under the lock before anything is
        // queued, so two threads racing on one cause give one report.
        if (!user && m_haveLast[slot] && now - m_lastNs[slot] < kPerCauseNs)
            return false;
        m_haveLast[slot] = true;
        m_lastNs[slot] = now;
    }
    Pending p;
    p.cause = cause;
    p.reason = reason;
    p.monoNs = now;
    p.wallMs = vexlLogRecorder::WallMs();
    // Identity and settings are gathered outside the lock, so the writer thread is not held up
    // while these callbacks run.
    if (m_sources.identity)
        p.identity = m_sources.identity();
    if (m_sources.settings)
        p.settings = m_sources.settings();
    vexlLog::Write(LOG_INFO, "Incident (%s): %s; report follows", IncidentCauseName(cause),
                   reason.c_str());
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pending.push_back(std::move(p));
    }
    m_wake.notify_all();
    return true;
}

std::string IncidentReporter::WaitWritten(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lock(m_lock);
    // Waits for an empty queue with no write in flight, or for the deadline; after a timeout the
    // path may belong to an earlier report.
    m_wake.wait_until(lock, until, [&] { return m_pending.empty() && !m_busy; });
    return m_lastWritten;
}

void IncidentReporter::Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    while (true) {
        m_wake.wait(lock, [&] { return m_stop || !m_pending.empty(); });
        // The queue can only be empty here after a wake by m_stop, so the thread ends only once
        // everything queued is written.
        if (m_pending.empty())
            break;
        // The user's report holds what is there now; a fault's waits for
        // the seconds after it (cut short by the end).
        const Pending& front = m_pending.front();
        const int64_t due =
            front.cause == IncidentCause::UserRequest ? front.monoNs : front.monoNs + kAfterNs;
        // A fault at 100 s is written at 102 s and covers 90 s to 102 s; the time is checked again
        // because waits also wake early or on new reports.
        while (!m_stop && platform::MonotonicNs() < due)
            m_wake.wait_for(lock, std::chrono::nanoseconds(due - platform::MonotonicNs()));
        Pending p = std::move(m_pending.front());
        m_pending.pop_front();
        // The entry is already off the queue, so m_busy keeps WaitWritten from returning while the
        // file is written with the lock released.
        m_busy = true;
        lock.unlock();
        // A write hurried by m_stop covers only up to the moment it happens, not the full
        // after-window.
        const std::string path = WriteOne(p, std::min(due, platform::MonotonicNs()));
        lock.lock();
        m_busy = false;
        if (!path.empty())
            m_lastWritten = path;
        m_wake.notify_all();
    }
}

std::string IncidentReporter::WriteOne(const Pending& p, int64_t toNs) {
    const std::string text = Compose(p, toNs);
    std::string name = kIncidentPrefix + NameStamp(p.wallMs) + kIncidentSuffix;
    std::error_code ec;
    // A name already taken gets "-2", "-3" and so on after the same stamp, up to "-99".
    for (int n = 2; std::filesystem::exists(m_sources.folder + name, ec) && n < 100; ++n)
        name = kIncidentPrefix + NameStamp(p.wallMs) + "-" + std::to_string(n) + kIncidentSuffix;
    const std::string path = m_sources.folder + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // Checking the stream after close catches open, write and flush failures alike; an unwritten
    // report skips pruning and the callback.
    if (!out) {
        vexlLog::Write(LOG_ERROR, "Could not write incident report '%s'", path.c_str());
        return {};
    }
    vexlLog::Write(LOG_INFO, "Incident report written to '%s'", path.c_str());
    KeepNewest(m_sources.folder, kKeep);
    if (m_sources.written)
        m_sources.written(name);
    return path;
}

std::string IncidentReporter::Compose(const Pending& p, int64_t toNs) const {
    // Status rows, log lines and packets are all cut to the same window, starting 10 s before the
    // incident.
    const int64_t fromNs = p.monoNs - kBeforeNs;
    std::ostringstream out;
    out << "VEXL-Zentrel-USB incident report\n"
        << "Reason: " << IncidentCauseName(p.cause) << ": " << p.reason << "\n"
        << "Time: " << DateText(p.wallMs) << "\n"
        << "Covers: " << kBeforeNs / 1000000000 << " s before the incident to "
        << (toNs - p.monoNs) / 1000000 << " ms after it\n\n"
        << "== Identity ==\n"
        << p.identity << "\n"
        << "== Settings in force ==\n"
        << p.settings << "\n";

    out << "== Board status per tick (t: ms from the incident) ==\n"
        << "t\tclock\tpos0\tpos1\tpos2\tpos3\tfree\tmoveId\tflags\tsysErr\tinputs\n";
    if (m_sources.statuses != nullptr) {
        for (const StatusRow& r : m_sources.statuses->Between(fromNs, toNs)) {
            char line[256];
            // The t column is signed milliseconds from the incident, so a row a quarter second
            // before shows -250.
            std::snprintf(line, sizeof line,
                          "%+lld\t%lu\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t0x%04x\t%ld\t0x%08lx\n",
                          (long long)((r.monoNs - p.monoNs) / 1000000),
                          (unsigned long)r.deviceTimeMs, (long)r.positions[0], (long)r.positions[1],
                          (long)r.positions[2], (long)r.positions[3], (long)r.freeEntries,
                          (long)r.moveId, unsigned(r.flags), (long)r.systemError,
                          (unsigned long)r.inputs);
            out << line;
        }
    }

    out << "\n== Log lines, every level ==\n";
    bool marked = false;
    for (const vexlLogRecorder::Line& line : vexlLogRecorder::Between(fromNs, toNs)) {
        // The marker goes before the first log line at or after the incident; with no such line no
        // marker appears.
        if (!marked && line.monoNs >= p.monoNs) {
            out << "----- incident at " << TimeOfDay(p.wallMs) << " -----\n";
            marked = true;
        }
        out << TimeOfDay(line.wallMs) << " [" << vexlLog::LevelNameOf(line.level)
            << "]: " << line.text << "\n";
    }

    out << "\n== Packets, decoded as packetlog prints them ==\n"
        << "# incident at " << TimeOfDay(p.wallMs) << "\n";
    if (m_sources.packets) {
        const std::vector<uint8_t> image = m_sources.packets(fromNs, toNs);
        packetlog::PacketLogContents log;
        const packetlog::PacketLogParse parsed =
            packetlog::ParsePacketLog(image.data(), image.size(), log);
        // Whatever the parse left in `log` is printed, then a note when the parse did not fully
        // succeed.
        packetlog::PrintPacketLog(log, packetlog::ProgramOptions{}, out);
        if (parsed != packetlog::PacketLogParse::Ok)
            out << "# " << packetlog::PacketLogParseText(parsed) << "\n";
    }
    out << "\n---  End  ---\n";
    return out.str();
}

void IncidentReporter::KeepNewest(const std::string& folder, size_t keep) {
    std::error_code ec;
    std::vector<std::string> names;
    // A missing or unreadable folder sets ec and yields no entries, so nothing is removed.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (IsReportName(name))
            names.push_back(name);
    }
    if (names.size() <= keep)
        return;
    // The fixed-width stamps put the oldest names first; with 23 reports and keep 20, indices 0 to
    // 2 are removed.
    std::sort(names.begin(), names.end());
    for (size_t i = 0; i + keep < names.size(); ++i)
        std::filesystem::remove(folder + names[i], ec);
}
