/*
 * Keeps per-instance atomic slots for indices 0 to kMaxInstances-1: the controller pointer, a kill
 * flag, a count of handlers inside, and a closing flag. Every accessor ignores out-of-range
 * indices, and reads of those give null or false. EnterController and CloseController work as a
 * pair. Enter counts before it checks gClosing, and Close sets gClosing before it waits for the
 * count to reach zero, so each handler either sees the closing flag or is waited for.
 */
#include "PluginState.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace frame {
namespace {

std::atomic<vexlControl*> gInstances[kMaxInstances];
std::atomic<bool> gKillFlags[kMaxInstances];
std::atomic<int> gHandlersInside[kMaxInstances];
std::atomic<bool> gClosing[kMaxInstances];

bool InRange(int inst) { return inst >= 0 && inst < kMaxInstances; }

}  // namespace

vexlControl* Controller(int inst) { return InRange(inst) ? gInstances[inst].load() : nullptr; }

void SetController(int inst, vexlControl* control) {
    if (InRange(inst))
        gInstances[inst] = control;
}

bool KillFlag(int inst) { return InRange(inst) && gKillFlags[inst]; }

void SetKillFlag(int inst, bool value) {
    if (InRange(inst))
        gKillFlags[inst] = value;
}

vexlControl* EnterController(int inst) {
    if (!InRange(inst))
        return nullptr;
    // Counted first, then checked: a clean-up that closes the instance
    // after the check waits for this handler to leave.
    ++gHandlersInside[inst];
    vexlControl* control = gClosing[inst] ? nullptr : gInstances[inst].load();
    // A refused entry takes back its count, so CloseController does not wait on a handler that
    // never got in.
    if (control == nullptr)
        --gHandlersInside[inst];
    return control;
}

void LeaveController(int inst) {
    if (InRange(inst))
        --gHandlersInside[inst];
}

void CloseController(int inst) {
    if (!InRange(inst))
        return;
    gClosing[inst] = true;
    // This polls every millisecond and returns only after every admitted handler has called
    // LeaveController, so one that never leaves blocks the caller.
    while (gHandlersInside[inst] > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void OpenController(int inst) {
    if (InRange(inst))
        gClosing[inst] = false;
}

}  // namespace frame
