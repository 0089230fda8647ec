// The application object that runs on the plug-in's GUI thread, and the
// request events the host's threads send it.
#pragma once

#include <functional>
#include <memory>
#include <vector>
#include <wx/app.h>
#include <wx/timer.h>

#include "mcMsgEvent.h"

wxDECLARE_EVENT(VEXL_EVT_INIT, wxCommandEvent);    // int: mInst, extra long: plug-in id
wxDECLARE_EVENT(VEXL_EVT_KILL, wxCommandEvent);    // int: mInst
wxDECLARE_EVENT(VEXL_EVT_CONFIG, wxCommandEvent);  // int: mInst
wxDECLARE_EVENT(VEXL_EVT_DIAG, wxCommandEvent);    // int: mInst

// The window id of the quit event, fresh per library.
int QuitEventId();

class wxMachVEXLPluginDLLApp : public wxApp {
public:
    wxMachVEXLPluginDLLApp();
    bool OnInit() override;
    int OnExit() override;

private:
    void OnVEXLInit(wxCommandEvent& event);
    void OnVEXLKill(wxCommandEvent& event);
    void OnVEXLConfig(wxCommandEvent& event);
    void OnVEXLDiag(wxCommandEvent& event);
    void OnVEXLReceiveMessage(mcMsgEvent& event);
    void OnQuit(wxThreadEvent& event);
    // Runs `fn` a little later: after the nested loops of dialogs ended just
    // now have returned.
    void RunAfterDialogsReturned(std::function<void()> fn);

    // The timers of those later runs (a few, and only while dialogs were
    // open at a clean-up or quit); they go when the loop ends, never while
    // one may be firing.
    std::vector<std::unique_ptr<wxTimer>> m_deferred;
};
