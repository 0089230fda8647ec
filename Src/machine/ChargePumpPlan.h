// Expanded-inputs mode reads the board's inputs through a multiplexer that
// the charge-pump output on Pin17 drives: one of the host's two charge-pump
// signals must sit on Pin17, enabled. The plan says what is wrong with the
// host's mapping and what a repair would change, with the explanation for
// the user; the repair carries it out through the host.
#pragma once

#include <cstdint>
#include <string>

#include "HostApi.h"

// One host charge-pump signal as the host maps it.
struct ChargePumpFacts {
    bool haveHandle = false;  // the host gave a handle for the signal
    std::string name;         // the host's name of the signal
    bool enabled = false;
    bool ours = false;        // mapped to one of this board's outputs
    bool assigned = false;    // mapped to any device's output
    bool onPin17 = false;
    std::string ioName;       // the output it is mapped to
    std::string deviceName;   // that output's device
};

struct ChargePumpSituation {
    ChargePumpFacts cp1;
    ChargePumpFacts cp2;
    int32_t pin17Signal = -1;       // first signal on Pin17, -1 none
    std::string pin17SignalName;    // its host name
    std::string pinName = "Pin17";  // Pin17's short name as the user sees it
};

struct ExpandedInputCPPlan {
    uint8_t cannotFix = 0;
    uint8_t unmapPin17Signal = 0;
    uint8_t unmapCP1 = 0;
    uint8_t mapCP1ToPin17 = 0;
    uint8_t enableCP1 = 0;
    uint8_t unmapCP2 = 0;
    uint8_t mapCP2ToPin17 = 0;
    uint8_t enableCP2 = 0;
    std::string text;
};

constexpr int32_t kSigChargePump1 = 1138;
constexpr int32_t kSigChargePump2 = 1139;

// fixLabel: the text of the button that applies the repair.
ExpandedInputCPPlan PlanExpandedInputCP(const ChargePumpSituation& situation,
                                        const std::string& fixLabel);

// Carries out the plan's steps in order through the host; false at the
// first host call that fails (the steps before it stay done), or when the
// plan cannot fix (a box says so, on boxInst). pin17Signal: the signal on
// Pin17 now.
bool ForceExpandedInputCPConfig(MINSTANCE inst, MINSTANCE boxInst, const ExpandedInputCPPlan& plan,
                                HMCIO pin17Io, int32_t pin17Signal);
