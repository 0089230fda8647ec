// The spindle's ramp, turns, counts and measurement, in integers where the
// result must be exact (counts and pulses), in doubles for the measured RPM.
#include "SpindleSimulation.h"

#include <algorithm>
#include <cmath>

#include "SpindleCommands.h"
#include "SpindleConfig.h"
#include "StepMath.h"

namespace boardsim {

namespace {

constexpr int64_t kTurn = SpindleState::kTurn;
// Ramp times beyond this are taken as this, which bounds the arithmetic.
constexpr uint32_t kMaxRampMs = 3600000;

// Milliseconds to go from `from` to `to` at the configured rates.
uint32_t RampMs(const SpindleConfig& c, int64_t from, int64_t to) {
    if (to > from) {
        const uint32_t full = std::min(c.accelMs, kMaxRampMs);
        return uint32_t(std::ceil(double(full) * double(to - from) / double(to)));
    }
    if (to < from) {
        const uint32_t full = std::min(c.decelMs, kMaxRampMs);
        return uint32_t(std::ceil(double(full) * double(from - to) / double(from)));
    }
    return 0;
}

// The drive turns at the share of its full scale that the output value is:
// a PWM duty of 1024, or a pulse train (mHz) at the drive's full-scale rate.
double DriveRpm(const MachineState& m, const SpindleConfig& c) {
    const SpindleState& s = m.spindle;
    const double value = double(m.spindleValue);
    const double share =
        c.pulseOutput ? value / 1000.0 / s.driveFullHz : value / double(kMaxPwmDuty);
    return share * s.driveFullRpm;
}

void Retarget(MachineState& m) {
    SpindleState& s = m.spindle;
    const SpindleConfig c = ReadSpindleConfig(m);
    const double rpm = std::min(DriveRpm(m, c) * s.load, kMaxSimulatedRpm);
    s.target = std::llround(rpm * 1000.0);
    s.rampFrom = s.speed;
    s.rampElapsed = 0;
    s.rampMs = RampMs(c, s.speed, s.target);
    if (s.rampMs == 0)
        s.speed = s.target;
}

void Ramp(SpindleState& s) {
    if (s.rampElapsed >= s.rampMs)
        return;
    ++s.rampElapsed;
    s.speed = s.rampFrom + (s.target - s.rampFrom) * int64_t(s.rampElapsed) / int64_t(s.rampMs);
}

// The turns of this millisecond: the index pulse and its period. The pulse
// time is exact within the millisecond, so a steady spindle measures its
// own speed.
void Turn(SpindleState& s, uint64_t tick) {
    const int64_t before = s.turnFraction;
    s.turnFraction += s.speed;
    s.indexHigh = false;
    if (s.turnFraction < kTurn) {
        if (s.pulseSeen && ++s.msSincePulse >= kIndexTimeoutMs) {
            s.pulseSeen = false;
            s.indexRpm = 0.0f;
        }
        return;
    }
    const int64_t turns = s.turnFraction / kTurn;
    const int64_t boundary = turns * kTurn;
    const double at = double(tick - 1) + double(boundary - before) / double(s.speed);
    if (s.pulseSeen)
        s.indexRpm = float(60000.0 * double(turns) / (at - s.lastPulseMs));
    s.pulseSeen = true;
    s.lastPulseMs = at;
    s.msSincePulse = 0;
    s.indexPulses += uint64_t(turns);
    s.turnFraction -= boundary;
    s.indexHigh = true;
}

void Count(MachineState& m, const SpindleConfig& c, uint32_t t) {
    SpindleState& s = m.spindle;
    const int64_t perTurn = c.CountsPerTurn();
    if (perTurn > 0) {
        s.countFraction += s.speed * perTurn;
        const int64_t counts = s.countFraction / kTurn;
        s.countFraction -= counts * kTurn;
        m.encoder = AddSteps(m.encoder, c.CountsDown() ? -counts : counts);
        s.windowCounts += counts;
    }
    if (t % kEncoderWindowMs != 0)
        return;
    s.encoderRpm = perTurn == 0 ? 0.0f
                                : float(double(s.windowCounts) * 60000.0 /
                                        (double(perTurn) * double(kEncoderWindowMs)));
    s.windowCounts = 0;
}

void Measure(MachineState& m, const SpindleConfig& c) {
    SpindleState& s = m.spindle;
    float measured = 0.0f;
    if (c.rpmSource == 1)
        measured = s.indexRpm;
    else if (c.rpmSource == 2)
        measured = s.encoderRpm;
    // Only a change is written, so a value a test set stands until then.
    if (measured != s.measuredRpm) {
        s.measuredRpm = measured;
        m.spindleRpm = measured;
    }
}

void CheckThreading(MachineState& m) {
    SpindleState& s = m.spindle;
    const bool threading = m.motion.threading;
    if (threading && !s.wasThreading) {
        s.threadStartRpm = s.measuredRpm;
        s.rpmLowLatched = false;
    }
    if (threading && s.measuredRpm < kThreadRpmLowRatio * s.threadStartRpm)
        s.rpmLowLatched = true;
    if (!threading)
        s.rpmLowLatched = false;
    s.wasThreading = threading;
}

} // namespace

void CommandSpindle(MachineState& m, uint32_t value, float rpm) {
    m.spindleValue = value;
    m.spindle.commanded = true;
    m.spindle.commandedRpm = rpm;
    Retarget(m);
}

void StopSpindle(MachineState& m) {
    if (m.spindle.commanded)
        CommandSpindle(m, 0, 0.0f);
}

void SetSpindleLoad(MachineState& m, double factor) {
    m.spindle.load = factor;
    Retarget(m);
}

void SetSpindleDrive(MachineState& m, double fullRpm, double fullHz) {
    m.spindle.driveFullRpm = fullRpm;
    m.spindle.driveFullHz = fullHz;
    Retarget(m);
}

void SpindleTick(MachineState& m, uint32_t t) {
    SpindleState& s = m.spindle;
    ++s.ticks;
    const SpindleConfig c = ReadSpindleConfig(m);
    Ramp(s);
    Turn(s, s.ticks);
    Count(m, c, t);
    Measure(m, c);
    CheckThreading(m);
}

bool SpindleIdle(const MachineState& m) {
    const SpindleState& s = m.spindle;
    return s.speed == 0 && s.target == 0 && !s.indexHigh && !s.pulseSeen && s.windowCounts == 0 &&
           s.encoderRpm == 0.0f && s.measuredRpm == 0.0f;
}

uint16_t SpindleStatusFlags(const MachineState& m) {
    const SpindleState& s = m.spindle;
    const bool low = (s.rpmLowLatched && m.motion.threading) || s.rpmLowForced;
    return low ? proto::stat::kFlagThreadRpmLow : 0;
}

} // namespace boardsim
