// The GUI thread's handlers: controllers are built and destroyed here, and
// messages from other threads that need the GUI are handled here.
#include "PluginApp.h"

#include <wx/cshelp.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <functional>

#include "DebugLog.h"
#include "NameTables.h"
#include "GuiDispatch.h"
#include "PluginState.h"
#include "PluginWindows.h"
#include "SafeMessage.h"
#include "vexlControl.h"

wxDEFINE_EVENT(VEXL_EVT_INIT, wxCommandEvent);
wxDEFINE_EVENT(VEXL_EVT_KILL, wxCommandEvent);
wxDEFINE_EVENT(VEXL_EVT_CONFIG, wxCommandEvent);
wxDEFINE_EVENT(VEXL_EVT_DIAG, wxCommandEvent);

namespace {

const int gQuitId = wxNewId();

// Marks a waiting host thread's request as handled.
void Complete(wxCommandEvent& event) {
    if (auto* request = static_cast<frame::PendingRequest*>(event.GetClientData()))
        request->done = true;
}

// The two checks every instance handler makes; logs with the handler's name.
vexlControl* CheckedController(const char* name, int inst) {
    if (inst > 5 || inst < 0) {
        vexlLog::Write(LOG_ERROR, "%s() invalid mInst %d, max %d, ignored", name, inst, 6);
        return nullptr;
    }
    vexlControl* control = frame::Controller(inst);
    if (control == nullptr)
        vexlLog::Write(LOG_ERROR, "%s() unitialized mInst %d, ignored", name, inst);
    return control;
}

// Asserts end up in the debug log rather than in a dialog nobody may answer.
void LogAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
               const wxString& msg) {
    vexlLog::Write(LOG_ERROR, "ASSERT %s(%d) in %s: %s: %s", file.utf8_str().data(), line,
                   func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
}

}  // namespace

int QuitEventId() { return gQuitId; }

wxMachVEXLPluginDLLApp::wxMachVEXLPluginDLLApp() {
    Bind(wxEVT_THREAD, &wxMachVEXLPluginDLLApp::OnQuit, this, gQuitId);
    Bind(VEXL_EVT_INIT, &wxMachVEXLPluginDLLApp::OnVEXLInit, this);
    Bind(VEXL_EVT_KILL, &wxMachVEXLPluginDLLApp::OnVEXLKill, this);
    Bind(VEXL_EVT_CONFIG, &wxMachVEXLPluginDLLApp::OnVEXLConfig, this);
    Bind(VEXL_EVT_DIAG, &wxMachVEXLPluginDLLApp::OnVEXLDiag, this);
    Bind(VEXL_EVT_HOST_MSG, &wxMachVEXLPluginDLLApp::OnVEXLReceiveMessage, this);
}

bool wxMachVEXLPluginDLLApp::OnInit() {
    wxSetAssertHandler(LogAssert);
    // The loop lives as long as the library, whatever windows come and go.
    SetExitOnFrameDelete(false);
    // Controls' help texts (the status window's "Stay on top") need a provider.
    delete wxHelpProvider::Set(new wxSimpleHelpProvider);
    gui::SetGuiReady(true);
    return true;
}

int wxMachVEXLPluginDLLApp::OnExit() {
    m_deferred.clear();
    delete wxHelpProvider::Set(nullptr);
    return wxApp::OnExit();
}

void wxMachVEXLPluginDLLApp::OnVEXLInit(wxCommandEvent& event) {
    const char* prefix = "DLLApp::OnVEXLInit() ";
    int inst = event.GetInt();
    int id = int(event.GetExtraLong());
    if (inst > 5 || inst < 0) {
        vexlLog::Write(LOG_ERROR, "%sinvalid mInst %d, max %d, ignored", prefix, inst, 6);
    } else if (frame::Controller(inst) != nullptr) {
        vexlLog::Write(LOG_ERROR, "%smInst %d already taken, ignored", prefix, inst);
    } else {
        vexlLog::Write(LOG_INFO, "%smInst %d initializing, id %d", prefix, inst, id);
        // A re-initialised slot must be waited on again by its next clean-up.
        frame::SetKillFlag(inst, false);
        vexlControl* control =
            new (std::nothrow) vexlControl(id, inst, std::make_unique<vexlPluginWindows>());
        frame::OpenController(inst);
        frame::SetController(inst, control);
        vexlLog::Write(LOG_INFO, "%smInst %d initialize DONE", prefix, inst);
    }
    Complete(event);
}

// True when a modal dialog was open and has been told to end.
// A timer rather than a queued event: a queued event could still be handled
// inside the nested loops, and an exit asked for there ends the inner loop.
void wxMachVEXLPluginDLLApp::RunAfterDialogsReturned(std::function<void()> fn) {
    auto timer = std::make_unique<wxTimer>();
    timer->Bind(wxEVT_TIMER, [fn = std::move(fn)](wxTimerEvent&) { fn(); });
    timer->StartOnce(20);
    m_deferred.push_back(std::move(timer));
}

static bool EndModalDialogs() {
    bool ended = false;
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) {
            dialog->EndModal(wxID_CANCEL);
            ended = true;
        }
    }
    return ended;
}

void wxMachVEXLPluginDLLApp::OnVEXLKill(wxCommandEvent& event) {
    int inst = event.GetInt();
    // A box may be open in a nested loop below this handler, its requester
    // (a tick, a host thread) waiting for the answer while the destructor
    // would wait for that requester. End the boxes and clean up once their
    // loops have returned.
    constexpr long kMaxDeferrals = 1000;
    // A configuration dialog told to end (by the user or here) may still be
    // on its way out below this handler, about to apply its choices.
    vexlControl* configuring = inst >= 0 && inst <= 5 ? frame::Controller(inst) : nullptr;
    const bool dialogRunning = configuring != nullptr && configuring->ConfigDialogRunning();
    if (event.GetExtraLong() < kMaxDeferrals && (EndModalDialogs() || dialogRunning)) {
        vexlLog::Write(LOG_INFO, "DLLApp::OnVEXLKill() mInst %d: open dialogs ended first", inst);
        wxCommandEvent again(event);
        again.SetExtraLong(event.GetExtraLong() + 1);
        RunAfterDialogsReturned([this, again]() mutable { OnVEXLKill(again); });
        return;
    }
    if (vexlControl* control = CheckedController("DLLApp::OnVEXLKill", inst)) {
        frame::SetController(inst, nullptr);
        delete control;
        frame::SetKillFlag(inst, true);
    }
    Complete(event);
}

void wxMachVEXLPluginDLLApp::OnVEXLConfig(wxCommandEvent& event) {
    if (vexlControl* control = CheckedController("DLLApp::OnVEXLConfig() ", event.GetInt()))
        control->RunConfigDialog();
}

void wxMachVEXLPluginDLLApp::OnVEXLDiag(wxCommandEvent& event) {
    if (vexlControl* control = CheckedController("DLLApp::OnVEXLDiag() ", event.GetInt()))
        control->RunDiagDialog();
}

void wxMachVEXLPluginDLLApp::OnVEXLReceiveMessage(mcMsgEvent& event) {
    const char* prefix = "OnVEXLReceiveMessage: ";
    int inst = gui::InstanceOf(event.m_instance);
    if (event.m_message != kMsgStatusUpdate) {
        vexlLog::Write(LOG_DEBUG, "%s%s(%ld) p1=%ld p2=%ld", prefix,
                       MessageName(event.m_message).c_str(), long(event.m_message),
                       long(event.m_p1), long(event.m_p2));
    }
    vexlControl* control = nullptr;
    if (inst > 5) {
        vexlLog::Write(LOG_ERROR, "%sinvalid mIst %d, max %d, ignored\n", prefix, inst, 6);
    } else if ((control = frame::Controller(inst)) == nullptr) {
        vexlLog::Write(LOG_WARNING, "%smInst %d not initialied, ignored\n", prefix, inst);
    }
    if (control == nullptr) {
        // A box nobody will show must still release the thread waiting for it.
        if (event.m_message == kMsgSafeMessage && event.m_p1 != 0)
            reinterpret_cast<safeWxMessageBase*>(event.m_p1)->Abandon();
        return;
    }
    switch (event.m_message) {
    case MSG_START_MOTION_DEV:
        control->StartMotionDevice();
        break;
    case MSG_STOP_MOTION_DEV:
        control->StopMotionDevice();
        break;
    case kMsgStatusUpdate:
        control->UpdateStatusWindows();
        break;
    case kMsgSafeMessage:
        if (event.m_p1 != 0)
            reinterpret_cast<safeWxMessageBase*>(event.m_p1)->Display();
        break;
    default:
        vexlLog::Write(LOG_ERROR, "%sgot unexpected msg %s (%ld), ignored", prefix,
                       MessageName(event.m_message).c_str(), long(event.m_message));
        break;
    }
}

void wxMachVEXLPluginDLLApp::OnQuit(wxThreadEvent& event) {
    // Open modal dialogs run nested loops; end them first or the quit waits
    // for the user. The loop is left once they have returned: an exit asked
    // for inside a nested loop would end that loop instead.
    constexpr int kMaxDeferrals = 1000;
    if (event.GetInt() < kMaxDeferrals && EndModalDialogs()) {
        const int deferrals = event.GetInt() + 1;
        RunAfterDialogsReturned([this, deferrals] {
            wxThreadEvent again(wxEVT_THREAD, gQuitId);
            again.SetInt(deferrals);
            OnQuit(again);
        });
        return;
    }
    ExitMainLoop();
}
