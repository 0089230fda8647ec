#include "GuiThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#if defined(__WXMSW__)
#include <wx/msw/private.h>
#endif

#include "DynamicLibrary.h"
#include "PluginApp.h"
#include "GuiDispatch.h"
#include "PluginState.h"
#include "ThreadName.h"

namespace frame {
namespace {

// How long a start may take before the GUI thread counts as wedged (an X
// server that accepts the connection and never answers blocks forever).
constexpr auto kStartTimeout = std::chrono::seconds(20);

// The start handshake between mcPluginLoad and the new thread.
struct StartSignal {
    std::mutex lock;
    std::condition_variable cv;
    bool signalled = false;  // guarded by lock
    bool ok = false;         // guarded by lock

    void Signal(bool success) {
        std::lock_guard guard(lock);
        signalled = true;
        ok = success;
        cv.notify_all();
    }
};

std::mutex gThreadLock;  // protects the fields below
std::thread gThread;
std::shared_ptr<StartSignal> gStart;
bool gWedged = false;  // a start never finished: refuse later loads
// Set when the thread's loop has ended, whether or not it was joined yet: a
// loop that ended without an unload leaves a joinable thread that serves no one.
std::atomic<bool> gLoopEnded{false};

// The toolkit keeps pointers into argv; it must outlive the thread.
int gArgc = 1;
char gArg0[] = "VEXL-Zentrel-USB";
char* gArgv[] = {gArg0, nullptr};

void GuiThreadMain(std::shared_ptr<StartSignal> start) {
    // Before the toolkit starts: its helper threads inherit the name.
    platform::NameThisThread("vexl-gui");
    // The library's own module: without it the toolkit has nothing to run in.
    const void* self = reinterpret_cast<const void*>(&GuiThreadMain);
    if (platform::ModulePathOf(self).empty()) {
        start->Signal(false);
        return;
    }
#if defined(__WXMSW__)
    // A toolkit linked into a DLL knows no instance handle of its own: it
    // registers its window classes with ours, not the host program's.
    wxSetInstance(static_cast<HINSTANCE>(platform::ModuleHandleOf(self)));
#endif
    wxApp::SetInstance(new wxMachVEXLPluginDLLApp);
    if (!wxEntryStart(gArgc, gArgv)) {
        start->Signal(false);
        return;
    }
    gui::RecordGuiThread(true);
    // Requests may be queued from now on; the loop handles them once it runs.
    gui::SetAppHandler(wxTheApp);
    start->Signal(true);
    start.reset();
    if (wxTheApp->CallOnInit())
        wxTheApp->OnRun();
    // No event may be queued to the application from now on.
    gui::SetAppHandler(nullptr);
    gui::SetGuiReady(false);
    wxTheApp->OnExit();
    wxEntryCleanup();
    gui::RecordGuiThread(false);
    gLoopEnded = true;
}

// Ends the GUI thread's loop and waits for the thread to finish.
void QuitAndJoin(std::thread& thread) {
    gui::QueueToApp(new wxThreadEvent(wxEVT_THREAD, QuitEventId()));
    thread.join();
}

}  // namespace

int StartGuiThread() {
    std::unique_lock guard(gThreadLock);
    if (gWedged)
        return -19;
    if (gThread.joinable()) {
        if (!gLoopEnded)
            return 0;
        // The loop ended without an unload: the old thread is done; start anew.
        gThread.join();
    }
    gLoopEnded = false;
    auto start = std::make_shared<StartSignal>();
    try {
        gThread = std::thread(GuiThreadMain, start);
    } catch (...) {
        return -19;
    }
    guard.unlock();

    std::unique_lock wait(start->lock);
    bool finished = start->cv.wait_for(wait, kStartTimeout, [&] { return start->signalled; });
    bool ok = start->ok;
    wait.unlock();

    guard.lock();
    if (!finished) {
        // Stuck inside the toolkit's start; it can never be joined.
        gThread.detach();
        gWedged = true;
        return -19;
    }
    if (!ok) {
        gThread.join();
        return -19;
    }
    return 0;
}

void StopGuiThread() {
    std::unique_lock guard(gThreadLock);
    if (!gThread.joinable())
        return;
    std::thread thread = std::move(gThread);
    guard.unlock();
    QuitAndJoin(thread);
}

bool GuiThreadExists() {
    std::lock_guard guard(gThreadLock);
    return gThread.joinable() && !gLoopEnded;
}

}  // namespace frame
