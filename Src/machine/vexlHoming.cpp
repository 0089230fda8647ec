// Homing requests, the per-tick follow-up and the end of an axis's homing.
#include "vexlHoming.h"

#include <cmath>
#include <cstdio>

#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "HostCallReport.h"
#include "MachineBoxes.h"
#include "MachineLayout.h"
#include "NameTables.h"
#include "Saturate.h"
#include "SlaveSquaring.h"
#include "StatusNames.h"
#include "StatusSnapshot.h"
#include "vexlMotion.h"

namespace {

constexpr const char* kCaption = "VEXL-Zentrel-USB Homing";
constexpr const char* kUpdate = "HomingUpdate: ";
constexpr const char* kDone = "HomeDone: ";
// These are the refusal results. Besides them, HomeAxis can return kMcOk for a started homing, and
// QueueMotors can pass a board status through unchanged when queueing a motor fails.
constexpr int32_t kResultNoMotor = -14;
constexpr int32_t kResultTooManyMotors = -13;
constexpr int32_t kResultFailed = -18;
// Ticks (15 ms each) a motor may fail its release or report no homing
// state before its axis fails.
constexpr int kMaxRetries = 20;

// Builds every axis failure text, used by refuse and Fail: for an axis named A and text T it gives
// "A-axis homing error, T".
std::string AxisText(const std::string& name, const std::string& text) {
    return name + "-axis homing error, " + text;
}

// This box is shown before the request is refused when this axis's home input is also used by
// another axis and a home switch of this axis currently reads active.
std::string SharedSwitchBox(const std::string& axis) {
    return "ERROR\nMultiple HOME switches share the same input and at least one of\n"
           "those home switches are active.  The VEXL-Zentrel-USB cannot\ndetermine if the " +
           axis + " axis is currently on its home switch nor when the\n" + axis +
           " axis hits its home switch.\n\nPlease manually jog the machine so that all axis are "
           "off of their\nhome switches.  Then re-start the homing sequence.";
}

// This box is shown when the axis's home switch shares an input with a limit switch and that home
// switch currently reads active.
std::string HomeAndLimitBox(const std::string& axis) {
    return "ERROR\nThe " + axis +
           " axis has its HOME switch and one or more or its LIMIT switches\nconnected to the "
           "same input, and that input is active.  The VEXL-Zentrel-USB\ncannot safely move the "
           "axis off of the home/limit switch.\n\nPlease manually jog the machine so that the axis "
           "is off of its\nhome and limit switches.  Then re-start the homing sequence.";
}

// The offset in counts, half away from zero.
int32_t HomePosition(double offset, double countsPerUnit) {
    // The ±0.5 follows the offset's sign. For example, offset 0.00125 at 2000 counts/unit gives
    // 2.5 counts, which becomes 3.0 before SaturatedInt32; offset -0.00125 gives -3.0.
    const double counts = offset * countsPerUnit;
    return SaturatedInt32(counts + (offset < 0 ? -0.5 : 0.5));
}

} // namespace

vexlHoming::vexlHoming(MINSTANCE inst, MINSTANCE boxInst, DidazIraDevice& device, MotionHost& host,
                       vexlMotion& motion)
    : m_inst(inst), m_boxInst(boxInst), m_device(device), m_host(host), m_motion(motion) {
    // Names are cached for every axis index once, so AxisName needs no lookup while the mutex is
    // held.
    for (int a = 0; a < kMcMaxAxes; ++a)
        m_names[size_t(a)] = ::AxisName(a);
}

// No bounds check: callers pass only axes in 0..kMcMaxAxes-1, as HomeAxis checks before using one.
std::string vexlHoming::AxisName(int axis) const {
    return m_names[size_t(axis)];
}

HomingInfo vexlHoming::Info(int axis) {
    nfMutexLocker lock(m_mutex);
    // A copy is taken under the mutex. An out-of-range axis gets a default record: not active, no
    // error, every motor -1.
    return axis >= 0 && axis < kMcMaxAxes ? m_info[size_t(axis)] : HomingInfo{};
}

// Keeps m_activeAxes equal to the number of active records. The counter moves only when the flag
// flips, so a repeated call cannot count an axis twice. Callers hold m_mutex.
void vexlHoming::SetActive(int axis, bool on) {
    HomingInfo& info = m_info[size_t(axis)];
    if (bool(info.active) == on)
        return;
    info.active = on;
    m_activeAxes += on ? 1 : -1;
}

void vexlHoming::ResetInfo(int axis) {
    // Clears the flag through SetActive first: overwriting the record directly would drop the
    // active flag without decrementing m_activeAxes.
    SetActive(axis, false);
    m_info[size_t(axis)] = HomingInfo{};
}

int32_t vexlHoming::HomeAxis(int32_t axis, const Axes& axes) {
    vexlLog::Write(LOG_INFO, "Home request axis %d", axis);
    // The host's axis number indexes the records: one out of range is
    // refused before anything is touched.
    if (axis < 0 || axis >= kMcMaxAxes) {
        vexlLog::Write(LOG_ERROR, "Home request for invalid axis %d, refused", axis);
        // Even a refused out-of-range axis is reported complete with failure (status 0) to the
        // host.
        Report("HomeAxis mcAxisHomeCompleteWithStatus",
               mcAxisHomeCompleteWithStatus(m_inst, axis, 0));
        return kResultFailed;
    }
    nfMutexLocker lock(m_mutex);
    const std::string name = AxisName(axis);
    // Without the lock the records cannot be touched. The host is told the axis failed and the
    // machine is disabled.
    if (!lock.IsOk()) {
        vexlLog::Write(LOG_ERROR,
                       "Homing axis %d lock failed, aborting & EStop, "
                       "mcAxisHomeCompleteWithStatus(FALSE)",
                       axis);
        mcAxisHomeCompleteWithStatus(m_inst, axis, 0);
        vexlLog::StatusLine(m_inst, "Internal Homing Error, axis '" + name + "' lock failed");
        m_host.DisableMachine("homing infomutex lock failed");
        return kResultFailed;
    }
    // A second request for an axis that homes must not reset the running
    // one: its motors would stay queued on the board, their slots taken,
    // and the first request would never end.
    // Nor may it report the axis failed: the host would take the running
    // homing for ended while the board goes on with it.
    if (m_info[size_t(axis)].active) {
        vexlLog::Write(LOG_WARNING, "Home(%d) while the axis is homing, request refused", axis);
        return kResultFailed;
    }
    // Drops the previous request's error, reason, retries and motor lists, so this request starts
    // clean.
    ResetInfo(axis);
    HomingInfo& info = m_info[size_t(axis)];
    const vexAxisInfo& record = axes[size_t(axis)];
    // Each refusal sets the error and goes through HomeDone, which reports the failure to the
    // host. `disable` decides whether the machine is disabled too: a disabled machine and an axis
    // without motors are refused without disabling.
    auto refuse = [&](const std::string& text, bool disable, int32_t result) {
        info.error = 1;
        HomeDone(axis, text, disable);
        return result;
    };
    if (!m_device.MachineEnabled()) {
        vexlLog::Write(LOG_WARNING, "Home(%d) while machine disabled, aborting", axis);
        return refuse("Unexpected homing request while Mach4 is disabled, ignoring", false,
                      kResultFailed);
    }
    if (!record.valid)
        return refuse(AxisText(name, "could not read configuration"), true, kResultFailed);
    if (!record.isHomeable)
        return refuse(AxisText(name, "axis is flagged as 'not homable'"), true, kResultFailed);
    vexlLog::Write(LOG_INFO, "Home axis %d found %d motors", axis, record.motorCount);
    if (record.motorCount == 0)
        return refuse(AxisText(name, "axis has no motors, ignoring HOME operation"), false,
                      kResultNoMotor);
    if (record.motorCount > 2)
        return refuse(AxisText(name, "axis has " + std::to_string(record.motorCount) +
                                         " motors, we support 2 max"),
                      true, kResultTooManyMotors);
    if (!record.allHaveHomeSwitch)
        return refuse(AxisText(name, "missing or invalid home switch configuration"), true,
                      kResultFailed);
    if (!record.slaveHomeSwitchMatch)
        return refuse(AxisText(name, "axis motors must use SAME HOME switch"), true, kResultFailed);
    if (!record.slaveHomePolarityMatch)
        return refuse(AxisText(name, "axis motors must use same HOME 'Low Active' setting"), true,
                      kResultFailed);
    // A shared home input alone is not refused; it matters only while one of this axis's home
    // switches reads active.
    if (CheckMultipleHomeSwt(record, axes) && CheckHomeSwitchActive(record)) {
        ShowMachineBox(m_boxInst, SharedSwitchBox(name), kCaption);
        return refuse(AxisText(name, "multiple HOME switches on same input, manually jog all off "
                                     "home switches"),
                      true, kResultFailed);
    }
    if (record.homeSharesLimit && CheckHomeSwitchActive(record)) {
        ShowMachineBox(m_boxInst, HomeAndLimitBox(name), kCaption);
        return refuse(AxisText(name, "HOME and LIMIT switches on same input, manually jog off home "
                                     "switch"),
                      true, kResultFailed);
    }
    const McAxisInfo& host = record.hostAxis;
    vexlLog::Write(LOG_DEBUG,
                   "Home info for axis %d from struct\ndir %d, offset %f, speed%% %f, HomeInPlace "
                   "(auto zero) %d\nSoftlimit enable %d, max %f, min %f, used %d",
                   axis, host.homeDirection, host.homeOffset, host.homeSpeedPercent,
                   host.homeInPlace, host.softEnabled, host.softMax, host.softMin, host.enabled);
    // Motors an earlier homing may have left on the board are released
    // first: the board refuses to queue them again, and a start would move
    // one left queued.
    m_device.Homing_SettleReleases();
    // QueueMotors sets the error and releases its motors itself on failure. Only a fully queued
    // axis is started.
    int32_t result = QueueMotors(axis, record);
    if (result == kMcOk && !info.error) {
        const int sts = m_device.HomeStartQueue();
        if (sts != 0) {
            // The start failed: the queued motors are released so that a later start does not move
            // them.
            ReleaseQueued(axis);
            info.error = 1;
            HomeDone(axis,
                     "Error " + std::to_string(sts) + " (" + DeviceStatusName(sts) +
                         ") starting HOME for axis '" + name + "', aborting HOME cmd",
                     true);
            result = kResultFailed;
        }
    }
    bool queued = false;
    // Any motor entry still at or above 0 means motors sit queued and started. Every failure path
    // above has set them back to -1.
    for (int32_t id : info.motorId)
        queued = queued || id >= 0;
    if (result == kMcOk && queued) {
        SetActive(axis, true);
        vexlLog::Write(LOG_INFO, "Homing axis %d started OK", axis);
        // Marks that a homing ran, so HomingUpdate syncs the planner once every axis has ended, or
        // FailActiveAxes adopts board positions after a disable.
        m_homingStarted = true;
    }
    return result;
}

// Step 5: one HOME request per motor, master first. A failure releases the
// motors already queued, so that no later start moves them.
int32_t vexlHoming::QueueMotors(int axis, const vexAxisInfo& record) {
    // Only the first two motors are queued, master first, matching HomeAxis's limit of two.
    HomingInfo& info = m_info[size_t(axis)];
    const std::string name = AxisName(axis);
    int32_t units = 0, defaultUnits = 0;
    // The current units are only logged; the conversion below uses the default units.
    mcCntlGetUnitsCurrent(m_inst, &units);
    mcCntlGetUnitsDefault(m_inst, &defaultUnits);
    // Bit 1 of the host's units value marks millimetres.
    const bool defaultMm = (defaultUnits & 2) != 0;
    vexlLog::Write(LOG_DEBUG, "Current units %d (%s), default units %d (%s)", units,
                   (units & 2) ? "mm" : "inches", defaultUnits, defaultMm ? "mm" : "inches");
    const McAxisInfo& host = record.hostAxis;
    for (int i = 0; i < record.motorCount && i < 2; ++i) {
        const int32_t id = record.motorId[size_t(i)];
        const McMotorInfo& motor = record.motorInfo[size_t(i)];
        // Homing speed is the motor's top speed scaled by the axis's percent, for example 600 at
        // 20% gives 120.
        const double velocity = motor.maxVelocity * host.homeSpeedPercent / 100.0;
        const double accel = motor.maxAccel;
        // With millimetre default units, counts per mm are scaled to counts per inch: 200
        // counts/mm gives 5080.
        const int stepsPerInch = SaturatedInt32(motor.countsPerUnit * (defaultMm ? 25.4 : 1.0));
        const std::string role = record.motorRole[size_t(i)];
        vexlLog::Write(LOG_INFO,
                       "Homing motor %d, vel %f, accel %f, dir %d (Reverse %d), stepsper %d", id,
                       velocity, accel, host.homeDirection, motor.reverse, stepsPerInch);
        const std::string which =
            " for axis '" + name + "' motor '" + role + "' (id " + std::to_string(id) + ")";
        int sts = m_device.Homing_SetupMotor(velocity, accel, host.homeDirection, id, stepsPerInch);
        if (sts != 0) {
            ReleaseQueued(axis);
            info.error = 1;
            std::string text = "Error " + std::to_string(sts) + " setting homing params" + which +
                               ", aborting HOME cmd";
            // The board's invalid-parameter status is reported as a homing speed below 1 count/s,
            // with the values, in place of the bare error.
            if (sts == proto::DEV_INVALID_PARAMETER) {
                char values[96];
                std::snprintf(values, sizeof values, " (velocity %g, acceleration %g)", velocity,
                              accel);
                text =
                    "Homing speed" + which + " is below 1 count/s" + values + ", aborting HOME cmd";
            }
            HomeDone(axis, text, true);
            return kResultFailed;
        }
        sts = m_device.HomeQueueMotor(id);
        if (sts != 0) {
            // The motor just set up is not yet in info.motorId, so ReleaseQueued would miss it. It
            // is released on its own, before the earlier ones.
            m_device.Homing_ReleaseMotor(id);
            ReleaseQueued(axis);
            info.error = 1;
            HomeDone(axis,
                     "Error " + std::to_string(sts) + " (" + DeviceStatusName(sts) +
                         ") queuing HOME pkt" + which + ", aborting HOME cmd",
                     true);
            // Returns the board status itself, not kResultFailed.
            return sts;
        }
        // motorId is cleared as each motor ends; axisMotor keeps the id until the axis ends, for
        // SetHomePositions and SquareAxis.
        info.motorId[size_t(i)] = id;
        info.axisMotor[size_t(i)] = id;
        if (i == 0) {
            info.masterMotorId = id;
            info.masterCountsPerUnit = motor.countsPerUnit;
        }
        info.homePos[size_t(i)] = HomePosition(host.homeOffset, motor.countsPerUnit);
    }
    return kMcOk;
}

void vexlHoming::ReleaseQueued(int axis) {
    HomingInfo& info = m_info[size_t(axis)];
    // Entries outside 0..3 are unused and skipped. Each used entry is told done on the board,
    // released locally and set to -1, even when the board refuses the done.
    for (int32_t& id : info.motorId) {
        if (id < 0 || id > 3)
            continue;
        const int sts = m_device.HomeMotorDone(id);
        if (sts != 0)
            vexlLog::Write(LOG_ERROR, "Could not release homing of motor %d, sts %d (%s)", id, sts,
                           DeviceStatusName(sts).c_str());
        m_device.Homing_ReleaseMotor(id);
        id = -1;
    }
}

void vexlHoming::HomingUpdate(const StatusSnapshot& status) {
    nfMutexLocker lock(m_mutex);
    // `idle` counts down from kMcMaxAxes: each inactive axis and each axis ending this tick
    // decrements it. With one active axis ending now, it reaches 0; if that axis still homes, it
    // stays 1.
    int idle = kMcMaxAxes;
    for (int axis = 0; axis < kMcMaxAxes; ++axis) {
        if (!m_info[size_t(axis)].active) {
            --idle;
            continue;
        }
        UpdateAxis(axis, status, idle);
    }
    // Runs once per started homing: only after every axis has ended, and m_homingStarted is then
    // cleared.
    if (m_homingStarted && idle == 0) {
        vexlLog::Write(LOG_INFO, "%sHoming done, sync motion planner (mcMotionSync)", kUpdate);
        Report("HomingUpdate mcMotionSync", mcMotionSync(m_inst));
        // The planner now starts from the homed positions: streaming must
        // take them too, or its next segment would undo the homing.
        m_motion.AdoptBoardPositions("Homing done");
        m_homingStarted = false;
    }
}

void vexlHoming::UpdateAxis(int axis, const StatusSnapshot& status, int& idle) {
    HomingInfo& info = m_info[size_t(axis)];
    bool allDone = true;
    bool othersHoming = false;
    for (int entry = 0; entry < HomingInfo::kEntries; ++entry) {
        const int32_t id = info.motorId[size_t(entry)];
        if (id < 0 || id > 3)
            continue;
        // Without a valid status each motor gets state -1, which UpdateMotor handles like any
        // state that is neither running nor ended.
        const int state = status.valid ? status.homingStates[size_t(id)] : -1;
        if (!UpdateMotor(axis, entry, state)) {
            allDone = false;
            // Tracks whether any motor of the axis is still in a running state, so that one failed
            // motor can stop the others.
            othersHoming = othersHoming || (state >= proto::home::kStateFirstRunning &&
                                            state <= proto::home::kStateLastRunning);
        }
    }
    // One side of a gantry failed: the other must not home on alone and
    // rack it. The board stops every homing motor at a STOP.
    if (info.error && othersHoming && !info.othersStopped) {
        vexlLog::Write(LOG_WARNING, "%saxis %d failed while its other motors home, stopping them",
                       kUpdate, axis);
        // Set before the STOP so that one is sent per axis, not one every tick while the other
        // motors wind down.
        info.othersStopped = true;
        m_device.SendSTOP();
    }
    if (!allDone)
        return;
    // Every motor of the axis has ended this tick. EndAxis reports the axis to the host, and
    // `idle` counts it as no longer homing.
    EndAxis(axis);
    --idle;
    double pos = 0.0;
    Report("HomingUpdate mxAxisGetPos", mcAxisGetPos(m_inst, axis, &pos));
    const int32_t master = info.masterMotorId;
    vexlLog::Write(LOG_INFO, "%sAxis %d done, axis pos %f, motor pos %d, countsper %f)", kUpdate,
                   axis, pos, master >= 0 && master <= 3 ? m_device.GetMotorPosition(master) : 0,
                   info.masterCountsPerUnit);
}

bool vexlHoming::UpdateMotor(int axis, int entry, int state) {
    HomingInfo& info = m_info[size_t(axis)];
    const int32_t id = info.motorId[size_t(entry)];
    // A running motor resets its retry count: only consecutive failing ticks count toward giving
    // up.
    if (state >= proto::home::kStateFirstRunning && state <= proto::home::kStateLastRunning) {
        info.retries[size_t(entry)] = 0;
        return false;
    }
    // States below done are neither running nor ended. The axis waits up to kMaxRetries ticks for
    // a homing state, logging only on the first.
    if (state < proto::home::kStateDone) {
        if (info.retries[size_t(entry)] == 0)
            vexlLog::Write(LOG_ERROR, "%sUnexpected axis %d motor %d HOME state %d while homing",
                           kUpdate, axis, id, state);
        if (!GiveUp(axis, entry,
                    "motor " + std::to_string(id) + " reports HOME state " + std::to_string(state) +
                        " while homing"))
            return false;
        // Queued perhaps, or its homing lost: released so that no later
        // start moves it.
        m_device.HomeMotorDone(id);
        m_device.Homing_ReleaseMotor(id);
        // Ended with no endState: it stays -1, and GiveUp has already set the error and reason.
        info.motorId[size_t(entry)] = -1;
        return true;
    }
    // Done or any later state means the motor has ended; any state other than done is logged as an
    // error.
    if (info.retries[size_t(entry)] == 0)
        vexlLog::Write(LOG_INFO, "%sHoming axis %d motor %d complete, state %d (%s)", kUpdate, axis,
                       id, state, state == proto::home::kStateDone ? "done" : "ERROR");
    const int sts = m_device.HomeMotorDone(id);
    if (sts != 0) {
        if (info.retries[size_t(entry)] == 0)
            vexlLog::Write(LOG_ERROR, "%sCould not send MOTOR DONE, motor %d sts %d", kUpdate, id,
                           sts);
        // The motor-done could not be sent. It is tried again each tick until GiveUp, after which
        // the motor is released locally anyway.
        if (!GiveUp(axis, entry,
                    "motor " + std::to_string(id) + " could not be released, error " +
                        std::to_string(sts) + " (" + DeviceStatusName(sts) + ")"))
            return false; // tried again on the next tick
    }
    // Released here in any case; one the board did not confirm is released
    // there before it homes again.
    m_device.Homing_ReleaseMotor(id);
    info.endState[size_t(entry)] = state;
    // A motor ending in any state but done fails the axis with no reason text, so HomeDone falls
    // back to the board's system error.
    if (state != proto::home::kStateDone)
        info.error = 1;
    info.motorId[size_t(entry)] = -1;
    return true;
}

bool vexlHoming::GiveUp(int axis, int entry, const std::string& text) {
    HomingInfo& info = m_info[size_t(axis)];
    // With kMaxRetries 20, ticks 1 to 20 return false and tick 21 gives up: about 315 ms at 15 ms
    // a tick.
    if (++info.retries[size_t(entry)] <= kMaxRetries)
        return false;
    vexlLog::Write(LOG_ERROR, "%saxis %d: %s, gave up after %d tries", kUpdate, axis, text.c_str(),
                   kMaxRetries);
    Fail(axis, text);
    return true;
}

void vexlHoming::Fail(int axis, const std::string& text) {
    HomingInfo& info = m_info[size_t(axis)];
    info.error = 1;
    // The first reason is kept: later failures of the same axis do not overwrite it.
    if (info.reason.empty())
        info.reason = AxisText(AxisName(axis), text);
}

// Every motor of the axis has ended. Home positions only for an axis whose
// motors all homed and all took theirs on the board; any other end leaves
// the slaves at their master's count, the one position the host can hold.
void vexlHoming::EndAxis(int axis) {
    HomingInfo& info = m_info[size_t(axis)];
    // Two separate checks, not an else: SetHomePositions can itself set the error through Fail,
    // and the axis is then squared instead.
    if (!info.error)
        SetHomePositions(axis);
    if (info.error)
        SquareAxis(axis);
    HomeDone(axis, info.reason, false);
}

bool vexlHoming::SetHomePositions(int axis) {
    HomingInfo& info = m_info[size_t(axis)];
    // Board positions are set for every motor first. The host gets them only if the board took
    // them all, so the host never holds a home position the board lacks.
    for (int entry = 0; entry < HomingInfo::kEntries; ++entry) {
        const int32_t id = info.axisMotor[size_t(entry)];
        if (id < 0 || id > 3)
            continue;
        const int32_t homePos = info.homePos[size_t(entry)];
        vexlLog::Write(LOG_INFO, "%saxis %d motor %d curpos %d, homepos %d", kUpdate, axis, id,
                       m_device.GetMotorPosition(id), homePos);
        const int sts = m_device.SetMotorPos(id, homePos);
        if (sts != 0) {
            vexlLog::Write(LOG_ERROR, "%sCould not set home pos in device for motor %d, sts %d",
                           kUpdate, id, sts);
            // The board keeps its own count: reported homed, the axis would
            // be off by the whole offset.
            Fail(axis, "the board refused the home position of motor " + std::to_string(id) +
                           ", error " + std::to_string(sts) + " (" + DeviceStatusName(sts) + ")");
            return false;
        }
    }
    // Uses axisMotor, since motorId has been cleared to -1 as each motor ended.
    for (int entry = 0; entry < HomingInfo::kEntries; ++entry) {
        const int32_t id = info.axisMotor[size_t(entry)];
        if (id < 0 || id > 3)
            continue;
        const int32_t homePos = info.homePos[size_t(entry)];
        vexlLog::Write(LOG_DEBUG, "%smcMotorSetHomePos(motor=%d, pos=%d)", kUpdate, id, homePos);
        Report(std::string(kUpdate) + "mcMotorSetHomePos(" + std::to_string(id) + ", " +
                   std::to_string(homePos) + ")",
               mcMotorSetHomePos(m_inst, id, homePos));
        vexlLog::Write(LOG_DEBUG, "%smcMotionSetPos(motor=%d, pos=%d)", kUpdate, id, homePos);
        Report(std::string(kUpdate) + "mcMotorSetPos(" + std::to_string(id) + ", " +
                   std::to_string(homePos) + ")",
               mcMotionSetPos(m_inst, id, double(homePos)));
    }
    return true;
}

void vexlHoming::SquareAxis(int axis) {
    const HomingInfo& info = m_info[size_t(axis)];
    MotorMasters masters = kNoMasters;
    const int32_t master = info.axisMotor[0];
    // All four board counts are read, not only this axis's, and passed to SquareSlaves.
    std::array<int32_t, 4> board{};
    for (int m = 0; m < 4; ++m)
        board[size_t(m)] = m_device.GetMotorPosition(m);
    for (int entry = 1; entry < HomingInfo::kEntries; ++entry) {
        const int32_t id = info.axisMotor[size_t(entry)];
        // Each slave of this axis is mapped to the master in entry 0. A slave equal to the master,
        // or any id outside 0..3, is left unmapped.
        if (id >= 0 && id <= 3 && master >= 0 && master <= 3 && id != master)
            masters[size_t(id)] = int8_t(master);
    }
    const std::array<int32_t, 4> squared = SquareSlaves(m_device, board, masters, true);
    // The host takes the squared counts for this axis's motors only.
    for (int32_t id : info.axisMotor) {
        if (id < 0 || id > 3)
            continue;
        Report(std::string(kUpdate) + "mcMotorSetPos(" + std::to_string(id) + ", " +
                   std::to_string(squared[size_t(id)]) + ")",
               mcMotionSetPos(m_inst, id, double(squared[size_t(id)])));
    }
}

void vexlHoming::HomeDone(int axis, const std::string& text, bool disable) {
    HomingInfo& info = m_info[size_t(axis)];
    // An empty text means a motor's own homing ended the axis. The board's system error, if any,
    // is then shown instead.
    if (text.empty()) {
        const StatusSnapshot status = m_device.GetStatus();
        if (status.valid && status.systemError != 0) {
            const std::string line = "Homing error '" + status.systemErrorText + "'";
            vexlLog::StatusLine(m_inst, line);
            vexlLog::WriteText(line, LOG_ERROR);
        }
    } else if (info.error) {
        vexlLog::StatusLine(m_inst, text);
        vexlLog::WriteText(text, LOG_ERROR);
    } else {
        vexlLog::WriteText(text, LOG_INFO);
    }
    vexlLog::Write(LOG_INFO, "%saxis %d complete %s", kDone, axis,
                   info.error ? "with ERROR" : "OK");
    vexlLog::Write(LOG_DEBUG, "%sCalling mcAxisHomeCompleteWithStatus(%d,%s)", kDone, axis,
                   info.error ? "FALSE" : "TRUE");
    Report("HomeDone mcAxisHomeCompleteWithStatus",
           mcAxisHomeCompleteWithStatus(m_inst, axis, info.error ? 0 : 1));
    SetActive(axis, false);
    if (disable) {
        vexlLog::Write(LOG_INFO, "%sdisabling Mach4", kDone);
        m_host.DisableMachine("HomeDone");
    }
}

void vexlHoming::FailActiveAxes() {
    nfMutexLocker lock(m_mutex);
    for (int axis = 0; axis < kMcMaxAxes; ++axis) {
        HomingInfo& info = m_info[size_t(axis)];
        if (!info.active)
            continue;
        vexlLog::Write(LOG_WARNING, "Homing axis %d interrupted by a disable", axis);
        // The board has stopped homing, so the axis's motors are released and the axis is failed.
        // The machine is already disabled, so HomeDone is not asked to disable it again.
        ReleaseQueued(axis);
        info.error = 1;
        HomeDone(axis, AxisText(AxisName(axis), "homing interrupted, machine disabled"), false);
    }
    if (m_homingStarted) {
        // Whatever moved before the stop is where the motors are now.
        m_motion.AdoptBoardPositions("Homing interrupted");
        m_homingStarted = false;
    }
}

bool vexlHoming::CheckMultipleHomeSwt(const vexAxisInfo& axis, const Axes& axes) {
    const char* prefix = "CheckMultipleHomeSwt: ";
    // Up to four non-zero home masks of this axis are collected. Further ones are logged and
    // ignored.
    std::array<uint32_t, 4> masks{};
    int count = 0;
    for (int i = 0; i < vexAxisInfo::kMaxMotors; ++i) {
        const uint32_t mask = axis.homeMask[size_t(i)];
        if (mask == 0)
            continue;
        if (count >= 4) {
            vexlLog::Write(LOG_ERROR, "%saxis #%d too many motors (index %d)", prefix, axis.axisId,
                           i);
            continue;
        }
        masks[size_t(count++)] = mask;
    }
    for (int m = 0; m < count; ++m) {
        // Each mask is compared with every motor entry of every other axis. A zero mask there
        // never matches, since only non-zero masks are collected. The first match answers true.
        for (int other = 0; other < kMcMaxAxes; ++other) {
            if (other == axis.axisId)
                continue;
            const vexAxisInfo& o = axes[size_t(other)];
            for (int j = 0; j < vexAxisInfo::kMaxMotors; ++j) {
                if (o.homeMask[size_t(j)] != masks[size_t(m)])
                    continue;
                vexlLog::Write(LOG_INFO,
                               "%smultiple home swt on same input, main axis %d, motor %d, mask "
                               "0x%x, matching axis %d, motor %d",
                               prefix, axis.axisId, m, masks[size_t(m)], other, j);
                return true;
            }
        }
    }
    return false;
}

bool vexlHoming::CheckHomeSwitchActive(const vexAxisInfo& axis) {
    const StatusSnapshot status = m_device.GetStatus();
    // Without a valid status the inputs read 0, so any switch whose idle pattern is non-zero
    // counts as active.
    const uint32_t inputs = status.valid ? status.inputs : 0;
    // A switch reads active when its masked inputs differ from its idle pattern. For example, mask
    // 0x10 with idle 0x10 is idle while the bit is set. A motor with mask 0 and idle 0 never reads
    // active.
    for (int i = 0; i < axis.motorCount && i < vexAxisInfo::kMaxMotors; ++i) {
        const uint32_t mask = axis.homeMask[size_t(i)];
        if ((inputs & mask) != axis.homeIdle[size_t(i)]) {
            vexlLog::Write(LOG_INFO, "CheckHomeSwitchActive() axis %d motor %d home switch active",
                           axis.axisId, i);
            return true;
        }
    }
    return false;
}
