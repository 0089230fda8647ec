// The nine entry points the host calls. Nothing else leaves the library.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <wx/event.h>

#include "DebugLog.h"
#include "DebugOutput.h"
#include "DynamicLibrary.h"
#include "FileNameCheck.h"
#include "GuiDispatch.h"
#include "GuiThread.h"
#include "HostApi.h"
#include "PluginApp.h"
#include "PluginEntryPoints.h"
#include "PluginState.h"
#include "VexlVersion.h"
#include "vexlControl.h"

#if defined(_WIN32)
#define VEXL_EXPORT extern "C" __declspec(dllexport)
#else
#define VEXL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr const char* kDeveloper = "VEXL";
constexpr const char* kDescription = "VEXL-Zentrel-USB - Quillmark";

std::mutex gLoadLock;  // serialises mcPluginLoad and mcPluginUnload
std::atomic<bool> gFileNameChecked{false};

// The two checks of every entry point that names an instance.
vexlControl* CheckedController(const char* name, MINSTANCE inst) {
    if (inst > 5 || inst < 0) {
        vexlLog::Write(LOG_ERROR, "%s() invalid mInst %d, max %d, ignored", name, inst, 6);
        return nullptr;
    }
    vexlControl* control = frame::Controller(inst);
    if (control == nullptr)
        vexlLog::Write(LOG_ERROR, "%s() unitialized mInst %d, ignored", name, inst);
    return control;
}

wxCommandEvent InstanceRequest(wxEventType type, MINSTANCE inst) {
    wxCommandEvent event(type);
    event.SetInt(inst);
    return event;
}

// Queues a request and sleeps in steps until the GUI thread has handled it.
// False when the GUI thread is gone, so nothing can handle it.
bool QueueAndWait(wxCommandEvent event, std::chrono::milliseconds step) {
    frame::PendingRequest request;
    event.SetClientData(&request);
    if (!gui::QueueToApp(event.Clone()))
        return false;
    while (!request.done) {
        if (!gui::HasApp())
            return request.done;
        std::this_thread::sleep_for(step);
    }
    return true;
}

}  // namespace

VEXL_EXPORT int32_t MC_PLUGIN_CALL mcPluginLoad(HMCPLUG id) {
    std::string module = platform::ModulePathOf(reinterpret_cast<const void*>(&mcPluginLoad));
    std::string mismatch = CheckPluginFileName(module, !gFileNameChecked.exchange(true));
    // A renamed library still loads; the note goes to the debugger's channel.
    if (!mismatch.empty())
        platform::DebugOutput((mismatch + "\n").c_str());

    std::lock_guard lock(gLoadLock);
    if (frame::StartGuiThread() != 0)
        return kMcNotCreated;
    mcPluginRegister(id, kDeveloper, kDescription, kVexlVersion, kMcPluginTypeMotionDevice);
    return kMcOk;
}

VEXL_EXPORT int32_t MC_PLUGIN_CALL mcPluginInit(MINSTANCE inst, HMCPLUG id) {
    // The GUI thread may still be starting its loop.
    while (!gui::GuiReady()) {
        if (!frame::GuiThreadExists())
            return kMcNotCreated;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    wxCommandEvent event = InstanceRequest(VEXL_EVT_INIT, inst);
    event.SetExtraLong(id);
    if (!QueueAndWait(event, std::chrono::milliseconds(10)))
        return kMcNotCreated;
    // Rejected by the GUI thread (bad instance) or not built.
    return frame::Controller(inst) != nullptr ? kMcOk : kMcInvalidInstance;
}

VEXL_EXPORT int32_t MC_PLUGIN_CALL mcPluginCleanup(MINSTANCE inst) {
    if (CheckedController("mcPluginCleanup", inst) == nullptr)
        return kMcInvalidInstance;
    // No host thread may still be inside the controller when it goes.
    frame::CloseController(inst);
    QueueAndWait(InstanceRequest(VEXL_EVT_KILL, inst), std::chrono::milliseconds(50));
    return kMcOk;
}

// A message handler runs inside the controller's gate, so that a clean-up on
// another thread waits for it instead of destroying the controller under it.
template <typename Handler>
int32_t WithController(const char* name, MINSTANCE inst, Handler handler) {
    if (CheckedController(name, inst) == nullptr)
        return kMcInvalidInstance;
    vexlControl* control = frame::EnterController(inst);
    if (control == nullptr) {
        vexlLog::Write(LOG_DEBUG, "%s() mInst %d is being cleaned up, ignored", name, inst);
        return kMcInvalidInstance;
    }
    int32_t result = handler(*control);
    frame::LeaveController(inst);
    return result;
}

VEXL_EXPORT int32_t MC_PLUGIN_CALL mcPluginMsg(MINSTANCE inst, int32_t msg, int32_t p1, int32_t p2) {
    return WithController("mcPluginMsg", inst,
                          [&](vexlControl& control) { return control.ProcessMsg(msg, p1, p2); });
}

VEXL_EXPORT int32_t MC_PLUGIN_CALL mcPluginAsyncMsg(MINSTANCE inst, int32_t msg, int32_t p1, int32_t p2) {
    return WithController("mcPluginAsyncMsg", inst, [&](vexlControl& control) {
        return control.ProcessAsyncMsg(msg, p1, p2);
    });
}

VEXL_EXPORT int32_t MC_PLUGIN_CALL mcPluginConfig(MINSTANCE inst) {
    if (CheckedController("mcPluginConfg", inst) == nullptr)
        return kMcInvalidInstance;
    wxCommandEvent event = InstanceRequest(VEXL_EVT_CONFIG, inst);
    gui::QueueToApp(event.Clone());
    return kMcOk;
}

VEXL_EXPORT int32_t MC_PLUGIN_CALL mcPluginDiag(MINSTANCE inst) {
    if (CheckedController("mcPluginDiag", inst) == nullptr)
        return kMcInvalidInstance;
    wxCommandEvent event = InstanceRequest(VEXL_EVT_DIAG, inst);
    gui::QueueToApp(event.Clone());
    return kMcOk;
}

VEXL_EXPORT int32_t MC_PLUGIN_CALL mcPluginProbe(MINSTANCE inst) {
    vexlLog::Write(LOG_DEBUG, "%s() called, mInst %d, ignored", "mcPluginProbe", inst);
    if (CheckedController("mcPluginProbe", inst) == nullptr)
        return kMcNotImplemented;
    return kMcOk;
}

VEXL_EXPORT int32_t MC_PLUGIN_CALL mcPluginUnload(void) {
    std::lock_guard lock(gLoadLock);
    frame::StopGuiThread();
    return kMcOk;
}
