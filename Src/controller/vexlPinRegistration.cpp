// Pins registered with the host as I/O of our device, and the maps from the
// host's I/O handles back to the pins.
#include "DebugLog.h"
#include "vexlPinIO.h"

bool vexlPinIO::RegisterInputSig(vexlIOSig& pin) { return Register(pin, true); }
bool vexlPinIO::RegisterOutputSig(vexlIOSig& pin) { return Register(pin, false); }
bool vexlPinIO::UnregisterInputSig(vexlIOSig& pin) { return Unregister(pin, true); }
bool vexlPinIO::UnregisterOutputSig(vexlIOSig& pin) { return Unregister(pin, false); }

// Registers the pin with the host under its short name, stores the handle the host returns in the
// pin, then maps that handle to the pin. A nonzero handle that is already in this kind's map is
// refused before any host call. A handle of 0 is treated as not yet registered.
bool vexlPinIO::Register(vexlIOSig& pin, bool input) {
    const char* kind = input ? "Input" : "Output";
    // A slash in the name is only logged, and registration still goes on.
    if (pin.shortName.find('/') != std::string::npos)
        vexlLog::Write(LOG_ERROR, "%s signal '%s' contains forward slashes", kind,
                       pin.shortName.c_str());
    nfMutexLocker lock(m_ioMapLock);
    auto& map = input ? m_inputMap : m_outputMap;
    auto known = map.find(pin.handle);
    // Only this kind's map is searched, so the same handle in the other map is not detected here.
    if (pin.handle != 0 && known != map.end()) {
        vexlLog::Write(LOG_WARNING,
                       input ? "RegisterInputSig HMCIO %lu alread registered, existing '%s', new "
                               "'%s', ignored"
                             : "RegisterOutputSig HMCIO %lu already registered, existing '%s', "
                               "new '%s', ignored",
                       (unsigned long)uint32_t(pin.handle), known->second->shortName.c_str(),
                       pin.shortName.c_str());
        return false;
    }
    HMCIO handle = 0;
    int sts = mcIoRegister(m_deviceHandle, pin.shortName.c_str(), pin.description.c_str(),
                           input ? kMcIoInput : kMcIoOutput, &handle);
    std::string what = std::string(input ? "RegInputSig(" : "RegOutputSig(") + pin.shortName + ")";
    vexlLog::ReportHostStatus(what.c_str(), sts, LOG_ERROR);
    if (sts != kMcOk)
        return false;
    // The handle is stored before the duplicate check. When that check refuses, the pin keeps the
    // handle while the map entry still points at the other pin.
    pin.handle = handle;
    auto existing = map.find(handle);
    if (existing != map.end()) {
        vexlLog::Write(LOG_ERROR, "Register%sSig found duplicate HMCIO %lu, existing '%s', new '%s', "
                                  "not mapped",
                       kind, (unsigned long)uint32_t(handle), existing->second->shortName.c_str(),
                       pin.shortName.c_str());
        return false;
    }
    map[handle] = &pin;
    return true;
}

// Refuses unless the map entry for the pin's handle points at this very pin. A pin that was
// refused as a duplicate therefore cannot remove the other pin's entry.
bool vexlPinIO::Unregister(vexlIOSig& pin, bool input) {
    nfMutexLocker lock(m_ioMapLock);
    auto& map = input ? m_inputMap : m_outputMap;
    auto known = map.find(pin.handle);
    if (pin.handle == 0 || known == map.end() || known->second != &pin) {
        vexlLog::Write(LOG_ERROR, "Unregister%sSig could not find HMCIO %lu, name '%s'",
                       input ? "Input" : "Output", (unsigned long)uint32_t(pin.handle),
                       pin.shortName.c_str());
        return false;
    }
    // The map entry is erased and the pin is reset even when the host call fails; that status is
    // only logged.
    int sts = mcIoUnregister(m_deviceHandle, pin.handle);
    std::string what = std::string(input ? "UnregInputSig(" : "UnregOutputSig(") + pin.shortName + ")";
    vexlLog::ReportHostStatus(what.c_str(), sts, LOG_ERROR);
    map.erase(known);
    // Clearing this stops IndexPin from returning a pin that is no longer registered.
    if (m_indexPin == &pin)
        m_indexPin = nullptr;
    pin.handle = 0;
    // With stateKnown back at 0, UpdateInputsToMach sends the pin's state again once the pin is
    // registered anew.
    pin.stateKnown = 0;
    return true;
}

std::string vexlPinIO::PinNameOf(HMCIO io) {
    nfMutexLocker lock(m_ioMapLock);
    // The input map is searched first, so a handle that appears in both maps returns the input
    // pin's name.
    for (auto* map : {&m_inputMap, &m_outputMap}) {
        auto found = map->find(io);
        if (found != map->end())
            return found->second->shortName;
    }
    return "UNKNOWN";
}

namespace {

// Takes no lock itself; InputMap and OutputMap hold the I/O-map lock while it copies the names
// out.
std::vector<std::pair<HMCIO, std::string>> Names(const std::map<HMCIO, vexlIOSig*>& map) {
    std::vector<std::pair<HMCIO, std::string>> names;
    for (const auto& [io, pin] : map)
        names.emplace_back(io, pin->shortName);
    return names;
}

}  // namespace

std::vector<std::pair<HMCIO, std::string>> vexlPinIO::InputMap() {
    nfMutexLocker lock(m_ioMapLock);
    return Names(m_inputMap);
}

std::vector<std::pair<HMCIO, std::string>> vexlPinIO::OutputMap() {
    nfMutexLocker lock(m_ioMapLock);
    return Names(m_outputMap);
}
