// The modeless window in which the user starts, watches and aborts a
// firmware download: the board's version and the one we carry, a gauge, a
// running log, Download, Abort and Cancel (Exit once a download has ended).
#pragma once

#include <memory>
#include <string>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "HostApi.h"

class DidazIraDevice;
struct FirmwareImage;
struct VersionReportDevice;
class FirmwareDownloadSource;
class FirmwareUpdate;
class wxButton;
class wxGauge;
class wxTextCtrl;

// Polls the download while one runs.
class FirmwareDialogTimer : public wxTimer {
public:
    explicit FirmwareDialogTimer(FirmwareUpdate* dialog) : m_dialog(dialog) {}
    void Notify() override;

private:
    FirmwareUpdate* m_dialog;
};

class FirmwareUpdate : public wxDialog {
public:
    enum {
        ID_DIALOG = 10000,
        ID_DOWNLOAD = 10001,
        ID_GAUGE = 10002,
        ID_LOG = 10003,
        ID_ABORT = 5115,
    };
    static constexpr int kTimerPeriodMs = 50;

    // Built with the texts a window without a device shows; Download is
    // disabled until a source is bound.
    FirmwareUpdate();
    ~FirmwareUpdate() override;

    // The download this window drives and the host instance its boxes belong
    // to; the two version texts.
    void SetDownload(std::unique_ptr<FirmwareDownloadSource> source, int instance,
                     const wxString& currentVersion, const wxString& availableVersion);
    // The timer's tick: takes the download's text, progress and status. A
    // repaint request outside a download only repaints.
    void Update() override;
    // The keyboard's focus on Download while it can start one.
    void FocusDownload();
    // Ends the window for good: a running download is stopped and waited
    // for, the source forgotten, the window destroyed.
    void CloseForShutdown();
    // Ends the window without a word to the device, which may be gone.
    void CloseWithoutDevice();
    // True once the window is on its way out (destroyed, not yet deleted).
    bool Closing() const { return m_closing; }

    wxButton* DownloadButton() const { return m_download; }
    wxButton* AbortButton() const { return m_abort; }
    wxButton* CancelButton() const { return m_cancel; }
    wxGauge* Gauge() const { return m_gauge; }
    wxTextCtrl* Log() const { return m_log; }
    wxTextCtrl* CurrentVersion() const { return m_current; }
    wxTextCtrl* AvailableVersion() const { return m_available; }
    bool Polling() const { return m_timer.IsRunning(); }

private:
    void OnDownloadClick(wxCommandEvent& event);
    void OnAbortClick(wxCommandEvent& event);
    void OnCancelClick(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void PollDownload();
    void FollowEndedDownload();
    // A download has ended one way or another: only Exit remains.
    void ShowFinished();
    void JoinEndedThread();
    void CloseWindow();

    wxTextCtrl* m_current = nullptr;
    wxTextCtrl* m_available = nullptr;
    wxGauge* m_gauge = nullptr;
    wxTextCtrl* m_log = nullptr;
    wxButton* m_download = nullptr;
    wxButton* m_abort = nullptr;
    wxButton* m_cancel = nullptr;
    FirmwareDialogTimer m_timer{this};
    std::unique_ptr<FirmwareDownloadSource> m_source;
    int m_instance = -1;
    bool m_closing = false;
    bool m_finished = false; // the download reported its end
};

// The window as a controller opens it: bound to the device (none when the
// plug-in is not enabled) with the versions read from it; not yet shown.
FirmwareUpdate* BuildFirmwareUpdate(MINSTANCE inst, DidazIraDevice* device);
// The version texts the window shows: the board's application firmware, and
// the image we carry for it (none: no image fits the board).
std::string CurrentFirmwareText(const VersionReportDevice& device);
std::string AvailableFirmwareText(const FirmwareImage* image);
