// The windows a controller opens for its device through vexlPluginWindows:
// the diagnostics (values, the disabled state, the status window its button
// brings), the single firmware update window, and their closing before the
// device goes.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DidazIraDevice.h"
#include "PluginWindows.h"
#include "RealTimeStatus.h"
#include "Screenshot.h"
#include "VersionReport.h"

namespace {

VersionReport SampleReport() {
    VersionReport report;
    report.machBuild = "4809";
    report.screenSet = "wxMach.set";
    report.device = "VEXL-168 [Rev B PCB] on COM4";
    report.serialNumber = "A1B2C";
    report.pluginVersion = "0.53.263";
    report.bootloaderVersion = "1.0.2";
    report.firmwareVersion = "0.0.0 (no valid application firmware)";
    return report;
}

void Click(wxButton* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

class DeviceWindowsTest : public ::testing::Test {
protected:
    void TearDown() override {
        windows.reset();
        PumpEvents(20);
    }
    DiagnosticsDialog* OpenDiagnostics(int deviceType, bool enabled) {
        const size_t before = windows->DiagnosticsWindows().size();
        windows->ShowDiagnostics(SampleReport(), deviceType, enabled);
        auto open = windows->DiagnosticsWindows();
        EXPECT_EQ(open.size(), before + 1);
        return open.empty() ? nullptr : open.back();
    }

    std::unique_ptr<vexlPluginWindows> windows = std::make_unique<vexlPluginWindows>();
};

} // namespace

TEST_F(DeviceWindowsTest, DiagnosticsShowsTheReport) {
    DiagnosticsDialog* diag = OpenDiagnostics(3, true);
    ASSERT_NE(diag, nullptr);
    EXPECT_EQ(diag->GetTitle(), "VEXL-Zentrel-USB Diagnostics");
    EXPECT_TRUE(diag->IsShown());
    EXPECT_FALSE(diag->IsModal());
    const char* expected[] = {
        "4809",     "wxMach.set", "VEXL-168 [Rev B PCB] on COM4",         "A1B2C",
        "0.53.263", "1.0.2",      "0.0.0 (no valid application firmware)"};
    for (int i = 0; i < DiagnosticsDialog::kValueCount; ++i)
        EXPECT_EQ(diag->Value(i)->GetLabel(), expected[i]) << i;
    EXPECT_EQ(diag->StatusButton()->GetLabel(), "Show Real-Time Input/Output Status");
    EXPECT_TRUE(diag->StatusButton()->IsEnabled());
    EXPECT_FALSE(diag->WarningPanel()->IsShown());
    EXPECT_NE(diag->FindWindow(wxID_OK), nullptr);
    EXPECT_EQ(diag->FindWindow(wxID_CANCEL), nullptr);
}

TEST_F(DeviceWindowsTest, DisabledPluginShowsTheWarningAndNoStatusButton) {
    DiagnosticsDialog* diag = OpenDiagnostics(0, false);
    ASSERT_NE(diag, nullptr);
    EXPECT_TRUE(diag->WarningPanel()->IsShown());
    EXPECT_FALSE(diag->StatusButton()->IsEnabled());
}

// The button brings the status window of the board's kind: the VEXL-168 and
// VEXL-169 have their own.
TEST_F(DeviceWindowsTest, StatusButtonBringsTheFittingWindow) {
    struct Case {
        int deviceType;
        bool vexl168;
    };
    for (Case c :
         {Case{0, false}, Case{3, true}, Case{7, true}, Case{8, false}, Case{255, false}}) {
        SCOPED_TRACE(c.deviceType);
        DiagnosticsDialog* diag = OpenDiagnostics(c.deviceType, true);
        ASSERT_NE(diag, nullptr);
        RealTimeStatusBase* fitting =
            c.vexl168 ? static_cast<RealTimeStatusBase*>(windows->StatusWindows().Vexl168())
                      : windows->StatusWindows().Generic();
        RealTimeStatusBase* other =
            c.vexl168 ? static_cast<RealTimeStatusBase*>(windows->StatusWindows().Generic())
                      : windows->StatusWindows().Vexl168();
        fitting->Hide();
        other->Hide();
        Click(diag->StatusButton());
        EXPECT_TRUE(fitting->IsShown());
        EXPECT_FALSE(other->IsShown());
        fitting->Hide();
    }
}

// The Device Info page shows the link's health; "Save Incident Report"
// writes the user's report and names the file; without the tools (no
// controller behind the window) the button cannot be pressed.
TEST_F(DeviceWindowsTest, SaveIncidentReportWritesOneAndNamesIt) {
    DiagnosticsDialog* bare = OpenDiagnostics(3, true);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->IncidentButton()->GetLabel(), "Save Incident Report");
    EXPECT_FALSE(bare->IncidentButton()->IsEnabled());

    int saved = 0;
    windows->SetDiagnosticsTools(
        [] { return std::string("Round trip (last 10 s): p50 1.05 ms"); },
        [&saved] {
            ++saved;
            return std::string("./Profiles/Default/VEXL-incident-20261215-011523.456.txt");
        });
    DiagnosticsDialog* diag = OpenDiagnostics(3, true);
    ASSERT_NE(diag, nullptr);
    EXPECT_EQ(diag->LinkHealthLabel()->GetLabel(), "Round trip (last 10 s): p50 1.05 ms");
    ASSERT_TRUE(diag->IncidentButton()->IsEnabled());
    Click(diag->IncidentButton());
    EXPECT_EQ(saved, 1);
    EXPECT_NE(diag->FindWindowByLabel(
                  "Written: ./Profiles/Default/VEXL-incident-20261215-011523.456.txt"),
              nullptr);
}

// Each request is a new window; OK closes only its own.
TEST_F(DeviceWindowsTest, EachDiagnosticsRequestOpensItsOwnWindow) {
    DiagnosticsDialog* first = OpenDiagnostics(0, true);
    DiagnosticsDialog* second = OpenDiagnostics(0, true);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->IsShown());
    EXPECT_EQ(second->GetParent(), nullptr);
    Click(static_cast<wxButton*>(first->FindWindow(wxID_OK)));
    PumpEvents(30);
    auto open = windows->DiagnosticsWindows();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0], second);
}

// One update window per controller: asking again brings the same one.
TEST_F(DeviceWindowsTest, SecondUpdateRequestRaisesTheSameWindow) {
    windows->ShowFirmwareUpdate(0, nullptr);
    FirmwareUpdate* update = windows->FirmwareWindow();
    ASSERT_NE(update, nullptr);
    EXPECT_TRUE(update->IsShown());
    update->Hide();
    windows->ShowFirmwareUpdate(0, nullptr);
    EXPECT_EQ(windows->FirmwareWindow(), update);
    EXPECT_TRUE(update->IsShown());

    // Once closed by its user, the next request builds a new one.
    Click(update->CancelButton());
    EXPECT_EQ(windows->FirmwareWindow(), nullptr);
    PumpEvents(30);
    windows->ShowFirmwareUpdate(0, nullptr);
    EXPECT_NE(windows->FirmwareWindow(), nullptr);
}

// A device object without a board: the window names it so, and Download
// reaches the device, which refuses.
TEST_F(DeviceWindowsTest, UpdateWindowReadsTheDevice) {
    auto device = std::make_unique<DidazIraDevice>();
    windows->ShowFirmwareUpdate(0, device.get());
    FirmwareUpdate* update = windows->FirmwareWindow();
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->GetTitle(), "VEXL-Zentrel-USB Firmware Update");
    EXPECT_EQ(update->CurrentVersion()->GetValue(), "Unavailable, no device found");
    EXPECT_EQ(update->AvailableVersion()->GetValue(), "0.0.0 (no matching fw)");
    ASSERT_TRUE(update->DownloadButton()->IsEnabled());
    Click(update->DownloadButton());
    EXPECT_EQ(update->Log()->GetValue(),
              "Could not start firmware download\nError 19 Cannot communicate with device\n");
    windows->CloseDeviceWindows();
    device.reset();
}

// Before the device goes, every window that holds it goes too.
TEST_F(DeviceWindowsTest, CloseDeviceWindowsClosesThemAll) {
    auto device = std::make_unique<DidazIraDevice>();
    windows->ShowFirmwareUpdate(0, device.get());
    OpenDiagnostics(0, true);
    OpenDiagnostics(3, false);
    windows->CloseDeviceWindows();
    EXPECT_EQ(windows->FirmwareWindow(), nullptr);
    EXPECT_TRUE(windows->DiagnosticsWindows().empty());
    device.reset();
    PumpEvents(30);
    for (wxWindow* w : wxTopLevelWindows) {
        EXPECT_EQ(dynamic_cast<FirmwareUpdate*>(w), nullptr);
        EXPECT_EQ(dynamic_cast<DiagnosticsDialog*>(w), nullptr);
    }
}

// The diagnostics as the user sees them, with the plug-in disabled: the red
// on yellow warning under the values.
TEST_F(DeviceWindowsTest, DiagnosticsScreenshots) {
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        DiagnosticsDialog* diag = OpenDiagnostics(3, enabled);
        ASSERT_NE(diag, nullptr);
        std::string path = SaveScreenshot(diag, enabled ? "diagnostics" : "diagnostics_disabled");
        ASSERT_FALSE(path.empty());
        wxImage image(path, wxBITMAP_TYPE_PNG);
        ASSERT_TRUE(image.IsOk());
        const size_t yellow = PixelsOf(image, wxColour(255, 255, 0));
        const size_t red = PixelsOf(image, wxColour(204, 0, 5));
        if (enabled) {
            EXPECT_EQ(yellow, 0u);
            EXPECT_EQ(red, 0u);
        } else {
            const wxSize panel = diag->WarningPanel()->GetSize();
            EXPECT_GT(yellow, size_t(panel.x * panel.y) / 2);
            EXPECT_GT(red, 100u);
        }
        diag->CloseWindow();
        PumpEvents(30);
    }
}
