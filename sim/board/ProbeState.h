// The probe as PROB arms it: whether it waits, whether it touched (the
// motor positions of that millisecond are then in the machine's latch), and
// whether the motors have come to rest since.
#pragma once

namespace boardsim {

struct ProbeState {
    bool armed = false;
    bool triggered = false;
    bool done = false;
};

} // namespace boardsim
