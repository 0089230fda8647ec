// The application object that runs on the plug-in's GUI thread, and the
// request events the host's threads send it.
#pragma once

#include <wx/app.h>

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
};
