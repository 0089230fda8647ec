// The spindle: its output (pin, PWM or pulse frequency, polarity, ramps) and
// RPM source in the board's configuration packet, the host's speed changes
// sent as SPND, and the spindle's RPM reported back to the host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HostApi.h"

class DidazIraDevice;
class MotionHost;
class vexlClock;
struct StatusSnapshot;

// The plug-in's spindle settings; the scans may reset the pin and the RPM
// mode, which the caller then keeps.
struct SpindleSettings {
    int32_t speedMode = 0;  // 0 none, 1 PWM, 2 pulse frequency
    int32_t pin = 0;        // 0..5; 3 is the VEXL-385 board
    int32_t pwmFreq = 100;  // Hz
    int32_t pwmMinDutyCycle = 5;  // percent
    int32_t pwmPolarity = 1;
    int32_t maxPulseFreq = 1000;  // Hz
    int32_t rpmMode = 0;          // 0..4
    int32_t encoderMode = 0;      // 0..6
};

// The output fields of the configuration packet; never a configuration error.
// inst: the host calls' instance; boxInst: the one whose GUI shows boxes.
bool ScanSpindleConfig(MINSTANCE inst, MINSTANCE boxInst, int deviceType, SpindleSettings& s,
                       DidazIraDevice& device);
// The RPM source; true when the machine must not be enabled.
bool ScanSpindleRPMConfig(MINSTANCE boxInst, int deviceType, int pcbRevision, SpindleSettings& s,
                          DidazIraDevice& device);
// The name of a spindle pin index in log lines.
std::string SpindlePinLogName(int pin);

// What a speed change sends: the RPM after the clamp to the maximum and the
// raise to the minimum PWM duty, with the warnings for the user; or why the
// spindle cannot run (failText and the disable's reason).
struct SpindleSpeedPlan {
    double rpm = 0.0;
    std::vector<std::string> warnings;
    std::string failText;
    std::string failReason;
};
SpindleSpeedPlan PlanSpindleSpeed(bool running, double commanded, double maxRpm,
                                  const SpindleSettings& s);

class vexlSpindle {
public:
    vexlSpindle(MINSTANCE inst, DidazIraDevice& device, MotionHost& host, const vexlClock& clock);

    // MSG_SPINDLE_CHANGED: the host's commanded speed (0 when stopped) sent
    // to the board, clamped to the range's maximum and raised to the
    // minimum PWM duty.
    void SpindleChanged(bool running, const SpindleSettings& s);
    // Every tick, acting at most every 200 ms: the RPM the mode reports.
    // A mode out of range is reset to 0 in `rpmMode`.
    void UpdateSpindleSpeedToMach(const StatusSnapshot& status, int32_t& rpmMode);

private:
    const MINSTANCE m_inst;
    DidazIraDevice& m_device;
    MotionHost& m_host;
    const vexlClock& m_clock;
    uint32_t m_lastReport = 0;
    bool m_reported = false;
};
