// The host API for devices, I/O and signals.
#include "BoundedText.h"
#include "CoreExport.h"
#include "SignalLogic.h"

#define EXPORT extern "C" VEXL_CORE_EXPORT

namespace {

constexpr int32_t kMaxIos = 4096;
constexpr int32_t kMaxDevices = 64;

} // namespace

// Registers a device under a name, or returns the existing handle when that name is already
// registered; in that case only the plug-in is replaced, and the old type and description stay.
// The handle carries the 1-based position in s.devices, so the first device gets index 1.
EXPORT int32_t mcDeviceRegister(MINSTANCE inst, HMCPLUG plugin, const char* name,
                                const char* description, int32_t type, HMCDEV* device) {
    return WithInstance(inst, [&](InstanceState& s, int32_t index, Outbox&) -> int32_t {
        if (name == nullptr || description == nullptr || device == nullptr)
            return kMcInvalidArg;
        // The name is checked after it is bounded, so a name that comes out empty is refused.
        const std::string deviceName = boundedtext::TakeIn(name, kMcNameSize - 1);
        if (deviceName.empty())
            return kMcInvalidArg;
        for (size_t i = 0; i < s.devices.size(); ++i) {
            if (s.devices[i].name == deviceName) { // registering again gives the same handle
                s.devices[i].plugin = plugin;
                *device = MakeHandle(HandleKind::Device, index, static_cast<int32_t>(i + 1));
                return kMcOk;
            }
        }
        // The cap is checked only after the duplicate search, so registering a known name again
        // still succeeds when 64 devices exist.
        if (static_cast<int32_t>(s.devices.size()) >= kMaxDevices)
            return kMcInvalidState;
        s.devices.push_back(
            {plugin, type, deviceName, boundedtext::TakeIn(description, kMcTextSize - 1)});
        *device = MakeHandle(HandleKind::Device, index, static_cast<int32_t>(s.devices.size()));
        return kMcOk;
    });
}

// The handle is looked up before info is checked, so a bad handle gives kMcDeviceNotFound even
// when info is null. The struct is zeroed first, so any field or text byte not copied below reads
// as zero.
EXPORT int32_t mcDeviceGetInfoStruct(HMCDEV device, McDeviceInfo* info) {
    return WithHandle(HandleKind::Device, device, kMcDeviceNotFound,
                      [&](InstanceState& s, int32_t inst, int32_t index, Outbox&) -> int32_t {
                          const DeviceEntry* d = s.Device(index);
                          if (d == nullptr)
                              return kMcDeviceNotFound;
                          if (info == nullptr)
                              return kMcInvalidArg;
                          *info = McDeviceInfo{};
                          info->handle = device;
                          info->plugin = d->plugin;
                          info->inst = inst;
                          info->type = d->type;
                          boundedtext::CopyOut(info->name, sizeof info->name, d->name);
                          boundedtext::CopyOut(info->description, sizeof info->description,
                                               d->description);
                          return kMcOk;
                      });
}

// Only kMcIoInput and kMcIoOutput are accepted as kind. A name is refused only while a live I/O of
// the same device holds it, so after an unregister the same name registers again as a new entry
// with a new handle.
EXPORT int32_t mcIoRegister(HMCDEV device, const char* name, const char* description, int32_t kind,
                            HMCIO* io) {
    return WithHandle(HandleKind::Device, device, kMcDeviceNotFound,
                      [&](InstanceState& s, int32_t inst, int32_t index, Outbox& out) -> int32_t {
                          if (s.Device(index) == nullptr)
                              return kMcDeviceNotFound;
                          if (name == nullptr || description == nullptr || io == nullptr ||
                              (kind != kMcIoInput && kind != kMcIoOutput))
                              return kMcInvalidArg;
                          const std::string ioName = boundedtext::TakeIn(name, kMcNameSize - 1);
                          for (size_t i = 0; i < s.ios.size(); ++i) {
                              if (s.ios[i].live && s.ios[i].device == device &&
                                  s.ios[i].name == ioName)
                                  return kMcInvalidState; // one I/O per name on a device
                          }
                          // Unregistering only clears live, so dead entries still count toward
                          // this cap and keep their indices.
                          if (static_cast<int32_t>(s.ios.size()) >= kMaxIos)
                              return kMcInvalidState;
                          IoEntry entry;
                          entry.live = true;
                          entry.device = device;
                          entry.kind = kind;
                          entry.name = ioName;
                          entry.description = boundedtext::TakeIn(description, kMcTextSize - 1);
                          s.ios.push_back(entry);
                          // The index is 1-based and serves both the handle and ResolveMappings. A
                          // signal mapped by name to this device and I/O before the I/O existed
                          // gets bound here.
                          const int32_t ioIndex = static_cast<int32_t>(s.ios.size());
                          *io = MakeHandle(HandleKind::Io, inst, ioIndex);
                          signallogic::ResolveMappings(s, inst, ioIndex, out);
                          return kMcOk;
                      });
}

// The handle must be an I/O handle, and its entry must belong to the given device; a mismatch
// gives kMcDeviceNotFound. The entry is kept with live cleared, so mcIoGetHandle no longer finds
// it and its index is never handed out again.
EXPORT int32_t mcIoUnregister(HMCDEV device, HMCIO io) {
    return WithHandle(HandleKind::Io, io, kMcIoNotFound,
                      [&](InstanceState& s, int32_t inst, int32_t index, Outbox& out) -> int32_t {
                          IoEntry* entry = s.Io(index);
                          if (entry == nullptr)
                              return kMcIoNotFound;
                          if (entry->device != device)
                              return kMcDeviceNotFound;
                          entry->live = false;
                          // Signals keep their mapping by name; they read inactive now.
                          for (int32_t n = 0; n <= kMcLastInputSignal; ++n) {
                              if (s.Signal(n)->io == io) {
                                  s.Signal(n)->io = 0;
                                  signallogic::RefreshInput(s, inst, n, out);
                              }
                          }
                          // Output signals only lose their link; their own state stays as it was
                          // and no message is posted.
                          for (int32_t n = kMcFirstOutputSignal; n <= kMcLastOutputSignal; ++n) {
                              if (s.Signal(n)->io == io)
                                  s.Signal(n)->io = 0;
                          }
                          return kMcOk;
                      });
}

// Looks up an I/O by a "device/io" path split at the first slash, so "Sim/In 1" gives device "Sim"
// and I/O "In 1". A slash inside the device part cannot be matched, while the I/O part may hold
// more slashes. A path with no slash is refused, and dead entries are skipped.
EXPORT int32_t mcIoGetHandle(MINSTANCE inst, const char* path, HMCIO* io) {
    return WithInstance(inst, [&](InstanceState& s, int32_t index, Outbox&) -> int32_t {
        if (path == nullptr || io == nullptr)
            return kMcInvalidArg;
        const std::string text = boundedtext::TakeIn(path, 2 * kMcNameSize);
        const size_t slash = text.find('/');
        if (slash == std::string::npos)
            return kMcInvalidArg;
        for (size_t i = 0; i < s.ios.size(); ++i) {
            const IoEntry& entry = s.ios[i];
            const DeviceEntry* d =
                entry.live ? s.Device(SplitHandle(HandleKind::Device, entry.device)->index)
                           : nullptr;
            if (d != nullptr && d->name == text.substr(0, slash) &&
                entry.name == text.substr(slash + 1)) {
                *io = MakeHandle(HandleKind::Io, index, static_cast<int32_t>(i + 1));
                return kMcOk;
            }
        }
        return kMcIoNotFound;
    });
}

EXPORT int32_t mcIoGetState(HMCIO io, int32_t* state) {
    return WithHandle(HandleKind::Io, io, kMcIoNotFound,
                      [&](InstanceState& s, int32_t, int32_t index, Outbox&) -> int32_t {
                          const IoEntry* entry = s.Io(index);
                          if (entry == nullptr)
                              return kMcIoNotFound;
                          if (state == nullptr)
                              return kMcInvalidArg;
                          *state = entry->state;
                          return kMcOk;
                      });
}

// Any nonzero state counts as 1, so 5 and 1 are the same. When the value does not change, the call
// returns at once and no signal is touched. An output I/O only stores the value; only inputs drive
// their mapped signals.
EXPORT int32_t mcIoSetState(HMCIO io, int32_t state) {
    return WithHandle(HandleKind::Io, io, kMcIoNotFound,
                      [&](InstanceState& s, int32_t inst, int32_t index, Outbox& out) -> int32_t {
                          IoEntry* entry = s.Io(index);
                          if (entry == nullptr)
                              return kMcIoNotFound;
                          const int32_t value = state != 0 ? 1 : 0;
                          if (entry->state == value)
                              return kMcOk;
                          entry->state = value;
                          if (entry->kind == kMcIoInput)
                              signallogic::InputIoChanged(s, inst, index, out);
                          return kMcOk;
                      });
}

// Works like mcDeviceGetInfoStruct: a missing entry is reported before a null info, and the struct
// is zeroed before it is filled.
EXPORT int32_t mcIoGetInfoStruct(HMCIO io, McIoInfo* info) {
    return WithHandle(HandleKind::Io, io, kMcIoNotFound,
                      [&](InstanceState& s, int32_t, int32_t index, Outbox&) -> int32_t {
                          const IoEntry* entry = s.Io(index);
                          if (entry == nullptr)
                              return kMcIoNotFound;
                          if (info == nullptr)
                              return kMcInvalidArg;
                          *info = McIoInfo{};
                          info->handle = io;
                          info->device = entry->device;
                          info->kind = entry->kind;
                          info->state = entry->state;
                          boundedtext::CopyOut(info->name, sizeof info->name, entry->name);
                          boundedtext::CopyOut(info->description, sizeof info->description,
                                               entry->description);
                          return kMcOk;
                      });
}
