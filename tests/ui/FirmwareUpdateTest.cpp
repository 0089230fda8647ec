// The firmware update window driven by a download played by the test: the
// buttons and texts through a download's life, the boxes it raises, an abort
// that does not wait for the thread, and the version texts.
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "FirmwareImage.h"
#include "FirmwareUpdate.h"
#include "PlayedDownload.h"
#include "Screenshot.h"
#include "TempDir.h"
#include "VersionReport.h"

namespace {

// Boxes are recorded, not shown, while a test runs.
class RecordedBoxes {
public:
    RecordedBoxes() : m_path(m_dir / "boxes.txt") {
        setenv("VEXL_BOX_RECORD", m_path.c_str(), 1);
        setenv("VEXL_BOX_ANSWERS", "ok", 1);
    }
    ~RecordedBoxes() {
        unsetenv("VEXL_BOX_RECORD");
        unsetenv("VEXL_BOX_ANSWERS");
    }
    // The boxes raised so far; they show once the window's handler returned.
    std::string Text() {
        PumpEvents(30);
        return ReadFile(m_path);
    }
    void Clear() {
        PumpEvents(30);
        WriteFile(m_path, "");
    }

private:
    TempDir m_dir;
    std::string m_path;
};

constexpr const char* kMismatchBox =
    "Firmware Download\tOK\tWARNING:\\nRunning the VEXL plug-in without the matching "
    "firmware\\nmay cause unexpected behavior or cause the system\\nto not function "
    "properly.\tok\n";
constexpr const char* kRestartBox =
    "Firmware Download\tOK\tWARNING:\\nYou must exit Mach4 and re-start it to finish the "
    "firmware update\tok\n";

class FirmwareUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog = new FirmwareUpdate();
        dialog->SetDownload(std::make_unique<FakeDownload>(played), 2, "1.2.3", "1.4.0");
        dialog->Show();
    }
    void TearDown() override {
        if (dialog && !dialog->Closing())
            dialog->Destroy();
        PumpEvents(20);
    }

    void Click(wxButton* button) {
        ASSERT_TRUE(button->IsEnabled()) << button->GetLabel();
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    void StartDownload() {
        Click(dialog->DownloadButton());
        ASSERT_EQ(played->status, 8);
    }
    // Download, Abort, Cancel enabled?
    std::string Buttons() const {
        std::string s;
        for (wxButton* b :
             {dialog->DownloadButton(), dialog->AbortButton(), dialog->CancelButton()})
            s += b->IsEnabled() ? "1" : "0";
        return s;
    }
    std::string Log() const { return dialog->Log()->GetValue().utf8_string(); }

    // Every box of these tests is recorded, also those shown after a test's
    // own checks: none may wait for a user.
    RecordedBoxes boxes;
    std::shared_ptr<PlayedDownload> played = std::make_shared<PlayedDownload>();
    wxWeakRef<FirmwareUpdate> dialog;
};

} // namespace

TEST_F(FirmwareUpdateTest, IdleWindowAsBuilt) {
    EXPECT_EQ(dialog->GetId(), 10000);
    EXPECT_EQ(dialog->GetTitle(), "Firmware Update");
    EXPECT_EQ(dialog->DownloadButton()->GetId(), 10001);
    EXPECT_EQ(dialog->Gauge()->GetId(), 10002);
    EXPECT_EQ(dialog->Log()->GetId(), 10003);
    EXPECT_EQ(dialog->AbortButton()->GetId(), 5115);
    EXPECT_EQ(dialog->CancelButton()->GetId(), 5101);
    EXPECT_EQ(dialog->DownloadButton()->GetLabel(), "&Download");
    EXPECT_EQ(dialog->AbortButton()->GetLabel(), "&Abort");
    EXPECT_EQ(dialog->CancelButton()->GetLabel(), "&Cancel");
    EXPECT_EQ(Buttons(), "101");
    EXPECT_EQ(dialog->Gauge()->GetRange(), 100);
    EXPECT_EQ(dialog->Gauge()->GetValue(), 0);
    EXPECT_TRUE(dialog->Log()->IsMultiLine());
    EXPECT_FALSE(dialog->Log()->IsEditable());
    EXPECT_EQ(Log(), "");
    EXPECT_FALSE(dialog->HasFlag(wxCLOSE_BOX));
    EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(dialog->IsModal());
}

// Without a device there is nothing to download to: the button stays off,
// and the texts are those of a window never bound.
TEST(FirmwareUpdateNoDevice, DownloadDisabledAndPlaceholderTexts) {
    FirmwareUpdate* dialog = BuildFirmwareUpdate(0, nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Firmware Update");
    EXPECT_FALSE(dialog->DownloadButton()->IsEnabled());
    EXPECT_FALSE(dialog->AbortButton()->IsEnabled());
    EXPECT_TRUE(dialog->CancelButton()->IsEnabled());
    EXPECT_EQ(dialog->CurrentVersion()->GetValue(), "Unavailable, boot loader already running");
    EXPECT_EQ(dialog->AvailableVersion()->GetValue(), "Unknown");
    dialog->Destroy();
    PumpEvents(20);
}

// No board: the reason goes to the log and the window stays idle.
TEST_F(FirmwareUpdateTest, RefusedStartLeavesTheWindowIdle) {
    played->startResult = 19;
    Click(dialog->DownloadButton());
    EXPECT_EQ(Log(),
              "Could not start firmware download\nError 19 Cannot communicate with device\n");
    EXPECT_EQ(Buttons(), "101");
    EXPECT_FALSE(dialog->Polling());
}

// The machine is enabled: the refusal says why.
TEST_F(FirmwareUpdateTest, ARefusalWhileEnabledSaysWhy) {
    played->startResult = 12;
    Click(dialog->DownloadButton());
    EXPECT_EQ(Log(), "Could not start firmware download\nError 12 Command not allowed\nThe machine is "
                     "enabled: disable it first, the device restarts during the download\n");
    EXPECT_EQ(Buttons(), "101");
    EXPECT_FALSE(dialog->Polling());
}

// Return starts a download (the focus itself: the plug-in's test).
TEST_F(FirmwareUpdateTest, DownloadIsTheDefaultButton) {
    EXPECT_EQ(dialog->GetDefaultItem(), dialog->DownloadButton());
}

// After a stop or a failure the thread goes on bringing the link back: what
// it says then reaches the log until it has ended, and only then is it
// waited for.
TEST_F(FirmwareUpdateTest, LinesAfterTheEndAreShownUntilTheThreadEnds) {
    for (int status : {9, 10}) {
        SCOPED_TRACE(status);
        TearDown();
        played = std::make_shared<PlayedDownload>();
        SetUp();
        StartDownload();
        played->running = true;
        played->status = status;
        PumpEvents(150);
        EXPECT_EQ(dialog->CancelButton()->GetLabel(), "Exit");
        EXPECT_EQ(Buttons(), "001");
        EXPECT_EQ(played->joins, 0);
        played->pending = "Reconnecting to the device\n";
        PumpEvents(150);
        played->pending = "Device reconnected, device type 131 (VEXL-168 Boot Loader)\n";
        played->running = false;
        PumpEvents(150);
        const std::string log = Log();
        EXPECT_NE(log.find("Reconnecting to the device\nDevice reconnected, device type 131 "
                           "(VEXL-168 Boot Loader)\n"),
                  std::string::npos)
            << log;
        EXPECT_FALSE(dialog->Polling());
        EXPECT_EQ(played->joins, 1);
    }
}

// The timer runs the ticks by itself, 50 ms apart, until the download ends.
TEST_F(FirmwareUpdateTest, RunningDownloadIsPolledByTheTimer) {
    StartDownload();
    EXPECT_EQ(Log(), "Starting firmware download\n");
    EXPECT_EQ(Buttons(), "010");
    EXPECT_TRUE(dialog->Polling());

    played->progress = 40;
    played->pending = "Sending block 12 of 30\n";
    PumpEvents(150);
    EXPECT_EQ(dialog->Gauge()->GetValue(), 40);
    EXPECT_EQ(Log(), "Starting firmware download\nSending block 12 of 30\n");
    EXPECT_EQ(Buttons(), "010");

    played->status = 9;
    PumpEvents(150);
    EXPECT_FALSE(dialog->Polling());
    EXPECT_EQ(dialog->CancelButton()->GetLabel(), "Exit");
}

// A progress beyond the gauge's range is shown at its end, not refused.
TEST_F(FirmwareUpdateTest, ProgressOutsideTheRangeIsClamped) {
    StartDownload();
    for (auto [progress, shown] : {std::pair{130, 100}, {-5, 0}, {100, 100}}) {
        played->progress = progress;
        dialog->Update();
        EXPECT_EQ(dialog->Gauge()->GetValue(), shown) << progress;
    }
}

// Each way a download ends: the text, the gauge, the buttons, the thread
// waited for, the box.
TEST_F(FirmwareUpdateTest, EachEndLeavesOnlyExit) {
    struct Case {
        int status;
        const char* text;
        bool joined;
        bool restartBox;
    };
    const Case cases[] = {
        {0,
         "Download complete\n\nClick on 'Exit' to close this window.\nThen close Mach4 and "
         "re-start it to finish the update.",
         true, true},
        {9, "** Download failed **\n\nPlease contact VEXL for assistance.", true, false},
        {10, "** Download aborted **\n", true, false},
        {42, "** Unknown Download Status 42 Unknown Device Error 42 **\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        TearDown();
        played = std::make_shared<PlayedDownload>();
        SetUp();
        boxes.Clear();
        StartDownload();
        played->progress = 55;
        played->pending = "last line\n";
        played->status = c.status;
        dialog->Update();
        EXPECT_EQ(Log(), std::string("Starting firmware download\nlast line\n") + c.text);
        EXPECT_EQ(dialog->Gauge()->GetValue(), c.status == 0 ? 100 : 55);
        EXPECT_EQ(dialog->CancelButton()->GetLabel(), "Exit");
        EXPECT_EQ(Buttons(), "001");
        EXPECT_FALSE(dialog->Polling());
        EXPECT_EQ(played->joins, c.joined ? 1 : 0);
        EXPECT_EQ(boxes.Text(), c.restartBox ? kRestartBox : "");

        // Exit after any end raises no warning, although the versions differ.
        Click(dialog->CancelButton());
        EXPECT_TRUE(dialog->Closing());
        EXPECT_EQ(boxes.Text(), c.restartBox ? kRestartBox : "");
    }
}

// Abort only asks the thread to stop: the click returns while the thread
// still runs, and the tick that sees the final status waits for it.
TEST_F(FirmwareUpdateTest, AbortDoesNotWaitForTheThread) {
    StartDownload();
    Click(dialog->AbortButton());
    EXPECT_EQ(played->stopRequests, 1);
    EXPECT_EQ(played->joins, 0);
    EXPECT_TRUE(dialog->Polling());

    dialog->Update(); // the thread is still in its delay
    EXPECT_EQ(Log(), "Starting firmware download\n");
    EXPECT_EQ(played->joins, 0);

    played->status = 10;
    dialog->Update();
    EXPECT_EQ(Log(), "Starting firmware download\n** Download aborted **\n");
    EXPECT_EQ(dialog->CancelButton()->GetLabel(), "Exit");
    EXPECT_EQ(Buttons(), "001");
    EXPECT_EQ(played->joins, 1);
    EXPECT_EQ(played->joinsWhileRunning, 0);
}

// Cancel without a download: a warning only when the board keeps a firmware
// other than ours.
TEST_F(FirmwareUpdateTest, CancelWarnsOnlyWhenTheVersionsDiffer) {
    for (bool differ : {false, true}) {
        SCOPED_TRACE(differ);
        TearDown();
        SetUp();
        if (!differ)
            dialog->SetDownload(std::make_unique<FakeDownload>(played), 2, "1.4.0", "1.4.0");
        boxes.Clear();
        Click(dialog->CancelButton());
        EXPECT_TRUE(dialog->Closing());
        EXPECT_EQ(boxes.Text(), differ ? kMismatchBox : "");
    }
}

// Without a host instance the boxes cannot be shown; they are logged instead.
TEST_F(FirmwareUpdateTest, NoInstanceNoBoxes) {
    dialog->SetDownload(std::make_unique<FakeDownload>(played), -1, "1.2.3", "1.4.0");
    StartDownload();
    played->status = 0;
    dialog->Update();
    EXPECT_EQ(dialog->CancelButton()->GetLabel(), "Exit");
    EXPECT_EQ(boxes.Text(), "");
}

// Escape or a close request while the download runs keeps the window.
TEST_F(FirmwareUpdateTest, CloseRequestWhileRunningIsRefused) {
    StartDownload();
    EXPECT_FALSE(dialog->Close());
    EXPECT_FALSE(dialog->Closing());
    EXPECT_TRUE(dialog->IsShown());
    played->status = 0;
    dialog->Update();
    EXPECT_TRUE(dialog->Close());
    EXPECT_TRUE(dialog->Closing());
}

// Shut-down with a download running: the thread is told to stop and waited
// for before the device goes; the window goes too.
TEST_F(FirmwareUpdateTest, ShutdownStopsAndWaitsForARunningDownload) {
    StartDownload();
    dialog->CloseForShutdown();
    EXPECT_EQ(played->stopRequests, 1);
    EXPECT_EQ(played->joins, 1);
    EXPECT_FALSE(dialog->Polling());
    EXPECT_TRUE(dialog->Closing());
}

TEST(FirmwareVersionTexts, FromTheBoardAndTheImage) {
    VersionReportDevice board;
    board.type = 3;
    board.firmware[0] = 2;
    board.firmware[1] = 10;
    board.firmware[2] = 7;
    EXPECT_EQ(CurrentFirmwareText(board), "2.10.7");
    board.firmware[0] = board.firmware[1] = board.firmware[2] = 0;
    EXPECT_EQ(CurrentFirmwareText(board), "0.0.0 (no valid application firmware)");
    board.type = 131; // its boot loader runs, no application
    EXPECT_EQ(CurrentFirmwareText(board), "0.0.0 (no valid application firmware)");
    board.type = 255;
    EXPECT_EQ(CurrentFirmwareText(board), "Unavailable, no device found");

    FirmwareImage image;
    image.major = 3;
    image.minor = 0;
    image.build = 412;
    EXPECT_EQ(AvailableFirmwareText(&image), "3.0.412");
    EXPECT_EQ(AvailableFirmwareText(nullptr), "0.0.0 (no matching fw)");
}

// The pictures a user sees: idle, mid-transfer and finished.
TEST_F(FirmwareUpdateTest, Screenshots) {
    dialog->SetTitle("VEXL-Zentrel-USB Firmware Update");
    std::string idle = SaveScreenshot(dialog, "firmware_update_idle");
    ASSERT_FALSE(idle.empty());

    StartDownload();
    played->progress = 40;
    played->pending = "Entering boot loader\nReconnecting\nSending block 12 of 30\n";
    dialog->Update();
    std::string running = SaveScreenshot(dialog, "firmware_update_running");
    ASSERT_FALSE(running.empty());

    played->progress = 100;
    played->pending = "Sending block 30 of 30\nRestarting the board\n";
    played->status = 0;
    dialog->Update();
    PumpEvents(500);
    std::string finished = SaveScreenshot(dialog, "firmware_update_finished");
    ASSERT_FALSE(finished.empty());

    // The gauge's bar: the share of its middle row in the bar's colour (read
    // from the mid-transfer picture near its left end) grows from nothing to
    // the whole width.
    auto gaugeRow = [&](const std::string& path) {
        wxImage image(path, wxBITMAP_TYPE_PNG);
        EXPECT_TRUE(image.IsOk());
        const wxRect gauge(dialog->Gauge()->GetScreenPosition() - dialog->GetScreenPosition(),
                           dialog->Gauge()->GetSize());
        return image.GetSubImage(gauge);
    };
    const wxImage runningBar = gaugeRow(running);
    const int y = runningBar.GetHeight() / 2;
    const int width = runningBar.GetWidth();
    const wxColour bar(runningBar.GetRed(width / 10, y), runningBar.GetGreen(width / 10, y),
                       runningBar.GetBlue(width / 10, y));
    const wxColour trough(runningBar.GetRed(width * 9 / 10, y),
                          runningBar.GetGreen(width * 9 / 10, y),
                          runningBar.GetBlue(width * 9 / 10, y));
    ASSERT_NE(bar, trough);
    auto filled = [&](const wxImage& row) {
        int columns = 0;
        for (int x = 0; x < width; ++x) {
            columns += row.GetRed(x, y) == bar.Red() && row.GetGreen(x, y) == bar.Green() &&
                       row.GetBlue(x, y) == bar.Blue();
        }
        return double(columns) / width;
    };
    EXPECT_LT(filled(gaugeRow(idle)), 0.02);
    EXPECT_NEAR(filled(runningBar), 0.40, 0.06);
    EXPECT_GT(filled(gaugeRow(finished)), 0.95);
}
