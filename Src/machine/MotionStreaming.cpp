// The streaming pass: planner samples become the board's 1 ms segments,
// packed twelve to a MOVE packet, keeping the board's queue filled to the
// lookahead of the motion under way; STOP when the planner's motion ends;
// the wait for the planner to report the pushed positions after a sync.
#include <cmath>
#include <cstring>

#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "ExtraLog.h"
#include "NameTables.h"
#include "Saturate.h"
#include "StatusNames.h"
#include "vexlMotion.h"

namespace {

constexpr const char* kSend = "SendMotionData(): ";
constexpr const char* kStep = "ProcessStepData(): ";
// Used in two ways: an idle pass pulls this many planner samples, and any pass ends on an EX_NONE
// sample once at least this many have been taken.
constexpr int kIdleSamples = 15;  // samples a pass takes while idle
// The most planner samples SyncAfterStop pulls while looking for the pushed positions before it
// gives up.
constexpr int kSyncSearchSamples = 21;

// Both jog kinds share the jog buffer length, so only a change between jog and non-jog motion
// retunes the board's lookahead.
bool IsJogType(int32_t t) { return t == kExJogContinuous || t == kExJogIncremental; }

}  // namespace

// Only stores the lengths in milliseconds; the board sees them when UpdateMotionBufferLen runs at
// the next motion start or jog/non-jog change.
void vexlMotion::SetBufferLengths(int jogMs, int gcodeMs) {
    nfMutexLocker lock(m_mutex);
    m_jogBufferMs = jogMs;
    m_gcodeBufferMs = gcodeMs;
}

void vexlMotion::UpdateMotionBufferLen(int32_t exType) {
    const int len = IsJogType(exType) ? m_jogBufferMs : m_gcodeBufferMs;
    if (len <= 0 || len > 1024) {
        vexlLog::Write(LOG_ERROR, "UpdateMotionBufferLen failed, extype %d (%s), len %d, sts %d (%s)",
                       exType, ExTypeName(exType).c_str(), len, proto::DEV_INVALID_PARAMETER,
                       DeviceStatusName(proto::DEV_INVALID_PARAMETER).c_str());
        return;
    }
    // Converts milliseconds to 1 ms entries. The +0.0005 keeps floating error from truncating one
    // entry short: 250 ms gives (0.25 + 0.0005) / 0.001 = 250.5, which truncates to 250.
    const int entries = int((len / 1000.0 + 0.0005) / 0.001);
    m_device.SetMotionLookahead(entries);
    vexlLog::Write(LOG_INFO, "PGD set motion lookahead to %d ms (%d entries)", len, entries);
}

// The sample is zeroed first, so fields the planner leaves unset read as 0. The sequence counter
// advances even on failure, and any planner error disables the machine before the status is
// returned.
int vexlMotion::GetMotionPlannerData(McPlannerSample& sample, const char* label) {
    std::memset(&sample, 0, sizeof sample);
    const int sts = m_host.CyclePlanner(m_inst, &sample);
    ++m_sampleSeq;
    if (sts != kMcOk) {
        vexlLog::Write(LOG_ERROR, "GetMotionPlannerData: Error %d (%s) from planner, msg='%s'", sts,
                       HostStatusName(sts).c_str(), label);
        vexlLog::StatusLine(m_inst, "Error " + std::to_string(sts) + " (" + HostStatusName(sts) +
                                        ") from motion planner");
        m_host.DisableMachine("after motion planner error");
    }
    return sts;
}

// Puts the reason on the host's status line and disables the machine with the same text.
void vexlMotion::Abort(const std::string& text) {
    vexlLog::StatusLine(m_inst, text);
    m_host.DisableMachine(text);
}

// Examples: 2.5 gives 3, -2.5 gives -3, 2.4 gives 2. NaN and infinity are refused along with
// magnitudes above INT32_MAX.
bool vexlMotion::RoundPosition(double position, int motor, int32_t& steps) {
    // Half away from zero; a position the board's 32-bit counter cannot
    // hold stops the motion rather than wrap.
    if (!std::isfinite(position) || std::fabs(position) > 2147483647.0) {
        vexlLog::Write(LOG_ERROR, "%smotor %d position %f out of range", kStep, motor, position);
        return false;
    }
    steps = int32_t(position >= 0 ? std::trunc(position + 0.5) : std::trunc(position - 0.5));
    return true;
}

// Adopts the planner's rounded positions as what the board has been sent, without sending
// anything. A motor whose position cannot be rounded keeps its previous sentPos.
void vexlMotion::TakeSamplePositions(const McPlannerSample& sample, const std::string& label) {
    for (int m = 0; m < kMotors; ++m) {
        int32_t p = 0;
        if (!RoundPosition(sample.position[m], m, p))
            continue;
        if (p != m_sentPos[size_t(m)]) {
            vexlLog::Write(LOG_DEBUG, "%s: motor %d new pos %ld from motion planner, was %ld",
                           label.c_str(), m, long(p), long(m_sentPos[size_t(m)]));
            m_sentPos[size_t(m)] = p;
        }
    }
}

// Idle samples log -999 in place of a velocity as a marker. Each motor gets four columns (delta,
// sentPos, planner position, velocity), and the line ends with index/count within the pass.
void vexlMotion::WriteMotionRecord(const McPlannerSample& s, const int32_t velocities[kMotors],
                                   bool idle, int index, int count) {
    if (!m_motionLog.IsOpen())
        return;
    double v[kMotors];
    for (int m = 0; m < kMotors; ++m)
        v[m] = idle ? -999.0 : double(velocities[m]);
    m_motionLog.Printf(
        "%lu\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t%f\t%f\t%ld\t%ld\t%f\t%f\t%ld\t%ld\t%f\t%f\t%ld\t%ld\t%f\t%f\t%d/%d\n",
        (unsigned long)m_sampleSeq, long(s.moveId), long(s.exId), long(s.exType), long(s.gcodeLine),
        long(s.delta[0]), long(m_sentPos[0]), s.position[0], v[0], long(s.delta[1]),
        long(m_sentPos[1]), s.position[1], v[1], long(s.delta[2]), long(m_sentPos[2]),
        s.position[2], v[2], long(s.delta[3]), long(m_sentPos[3]), s.position[3], v[3], index,
        count);
}

// Returns false for a non-zero wrong cycle time (which aborts here), for a position or delta that
// does not fit 32 bits, or when the device refuses the segment. The caller decides whether to
// abort in the last three cases.
bool vexlMotion::ProcessStepData(McPlannerSample& s, int index, int count) {
    // A stop request carrying move ID 0 is given the last streamed move ID, so the board ties the
    // stop to the move under way.
    if (s.exType == kExStopRequest && s.moveId == 0) {
        s.moveId = m_lastMoveId;
        std::string text = std::string(kStep) + "Overriding exMoveId=0 with " +
                           std::to_string(m_lastMoveId) + " for EX_STOP_REQ";
        vexlLog::WriteText(text, LOG_DEBUG);
        if (m_motionLog.IsOpen())
            m_motionLog.Printf("%s\n", text.c_str());
    }
    // The cycle time must match m_cycleTime exactly. A bad value is logged once per distinct value
    // through m_lastCycleTime, and the recovery is logged once.
    if (s.cycleTime == m_cycleTime) {
        if (m_cycleTimeBad) {
            vexlLog::Write(LOG_ERROR, "%scycle time OK again, Seq %lu, MoveID %ld", kStep,
                           (unsigned long)m_sampleSeq, long(s.moveId));
            m_cycleTimeBad = false;
        }
        m_lastCycleTime = s.cycleTime;
    } else {
        m_cycleTimeBad = true;
        const bool zero = s.cycleTime == 0.0;
        if (s.cycleTime != m_lastCycleTime)
            vexlLog::Write(LOG_ERROR, "%sBad cycle time %f, expected %f, last %f, Seq %lu, MoveID %ld, %s",
                           kStep, s.cycleTime, m_cycleTime, m_lastCycleTime,
                           (unsigned long)m_sampleSeq, long(s.moveId), zero ? "overriding" : "aborting");
        // A zero cycle time is replaced with the expected one, so the velocity division below
        // never divides by zero. Any other wrong value stops the motion.
        if (!zero) {
            char text[128];
            std::snprintf(text, sizeof text, "INTERNAL ERROR: unexpected cycle time %f, aborting motion",
                          s.cycleTime);
            m_lastCycleTime = s.cycleTime;
            Abort(text);
            return false;
        }
        m_lastCycleTime = s.cycleTime;
        s.cycleTime = m_cycleTime;
    }
    // Every motor converted before any is taken: a refused one leaves the
    // sample's other motors unsent too, so sentPos stays the board's.
    int32_t targets[kMotors];
    for (int m = 0; m < kMotors; ++m) {
        if (!RoundPosition(s.position[m], m, targets[m]))
            return false;
        // Computed in 64 bits: a sentPos of -2,000,000,000 and a target of 2,000,000,000 give
        // 4,000,000,000, which is outside int32, so the sample is refused.
        const int64_t delta = int64_t(targets[m]) - int64_t(m_sentPos[size_t(m)]);
        if (delta > INT32_MAX || delta < INT32_MIN)
            return false;
        s.delta[m] = int32_t(delta);
    }
    int32_t velocities[kMotors];
    for (int m = 0; m < kMotors; ++m) {
        m_sentPos[size_t(m)] = targets[m];
        // Velocity comes from the planner's unrounded positions per cycle. For example, 100.0 then
        // 100.5 with a cycle time of 0.001 gives 500. Each stop request counted here is answered
        // later by mcMotionSetStill once the motor sits still at sentPos.
        velocities[m] = SaturatedInt32((s.position[m] - m_lastPlannerPos[size_t(m)]) / s.cycleTime);
        if (s.stopRequest[m] != 0) {
            ++m_stopRequestCount[size_t(m)];
            vexlLog::Write(LOG_DEBUG, "%smotor %d request stop #%d, exMoveId %ld, endpos %ld, exType=%ld (%s)",
                           kStep, m, m_stopRequestCount[size_t(m)], long(s.moveId),
                           long(m_sentPos[size_t(m)]), long(s.exType), ExTypeName(s.exType).c_str());
        }
    }
    WriteMotionRecord(s, velocities, false, index, count);
    return m_device.AddMoveDataEx(s.moveId, s.gcodeLine, s.delta, velocities);
}

// Pulls up to kSyncSearchSamples samples and succeeds only on one whose positions equal m_syncPos
// exactly with exType EX_NONE. The exact double comparison can match because the pushed positions
// were whole steps. delivered tells the caller that s holds at least one sample.
bool vexlMotion::SyncAfterStop(McPlannerSample& s, bool& delivered, bool quiet) {
    const char* label = "After sync";
    // The quiet search (the tick's own tries) keeps its lines to DEBUG and
    // leaves a planner error to the pass that runs once enabled.
    const int level = quiet ? LOG_DEBUG : LOG_INFO;
    delivered = false;
    for (int k = 0; k < kSyncSearchSamples; ++k) {
        if (quiet) {
            std::memset(&s, 0, sizeof s);
            const int sts = m_host.CyclePlanner(m_inst, &s);
            ++m_sampleSeq;
            if (sts != kMcOk) {
                vexlLog::Write(LOG_DEBUG, "%sError %d (%s) from planner, msg='%s'", kSend, sts,
                               HostStatusName(sts).c_str(), label);
                return false;
            }
        } else if (GetMotionPlannerData(s, label) != kMcOk) {
            return false;
        }
        delivered = true;
        char line[320];
        std::snprintf(line, sizeof line, "%s: %s motion pos[%.4f,%.4f,%.4f,%.4f], repStop[%d,%d,%d,%d]%s",
                      label, ExTypeName(s.exType).c_str(), s.position[0], s.position[1],
                      s.position[2], s.position[3], s.stopRequest[0], s.stopRequest[1],
                      s.stopRequest[2], s.stopRequest[3],
                      s.syncOutputQueue != -1 ? ", with Sync Outputs" : "");
        vexlLog::WriteText(line, level);
        bool equal = true;
        for (int m = 0; m < kMotors; ++m)
            equal = equal && s.position[m] == double(m_syncPos[size_t(m)]);
        if (!equal)
            continue;
        // A position match while motion is still under way does not count, and the search goes on.
        if (s.exType == kExNone) {
            vexlLog::Write(level, "Got sync'd pos from motion planner");
            return true;
        }
        vexlLog::Write(level, "Got sync'd pos but exType is %s', waiting for EX_NONE",
                       ExTypeName(s.exType).c_str());
    }
    vexlLog::Write(quiet ? LOG_DEBUG : LOG_ERROR, "Too many discarded motion samples after sync");
    return false;
}

// The refusal is cleared each time it is seen. The abort happens only while the machine is
// enabled, because a disabled machine is already stopped.
void vexlMotion::ReportRefusal() {
    const int refusal = m_device.LastMoveRefusal();
    if (refusal == 0)
        return;
    m_device.ClearMoveRefusal();
    // The board did not take what was sent: host and board positions part
    // from here, so the machine stops and is synchronised again.
    if (m_host.MachineEnabled())
        Abort("Motion data refused by the device, error '" + PacketStatusName(refusal) +
              "', aborting motion");
}

// SendMotionData streams nothing while the machine is disabled, so this is where a pending sync is
// searched for in that state.
void vexlMotion::SyncWhileDisabled() {
    nfMutexLocker lock(m_mutex);
    if (m_needSync && !m_host.MachineEnabled())
        TrySyncNow();
}

// Callers hold m_mutex. Returns true once the planner has reported the pushed positions.
// m_syncTries caps the quiet search, and each new push or SyncFound resets it.
bool vexlMotion::TrySyncNow() {
    // Positions pushed while another device moves the machine (a stop
    // sync before the motion device started): no planner of ours to ask.
    if (!m_host.PlannerOurs() || m_syncTries >= kQuietSyncTries)
        return false;
    McPlannerSample s;
    bool delivered = false;
    if (!SyncAfterStop(s, delivered, true)) {
        // A few tries, then one line: the pass after the next enable asks
        // once more and disables if the planner still does not come round.
        if (++m_syncTries == kQuietSyncTries)
            vexlLog::Write(LOG_WARNING,
                           "%sno sync'd pos from motion planner after %d tries, "
                           "asking again once enabled",
                           kSend, kQuietSyncTries);
        return false;
    }
    vexlLog::Write(LOG_INFO, "%safter sync, restarted", kSend);
    TakeSamplePositions(s, std::string(kSend) + " After Sync");
    // The partial MOVE packet is dropped so no segment built before the sync goes out. The last
    // planner state is seeded so the next velocity starts from the synced position.
    SyncFound();
    m_device.ClearMovePacket();
    m_lastExType = s.exType;
    m_lastMoveId = s.moveId;
    for (int m = 0; m < kMotors; ++m)
        m_lastPlannerPos[size_t(m)] = s.position[m];
    return true;
}

// Setting m_syncsFound to m_syncsPushed is what releases WaitForTickSync on a host thread. Callers
// hold m_mutex.
void vexlMotion::SyncFound() {
    m_needSync = false;
    m_syncTries = 0;
    m_syncsFound = m_syncsPushed.load();
}

// One streaming pass per tick. restart only returns the state to idle and clears any refusal the
// board left.
void vexlMotion::SendMotionData(bool restart) {
    nfMutexLocker lock(m_mutex);
    if (restart) {
        vexlLog::Write(LOG_INFO, "%srestarted", kSend);
        m_lastExType = kExNone;
        m_device.ClearMoveRefusal();
        return;
    }
    // While a probe trigger is reported, no samples are pulled, so the planner stays where it is
    // until the probe is resolved.
    if (m_host.ProbeActive() && m_host.ProbeTriggerReported()) {
        if (!m_probePauseLogged)
            vexlLog::Write(LOG_INFO, "%spausing probe motion from planner", kSend);
        m_probePauseLogged = true;
        return;
    }
    m_probePauseLogged = false;
    m_device.ClearMovePacket();
    // An idle pass pulls kIdleSamples to notice a start; a moving pass pulls as many as the
    // board's queue wants.
    int n = m_lastExType == kExNone ? kIdleSamples : m_device.PointsWanted();
    bool sendStop = false, announced = false, done = false, earlyEndLogged = false;
    McPlannerSample s;
    for (int i = 0; i < n && !done; ++i) {
        if (!m_host.MachineEnabled()) {
            vexlLog::Write(LOG_INFO, "%sterminating, Mach disabled", kSend);
            m_device.ClearMovePacket();
            return;
        }
        int32_t t;
        // A pending sync makes this pass a search only, and done ends the pass whether or not the
        // search succeeded.
        if (m_needSync) {
            bool delivered = false;
            if (!SyncAfterStop(s, delivered, false)) {
                Abort("No synchronized position from motion planner");
            } else {
                vexlLog::Write(LOG_INFO, "%safter sync, restarted", kSend);
            }
            if (delivered)
                TakeSamplePositions(s, std::string(kSend) + " After Sync");
            SyncFound();
            m_device.ClearMovePacket();
            done = true;
            if (!delivered)
                break;
            t = s.exType;
        } else {
            if (GetMotionPlannerData(s, "Normal Motion") != kMcOk)
                break;
            t = s.exType;
            if (t != m_lastExType) {
                vexlLog::Write(LOG_DEBUG, "%sNew motion type %d (%s), was %d (%s)", kSend, t,
                               ExTypeName(t).c_str(), m_lastExType, ExTypeName(m_lastExType).c_str());
                // Threading starts only if the host accepts it, and leaving threading must send
                // its end marker, or the machine is disabled.
                if (t == kExThread && !m_host.ThreadingStart())
                    break;
                if (m_lastExType == kExThread && !m_device.AddMoveDataStopThreading()) {
                    vexlLog::Write(LOG_ERROR, "%sError sending end of threading", kSend);
                    vexlLog::StatusLine(m_inst, "Error ending THREADING motion");
                    m_host.DisableMachine("EX_THREAD");
                    break;
                }
            }
            if (m_lastExType == kExNone) {
                if (t == kExStopRequest)
                    vexlLog::Write(LOG_WARNING, "%sstop request while idle", kSend);
                if (t != kExNone) {
                    vexlLog::Write(LOG_INFO, "%smotion started, type %d (%s)", kSend, t,
                                   ExTypeName(t).c_str());
                    UpdateMotionBufferLen(t);
                    if (t == kExProbe) {
                        vexlLog::Write(LOG_INFO, "%sMotion planner STARTING PROBE motion", kSend);
                        if (!m_host.ProbeStartCheck())
                            break;
                    }
                    // The i samples already pulled count toward n. For example, i = 3 and 200
                    // points wanted gives n = 203, so 200 more are pulled.
                    n = m_device.PointsWanted() + i;
                    vexlLog::Write(LOG_MOTION, "%stransition to sending %d points (free %d)", kSend,
                                   n, m_device.FreeEntries());
                    announced = true;
                }
            } else if (t == kExNone) {
                if (m_lastExType == kExProbe)
                    vexlLog::Write(LOG_INFO, "%send of PROBE motion data, %s", kSend,
                                   m_host.ProbeActive() ? "no trigger yet" : "after trigger");
                vexlLog::Write(LOG_INFO, "%smotion planner stopped, lastMoveID %ld, calc pos m0=%ld m1=%ld m2=%ld m3=%ld",
                               kSend, long(m_lastMoveId), long(m_sentPos[0]), long(m_sentPos[1]),
                               long(m_sentPos[2]), long(m_sentPos[3]));
                if (!earlyEndLogged)
                    vexlLog::Write(LOG_MOTION, "%searly end of motion data, sent %d of %d (free %d)",
                                   kSend, i, n, m_device.FreeEntries());
                earlyEndLogged = true;
                sendStop = true;
            } else if (IsJogType(t) != IsJogType(m_lastExType) && t != kExStopRequest) {
                vexlLog::Write(LOG_INFO, "%smotion type changed, was %d (%s), now %d (%s)", kSend,
                               m_lastExType, ExTypeName(m_lastExType).c_str(), t,
                               ExTypeName(t).c_str());
                UpdateMotionBufferLen(t);
            }
            if (t != kExNone) {
                if (!announced) {
                    vexlLog::Write(LOG_MOTION, "%ssending %d points (free %d)", kSend, n,
                                   m_device.FreeEntries());
                    announced = true;
                }
                // Synchronous outputs are handed over before this sample's steps are queued.
                if (s.syncOutputQueue != -1 && !m_host.ProcessSyncOutputs(s.syncOutputQueue)) {
                    Abort("INTERNAL ERROR: Unable to send synchronous outputs");
                    break;
                }
                if (!ProcessStepData(s, i, n)) {
                    if (m_host.MachineEnabled())
                        Abort(m_device.LastMoveRefusal() != 0
                              ? "Motion data refused by the device, error '" +
                                    PacketStatusName(m_device.LastMoveRefusal()) + "', aborting motion"
                                  : "Unable to queue motion data(1), aborting motion");
                    m_device.ClearMoveRefusal();
                    break;
                }
            } else {
                // The first EX_NONE after motion is still sent as step data, carrying the last
                // delta to the planner's end position. Later idle samples are only logged and
                // adopted.
                if (m_lastExType != kExNone && !ProcessStepData(s, i, n)) {
                    if (m_host.MachineEnabled())
                        Abort("Unable to queue motion data(2), aborting motion");
                    m_device.ClearMoveRefusal();
                    break;
                }
                WriteMotionRecord(s, s.delta, true, i, n);
                TakeSamplePositions(s, std::string(kSend) + " EX_NONE");
            }
        }
        // Recorded after each sample, because the next velocity and type transition are computed
        // against it.
        m_lastExType = t;
        m_lastMoveId = s.moveId;
        for (int m = 0; m < kMotors; ++m)
            m_lastPlannerPos[size_t(m)] = s.position[m];
        // Once kIdleSamples have been taken, an EX_NONE sample ends the pass even if the pass
        // began in motion.
        if (t == kExNone && i >= kIdleSamples) {
            vexlLog::Write(LOG_INFO, "%sending loop on EX_NONE and i(%d) > minmovecnt(%d), sendstop=%d",
                           kSend, i, kIdleSamples, int(sendStop));
            done = true;
        }
    }
    if (!m_host.MachineEnabled()) {
        vexlLog::Write(LOG_INFO, "%sterminating, Mach disabled", kSend);
        m_device.ClearMovePacket();
        return;
    }
    // The end of motion goes out even when the last MOVE got no answer: the
    // board may have taken it, and without the STOP it would run dry.
    const int moveSts = m_device.EndMovePacket();
    // The STOP is skipped only when the board could not be reached at all.
    if (sendStop && moveSts != proto::DEV_CANNOT_COMMUNICATE) {
        vexlLog::Write(LOG_DEBUG, "pgd::StopMotion( %s )", "queue empty");
        m_device.SendSTOP();
    }
    ReportRefusal();
}
