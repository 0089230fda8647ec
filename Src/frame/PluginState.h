// The library's process-wide state: the instance table and the flags that
// the host's threads poll while the GUI thread works for them. The way to
// the GUI thread itself is in GuiDispatch.h.
#pragma once

#include <atomic>
#include <cstdint>

class vexlControl;

namespace frame {

constexpr int kMaxInstances = 6;

// Written by the GUI thread only; read by the host's threads.
vexlControl* Controller(int inst);
void SetController(int inst, vexlControl* control);
bool KillFlag(int inst);
void SetKillFlag(int inst, bool value);

// Host threads inside a controller's message handlers. Enter gives the
// controller (null when there is none or it is being cleaned up) and must
// be paired with Leave; Close refuses new entries and waits until every
// handler has left, so the controller can be destroyed; Open admits them
// again for a new controller.
vexlControl* EnterController(int inst);
void LeaveController(int inst);
void CloseController(int inst);
void OpenController(int inst);

// A request a host thread waits on until the GUI thread has handled it.
struct PendingRequest {
    std::atomic<bool> done{false};
};

}  // namespace frame
