// The two pin tables and which pins a model registers.
#include <strings.h>

#include "DebugLog.h"
#include "ModelFeatures.h"
#include "SettingNames.h"
#include "Settings.h"
#include "vexlPinIO.h"

namespace {

using K = vexlIOSig::Kind;

// One row of a pin table; the kind decides whether the mask becomes the pin's input mask or its
// output mask.
struct PinRow {
    const char* shortName;
    const char* description;
    int ledIndex;
    K kind;
    uint32_t mask;
};

// Boards with parallel-port style terminals.
constexpr PinRow kParallelPins[] = {
    {"Pin1", "Pin 1", 0, K::Output, 0x1},
    {"Pin10", "Pin 10", 9, K::Input, 0x1},
    {"Pin11", "Pin 11", 10, K::Input, 0x2},
    {"Pin12", "Pin 12", 11, K::Input, 0x4},
    {"Pin13", "Pin 13", 12, K::Input, 0x8},
    {"Pin14", "Pin 14", 13, K::Output, 0x200},
    {"Pin15", "Pin 15", 14, K::Input, 0x10},
    {"Pin16", "Pin 16", 15, K::Output, 0x400},
    {"Pin17", "Pin 17", 16, K::Output, 0x800},
    {"Relay", "VEXL-158 Relay", 24, K::Output, 0x1000},
    {"PinA", "Pin A", 17, K::Input, 0x20},
    {"PinB", "Pin B", 18, K::Input, 0x40},
    {"PinC", "Pin C", 19, K::Input, 0x80},
    {"PinE", "VEXL-390 Expanded Input Pin E", 20, K::Input, 0x10000000},
    {"PinF", "VEXL-390 Expanded Input Pin F", 21, K::Input, 0x20000000},
    {"PinG", "VEXL-390 Expanded Input Pin G", 22, K::Input, 0x40000000},
    {"PinH", "VEXL-390 Expanded Input Pin H", 23, K::Input, 0x80000000},
};

// The VEXL-168 and VEXL-169 with named terminals.
constexpr PinRow kVexl168Pins[] = {
    {"Input1", "Input 1", 17, K::Input, 0x1},
    {"Input2", "Input 2", 18, K::Input, 0x2},
    {"Input3", "Input 3", 19, K::Input, 0x4},
    {"Input4", "Input 4", 20, K::Input, 0x8},
    {"Input5", "Input 5", 21, K::Input, 0x10},
    {"Input6", "Input 6", 22, K::Input, 0x100},
    {"Input7", "Input 7", 23, K::Input, 0x200},
    {"Input8", "Input 8", 24, K::Input, 0x400},
    {"EStop", "EStop", 15, K::Input, 0x800},
    {"InputA", "Input A", 25, K::Input, 0x20},
    {"InputB", "Input B", 26, K::Input, 0x40},
    {"InputC", "Input C", 27, K::Input, 0x80},
    {"ServoFault", "Servo Fault", 16, K::Input, 0x1000},
    {"Relay", "Relay", 0, K::Output, 0x1},
    {"Output1", "Output 1", 1, K::Output, 0x200},
    {"Output2", "Output 2", 2, K::Output, 0x400},
    {"Output3", "Output 3", 3, K::Output, 0x800},
    {"Output4", "Output 4", 4, K::Output, 0x1000},
    {"FWD/Opto1", "Forward/Opto 1", 5, K::Output, 0x2000},
    {"REV/Opto2", "Reverse/Opto 2", 6, K::Output, 0x4000},
};

// The vectors are built once and never grow afterwards. This matters because the I/O maps and
// m_indexPin hold pointers into them, and reserving N keeps those pointers from moving during the
// build.
template <size_t N>
std::vector<vexlIOSig> BuildPins(const PinRow (&rows)[N]) {
    std::vector<vexlIOSig> pins;
    pins.reserve(N);
    for (const PinRow& row : rows)
        pins.emplace_back(row.shortName, row.description, row.ledIndex, row.kind, row.mask);
    return pins;
}

// Returns the first pin whose name matches exactly, case-sensitive, or null when none does.
// RegisterForModel dereferences the result without checking, so every name it passes has to exist
// in the table it searches.
vexlIOSig* FindIn(std::vector<vexlIOSig>& pins, const std::string& name) {
    for (vexlIOSig& pin : pins) {
        if (pin.shortName == name)
            return &pin;
    }
    return nullptr;
}

}  // namespace

// Every log flag starts true, so changes of every input signal go to the debug log until the flags
// are reset.
vexlPinIO::vexlPinIO()
    : m_parallelPins(BuildPins(kParallelPins)), m_vexl168Pins(BuildPins(kVexl168Pins)) {
    for (auto& flag : m_logFlags)
        flag = true;
}

// Both tables have a "Relay": the registered one is the model's.
vexlIOSig* vexlPinIO::Find(const std::string& shortName) {
    // Example: on a VEXL-168, the named-terminal "Relay" is registered (handle nonzero) and the
    // parallel one is not, so the VEXL-168 pin is returned. When neither or both are registered,
    // the parallel pin wins.
    vexlIOSig* parallel = FindIn(m_parallelPins, shortName);
    vexlIOSig* vexl168 = FindIn(m_vexl168Pins, shortName);
    if (vexl168 != nullptr && (parallel == nullptr || (vexl168->handle != 0 && parallel->handle == 0)))
        return vexl168;
    return parallel;
}

// Registers only the pins this model has. The output named by the spindle-pin setting is skipped,
// so the host cannot map its outputs to a terminal the spindle drives. The maps are logged
// afterwards.
void vexlPinIO::RegisterForModel(int deviceType, int pcbRevision, const vexlSettings& settings) {
    // A null name means there is no spindle pin, and then every candidate output registers.
    const char* spindlePin = SpindlePinNames(deviceType).NameOf(settings.spindlePin);
    auto notSpindle = [&](const char* name) {
        // This comparison ignores case, unlike the exact match in FindIn.
        return spindlePin == nullptr || strcasecmp(spindlePin, name) != 0;
    };
    auto input = [&](std::vector<vexlIOSig>& pins, const char* name) {
        RegisterInputSig(*FindIn(pins, name));
    };
    auto output = [&](std::vector<vexlIOSig>& pins, const char* name) {
        if (notSpindle(name))
            RegisterOutputSig(*FindIn(pins, name));
    };
    // The VEXL-168 and VEXL-169 share the named-terminal table. The VEXL-169 adds Output4, the two
    // opto outputs and ServoFault.
    if (deviceType == kModelVexl168 || deviceType == kModelVexl169) {
        auto& pins = m_vexl168Pins;
        for (const char* name : {"Input1", "Input2", "Input3", "Input4", "Input5", "Input6",
                                 "Input7", "Input8", "EStop", "InputA", "InputB", "InputC"})
            input(pins, name);
        // Relay, FWD/Opto1 and REV/Opto2 are not spindle candidates, so they register without the
        // spindle check.
        RegisterOutputSig(*FindIn(pins, "Relay"));
        for (const char* name : {"Output1", "Output2", "Output3"})
            output(pins, name);
        if (deviceType == kModelVexl169) {
            output(pins, "Output4");
            RegisterOutputSig(*FindIn(pins, "FWD/Opto1"));
            RegisterOutputSig(*FindIn(pins, "REV/Opto2"));
            input(pins, "ServoFault");
        }
    } else {
        auto& pins = m_parallelPins;
        output(pins, "Pin1");
        if (deviceType == kModelVexl158) {
            // On a VEXL-158, Pin10 is renamed before it is registered, so the host sees
            // "Pin10_EStop". A later Find("Pin10") returns null.
            vexlIOSig& pin10 = *FindIn(pins, "Pin10");
            pin10.shortName = "Pin10_EStop";
            pin10.description = "Pin 10 or EStop";
            vexlLog::Write(LOG_INFO, "VEXL158 renamed Pin10 to '%s', desc '%s'",
                           pin10.shortName.c_str(), pin10.description.c_str());
            RegisterInputSig(pin10);
        } else {
            input(pins, "Pin10");
        }
        for (const char* name : {"Pin11", "Pin12", "Pin13"})
            input(pins, name);
        output(pins, "Pin14");
        input(pins, "Pin15");
        output(pins, "Pin16");
        output(pins, "Pin17");
        // Only the VEXL-158 registers the parallel table's Relay.
        if (deviceType == kModelVexl158)
            RegisterOutputSig(*FindIn(pins, "Relay"));
        // PinA to PinC register only when the model and board revision have the encoder feature.
        if (HasEncoderFeature(deviceType, pcbRevision)) {
            for (const char* name : {"PinA", "PinB", "PinC"})
                input(pins, name);
        }
        // This reads the setting once, here; SetExpandedInputsRegistered changes these four pins
        // later.
        if (settings.expandedInputsMode != 0) {
            for (const char* name : {"PinE", "PinF", "PinG", "PinH"})
                input(pins, name);
        }
    }
    // Logs copies that were made under the lock, so logging itself does not hold the lock.
    for (const auto& [io, name] : InputMap())
        vexlLog::Write(LOG_DEBUG, "vexlControl InputMap[%lu] = %s", (unsigned long)uint32_t(io),
                       name.c_str());
    for (const auto& [io, name] : OutputMap())
        vexlLog::Write(LOG_DEBUG, "vexlControl OutputMap[%lu] = %s", (unsigned long)uint32_t(io),
                       name.c_str());
}
