// The host API for signals: handles, records, enable, polarity, mapping and
// state. Configuration changes are written to the profile at once.
#include "BoundedText.h"
#include "CoreExport.h"
#include "SignalLogic.h"
#include "SignalNames.h"

#define EXPORT extern "C" VEXL_CORE_EXPORT

namespace {

// fn(state, inst, number, signal, outbox) for a live signal handle.
template <typename Fn> int32_t WithSignal(HMCSIG handle, Fn&& fn) {
    return WithHandle(HandleKind::Signal, handle, kMcSignalNotFound,
                      [&](InstanceState& s, int32_t inst, int32_t number, Outbox& out) -> int32_t {
                          SignalState* signal = s.Signal(number);
                          if (signal == nullptr)
                              return kMcSignalNotFound;
                          return fn(s, inst, number, *signal, out);
                      });
}

// Numbers up to kMcLastInputSignal are inputs; every higher number counts as an output.
bool IsInput(int32_t number) {
    return number <= kMcLastInputSignal;
}

} // namespace

// The handle packs the instance index with the signal number and is only issued for a signal that
// exists.
EXPORT int32_t mcSignalGetHandle(MINSTANCE inst, int32_t number, HMCSIG* handle) {
    return WithInstance(inst, [&](InstanceState& s, int32_t index, Outbox&) -> int32_t {
        if (handle == nullptr)
            return kMcInvalidArg;
        if (s.Signal(number) == nullptr)
            return kMcSignalNotFound;
        *handle = MakeHandle(HandleKind::Signal, index, number);
        return kMcOk;
    });
}

EXPORT int32_t mcSignalGetInfoStruct(HMCSIG handle, McSignalInfo* info) {
    return WithSignal(
        handle,
        [&](InstanceState&, int32_t, int32_t number, SignalState& signal, Outbox&) -> int32_t {
            if (info == nullptr)
                return kMcInvalidArg;
            *info = McSignalInfo{};
            info->number = number;
            info->isOutput = IsInput(number) ? 0 : 1;
            info->enabled = signal.enabled ? 1 : 0;
            info->activeLow = signal.activeLow ? 1 : 0;
            info->mappedIo = signal.io;
            info->state = signal.state ? 1 : 0;
            boundedtext::CopyOut(info->name, sizeof info->name, SignalName(number));
            return kMcOk;
        });
}

EXPORT int32_t mcSignalEnable(HMCSIG handle, int32_t enabled) {
    return WithSignal(handle,
                      [&](InstanceState& s, int32_t inst, int32_t number, SignalState& signal,
                          Outbox& out) -> int32_t {
                          // Any non-zero value enables. The setting is saved to the profile at
                          // once, then the input is re-evaluated so its state reflects the new
                          // setting.
                          signal.enabled = enabled != 0;
                          HostModel::Instance().SaveSignal(inst, number);
                          signallogic::RefreshInput(s, inst, number, out);
                          return kMcOk;
                      });
}

EXPORT int32_t mcSignalSetActiveLow(HMCSIG handle, int32_t activeLow) {
    return WithSignal(handle,
                      [&](InstanceState& s, int32_t inst, int32_t number, SignalState& signal,
                          Outbox& out) -> int32_t {
                          // Polarity changes are saved immediately and the input is refreshed,
                          // just as for enable.
                          signal.activeLow = activeLow != 0;
                          HostModel::Instance().SaveSignal(inst, number);
                          signallogic::RefreshInput(s, inst, number, out);
                          return kMcOk;
                      });
}

EXPORT int32_t mcSignalMap(HMCSIG handle, HMCIO io) {
    return WithSignal(handle,
                      [&](InstanceState& s, int32_t inst, int32_t number, SignalState& signal,
                          Outbox& out) -> int32_t {
                          // The io handle must belong to the same instance as the signal.
                          // Otherwise the call returns kMcIoNotFound and the signal is left
                          // unchanged.
                          const std::optional<HandleParts> parts = SplitHandle(HandleKind::Io, io);
                          IoEntry* entry =
                              parts && parts->inst == inst ? s.Io(parts->index) : nullptr;
                          if (entry == nullptr)
                              return kMcIoNotFound;
                          const std::optional<HandleParts> dev =
                              SplitHandle(HandleKind::Device, entry->device);
                          // A device handle that does not resolve leaves mapDevice empty, but the
                          // mapping still succeeds.
                          const DeviceEntry* device = dev ? s.Device(dev->index) : nullptr;
                          signal.io = io;
                          signal.mapIo = entry->name;
                          signal.mapDevice = device != nullptr ? device->name : std::string();
                          HostModel::Instance().SaveSignal(inst, number);
                          if (IsInput(number))
                              signallogic::RefreshInput(s, inst, number, out);
                          else
                              entry->state = signal.state != signal.activeLow ? 1 : 0;
                          return kMcOk;
                      });
}

EXPORT int32_t mcSignalUnmap(HMCSIG handle) {
    return WithSignal(handle,
                      [&](InstanceState& s, int32_t inst, int32_t number, SignalState& signal,
                          Outbox& out) -> int32_t {
                          // An io of 0 marks the signal as unmapped; the cleared mapping is saved,
                          // then the input is refreshed.
                          signal.io = 0;
                          signal.mapIo.clear();
                          signal.mapDevice.clear();
                          HostModel::Instance().SaveSignal(inst, number);
                          signallogic::RefreshInput(s, inst, number, out);
                          return kMcOk;
                      });
}

EXPORT int32_t mcSignalGetState(HMCSIG handle, int32_t* state) {
    return WithSignal(
        handle, [&](InstanceState&, int32_t, int32_t, SignalState& signal, Outbox&) -> int32_t {
            if (state == nullptr)
                return kMcInvalidArg;
            *state = signal.state ? 1 : 0;
            return kMcOk;
        });
}

EXPORT int32_t mcSignalSetState(HMCSIG handle, int32_t state) {
    return WithSignal(
        handle,
        [&](InstanceState& s, int32_t inst, int32_t number, SignalState&, Outbox& out) -> int32_t {
            // Any non-zero state counts as on. Once the handle resolves, the call returns kMcOk.
            signallogic::SetSignal(s, inst, number, state != 0, out);
            return kMcOk;
        });
}
