// The CFG's spindle bytes, read from the stored packet.
#include "SpindleConfig.h"

#include "MachineLayout.h"

namespace boardsim {

// 500 lines give 2000 counts in quadrature and 500 on a single track; any other encoder type gives
// 0.
int64_t SpindleConfig::CountsPerTurn() const {
    switch (encoderType) {
    case 1:
        return 4 * int64_t(encoderLines);
    case 2:
        return encoderLines;
    default:
        return 0;
    }
}

SpindleConfig ReadSpindleConfig(const MachineState& m) {
    namespace cf = proto::cfg;
    SpindleConfig c;
    // Before any CFG, the defaults stand: no speed output, no encoder, no ramp.
    if (!m.motion.cfgReceived)
        return c;
    const uint8_t* b = m.motion.cfg.data();
    // One byte packs the pin, the RPM source and the output kind; another packs the encoder type
    // and its direction.
    const uint8_t spindle = b[cf::kSpindle];
    c.pin = spindle & cf::kSpindlePinMask;
    c.rpmSource = uint8_t((spindle & cf::kSpindleRpmSourceMask) >> cf::kSpindleRpmSourceShift);
    c.pulseOutput = (spindle & cf::kSpindlePulseFrequency) != 0;
    const uint8_t encoder = b[cf::kEncoder];
    c.encoderType = encoder & cf::kEncoderTypeMask;
    c.encoderReversed = (encoder & cf::kEncoderReversed) != 0;
    // The multi-byte fields are read from fixed offsets in the stored CFG packet.
    c.accelMs = proto::GetU32(b + cf::kSpindleAccelMs);
    c.decelMs = proto::GetU32(b + cf::kSpindleDecelMs);
    c.encoderLines = proto::GetU16(b + cf::kEncoderLines);
    return c;
}

} // namespace boardsim
