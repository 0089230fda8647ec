// The pins that can carry the spindle's PWM or pulse-frequency signal: the
// warning shown before one is taken from the host, and the hand-over of a
// pin between the host's output signals and the spindle.
#include <initializer_list>

#include "DebugLog.h"
#include "DeviceTypes.h"
#include "NameTables.h"
#include "vexlPinIO.h"

namespace {

bool CanCarrySpindle(const vexlIOSig& pin, const std::vector<vexlIOSig>& parallel,
                     const std::vector<vexlIOSig>& vexl168) {
    auto in = [&](const std::vector<vexlIOSig>& table, std::initializer_list<const char*> names) {
        for (const char* name : names)
            for (const vexlIOSig& candidate : table)
                if (&candidate == &pin && candidate.shortName == name)
                    return true;
        return false;
    };
    return in(parallel, {"Pin16", "Pin14", "Pin1", "Pin17"}) ||
           in(vexl168, {"Output1", "Output2", "Output3", "Output4"});
}

}  // namespace

std::string vexlPinIO::CheckPWMPinAssignment(vexlIOSig& pin) {
    int32_t signal = -1;
    std::string name;
    {
        nfMutexLocker lock(m_ioMapLock);
        name = pin.shortName;
        if (!CanCarrySpindle(pin, m_parallelPins, m_vexl168Pins)) {
            vexlLog::Write(LOG_ERROR, "CheckPWMPinAssignment: unexpected pin '%s', ignored",
                           name.c_str());
            return "";
        }
        if (!pin.signals.empty())
            signal = pin.signals.front();
    }
    if (signal == -1)
        return "";
    return "WARNING:\n" + name + " is currently assigned to the '" + SignalName(signal) +
           "' output signal.  Selecting " + name +
           " for PWM/Pulse Freq *AND* clicking on the 'OK' button below will remove this pin "
           "from that output signal and assign it to the VEXL-Zentrel-USB spindle PWM/Pulse "
           "Freq signal.";
}

bool vexlPinIO::IsRegistered(const vexlIOSig& pin, bool input) {
    nfMutexLocker lock(m_ioMapLock);
    const auto& map = input ? m_inputMap : m_outputMap;
    auto found = map.find(pin.handle);
    return pin.handle != 0 && found != map.end() && found->second == &pin;
}

// Whether the last scan found host signals on the pin.
bool vexlPinIO::HasMappedSignals(const vexlIOSig& pin) {
    nfMutexLocker lock(m_ioMapLock);
    for (int32_t signal : pin.signals)
        if (signal != -1)
            return true;
    return false;
}

// The spindle no longer drives the pin: the host may map its outputs to it.
void vexlPinIO::ReleaseSpindlePin(vexlIOSig& pin) {
    if (IsRegistered(pin, false))
        return;
    vexlLog::Write(LOG_INFO, "Spindle pin '%s' given back to Mach4 output use",
                   pin.shortName.c_str());
    RegisterOutputSig(pin);
}

// The spindle takes the pin: the host's signals leave it (the user was
// warned) and the host no longer has it as an output.
void vexlPinIO::ClaimSpindlePin(vexlIOSig& pin) {
    const bool mapped = HasMappedSignals(pin);
    vexlLog::Write(LOG_INFO, "Spindle pin '%s' taken from Mach4 output use%s",
                   pin.shortName.c_str(), mapped ? ", un-mapping its signals" : "");
    if (mapped)
        UnMapPin(pin);
    if (IsRegistered(pin, false))
        UnregisterOutputSig(pin);
}

// The four expanded inputs, registered or given back with the mode.
void vexlPinIO::SetExpandedInputsRegistered(bool on) {
    for (const char* name : {"PinE", "PinF", "PinG", "PinH"}) {
        vexlIOSig* pin = Find(name);
        if (pin == nullptr)
            continue;
        if (on) {
            if (!IsRegistered(*pin, true))
                RegisterInputSig(*pin);
            continue;
        }
        if (HasMappedSignals(*pin))
            UnMapPin(*pin);
        if (IsRegistered(*pin, true))
            UnregisterInputSig(*pin);
    }
}

// Spindle pins 1, 2, 4 and 5 under the model's terminal names: the screw
// terminals on the VEXL-168 and VEXL-169, the parallel-port pins elsewhere.
// None for pins 0 and 3 (no terminal), and for pin 5 on a VEXL-168.
vexlIOSig* vexlPinIO::SpindlePin(int model, int spindlePin) {
    const bool terminals = model == kModelVexl168 || model == kModelVexl169;
    static const char* const kTerminal[] = {nullptr, "Output1", "Output2", nullptr, "Output3", "Output4"};
    static const char* const kParallel[] = {nullptr, "Pin16", "Pin14", nullptr, "Pin1", "Pin17"};
    if (spindlePin < 0 || spindlePin > 5 || (model == kModelVexl168 && spindlePin == 5))
        return nullptr;
    const char* name = terminals ? kTerminal[spindlePin] : kParallel[spindlePin];
    if (name == nullptr)
        return nullptr;
    for (vexlIOSig& pin : terminals ? m_vexl168Pins : m_parallelPins)
        if (pin.shortName == name)
            return &pin;
    return nullptr;
}
