// The spindle's speed output (SPND) and the encoder's count (EPOS). Whether
// the output is a PWM duty or a pulse frequency, and on which pin, is the
// configuration packet's (built by the spindle scan before any command).
#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "MachineLayout.h"
#include "PacketStatusNames.h"

namespace {

// Full scale of the PWM duty: values run from 0 to 1024, where 1024 means a duty of 100%.
constexpr double kPwmFullScale = 1024.0;

}  // namespace

// m_spindleOutput carries the pin in its low bits and a flag for pulse-frequency mode. With pin 0,
// the value stays 0, but the SPND packet is still sent with the rpm. maxRpm is stored before
// sending, including on pin 0 and when the send fails, and EstimatedSpindleRpm scales by it.
int DidazIraDevice::Spindle_SetSpeed(double rpm, double maxRpm) {
    const char* prefix = "Spindle_SetSpeed() ";
    if (!m_connected || m_commError) {
        vexlLog::Write(LOG_ERROR, "%s while comms error", prefix);
        return proto::DEV_CANNOT_COMMUNICATE;
    }
    const uint8_t spindle = m_spindleOutput;
    const int pin = spindle & proto::cfg::kSpindlePinMask;
    const bool pulseMode = (spindle & proto::cfg::kSpindlePulseFrequency) != 0;
    uint32_t value = 0;
    if (pin == 0) {
        vexlLog::Write(LOG_INFO, "%sSpindle RPM %f, max %f, not controlling spindle speed", prefix,
                       rpm, maxRpm);
    } else {
        if (maxRpm == 0.0) {
            vexlLog::Write(LOG_ERROR, "%sgot maxrpm = 0", prefix);
            return proto::DEV_INVALID_PARAMETER;
        }
        // Also refuses a NaN and a negative maximum: the ratio must be 0..1.
        if (!(rpm >= 0.0 && rpm <= maxRpm)) {
            vexlLog::Write(LOG_ERROR, "%sgot invalid rpm %f, max rpm %f", prefix, rpm, maxRpm);
            return proto::DEV_INVALID_PARAMETER;
        }
        const double ratio = rpm / maxRpm;
        if (!pulseMode) {
            // Truncates, so rpm 6000 at max 24000 gives a ratio of 0.25 and a duty of 256/1024,
            // and rpm equal to max gives 1024.
            value = uint32_t(ratio * kPwmFullScale);
            vexlLog::Write(LOG_INFO, "%sSpindle rpm %f max %f PWM dutycycle %lu/1024", prefix, rpm,
                           maxRpm, (unsigned long)value);
        } else {
            const double maxFreq = m_spindleMaxPulseFreq;
            // The frequency is sent in millihertz. For example, a ratio of 0.5 with a maximum of
            // 1000 Hz gives 500000 mHz. The result is clamped to the uint32_t range, and a
            // non-positive result becomes 0.
            const double mHz = ratio * maxFreq * 1000.0;
            value = mHz >= 4294967295.0 ? 4294967295u : mHz > 0.0 ? uint32_t(mHz) : 0u;
            vexlLog::Write(LOG_INFO, "%sSpindle rpm %f max %f, max freq %f, commanded freq %lu mHz",
                           prefix, rpm, maxRpm, maxFreq, (unsigned long)value);
        }
    }
    m_spindleLastMaxRpm = maxRpm;
    uint8_t packet[proto::spnd::kSize] = {};
    proto::PutU32(packet, proto::kSPND);
    proto::PutU32(packet + proto::spnd::kValue, value);
    proto::PutF32(packet + proto::spnd::kRpm, float(rpm));
    const int sts = SendPacketWithAck(packet, sizeof packet);
    if (sts != 0) {
        vexlLog::Write(LOG_ERROR, "Could not set spindle rpm %f, pktsts %d (%s)", rpm, sts,
                       PacketStatusName(sts).c_str());
        // The board's refusals map to DEV_INVALID_PARAMETER or DEV_NO_SPINDLE_DEVICE, and every
        // other failure maps to DEV_NOT_ALLOWED.
        if (sts == proto::PKT_INVALID_PARAM)
            return proto::DEV_INVALID_PARAMETER;
        if (sts == proto::PKT_NO_SPINDLE_DEVICE)
            return proto::DEV_NO_SPINDLE_DEVICE;
        return proto::DEV_NOT_ALLOWED;
    }
    return proto::DEV_OK;
}

// Inverts Spindle_SetSpeed using the last stored maxRpm. In PWM mode, 256 at max 24000 gives 6000.
// In pulse mode, 500000 mHz at 1000 Hz and max 24000 gives 12000. An invalid snapshot gives 0.
double DidazIraDevice::EstimatedSpindleRpm(const StatusSnapshot& status) const {
    if (!status.valid)
        return 0.0;
    const bool pulseMode = (m_spindleOutput & proto::cfg::kSpindlePulseFrequency) != 0;
    const double value = double(uint32_t(status.spindleValue));
    const double maxRpm = m_spindleLastMaxRpm;
    if (!pulseMode)
        return maxRpm * value / kPwmFullScale;
    // A maximum frequency of 0 (PWM settings, or never configured) leaves
    // nothing to scale by.
    const double maxFreq = m_spindleMaxPulseFreq;
    if (maxFreq <= 0.0)
        return 0.0;
    return maxRpm * (value / 1000.0) / maxFreq;
}

// After an acknowledged EPOS, the new count is written into m_status at once, so EncoderCount
// returns it before the next poll. Unknown or unsupported commands return DEV_NOT_SUPPORTED.
int DidazIraDevice::Encoder_SetPosition(int32_t count) {
    if (!m_connected || m_commError) {
        vexlLog::Write(LOG_ERROR, "%s while comms error", "Encoder_SetPosition");
        return proto::DEV_CANNOT_COMMUNICATE;
    }
    uint8_t packet[proto::epos::kSize] = {};
    proto::PutU32(packet, proto::kEPOS);
    proto::PutI32(packet + proto::epos::kCount, count);
    // As with positions: no status poll between the new count and the copy.
    nfMutexLocker command(m_commandMutex);
    const int sts = SendPacketWithAck(packet, sizeof packet);
    if (sts != 0) {
        vexlLog::Write(LOG_ERROR, "PGD::Encoder_SetPosition(%d) failed, sts %d (%s)", count, sts,
                       PacketStatusName(sts).c_str());
        if (sts == proto::PKT_UNKNOWN_COMMAND || sts == proto::PKT_FEATURE_NOT_SUPPORTED)
            return proto::DEV_NOT_SUPPORTED;
        if (sts == proto::PKT_INVALID_PARAM)
            return proto::DEV_INVALID_PARAMETER;
        return proto::DEV_COMM_ERROR;
    }
    nfMutexLocker lock(m_statusMutex);
    m_status.encoder = count;
    return proto::DEV_OK;
}

int32_t DidazIraDevice::EncoderCount() {
    nfMutexLocker lock(m_statusMutex);
    // Returns 0 until a valid status has been stored.
    return m_status.valid ? m_status.encoder : 0;
}
