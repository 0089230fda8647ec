// One signal of a real-time status window: which device bit it follows, which
// lamp shows it, and what happened to it since the lamp was last coloured.
#pragma once

#include <cstdint>
#include <limits>

struct SignalLamp {
    uint32_t inputMask = 0;  // bit in the device's input bits, 0 for an output
    uint32_t outputMask = 0; // bit in the device's output bits, 0 for an input
    uint32_t lampSlot = 0;
    bool level = false;
    uint32_t changeCount = 0;   // level changes since the last refresh
    bool deviceDriven = false;  // pulsed by the device itself since the last refresh
    bool expandedInput = false; // served the expanded-inputs mode since the last refresh
};

// What a lamp shows; the window maps each onto its colour.
enum class LampState { Low, High, Toggling, Expanded };

// Records the sampled level; a change counts once, however long it lasts.
inline void TrackLevel(SignalLamp& signal, bool high) {
    if (high == signal.level)
        return;
    signal.level = high;
    if (signal.changeCount != std::numeric_limits<uint32_t>::max())
        ++signal.changeCount;
}

// Two changes between refreshes mean the signal went and came back: the lamp
// says "toggling" instead of showing whichever level happened to be last.
inline LampState StateOf(const SignalLamp& signal) {
    if (signal.expandedInput)
        return LampState::Expanded;
    if (signal.deviceDriven || signal.changeCount >= 2)
        return LampState::Toggling;
    return signal.level ? LampState::High : LampState::Low;
}

// Starts the next refresh interval; the level carries over.
inline void ClearSinceRefresh(SignalLamp& signal) {
    signal.changeCount = 0;
    signal.deviceDriven = false;
    signal.expandedInput = false;
}
