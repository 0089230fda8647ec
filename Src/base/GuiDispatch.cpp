/*
 * Keeps the GUI application pointer and the GUI thread's identity for other threads. QueueToApp
 * holds the shared lock while queueing, so SetAppHandler, which needs it exclusively, cannot clear
 * the pointer until every queue in progress has finished. Events are deleted when no application
 * is set, since ownership has passed to this call.
 */
#include "GuiDispatch.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <wx/event.h>

namespace gui {
namespace {

std::shared_mutex gAppLock;  // exclusive while the app pointer changes
wxEvtHandler* gApp = nullptr;  // guarded by gAppLock
std::atomic<bool> gGuiReady{false};

std::mutex gThreadLock;  // protects the two fields below
std::thread::id gGuiThreadId;
bool gGuiThreadRecorded = false;

}  // namespace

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

void RecordGuiThread(bool recorded) {
    std::lock_guard guard(gThreadLock);
    gGuiThreadId = std::this_thread::get_id();
    gGuiThreadRecorded = recorded;
}

bool OnGuiThreadOrNone() {
    std::lock_guard guard(gThreadLock);
    return !gGuiThreadRecorded || gGuiThreadId == std::this_thread::get_id();
}

}  // namespace gui
