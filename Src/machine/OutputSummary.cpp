/*
 * Builds the lamp summary from one status snapshot. TakeChargePumpMasks first copies the two
 * charge-pump masks from the signal map into the configuration view. SummariseOutputs then ORs
 * into `extra` the step/dir pins, the spindle pin and those masks, each only when its status flag
 * is set. On expanded-input boards with the charge pump stopped, the masks go into
 * `expandedInputs`.
 */
#include "OutputSummary.h"

#include "DebugLog.h"
#include "DeviceTypes.h"

namespace {

constexpr uint16_t kSpindleActiveFlag = 1u << 14;
constexpr uint16_t kChargePumpActiveFlag = 1u << 15;
// Same bit values as the two flags above, but these are tested in status.flags rather than in
// status.outputFlags.
constexpr uint16_t kExpandedInputsFlag = 1u << 14;
constexpr uint16_t kChargePumpRunningFlag = 1u << 15;

}  // namespace

void TakeChargePumpMasks(OutputConfigView& config,
                         const std::array<uint8_t, proto::kMapSize>& signalMap) {
    for (size_t pump = 0; pump < config.chargePumpMasks.size(); ++pump)
        config.chargePumpMasks[pump] =
            proto::GetU32(signalMap.data() + proto::map::kChargePumpMasks + 4 * pump);
}

OutputInfo SummariseOutputs(const StatusSnapshot& status, uint32_t commanded, int deviceType,
                            const OutputConfigView& cfg) {
    OutputInfo info;
    if (!status.valid)
        return info;
    info.valid = true;
    info.commanded = commanded;
    info.driven = status.outputsDriven;
    const uint16_t outFlags = status.outputFlags;
    // Bits 0..3 of outputFlags mark each motor's active step/dir output. Mode 1 lights bit 2i+1
    // and mode 2 lights bit 2i+2; for example, motor 1 in mode 2 sets bit 4 (0x10).
    for (int i = 0; i < 4; ++i) {
        if (cfg.stepDirMode[i] != 0 && (outFlags & (1u << i)))
            info.extra |= cfg.stepDirMode[i] == 2 ? 1u << (2 * i + 2) : 1u << (2 * i + 1);
    }
    // The spindle lamp is 0x200 or 0x400, chosen by the pin select; swapped device types get the
    // other bit, and any other select value lights nothing.
    if (outFlags & kSpindleActiveFlag) {
        const bool swapped = SwapsSpindlePinLamps(deviceType);
        if (cfg.spindlePinSelect == 1)
            info.extra |= swapped ? 0x200 : 0x400;
        else if (cfg.spindlePinSelect == 2)
            info.extra |= swapped ? 0x400 : 0x200;
    }
    if (outFlags & kChargePumpActiveFlag) {
        for (uint32_t mask : cfg.chargePumpMasks)
            info.extra |= mask;
    }
    // On expanded-input boards the charge-pump pins double as inputs.
    if (cfg.expandedInputs && !(status.flags & kChargePumpRunningFlag) &&
        (status.flags & kExpandedInputsFlag)) {
        if (cfg.cpFreqDisabled != 0) {
            for (uint32_t mask : cfg.chargePumpMasks)
                info.expandedInputs = uint16_t(info.expandedInputs | mask);
        } else {
            vexlLog::Write(LOG_ERROR,
                           "PGD::GetAllOutputInfo found CP freq dis == 0 in ExpandedInputs mode");
        }
    }
    return info;
}
