// The per-tick transfer: the host's output states into the board's output
// word, and the board's inputs to the host when they change.
#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "vexlPinIO.h"

// Builds the output word from scratch on every call. Each mapped output whose host state reads
// nonzero ORs in its mask, and a failed read counts as off. Example: Pin14 (0x200) on and Pin16
// (0x400) off give 0x200.
void vexlPinIO::UpdateOutputsFromMach() {
    if (m_device == nullptr)
        return;
    uint32_t word = 0;
    {
        nfMutexLocker lock(m_ioMapLock);
        for (auto& [io, pin] : m_outputMap) {
            // A zero mask would add nothing to the word; it is logged on every call for as long as
            // the pin stays in the map.
            if (pin->outputMask == 0) {
                vexlLog::Write(LOG_ERROR, "UpdateOutputsFromMach: '%s' has invalid output mask 0x%x, ignored",
                               pin->shortName.c_str(), pin->outputMask);
                continue;
            }
            int32_t state = 0;
            if (mcIoGetState(io, &state) == kMcOk && state != 0)
                word |= pin->outputMask;
        }
    }
    // One store, so the link never sends a half-built word.
    m_device->SetOutputBits(word);
}

// With no device, or a device that is not connected, inputs stays 0, so every registered input is
// reported to the host as off.
void vexlPinIO::UpdateInputsToMach(const StatusSnapshot& status, bool force) {
    const char* prefix = "UpdateInputsToMach: ";
    uint32_t inputs = 0;
    if (m_device != nullptr && m_device->IsConnected())
        inputs = status.inputs;
    nfMutexLocker lock(m_ioMapLock);
    for (auto& [io, pin] : m_inputMap) {
        if (pin->inputMask == 0) {
            vexlLog::Write(LOG_ERROR, "%s'%s' has invalid input mask 0x%x, ignored", prefix,
                           pin->shortName.c_str(), pin->inputMask);
            continue;
        }
        pin->state = (inputs & pin->inputMask) != 0 ? 1 : 0;
        // On the first pass after registering, lastReported is set to the opposite of the state so
        // that the state is always sent once. Example: a state of 1 gives lastReported 0, they
        // differ, and mcIoSetState runs.
        if (!pin->stateKnown) {
            pin->lastReported = pin->state ? 0 : 1;
            pin->stateKnown = 1;
        }
        // force resends every state, even an unchanged one.
        if (pin->state == pin->lastReported && !force)
            continue;
        mcIoSetState(io, pin->state);
        pin->lastReported = pin->state;
        bool logged;
        // Encoder channels follow one quiet switch. Other pins are logged only when logging is on
        // for every signal they carry, and a pin with no signals is logged.
        if (EncoderChannel(*pin)) {
            logged = !m_encoderQuiet;
        } else {
            logged = true;
            for (int32_t signal : pin->signals)
                logged = logged && SignalLogged(signal);
        }
        if (force || logged)
            vexlLog::Write(LOG_DEBUG, "%supdating input '%s' (0x%x) to %d (force=%d)", prefix,
                           pin->shortName.c_str(), pin->inputMask, int(pin->state), int(force));
    }
}

// Records the planner's state in the pin without calling the host, and hands the caller the mask
// and name. NotMapped leaves both out-parameters untouched; NoMask sets only pinName.
vexlPinIO::SyncOutput vexlPinIO::TakeSyncOutput(HMCIO io, bool on, uint32_t& mask,
                                                std::string& pinName) {
    nfMutexLocker lock(m_ioMapLock);
    auto it = m_outputMap.find(io);
    if (it == m_outputMap.end())
        return SyncOutput::NotMapped;
    vexlIOSig& pin = *it->second;
    pinName = pin.shortName;
    if (pin.outputMask == 0)
        return SyncOutput::NoMask;
    mask = pin.outputMask;
    pin.state = on ? 1 : 0;
    return SyncOutput::Taken;
}
