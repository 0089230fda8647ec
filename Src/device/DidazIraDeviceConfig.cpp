// The configuration packet's device-side steps: the step/dir common
// feature, which only some models have, and the send with its charge-pump
// overrides.
#include "DebugLog.h"
#include "DeviceTypes.h"
#include "DidazIraDevice.h"
#include "StatusNames.h"

namespace {

// VEXL-168, -153, -158, -157 and -169 can switch their step/dir common.
bool AllowsStepDirCommon(int deviceType) {
    if (deviceType == kUnknownDeviceType)
        return false;
    const int base = deviceType & 0x7F;
    return base >= 3 && base <= 7;
}

}  // namespace

void DidazIraDevice::Config_StepDirCommon(bool on) {
    const char* prefix = "Config_StepDirCommon: ";
    if (AllowsStepDirCommon(GetDeviceType())) {
        vexlLog::Write(LOG_DEBUG, "%sStep/Dir common to %s", prefix, on ? "+5V" : "GND");
        m_config.SetFeature(proto::cfg::kFeatureStepDirCommon5V, on);
    } else if (on) {
        vexlLog::Write(LOG_WARNING, "%signoring StepDirCommon", prefix);
    }
}

int DidazIraDevice::Config_Update() {
    const char* prefix = "PGD::Config_Update: ";
    if (!m_connected || m_commError) {
        vexlLog::Write(LOG_ERROR, "%s while comms error", prefix);
        return proto::DEV_CANNOT_COMMUNICATE;
    }
    if (m_config.HasFeature(proto::cfg::kFeatureExpandedInputs)) {
        // Expanded inputs read the charge pump's pin back: it must run at the
        // rates the board's input multiplexer expects.
        const uint32_t on = (GetDeviceType() & 0x7F) == kModelVexl151 ? 5000 : 300;
        const uint32_t off = 50;
        m_config.SetU32At(proto::cfg::kChargePumpHz, on);
        m_config.SetU32At(proto::cfg::kChargePumpDisabledHz, off);
        vexlLog::Write(LOG_INFO, " %soverride CP freqs for ExpandedInput mode (%d,%d)\n", prefix,
                       int(on), int(off));
    } else if (m_chargePumpOnAlways) {
        vexlLog::Write(LOG_INFO, " %soverride CP 'disable' freq for CP On Always\n", prefix);
        m_config.SetU32At(proto::cfg::kChargePumpDisabledHz,
                          m_config.U32At(proto::cfg::kChargePumpHz));
    }
    const uint8_t features = m_config.Features();
    vexlLog::Write(LOG_INFO, "%sCFG features = 0x%x (Wild %s, ExpIn %s)", prefix, features,
                   (features & proto::cfg::kFeatureProbePin15) ? "On" : "Off",
                   (features & proto::cfg::kFeatureExpandedInputs) ? "On" : "Off");
    m_config.SetU32At(proto::cfg::kWord, 0);
    const auto& bytes = m_config.Bytes();
    const int sts = SendPacketWithAck(bytes.data(), bytes.size());
    if (sts == 0) {
        // Speed commands from the host's threads read the spindle output
        // the board has taken, never a packet half rebuilt by the next scan
        // nor one it refused.
        m_spindleOutput = bytes[proto::cfg::kSpindle];
        m_spindleMaxPulseFreq = m_configMaxPulseFreq.load();
        return proto::DEV_OK;
    }
    vexlLog::Write(LOG_ERROR, "%sfailed, pktsts %d (%s), sizeof() = %d", prefix, sts,
                   PacketStatusName(sts).c_str(), int(bytes.size()));
    if (sts == proto::PKT_INVALID_PARAM)
        return proto::DEV_INVALID_PARAMETER;
    if (sts == proto::PKT_NO_SPINDLE_DEVICE)
        return proto::DEV_NO_SPINDLE_DEVICE;
    return proto::DEV_UNKNOWN_ERROR;
}
