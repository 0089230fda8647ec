// The board's positions fed back to the host: positions and speeds every
// tick, still motors answered, the move under way; positions pushed to the
// host after the motion device starts, after a stop and after a zeroing;
// the position log.
#include <chrono>
#include <cstdio>
#include <thread>

#include "DebugLog.h"
#include "HostCallReport.h"
#include "DidazIraDevice.h"
#include "ExtraLog.h"
#include "NameTables.h"
#include "SafeMessage.h"
#include "StatusNames.h"
#include "vexlClock.h"
#include "vexlMotion.h"

namespace {

constexpr const char* kUpdate = "UpdateMotionToMach() ";
constexpr uint32_t kStopSyncGiveUpMs = 1500;

}  // namespace

vexlMotion::vexlMotion(MINSTANCE inst, MINSTANCE boxInst, DidazIraDevice& device,
                       MotionHost& host, vexlExtraLog& motionLog, vexlExtraLog& positionLog,
                       const vexlClock& clock)
    : m_inst(inst),
      m_boxInst(boxInst),
      m_device(device),
      m_host(host),
      m_motionLog(motionLog),
      m_positionLog(positionLog),
      m_clock(clock) {}

void vexlMotion::UpdateMotionToMach(const StatusSnapshot& polled) {
    nfMutexLocker lock(m_mutex);
    // A position set since the tick's poll (a zeroing on a host thread) is
    // in the device's copy: the old one must not go back to the host.
    const StatusSnapshot current = m_device.GetStatus();
    const StatusSnapshot& status = current.positionsSet != polled.positionsSet ? current : polled;
    // Positions not read yet in this tick show as -99999 in the still lines.
    Positions read{-99999, -99999, -99999, -99999};
    int still = 0;
    for (int m = 0; m < kMotors; ++m) {
        const int32_t p = status.valid ? status.positions[size_t(m)] : 0;
        read[size_t(m)] = p;
        Report(std::string(kUpdate) + "mcMotionSetPos(" + std::to_string(m) + ", " +
                   std::to_string(p) + ")",
               mcMotionSetPos(m_inst, m, double(p)));
        const double v = m_device.GetMotorVelocity(m);
        char vel[48];
        std::snprintf(vel, sizeof vel, "%g", v);
        Report(std::string(kUpdate) + "msMotionSetVel(" + std::to_string(m) + ", " + vel + ")",
               mcMotionSetVel(m_inst, m, v));
        if (v != 0.0 || p != m_sentPos[size_t(m)])
            continue;
        ++still;
        while (m_stopRequestCount[size_t(m)] > 0) {
            if (m_motionLog.IsOpen())
                m_motionLog.Printf("mcMotionSetStill(%d)\tm0(%d)=%d\tm1(%d)=%d\tm2(%d)=%d\tm3(%d)=%d\n", m,
                                   m_stopRequestCount[0], read[0], m_stopRequestCount[1], read[1],
                                   m_stopRequestCount[2], read[2], m_stopRequestCount[3], read[3]);
            vexlLog::Write(LOG_DEBUG, "%sReporting stopped motor %d to Mach, cnt=%d, pos=%ld", kUpdate,
                           m, m_stopRequestCount[size_t(m)], long(p));
            Report(std::string(kUpdate) + "msMotionSetStill(" + std::to_string(m) + ")",
                   mcMotionSetStill(m_inst, m));
            --m_stopRequestCount[size_t(m)];
        }
    }
    const int32_t moveId = status.valid ? status.moveId : -1;
    const int32_t line = status.valid ? status.gcodeLine : -1;
    if (m_motionLog.IsOpen()) {
        char hms[16];
        int ms = 0;
        vexlLog::LocalTimeOfDay(hms, ms);
        char when[32];
        std::snprintf(when, sizeof when, "%s.%03d  ", hms, ms);
        m_motionLog.Printf("mcMotionSetPos\t%s\tMoveID %ld\tGCodeLine %ld\t%d\t%d\t%d\t%d\tBufFree=%d\n",
                           when, long(moveId), long(line), read[0], read[1], read[2], read[3],
                           status.valid ? status.freeEntries : 0);
    }
    if (m_host.ProbeActive() && m_lastExType == kExNone && still == kMotors)
        vexlLog::Write(LOG_DEBUG, "%sMotors still, probe motion complete, no trigger, waiting for MSG_PROBE_DONE",
                       kUpdate);
    Report("UpdateMotionToMach mcMotionSetMoveID()", mcMotionSetMoveID(m_inst, moveId));
    if (m_syncOnStart.exchange(false)) {
        m_syncPos = read;
        SyncPositionToMach("UpdateMotionToMacb");
    }
}

int vexlMotion::SyncPositionToMach(const std::string& reason) {
    nfMutexLocker lock(m_mutex);
    char line[160];
    std::snprintf(line, sizeof line, " Syncing to position [%d,%d,%d,%d]", m_syncPos[0],
                  m_syncPos[1], m_syncPos[2], m_syncPos[3]);
    vexlLog::WriteText(reason + line, LOG_INFO);
    for (int m = 0; m < kMotors; ++m)
        Report(reason + "mcMotionSetPos", mcMotionSetPos(m_inst, m, double(m_syncPos[size_t(m)])));
    const int sts = mcMotionSync(m_inst);
    Report("SyncPositionToMach: " + reason + "msMotionSync()", sts);
    m_needSync = true;
    m_syncTries = 0;
    ++m_syncsPushed;
    // The planner reports the pushed positions at once: taken now, a move
    // queued right after (a program after a probe, say) is not mistaken for
    // a planner that never came round. Off the tick, the tick asks it.
    if (sts == kMcOk && m_host.OnPollingThread())
        TrySyncNow();
    return sts;
}

void vexlMotion::WaitForTickSync(uint32_t pushed) {
    constexpr int kStepMs = 5;
    constexpr int kWaitMs = 300;
    for (int waited = 0; waited < kWaitMs; waited += kStepMs) {
        if (m_syncsFound.load() - pushed < 0x80000000u)
            return;
        {
            nfMutexLocker lock(m_mutex);
            if (!m_needSync || m_syncTries >= kQuietSyncTries)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    }
}

void vexlMotion::RequestStartSync() { m_syncOnStart = true; }

void vexlMotion::SetMotorMasters(const MotorMasters& masters) {
    nfMutexLocker lock(m_mutex);
    m_masters = masters;
}

MotorMasters vexlMotion::Masters() {
    nfMutexLocker lock(m_mutex);
    return m_masters;
}

void vexlMotion::AdoptBoardPositions(const std::string& reason) {
    nfMutexLocker lock(m_mutex);
    for (int m = 0; m < kMotors; ++m)
        m_syncPos[size_t(m)] = m_device.GetMotorPosition(m);
    // Homing set the board's counters; a homing cut short leaves that to
    // the stop sync that follows.
    m_syncPos = SquareSlaves(m_device, m_syncPos, m_masters, false);
    vexlLog::Write(LOG_INFO, "%s, streaming from [%d,%d,%d,%d]", reason.c_str(), m_syncPos[0],
                   m_syncPos[1], m_syncPos[2], m_syncPos[3]);
    m_needSync = true;
    m_syncTries = 0;
    ++m_syncsPushed;
    if (m_host.OnPollingThread())
        TrySyncNow();
}

vexlMotion::Positions vexlMotion::TakeBoardPositions() {
    nfMutexLocker lock(m_mutex);
    for (int m = 0; m < kMotors; ++m)
        m_syncPos[size_t(m)] = m_device.GetMotorPosition(m);
    return m_syncPos;
}

void vexlMotion::RequestSync() {
    nfMutexLocker lock(m_mutex);
    m_needSync = true;
    m_syncTries = 0;
    ++m_syncsPushed;
    // As after a push of our own: a move the host queues at once must not
    // be taken for a planner that never came round.
    if (m_host.OnPollingThread())
        TrySyncNow();
}

void vexlMotion::SyncToBoard(const std::string& reason) {
    TakeBoardPositions();
    SyncPositionToMach(reason);
}

void vexlMotion::ClearStopRequests() {
    nfMutexLocker lock(m_mutex);
    m_stopRequestCount.fill(0);
}

void vexlMotion::RequestStopSync() {
    m_stopSyncRequested = m_clock.NowMs();
    m_stopSyncPending = true;
}

void vexlMotion::StopSyncLinkDown() {
    if (m_stopSyncPending)
        m_stopSyncRequested = m_clock.NowMs();
}

void vexlMotion::StopSyncStep(bool deviceStopped) {
    if (!m_stopSyncPending)
        return;
    // Another device drives the machine now: its positions are not ours to set.
    if (!m_host.PlannerOurs()) {
        vexlLog::Write(LOG_INFO, "%sstop sync dropped, not motion device", "PluginMainLoop() ");
        m_stopSyncPending = false;
        return;
    }
    if (deviceStopped) {
        vexlLog::Write(LOG_INFO, "%sdevice stopped, sync positions to Mach", "PluginMainLoop() ");
        m_stopSyncPending = false;
        nfMutexLocker lock(m_mutex);
        for (int m = 0; m < kMotors; ++m)
            m_syncPos[size_t(m)] = m_device.GetMotorPosition(m);
        // A homing cut short may have left a gantry's sides apart.
        m_syncPos = SquareSlaves(m_device, m_syncPos, m_masters, false);
        for (int m = 0; m < kMotors; ++m) {
            const int sts = m_device.SetMotorPos(m, m_syncPos[size_t(m)]);
            if (sts != 0)
                vexlLog::Write(LOG_ERROR, "%sdev stop pos sync SetMotorPos() failed, sts %d (%s)",
                               "PluginMainLoop() ", sts, DeviceStatusName(sts).c_str());
        }
        SyncPositionToMach("dev stop pos sync");
        return;
    }
    const uint32_t waited = m_clock.NowMs() - m_stopSyncRequested;
    if (waited <= kStopSyncGiveUpMs)
        return;
    vexlLog::Write(LOG_ERROR, "%s2nd timeout (%d ms) waiting for dev stopped for pos sync, aborting",
                   "PluginMainLoop() ", int(waited));
    m_stopSyncPending = false;
    // The tick goes on polling (inputs, e-stop) while the user reads this.
    ShowBoxWithoutWaiting(
        int(m_boxInst),
        "ERROR:\nThe VEXL-Zentrel-USB Plug-In was unable to synchronize the\nactual machine "
        "position to Mach4 after stopping motion.\n\nYou must perform a homing operation to "
        "resynchronize Mach4\nto the machine.  If you do not perform a homing operation then\nany "
        "motion may not move the machine where you intend it to move.",
        "VEXL-Zentrel-USB");
}

void vexlMotion::WritePositionLog() {
    nfMutexLocker lock(m_mutex);
    ++m_sampleSeq;
    if (!m_positionLog.IsOpen())
        return;
    const StatusSnapshot status = m_device.GetStatus();
    m_positionLog.Printf("%lu\t%d\t%ld\t%ld\t%ld\t%ld\n", (unsigned long)m_sampleSeq,
                         int(status.gcodeLine), long(status.positions[0]), long(status.positions[1]),
                         long(status.positions[2]), long(status.positions[3]));
}

int vexlMotion::SetMotorZero(int motor) {
    int sts = 0;
    uint32_t pushed = 0;
    {
        nfMutexLocker lock(m_mutex);
        vexlLog::Write(LOG_INFO, "SetMotorZero(%ld)", long(motor));
        sts = m_device.SetMotorPos(motor, 0);
        // Read after the SPOS: a refused zeroing leaves the board's count,
        // and the host is given that, not a zero the board never took.
        for (int m = 0; m < kMotors; ++m)
            m_syncPos[size_t(m)] = m_device.GetMotorPosition(m);
        if (sts != 0) {
            vexlLog::Write(LOG_ERROR, "MSG_SET_MOTOR_ZERO motor %ld unable to set zero, error %d",
                           long(motor), sts);
            vexlLog::StatusLine(m_inst, "Motor " + std::to_string(motor) +
                                            " could not be zeroed, error '" +
                                            DeviceStatusName(sts) + "'");
            // A reply lost after the board took it: the next status tells
            // where the board is, and the host is given that again.
            m_syncOnStart = true;
        } else {
            Report("mcMotorSetHomePos(" + std::to_string(motor) + ") from MSG_SET_MOTOR_ZERO",
                   mcMotorSetHomePos(m_inst, motor, 0));
        }
        SyncPositionToMach("SetMotorZero");
        pushed = m_syncsPushed.load();
    }
    if (!m_host.OnPollingThread())
        WaitForTickSync(pushed);
    return sts;
}

void vexlMotion::WriteClosingCounts() {
    if (m_motionLog.IsOpen())
        m_motionLog.Printf("MOVE Pkt cnt = %u, MOVE Seg cnt = %u\n", m_device.MovePacketsSent(),
                           m_device.MoveSegmentsQueued());
}

int32_t vexlMotion::LastExType() {
    nfMutexLocker lock(m_mutex);
    return m_lastExType;
}

vexlMotion::Positions vexlMotion::SentPos() {
    nfMutexLocker lock(m_mutex);
    return m_sentPos;
}

vexlMotion::Positions vexlMotion::SyncPos() {
    nfMutexLocker lock(m_mutex);
    return m_syncPos;
}

bool vexlMotion::NeedSync() {
    nfMutexLocker lock(m_mutex);
    return m_needSync;
}

std::array<int32_t, vexlMotion::kMotors> vexlMotion::StopRequestCounts() {
    nfMutexLocker lock(m_mutex);
    return m_stopRequestCount;
}

uint32_t vexlMotion::SampleSeq() {
    nfMutexLocker lock(m_mutex);
    return m_sampleSeq;
}
