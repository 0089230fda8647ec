// The host API for registers: the core's own ("core/inst/...") and those a
// device registers ("<device>/<name>"). A change of value is told to the
// plug-ins with MSG_REG_CHANGED; the feed-hold register holds the planner.
#include "BoundedText.h"
#include "CoreExport.h"
#include "SignalLogic.h"

// C linkage plus the export attribute keeps the host API names unmangled.
#define EXPORT extern "C" VEXL_CORE_EXPORT

namespace {

// The per-instance cap, which includes the core's three registers.
constexpr int32_t kMaxRegisters = 4096;
const char* const kFeedHoldPath = "core/inst/CmdFeedHold";

// The core's registers exist from the start.
void EnsureCoreRegisters(InstanceState& s) {
    if (!s.registers.empty())
        return;
    for (const char* path : {kFeedHoldPath, "core/inst/CmdCycleStart", "core/inst/CmdStop"}) {
        RegisterEntry reg;
        reg.path = path;
        reg.description = "core command";
        s.registers.push_back(reg);
    }
}

} // namespace

// The path is the device's name, a slash, and name passed through TakeIn with half of kMcTextSize.
// Registering a path that already exists returns the existing handle; its description, userData
// and owning device stay as first registered.
EXPORT int32_t mcRegRegister(HMCDEV device, const char* name, const char* description,
                             int32_t userData, HMCREG* reg) {
    return WithHandle(
        HandleKind::Device, device, kMcDeviceNotFound,
        [&](InstanceState& s, int32_t inst, int32_t index, Outbox&) -> int32_t {
            const DeviceEntry* d = s.Device(index);
            if (d == nullptr)
                return kMcDeviceNotFound;
            if (name == nullptr || description == nullptr || reg == nullptr)
                return kMcInvalidArg;
            EnsureCoreRegisters(s);
            const std::string path = d->name + "/" + boundedtext::TakeIn(name, kMcTextSize / 2);
            for (size_t i = 0; i < s.registers.size(); ++i) {
                if (s.registers[i].path == path) {
                    *reg = MakeHandle(HandleKind::Register, inst, static_cast<int32_t>(i + 1));
                    return kMcOk;
                }
            }
            // Only checked for new paths, so re-registering an existing path still succeeds at the
            // cap.
            if (static_cast<int32_t>(s.registers.size()) >= kMaxRegisters)
                return kMcInvalidState;
            RegisterEntry entry;
            entry.device = device;
            entry.userData = userData;
            entry.path = path;
            entry.description = boundedtext::TakeIn(description, kMcTextSize - 1);
            s.registers.push_back(entry);
            *reg = MakeHandle(HandleKind::Register, inst, static_cast<int32_t>(s.registers.size()));
            return kMcOk;
        });
}

// Matches the full path, so core registers are found as "core/inst/CmdFeedHold" and so on. When
// there is no match, reg is left untouched.
EXPORT int32_t mcRegGetHandle(MINSTANCE inst, const char* path, HMCREG* reg) {
    return WithInstance(inst, [&](InstanceState& s, int32_t index, Outbox&) -> int32_t {
        if (path == nullptr || reg == nullptr)
            return kMcInvalidArg;
        EnsureCoreRegisters(s);
        const std::string wanted = boundedtext::TakeIn(path, kMcTextSize);
        for (size_t i = 0; i < s.registers.size(); ++i) {
            if (s.registers[i].path == wanted) {
                *reg = MakeHandle(HandleKind::Register, index, static_cast<int32_t>(i + 1));
                return kMcOk;
            }
        }
        return kMcRegisterNotFound;
    });
}

EXPORT int32_t mcRegGetValueLong(HMCREG reg, int32_t* value) {
    return WithHandle(HandleKind::Register, reg, kMcRegisterNotFound,
                      [&](InstanceState& s, int32_t, int32_t index, Outbox&) -> int32_t {
                          EnsureCoreRegisters(s);
                          const RegisterEntry* entry = s.Register(index);
                          if (entry == nullptr)
                              return kMcRegisterNotFound;
                          if (value == nullptr)
                              return kMcInvalidArg;
                          *value = entry->value;
                          return kMcOk;
                      });
}

EXPORT int32_t mcRegSetValueLong(HMCREG reg, int32_t value) {
    return WithHandle(HandleKind::Register, reg, kMcRegisterNotFound,
                      [&](InstanceState& s, int32_t inst, int32_t index, Outbox& out) -> int32_t {
                          EnsureCoreRegisters(s);
                          RegisterEntry* entry = s.Register(index);
                          if (entry == nullptr)
                              return kMcRegisterNotFound;
                          // Writing the value the register already holds returns at once, with no
                          // planner call and no message, so repeated writes do not flood the
                          // plug-ins.
                          if (entry->value == value)
                              return kMcOk;
                          entry->value = value;
                          // Compares the stored std::string with the C string's contents, not the
                          // pointer.
                          if (entry->path == kFeedHoldPath)
                              s.planner.SetFeedHold(value != 0);
                          // Only a real change reaches here; the outbox is given MSG_REG_CHANGED
                          // for this instance with the register handle and the new value.
                          out.Async(inst, MSG_REG_CHANGED, reg, value);
                          return kMcOk;
                      });
}

EXPORT int32_t mcRegGetInfoStruct(HMCREG reg, McRegInfo* info) {
    return WithHandle(HandleKind::Register, reg, kMcRegisterNotFound,
                      [&](InstanceState& s, int32_t, int32_t index, Outbox&) -> int32_t {
                          EnsureCoreRegisters(s);
                          const RegisterEntry* entry = s.Register(index);
                          if (entry == nullptr)
                              return kMcRegisterNotFound;
                          if (info == nullptr)
                              return kMcInvalidArg;
                          *info = McRegInfo{};
                          info->handle = reg;
                          info->device = entry->device;
                          info->userData = entry->userData;
                          info->value = entry->value;
                          boundedtext::CopyOut(info->name, sizeof info->name, entry->path);
                          boundedtext::CopyOut(info->description, sizeof info->description,
                                               entry->description);
                          return kMcOk;
                      });
}

EXPORT int32_t mcMpgGetEncoderReg(MINSTANCE inst, int32_t mpg, HMCREG* reg) {
    return WithInstance(inst, [&](InstanceState& s, int32_t index, Outbox&) -> int32_t {
        // mpg must lie in [0, kMcMaxMpgs) before it indexes s.mpgs.
        if (mpg < 0 || mpg >= kMcMaxMpgs)
            return kMcInvalidParameter;
        if (reg == nullptr)
            return kMcInvalidArg;
        EnsureCoreRegisters(s);
        const std::string& path = s.mpgs[static_cast<size_t>(mpg)].encoderReg;
        // An MPG with an empty encoder path never matches. Like an unknown path, it ends with reg
        // set to 0, unlike mcRegGetHandle, which leaves reg untouched.
        for (size_t i = 0; !path.empty() && i < s.registers.size(); ++i) {
            if (s.registers[i].path == path) {
                *reg = MakeHandle(HandleKind::Register, index, static_cast<int32_t>(i + 1));
                return kMcOk;
            }
        }
        *reg = 0;
        return kMcRegisterNotFound;
    });
}
