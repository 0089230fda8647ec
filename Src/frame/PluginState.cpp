#include "PluginState.h"

#include <mutex>
#include <shared_mutex>
#include <wx/event.h>

namespace frame {
namespace {

std::atomic<vexlControl*> gInstances[kMaxInstances];
std::atomic<bool> gKillFlags[kMaxInstances];
std::shared_mutex gAppLock;  // exclusive while the app pointer changes
wxEvtHandler* gApp = nullptr;  // guarded by gAppLock
std::atomic<bool> gGuiReady{false};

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

void SetAppHandler(wxEvtHandler* app) {
    std::unique_lock lock(gAppLock);
    gApp = app;
}

bool HasApp() {
    std::shared_lock lock(gAppLock);
    return gApp != nullptr;
}

bool QueueToApp(wxEvent* event) {
    std::shared_lock lock(gAppLock);
    if (gApp == nullptr) {
        delete event;
        return false;
    }
    wxQueueEvent(gApp, event);
    return true;
}
bool GuiReady() { return gGuiReady; }
void SetGuiReady(bool ready) { gGuiReady = ready; }

}  // namespace frame
