// A small G-code interpreter for host jobs: G0 G1 G2 G3 (XY plane, G17, I J
// centre offsets) G4 (P seconds) G20 G21 G61 (exact stop) G64 (constant
// velocity, P the corner tolerance) G90 G91 G31 (probe, G31.1..G31.3 for
// probes 1..3), G33 (a thread along Z, K the pitch, at the spindle's speed),
// F, M3 M4 M5 with S, M62/M63 P (output on/off with the next move), M2 M30
// (end: the modal state back to its defaults). Two words of one modal group
// on a line refuse it. Pure: a line in, planner items and host actions out,
// or an error (printable) and no change of state.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Planner.h"

struct GcodeAction {
    enum class Kind { Move, Spindle, SyncOutput, Probe, End };
    Kind kind = Kind::Move;
    PlanItem item;         // Move, Probe
    double rpm = 0.0;      // Spindle
    int32_t direction = 0; // Spindle: 1, -1, 0
    int32_t output = 0;    // SyncOutput: output number 0..63
    bool outputOn = false;
    int32_t probeNumber = 0; // Probe
};

class GcodeInterpreter {
public:
    // Starts at the given machine position; machineInches tells the
    // machine's units (programs may switch with G20/G21).
    void Reset(const AxisVector& position, bool machineInches);
    bool Execute(std::string_view line, int32_t lineNumber, std::vector<GcodeAction>* actions,
                 std::string* error);
    const AxisVector& Position() const { return position_; }
    // Takes the machine's position again, keeping the modal state.
    void SetPosition(const AxisVector& position) { position_ = position; }

private:
    static bool ThreadMove(const GcodeInterpreter& next, const AxisVector& target,
                           std::map<char, double>& args, int32_t lineNumber,
                           std::vector<GcodeAction>* out, std::string* error);

    // A program value in machine units (dividing by 25.4 keeps 12.7 mm 0.5 in exactly).
    double ToMachine(double value) const { return scale_ < 1.0 ? value / 25.4 : value * scale_; }

    AxisVector position_{};
    bool machineInches_ = false;
    double scale_ = 1.0; // program units to machine units
    bool absolute_ = true;
    int32_t motion_ = 0; // 0 1 2 3, 33 a thread
    double feed_ = 0.0;  // machine units per minute
    double spindleRpm_ = 0.0;
    int32_t spindleDirection_ = 0; // a thread needs the spindle turning
    bool exactStop_ = false;       // G61
    double tolerance_ = 0.0;       // G64 P, machine units
};
