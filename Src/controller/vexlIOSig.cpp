/*
 * Builds a pin from its table row and checks each host signal before appending it to the pin's
 * list. The kind decides which of the two masks keeps the row's mask, and the other is set to 0,
 * so IsInput and IsOutput follow from which mask is nonzero. A pin whose mask is 0 is neither, and
 * AddSig then refuses every signal.
 */
#include "vexlIOSig.h"

#include <algorithm>

#include "DebugLog.h"
#include "NameTables.h"

namespace {

constexpr const char* kAddSig = "vexlIOSig::AddSig ";
constexpr size_t kMaxOutputSignals = 4;

}  // namespace

vexlIOSig::vexlIOSig(const char* name, const char* desc, int led, Kind kind, uint32_t mask)
    : shortName(name), description(desc), ledIndex(led), inputMask(kind == Input ? mask : 0),
      outputMask(kind == Output ? mask : 0) {}

bool vexlIOSig::AddSig(int32_t signal) {
    if (IsInput()) {
        if (signal >= 1000) {
            vexlLog::Write(LOG_ERROR, "%stried to add '%s' to input pin '%s'", kAddSig,
                           SignalName(signal).c_str(), shortName.c_str());
            return false;
        }
    } else if (IsOutput()) {
        // The output range is inclusive at both ends: 1000 and 1999 are accepted, while 999 and
        // 2000 are refused.
        if (signal < 1000 || signal > 1999) {
            vexlLog::Write(LOG_ERROR, "%stried to add '%s' to output pin '%s'", kAddSig,
                           SignalName(signal).c_str(), shortName.c_str());
            return false;
        }
        // The size is checked before the append, so a pin that already holds four signals refuses
        // the fifth.
        if (signals.size() >= kMaxOutputSignals) {
            vexlLog::Write(LOG_ERROR, "%stoo many OSIG (%s) on pin '%s'", kAddSig,
                           SignalName(signal).c_str(), shortName.c_str());
            return false;
        }
    } else {
        vexlLog::Write(LOG_ERROR, "%spin '%s' not input or output", kAddSig, shortName.c_str());
        return false;
    }
    // Duplicates are not checked, so adding the same signal twice uses two entries, and on an
    // output two of its four slots.
    signals.push_back(signal);
    return true;
}

bool vexlIOSig::Carries(int32_t signal) const {
    return std::find(signals.begin(), signals.end(), signal) != signals.end();
}
