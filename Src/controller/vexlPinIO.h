// The board's terminals as host I/O: the two model pin tables, which pins
// are registered for a model and its settings, the maps from host I/O handle
// to pin, the scan of the host's signal mapping (which also fills the
// board's signal map), and the per-tick transfer of inputs and outputs.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "HostApi.h"
#include "nfThread.h"
#include "vexlIOSig.h"

class DidazIraDevice;
class vexlSettings;
struct StatusSnapshot;

class vexlPinIO {
public:
    vexlPinIO();
    vexlPinIO(const vexlPinIO&) = delete;
    vexlPinIO& operator=(const vexlPinIO&) = delete;

    // Who to ask: instValue for host calls, mInst for message boxes.
    void SetHost(MINSTANCE instValue, MINSTANCE mInst) {
        m_inst = instValue;
        m_boxInst = mInst;
    }
    void SetDevice(HMCDEV deviceHandle, DidazIraDevice* device) {
        m_deviceHandle = deviceHandle;
        m_device = device;
    }

    // The pin with this short name (a registered one first), or null.
    vexlIOSig* Find(const std::string& shortName);

    bool RegisterInputSig(vexlIOSig& pin);
    bool RegisterOutputSig(vexlIOSig& pin);
    bool UnregisterInputSig(vexlIOSig& pin);
    bool UnregisterOutputSig(vexlIOSig& pin);
    // The pins the model has with these settings, then the maps logged.
    void RegisterForModel(int deviceType, int pcbRevision, const vexlSettings& settings);

    // Learns which host signals sit on our pins and sends the board its
    // signal map; true when a signal could not be placed.
    bool ScanIOSignalMapping(int deviceType, int pcbRevision, const vexlSettings& settings);
    void UpdateOutputsFromMach();
    void UpdateInputsToMach(const StatusSnapshot& status, bool force);
    // Removes every host signal from the pin; true when one was removed.
    bool UnMapPin(vexlIOSig& pin);
    // The warning for a pin about to carry the spindle signal while a host
    // output signal sits on it; empty when none does.
    std::string CheckPWMPinAssignment(vexlIOSig& pin);
    // A pin handed between the host's outputs and the spindle signal:
    // registered again, or unmapped (only when signals sit on it) and
    // unregistered. Nothing happens to a pin already in that state.
    void ReleaseSpindlePin(vexlIOSig& pin);
    void ClaimSpindlePin(vexlIOSig& pin);
    // "PinE" to "PinH" registered as inputs, or unmapped and unregistered.
    void SetExpandedInputsRegistered(bool on);
    bool IsRegistered(const vexlIOSig& pin, bool input);
    bool HasMappedSignals(const vexlIOSig& pin);
    // The terminal behind spindle pin 1..5 on the model; null for none.
    vexlIOSig* SpindlePin(int model, int spindlePin);

    // A synchronous output of the planner: the pin behind the host output
    // records its new state; what it is for the log and the motion data.
    enum class SyncOutput { NotMapped, NoMask, Taken };
    SyncOutput TakeSyncOutput(HMCIO io, bool on, uint32_t& mask, std::string& pinName);

    // Whether changes of this input signal go to the debug log.
    bool SignalLogged(int32_t signal) const;
    // The input pin that carries the index signal, or null.
    vexlIOSig* IndexPin() const { return m_indexPin; }
    uint32_t ChargePumpOutputMask() const { return m_chargePumpMask; }
    // The name of the pin behind a host I/O handle of either map, or "UNKNOWN".
    std::string PinNameOf(HMCIO io);
    // Copies of the maps, for diagnostics: handle -> short name.
    std::vector<std::pair<HMCIO, std::string>> InputMap();
    std::vector<std::pair<HMCIO, std::string>> OutputMap();

private:
    bool Register(vexlIOSig& pin, bool input);
    bool Unregister(vexlIOSig& pin, bool input);
    void ScanInputs(bool& configError, std::vector<std::string>& boxes);
    void ScanOutputs(bool& configError, std::vector<std::string>& boxes);
    bool EncoderChannel(const vexlIOSig& pin) const;
    void ResetLogFlags(const vexlSettings& settings);
    void SetLogFlag(int32_t signal, bool on);

    MINSTANCE m_inst = 0;
    MINSTANCE m_boxInst = 0;
    HMCDEV m_deviceHandle = 0;
    DidazIraDevice* m_device = nullptr;

    std::vector<vexlIOSig> m_parallelPins;
    std::vector<vexlIOSig> m_vexl168Pins;

    // The I/O-map lock guards both maps, the pins' lists and states.
    nfMutex m_ioMapLock;
    std::map<HMCIO, vexlIOSig*> m_inputMap;
    std::map<HMCIO, vexlIOSig*> m_outputMap;
    vexlIOSig* m_indexPin = nullptr;
    uint32_t m_chargePumpMask = 0;
    bool m_encoderQuiet = false;

    // One flag per input signal 0..207 and one for every higher number.
    static constexpr int kLoggedSignals = 208;
    std::array<std::atomic<bool>, kLoggedSignals + 1> m_logFlags;
};
