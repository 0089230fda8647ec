// The controller's side of the machine's cycles: homing requests, the probe
// cycle's messages, spindle changes, the spindle and encoder scans of the
// configuration, their steps on the tick, and their end on a disable.
#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "NameTables.h"
#include "StatusNames.h"
#include "vexlControl.h"

namespace {

SpindleSettings SpindleSettingsOf(const vexlSettings& s) {
    SpindleSettings sp;
    sp.speedMode = s.spindleSpeedMode;
    sp.pin = s.spindlePin;
    sp.pwmFreq = s.pwmFreq;
    sp.pwmMinDutyCycle = s.pwmMinDutyCycle;
    sp.pwmPolarity = s.pwmPolarity;
    sp.maxPulseFreq = s.spindleMaxPulseFreq;
    sp.rpmMode = s.spindleRPMMode;
    sp.encoderMode = s.encoderCfg;
    return sp;
}

EncoderSettings EncoderSettingsOf(const vexlSettings& s) {
    EncoderSettings en;
    en.mode = s.encoderCfg;
    en.lineCount = s.encoderLineCnt;
    en.reversed = s.encoderReversed;
    en.tachActiveLow = s.encoderTachActiveLow;
    return en;
}

}  // namespace

void vexlControl::CreateMachineCycles() {
    MotionHost& host = *this;
    m_homing = std::make_unique<vexlHoming>(m_instanceValue, m_mInst, *m_device, host, *m_motion);
    m_probing = std::make_unique<vexlProbing>(m_instanceValue, *m_device, host, *m_motion,
                                              m_pluginEnabled);
    m_spindle = std::make_unique<vexlSpindle>(m_instanceValue, *m_device, host, *m_clock);
    m_encoder = std::make_unique<vexlEncoder>(m_instanceValue, m_mInst, *m_device, host,
                                              m_regEncoderMpg, m_regEncoderDro);
}

int32_t vexlControl::HomeAxisRequest(int32_t axis) {
    // A copy: the next configuration scan may rebuild the records while
    // the request is checked and queued.
    std::unique_ptr<vexlHoming::Axes> axes = std::make_unique<vexlHoming::Axes>();
    {
        nfMutexLocker lock(m_axesLock);
        *axes = m_axes;
    }
    return m_homing->HomeAxis(axis, *axes);
}

int32_t vexlControl::ProbeDone() {
    const int32_t sts = m_probing ? m_probing->ProbeStop() : kMcOk;
    if (sts != kMcOk)
        vexlLog::Write(LOG_ERROR, "MSG_PROBE_DONE ProbeStop() failed, sts %d (%s)", sts,
                       HostStatusName(sts).c_str());
    return sts;
}

void vexlControl::SpindleChangedMsg(int32_t running) {
    // One copy under the lock: the configuration dialog may be replacing the
    // settings on the GUI thread meanwhile.
    SpindleSettings spindle;
    {
        nfMutexLocker lock(m_configLock);
        spindle = SpindleSettingsOf(m_settings);
    }
    m_spindle->SpindleChanged(running != 0, spindle);
}

// The spindle, encoder, MPG and RPM-source steps of the configuration scan;
// settings a scan had to reset are kept reset in `settings`.
bool vexlControl::ScanSpindleAndEncoder(vexlSettings& settings) {
    const int type = m_device->GetDeviceType();
    bool error = false;
    SpindleSettings spindle = SpindleSettingsOf(settings);
    if (ScanSpindleConfig(m_instanceValue, m_mInst, type, spindle, *m_device))
        error = true;
    EncoderSettings encoder = EncoderSettingsOf(settings);
    if (ScanEncoderCfg(m_mInst, encoder, *m_device))
        error = true;
    spindle.encoderMode = encoder.mode;
    if (m_encoder->ScanMPGConfig())
        error = true;
    if (ScanSpindleRPMConfig(m_mInst, type, m_device->GetPcbRev(), spindle, *m_device))
        error = true;
    settings.spindlePin = spindle.pin;
    settings.spindleRPMMode = spindle.rpmMode;
    settings.encoderCfg = encoder.mode;
    return error;
}

// The tick's steps of the cycles that run with I/O updates, after the
// positions were reported: spindle RPM, encoder registers.
void vexlControl::TickCycles(const StatusSnapshot& status) {
    int32_t rpmMode, encoderMode;
    {
        nfMutexLocker lock(m_configLock);
        rpmMode = m_settings.spindleRPMMode;
        encoderMode = m_settings.encoderCfg;
    }
    const int32_t was = rpmMode;
    m_spindle->UpdateSpindleSpeedToMach(status, rpmMode);
    if (rpmMode != was) {
        nfMutexLocker lock(m_configLock);
        if (m_settings.spindleRPMMode == was)
            m_settings.spindleRPMMode = rpmMode;
    }
    m_encoder->UpdateEncoder(encoderMode, MachineEnabled());
}

void vexlControl::EndMachineCycles() {
    m_homing->FailActiveAxes();
    m_probing->EndOnDisable();
}

bool vexlControl::ThreadingStart() {
    ThreadingLimits limits;
    {
        nfMutexLocker lock(m_configLock);
        limits.rpmMode = m_settings.spindleRPMMode;
        limits.highPercent = m_settings.threadingRPMHigh;
        limits.lowPercent = m_settings.threadingRPMLow;
    }
    return m_encoder->ThreadingStart(limits);
}

bool vexlControl::ProbeStartCheck() { return m_probing->StartCheck(); }

bool vexlControl::ProbeActive() { return m_probing && m_probing->Active(); }

bool vexlControl::ProbeTriggerReported() { return m_probing && m_probing->TouchReported(); }
