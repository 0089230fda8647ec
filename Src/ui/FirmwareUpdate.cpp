#include "FirmwareUpdate.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DebugLog.h"
#include "DialogText.h"
#include "DidazIraDevice.h"
#include "FirmwareDownloadSource.h"
#include "SafeMessage.h"
#include "StatusNames.h"
#include "VersionReport.h"

namespace {

constexpr int kRunning = 8;
constexpr int kDone = 0;
constexpr int kFailed = 9;
constexpr int kAborted = 10;

constexpr const char* kBoxCaption = "Firmware Download";
constexpr const char* kMismatchWarning =
    "WARNING:\nRunning the VEXL plug-in without the matching firmware\nmay cause unexpected "
    "behavior or cause the system\nto not function properly.";
constexpr const char* kRestartWarning =
    "WARNING:\nYou must exit Mach4 and re-start it to finish the firmware update";
constexpr const char* kCancelLabel = "&Cancel";
constexpr const char* kEnabledLine =
    "The machine is enabled: disable it first, the device restarts during the download\n";

std::string JoinedVersion(int32_t major, int32_t minor, int32_t build) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
}

// Shown from the event loop once the current handler has returned: the box
// runs a nested loop in which this window may be destroyed (a shut-down), and
// nothing of it may be on the stack then.
void ShowBoxAfterwards(int instance, const wxString& message) {
    wxTheApp->CallAfter([instance, message]() {
        safeWxMessageBox box(instance, message, _(kBoxCaption));
        box.Display();
    });
}

} // namespace

void FirmwareDialogTimer::Notify() {
    m_dialog->Update();
}

FirmwareUpdate::FirmwareUpdate()
    : wxDialog(nullptr, ID_DIALOG, _("Firmware Update"), wxDefaultPosition, wxSize(500, 400),
               wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxTAB_TRAVERSAL) {
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(mainSizer);

    auto* versions = new wxFlexGridSizer(0, 2, 0, 0);
    versions->AddGrowableCol(1);
    mainSizer->Add(versions, 0, wxEXPAND | wxALL, 5);
    auto addVersion = [&](const char* label, const char* initial) {
        versions->Add(new wxStaticText(this, wxID_STATIC, _(label)), 0,
                      wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
        auto* text = new wxTextCtrl(this, wxID_ANY, _(initial), wxDefaultPosition, wxDefaultSize,
                                    wxTE_READONLY);
        versions->Add(text, 1, wxEXPAND | wxALL, 5);
        return text;
    };
    m_current = addVersion("Current Firmware Version In Device:",
                           "Unavailable, boot loader already running");
    m_available = addVersion("Firmware Version Available for Download:", "Unknown");

    auto* progress = new wxStaticBoxSizer(wxVERTICAL, this, _("Download Progress"));
    mainSizer->Add(progress, 1, wxEXPAND | wxALL, 5);
    m_gauge = new wxGauge(progress->GetStaticBox(), ID_GAUGE, 100, wxDefaultPosition, wxDefaultSize,
                          wxGA_HORIZONTAL);
    m_gauge->SetValue(0);
    progress->Add(m_gauge, 0, wxEXPAND | wxALL, 5);
    m_log = new wxTextCtrl(progress->GetStaticBox(), ID_LOG, wxEmptyString, wxDefaultPosition,
                           wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY);
    progress->Add(m_log, 1, wxEXPAND | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    mainSizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_download = new wxButton(this, ID_DOWNLOAD, _("&Download"));
    m_abort = new wxButton(this, ID_ABORT, _("&Abort"));
    m_cancel = new wxButton(this, wxID_CANCEL, _(kCancelLabel));
    for (wxButton* button : {m_download, m_abort, m_cancel})
        buttons->Add(button, 0, wxALL, 5);
    m_abort->Disable();
    // No download to start until a device is bound.
    m_download->Disable();

    Bind(wxEVT_BUTTON, &FirmwareUpdate::OnDownloadClick, this, ID_DOWNLOAD);
    Bind(wxEVT_BUTTON, &FirmwareUpdate::OnAbortClick, this, ID_ABORT);
    Bind(wxEVT_BUTTON, &FirmwareUpdate::OnCancelClick, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &FirmwareUpdate::OnClose, this);
    Centre(wxBOTH);
}

FirmwareUpdate::~FirmwareUpdate() {
    m_timer.Stop();
}

void FirmwareUpdate::SetDownload(std::unique_ptr<FirmwareDownloadSource> source, int instance,
                                 const wxString& currentVersion, const wxString& availableVersion) {
    m_source = std::move(source);
    m_instance = instance;
    m_current->SetValue(currentVersion);
    m_available->SetValue(availableVersion);
    m_download->Enable(m_source != nullptr);
    if (m_source != nullptr)
        m_download->SetDefault();
    FocusDownload();
}

// The keyboard starts on what the user came for, not on a read-only text.
void FirmwareUpdate::FocusDownload() {
    if (m_download->IsEnabled())
        m_download->SetFocus();
}

void FirmwareUpdate::OnDownloadClick(wxCommandEvent&) {
    if (!m_source || m_closing)
        return;
    const int result = m_source->Start();
    if (result != 0) {
        m_log->AppendText("Could not start firmware download\nError " + std::to_string(result) +
                          " " + DeviceStatusName(result) + "\n");
        if (result == FirmwareDownloadSource::kMachineEnabled)
            m_log->AppendText(kEnabledLine);
        return;
    }
    m_log->AppendText("Starting firmware download\n");
    m_download->Disable();
    m_abort->Enable();
    m_cancel->Disable();
    // The keyboard stays with an enabled button (Escape needs one).
    m_abort->SetFocus();
    m_timer.Start(kTimerPeriodMs);
}

// Only asks: the thread may be in a delay or a reply wait for seconds, and the
// window must stay alive meanwhile. The tick that sees the final status joins.
void FirmwareUpdate::OnAbortClick(wxCommandEvent&) {
    vexlLog::Write(LOG_DEBUG, "OnAbortClick() user aborting download");
    if (m_source)
        m_source->RequestStop();
}

void FirmwareUpdate::OnCancelClick(wxCommandEvent&) {
    vexlLog::Write(LOG_DEBUG, "OnCancelClick() closing dialog");
    // After a download ended the button reads "Exit": the versions may still
    // differ, but the user has seen the outcome already.
    if (m_current->GetValue() != m_available->GetValue() &&
        m_cancel->GetLabel() == _(kCancelLabel)) {
        if (m_instance == -1)
            vexlLog::Write(LOG_ERROR,
                           "%shas bad mInst %d, cannot display 'user cancelled download' message "
                           "box",
                           "FirmwareUpdate::OnCancelClick() ", m_instance);
        else
            ShowBoxAfterwards(m_instance, _(kMismatchWarning));
    }
    CloseWindow();
}

// Escape or the window manager: the same as Cancel while nothing runs; a
// running download keeps the window.
void FirmwareUpdate::OnClose(wxCloseEvent& event) {
    if (m_timer.IsRunning() && event.CanVeto()) {
        event.Veto();
        return;
    }
    if (!m_cancel->IsEnabled()) {
        CloseWindow();
        return;
    }
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    OnCancelClick(click);
}

void FirmwareUpdate::Update() {
    if (!m_timer.IsRunning() || m_closing || !m_source) {
        wxDialog::Update();
        return;
    }
    if (m_finished)
        FollowEndedDownload();
    else
        PollDownload();
}

// After a stop or a failure the thread may go on bringing the link back and
// says how that went: its lines are shown until it has ended.
void FirmwareUpdate::FollowEndedDownload() {
    const bool running = m_source->ThreadRunning();
    m_log->AppendText(wxString::FromUTF8(m_source->TakeMessages()));
    if (running)
        return;
    m_timer.Stop();
    JoinEndedThread();
}

void FirmwareUpdate::PollDownload() {
    m_log->AppendText(wxString::FromUTF8(m_source->TakeMessages()));
    m_gauge->SetValue(std::clamp(m_source->Progress(), 0, 100));
    const int status = m_source->Status();
    switch (status) {
    case kRunning:
        return;
    case kDone:
        m_gauge->SetValue(100);
        m_log->AppendText("Download complete\n\nClick on 'Exit' to close this window.\nThen "
                          "close Mach4 and re-start it to finish the update.");
        ShowFinished();
        JoinEndedThread();
        if (m_instance == -1)
            vexlLog::Write(LOG_ERROR,
                           "%shas bad mInst %d, cannot display 'download complete' message box",
                           "FirmwareUpdate::Update() ", m_instance);
        else
            ShowBoxAfterwards(m_instance, _(kRestartWarning));
        return;
    case kFailed:
        m_log->AppendText("** Download failed **\n\nPlease contact VEXL for assistance.");
        ShowFinished();
        JoinEndedThread();
        return;
    case kAborted:
        m_log->AppendText("** Download aborted **\n");
        ShowFinished();
        JoinEndedThread();
        return;
    default:
        m_log->AppendText("** Unknown Download Status " + std::to_string(status) + " " +
                          DeviceStatusName(status) + " **\n");
        ShowFinished();
        return;
    }
}

void FirmwareUpdate::ShowFinished() {
    m_cancel->SetLabel(_("Exit"));
    m_cancel->Enable();
    m_cancel->SetFocus();
    m_abort->Disable();
    m_finished = true;
    if (!m_source->ThreadRunning())
        m_timer.Stop();
}

// Only a thread that has ended is waited for here: after a stop the thread
// may still be bringing the link back, and the device collects it then (on
// the next download, or when it goes).
void FirmwareUpdate::JoinEndedThread() {
    if (!m_source->ThreadExists() || m_source->ThreadRunning())
        return;
    m_source->Collect();
}

void FirmwareUpdate::CloseForShutdown() {
    m_timer.Stop();
    // The one wait for the download on the GUI thread: the device object is
    // about to go, and its thread must not outlive it. The stop request makes
    // the thread leave its delay or reply wait early.
    if (m_source && m_source->ThreadExists()) {
        m_source->RequestStop();
        m_source->Join();
    }
    CloseWithoutDevice();
}

void FirmwareUpdate::CloseWithoutDevice() {
    m_source.reset();
    CloseWindow();
}

void FirmwareUpdate::CloseWindow() {
    m_timer.Stop();
    m_closing = true;
    // Opened from a modal dialog it runs its own loop, which must end first.
    if (IsModal())
        EndModal(wxID_CANCEL);
    Destroy();
}

std::string CurrentFirmwareText(const VersionReportDevice& device) {
    // The report's firmware field is written by the same rule.
    return ComposeVersionReport({}, {}, device).firmwareVersion;
}

std::string AvailableFirmwareText(const FirmwareImage* image) {
    if (image == nullptr)
        return "0.0.0 (no matching fw)";
    return JoinedVersion(image->major, image->minor, image->build);
}

FirmwareUpdate* BuildFirmwareUpdate(MINSTANCE inst, DidazIraDevice* device) {
    auto* dialog = new FirmwareUpdate();
    if (device == nullptr)
        return dialog;
    dialog->SetTitle("VEXL-Zentrel-USB" + _(" Firmware Update"));
    const VersionReportDevice identity = ReadVersionReportDevice(device);
    // An instance handle's low byte is the instance number the boxes want.
    dialog->SetDownload(std::make_unique<DeviceFirmwareSource>(device), int(inst & 0xFF),
                        wxString::FromUTF8(CurrentFirmwareText(identity)),
                        wxString::FromUTF8(AvailableFirmwareText(
                            device->FindFirmwareImage(identity.type, identity.pcbRev))));
    return dialog;
}
