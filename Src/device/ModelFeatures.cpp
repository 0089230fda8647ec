// The model feature table and the start-up check that keeps it in step with
// the model rules written out by model name.
#include "ModelFeatures.h"

#include "DebugLog.h"

namespace {

constexpr uint32_t CP = DeviceFeature_ChargePump;
constexpr uint32_t ENC = DeviceFeature_Encoder;
constexpr uint32_t EXP = DeviceFeature_ExpandedInputs;
constexpr uint32_t B385 = DeviceFeature_VEXL385;
constexpr uint32_t SDC = DeviceFeature_StepDirCommon;
constexpr uint32_t ZOD = DeviceFeature_ZoduderirMode;

// Indexed by device type 0..8.
constexpr uint32_t kModelFeatures[kModelCount] = {
    CP | ENC | EXP | B385 | ZOD, // VEXL-150 (ENC, ZOD from PCB revision 1)
    CP | ENC | EXP | B385 | ZOD, // VEXL-165 (ENC, ZOD from PCB revision 1)
    CP | EXP,                    // VEXL-151
    ENC | B385 | SDC,            // VEXL-168
    CP | EXP | B385 | SDC,       // VEXL-153
    CP | ENC | B385 | SDC,       // VEXL-158
    CP | ENC | EXP | B385 | SDC, // VEXL-157
    ENC | B385 | SDC,            // VEXL-169
    ENC,                         // VEXL-170
};

// Features that the early VEXL-150 and VEXL-165 boards lack.
constexpr uint32_t kNeedsPcbRevision1 = ENC | ZOD;

// These are the only two models whose encoder and Zoduderir features depend on the PCB revision;
// both the rules and HasDeviceFeature test them through here.
bool IsEarlyRevisionModel(int model) {
    return model == kModelVexl150 || model == kModelVexl165;
}

// The rules by model name, kept apart from the table on purpose: the start-up
// check compares the two, so a slip in either one shows.
bool RuleChargePump(int m) {
    // A negative model gets no charge pump; every other model but the three named has one.
    return m >= 0 && m != kModelVexl168 && m != kModelVexl169 && m != kModelVexl170;
}
bool RuleEncoder(int m, int rev) {
    if (m == kModelVexl168 || m == kModelVexl158 || m == kModelVexl157 || m == kModelVexl169 ||
        m == kModelVexl170)
        return true;
    // On the two early models the encoder needs revision 1 or more, so an unknown revision (-1) or
    // revision 0 gives false.
    return IsEarlyRevisionModel(m) && rev >= 1;
}
bool RuleZoduderir(int m, int rev) {
    return IsEarlyRevisionModel(m) && rev >= 1;
}
bool RuleExpandedInputs(int m) {
    return m >= 0 && m != kModelVexl158 && m != kModelVexl168 && m != kModelVexl169 &&
           m != kModelVexl170;
}
bool RuleVexl385(int m) {
    return m >= 0 && m != kModelVexl151 && m != kModelVexl170;
}
bool RuleStepDirCommon(int m) {
    return m == kModelVexl168 || m == kModelVexl153 || m == kModelVexl158 || m == kModelVexl157 ||
           m == kModelVexl169;
}

} // namespace

// The device type is mapped to a model index first, so the table is indexed only for a known
// model; an unknown type gets 0, meaning no features.
uint32_t ModelFeatureWord(int deviceType) {
    const int model = ModelOfDeviceType(deviceType);
    return model == kModelUnknown ? 0u : kModelFeatures[model];
}

// Checks in two stages: the table bit must be set, then the revision gate applies to gated
// features. E.g. a VEXL-150 at revision 0 asking for the encoder has ENC in its word, but the
// feature is gated, so the result is 0 >= 1, false. A VEXL-158 at revision -1 gets true, since it
// is not an early model.
bool HasDeviceFeature(int deviceType, int pcbRevision, DeviceFeature feature) {
    const int model = ModelOfDeviceType(deviceType);
    if ((ModelFeatureWord(deviceType) & feature) == 0)
        return false;
    // The gate applies only to the encoder and Zoduderir bits, and only on the VEXL-150 and
    // VEXL-165.
    if ((feature & kNeedsPcbRevision1) != 0 && IsEarlyRevisionModel(model))
        return pcbRevision >= 1;
    return true;
}

bool HasEncoderFeature(int deviceType, int pcbRevision) {
    return HasDeviceFeature(deviceType, pcbRevision, DeviceFeature_Encoder);
}
bool ZoduderirModeAllowed(int deviceType, int pcbRevision) {
    return HasDeviceFeature(deviceType, pcbRevision, DeviceFeature_ZoduderirMode);
}
// These features are outside kNeedsPcbRevision1, so the revision is never read; -1 is passed as
// unknown.
bool ExpandedInputsAllowed(int deviceType) {
    return HasDeviceFeature(deviceType, -1, DeviceFeature_ExpandedInputs);
}
bool StepDirCommonAllowed(int deviceType) {
    return HasDeviceFeature(deviceType, -1, DeviceFeature_StepDirCommon);
}
bool HasChargePump(int deviceType) {
    return HasDeviceFeature(deviceType, -1, DeviceFeature_ChargePump);
}
bool HasVEXL385(int deviceType) {
    return HasDeviceFeature(deviceType, -1, DeviceFeature_VEXL385);
}

// Runs each rule against its table predicate for device types 0..kModelCount-1. Only the encoder
// and Zoduderir checks sweep revisions -1..7, since only they depend on it.
int CheckModelFeatureTable() {
    int mismatches = 0;
    // Logs a difference with the rule's value as "old" and the table's as "new", each as 0 or 1;
    // an agreement is silent.
    auto check = [&mismatches](bool rule, bool table, const char* format, int dev) {
        if (rule == table)
            return;
        ++mismatches;
        vexlLog::Write(LOG_SYSTEM, format, dev, int(rule), int(table));
    };
    // The same as check, with the revision added to the logged line.
    auto checkRev = [&mismatches](bool rule, bool table, const char* format, int dev, int rev) {
        if (rule == table)
            return;
        ++mismatches;
        vexlLog::Write(LOG_SYSTEM, format, dev, rev, int(rule), int(table));
    };
    for (int dev = 0; dev < kModelCount; ++dev) {
        check(RuleChargePump(dev), HasChargePump(dev),
              "DeviceFeature_ChargePump Mismatch, dev %d, old %d, new %d", dev);
        for (int rev = -1; rev <= 7; ++rev) {
            checkRev(RuleEncoder(dev, rev), HasEncoderFeature(dev, rev),
                     "DeviceFeature_Encoder Mismatch, dev %d, PCBrev %d, old %d, new %d", dev, rev);
        }
        check(RuleExpandedInputs(dev), ExpandedInputsAllowed(dev),
              "DeviceFeature_ExpandedInputs Mismatch, dev %d, old %d, new %d", dev);
        check(RuleVexl385(dev), HasVEXL385(dev),
              "DeviceFeature_VEXL385 Mismatch, dev %d, old %d, new %d", dev);
        check(RuleStepDirCommon(dev), StepDirCommonAllowed(dev),
              "DeviceFeature_StepDirCommon Mismatch, dev %d, old %d, new %d", dev);
        for (int rev = -1; rev <= 7; ++rev) {
            checkRev(RuleZoduderir(dev, rev), ZoduderirModeAllowed(dev, rev),
                     "DeviceFeature_ZoduderirMode Mismatch, dev %d, PCBrev %d, old %d, new %d", dev,
                     rev);
        }
    }
    // 0 means the table and the rules agree for every case swept.
    return mismatches;
}
