// The controller's side of incident reports and link health: what it hands
// the reporter (identity, settings, the recorders), the faults the tick
// watches for, and the link's health every ten seconds.
#include <climits>
#include <cstdio>

#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "ProfilePaths.h"
#include "SettingsKeys.h"
#include "VersionReport.h"
#include "vexlControl.h"

namespace {

constexpr int32_t kUnderrunError = 7;
constexpr int32_t kQueueEntries = 1024;

} // namespace

void vexlControl::StartIncidentReports() {
    IncidentSources sources;
    sources.folder = ProfileFolder(m_instanceValue);
    sources.identity = [this] {
        const VersionReport v = BuildVersionReport(m_instanceValue, m_device.get());
        std::string address = m_device ? m_device->Address() : std::string("none");
        return "Plug-in Version: " + v.pluginVersion + "\nFirmware Version: " + v.firmwareVersion +
               "\nBootloader Version: " + v.bootloaderVersion + "\nDevice: " + v.device +
               "\nSerial Number: " + v.serialNumber + "\nAddress: " + address +
               "\nMach4 Version: " + v.machBuild + "\nInstance: " + std::to_string(m_mInst) + "\n";
    };
    sources.settings = [this] { return settingkeys::DescribeRows(m_settings); };
    sources.packets = [this](int64_t from, int64_t to) {
        return m_device ? m_device->Recorder().LogImage(from, to) : std::vector<uint8_t>();
    };
    sources.statuses = &m_statusRecorder;
    sources.written = [this](const std::string& name) {
        vexlLog::StatusLine(m_instanceValue, "Incident report written: " + name);
    };
    m_incidents = std::make_unique<IncidentReporter>(std::move(sources));
    m_incidents->SetEnabled(m_settings.incidentReports != 0);
}

bool vexlControl::ReportIncident(IncidentCause cause, const std::string& reason) {
    if (!m_incidents)
        return false;
    // The configuration dialog may have changed the setting meanwhile.
    m_incidents->SetEnabled(m_settings.incidentReports != 0);
    return m_incidents->Report(cause, reason);
}

std::string vexlControl::SaveIncidentReportNow() {
    if (!m_incidents || !m_incidents->Report(IncidentCause::UserRequest, "Save Incident Report"))
        return {};
    return m_incidents->WaitWritten(10000);
}

// The status of each tick kept, and the faults it shows reported.
void vexlControl::WatchStatusForIncidents(const StatusSnapshot& status) {
    m_statusRecorder.Record(status);
    if (status.systemError != m_lastSystemError) {
        if (status.systemError == kUnderrunError) {
            ++m_underruns;
            ReportIncident(IncidentCause::Underrun,
                           "device system error 7 (" + status.systemErrorText + ")");
        } else if (status.systemError != 0) {
            ReportIncident(IncidentCause::SystemError, "device system error " +
                                                           std::to_string(status.systemError) +
                                                           " (" + status.systemErrorText + ")");
        }
        m_lastSystemError = status.systemError;
    }
    // The queue's low mark counts while the planner streams: once the
    // planner has stopped the queue drains on purpose.
    if (m_motionDeviceActive && m_motion && m_motion->LastExType() != -1) {
        const int depth = kQueueEntries - status.freeEntries;
        std::lock_guard<std::mutex> lock(m_healthLock);
        if (depth < m_queueLowWindow)
            m_queueLowWindow = depth;
        if (depth < m_queueLowSinceStart)
            m_queueLowSinceStart = depth;
    }
}

// A machine function gave up and turns the machine off: homing and probing
// failures are their own cause, anything else aborted the motion.
void vexlControl::ReportMachineFault(const std::string& reason) {
    const bool cycle =
        reason.find("Home") != std::string::npos || reason.find("homing") != std::string::npos ||
        reason.find("Probe") != std::string::npos || reason.find("probe") != std::string::npos;
    ReportIncident(cycle ? IncidentCause::HomingOrProbe : IncidentCause::MotionAborted, reason);
}

void vexlControl::WatchMotionForIncidents() {
    const int refusal = m_device->LastMoveRefusal();
    if (refusal != 0 && refusal != m_lastMoveRefusal)
        ReportIncident(IncidentCause::MoveRefused,
                       "MOVE refused with packet status " + std::to_string(refusal));
    m_lastMoveRefusal = refusal;
}

// Beside the polling statistics: the exchange's round trip in the last ten
// seconds, the queue's low mark against the lookahead, re-entries and
// underruns since the start. A queue that runs low is a slow link's first
// sign, long before an underrun: one warning says what to do.
void vexlControl::ReportLinkHealth() {
    if (!m_device)
        return;
    const RoundTripSummary trips = m_device->Recorder().TakeRoundTrips();
    const int lookahead = m_device->MotionLookahead();
    int low;
    {
        std::lock_guard<std::mutex> lock(m_healthLock);
        low = m_queueLowWindow;
        m_queueLowWindow = INT_MAX;
        m_lastRoundTrips = trips;
    }
    char queue[64];
    if (low == INT_MAX)
        std::snprintf(queue, sizeof queue, "no motion");
    else
        std::snprintf(queue, sizeof queue, "%d", low);
    vexlLog::Write(LOG_INFO,
                   "UpdatePollingStats: link round trip p50 %.2f ms, p99 %.2f ms, max %.2f ms "
                   "(%llu exchanges); queue low mark %s of a %d-entry lookahead; reenter %lu, "
                   "underruns %lu since start",
                   trips.p50Ms, trips.p99Ms, trips.maxMs, (unsigned long long)trips.count, queue,
                   lookahead, (unsigned long)m_reenterCount, (unsigned long)m_underruns);
    if (low != INT_MAX && low * 4 < lookahead && !m_lowQueueWarned) {
        m_lowQueueWarned = true;
        vexlLog::Write(LOG_WARNING,
                       "Link health: the board's queue fell to %d entries, under a quarter of "
                       "the %d-entry lookahead; the link is slow for this motion buffer: raise "
                       "the G-Code or Jog Motion Buffer (configuration dialog, Performance "
                       "Settings page)",
                       low, lookahead);
    }
}

std::string vexlControl::LinkHealthText() {
    RoundTripSummary window;
    int low;
    {
        std::lock_guard<std::mutex> lock(m_healthLock);
        window = m_lastRoundTrips;
        low = m_queueLowSinceStart;
    }
    const RoundTripSummary total =
        m_device ? m_device->Recorder().RoundTripsSinceStart() : RoundTripSummary{};
    const int lookahead = m_device ? m_device->MotionLookahead() : 0;
    char text[512];
    std::snprintf(text, sizeof text,
                  "Round trip (last 10 s): p50 %.2f ms, p99 %.2f ms, max %.2f ms\n"
                  "Round trip (since start): p50 %.2f ms, p99 %.2f ms, max %.2f ms\n"
                  "Queue low mark: %s of a %d-entry lookahead\n"
                  "Re-entries: %lu, underruns: %lu since start",
                  window.p50Ms, window.p99Ms, window.maxMs, total.p50Ms, total.p99Ms, total.maxMs,
                  low == INT_MAX ? "none yet" : std::to_string(low).c_str(), lookahead,
                  (unsigned long)m_reenterCount, (unsigned long)m_underruns);
    return text;
}
