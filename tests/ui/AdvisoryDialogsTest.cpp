// The two start-up advisories as a user meets them: their texts, links and
// fonts, the tab order, how they close, their size, and the unattended run
// that records them instead of waiting for a user.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "HostTree.h"
#include "OldMach4Version.h"
#include "SIMPluginEnabled.h"
#include "Screenshot.h"

namespace {

// Tests the two start-up advisories, the old-host-build dialog and the simulator plug-in dialog,
// as built directly, as start-up builds and shows them, and in an unattended run. Tab order is
// read as each window's index among its parent's children, and texts are gathered depth-first by
// StaticTexts, so both follow child order. WhenModal queues a callback that polls for the modal
// dialog, so it must be called before the blocking ShowModal or Show… call whose modal loop will
// run it. The tab-order tests first assert that OK still follows the links or panel, so the later
// move is what puts it ahead.
int ChildIndex(wxWindow* parent, wxWindow* child) {
    int index = 0;
    for (wxWindow* w : parent->GetChildren()) {
        if (w == child)
            return index;
        ++index;
    }
    return -1;
}

// Every static text of a window and its children, in tab order.
std::vector<wxString> StaticTexts(wxWindow* window) {
    // Depth-first: each child's own label comes before the texts nested inside it, so texts in a
    // panel appear where the panel sits among its siblings.
    std::vector<wxString> texts;
    for (wxWindow* w : window->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(w))
            texts.push_back(text->GetLabel());
        for (const wxString& inner : StaticTexts(w))
            texts.push_back(inner);
    }
    return texts;
}

// Only an exact bold weight counts; any other weight, heavier ones included, reads as not bold.
bool IsBold(wxWindow* w) {
    return w->GetFont().GetWeight() == wxFONTWEIGHT_BOLD;
}

// The tests treat an empty returned path as a failed capture.
std::string FreshScreenshot(wxWindow* window, const std::string& name) {
    return SaveScreenshot(window, name);
}

// The top-level window of a class that runs modally now, or null.
template <class Dialog> Dialog* ModalDialog() {
    // Casting to wxDialog first lets IsModal be asked; the second cast also accepts subclasses, so
    // ModalDialog<wxDialog> returns the first modal dialog of any kind.
    for (wxWindow* w : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(w);
        if (dialog != nullptr && dialog->IsModal() && dynamic_cast<Dialog*>(dialog) != nullptr)
            return static_cast<Dialog*>(dialog);
    }
    return nullptr;
}

// Runs `act` on the modal dialog of that class once it is running; `act`
// must close it. Gives up (and fails) after a few seconds so that a test
// never hangs. Nothing in `act` may pump events: a nested event loop inside
// a modal run leaves later windows unpainted under Xvfb.
template <class Dialog> void WhenModal(std::function<void(Dialog*)> act, int triesLeft = 300) {
    // CallAfter runs the lambda from the event loop, so it first runs inside the modal loop that
    // ShowModal starts; act and triesLeft are captured by value because the lambda outlives this
    // call.
    wxTheApp->CallAfter([act, triesLeft]() {
        if (Dialog* dialog = ModalDialog<Dialog>()) {
            act(dialog);
            // Closing is synchronous: a dialog still running did not close.
            if (dialog->IsModal()) {
                ADD_FAILURE() << "the dialog is still open";
                dialog->EndModal(-1);
            }
            return;
        }
        // At zero tries every modal dialog is ended, so whatever ShowModal is waiting returns;
        // with 300 tries and 10 ms sleeps that is about three seconds.
        if (triesLeft == 0) {
            ADD_FAILURE() << "no modal dialog appeared";
            for (wxWindow* w : wxTopLevelWindows) {
                if (auto* d = dynamic_cast<wxDialog*>(w); d != nullptr && d->IsModal())
                    d->EndModal(-1);
            }
            return;
        }
        // A plain sleep and a re-queue, never a yield, keeps to the no-pumping rule above.
        wxMilliSleep(10);
        WhenModal<Dialog>(act, triesLeft - 1);
    });
}

// How a user gets out of an advisory without pressing OK.
enum class CloseBy { OkButton, Escape, CloseBox };

// Each way is delivered with ProcessEvent or Close, both synchronous, so WhenModal can check
// IsModal right after.
void Close(wxDialog* dialog, CloseBy how) {
    switch (how) {
    case CloseBy::OkButton: {
        // A button event carrying wxID_OK, sent to the dialog's child with that id, as a click on
        // it would send.
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        auto* ok = dialog->FindWindow(wxID_OK);
        click.SetEventObject(ok);
        ok->GetEventHandler()->ProcessEvent(click);
        break;
    }
    case CloseBy::Escape: {
        // Escape reaches the dialog as a char-hook event; the close tests expect this too to end
        // the run with wxID_OK.
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(dialog);
        dialog->GetEventHandler()->ProcessEvent(key);
        break;
    }
    // Close sends the dialog a close event, as the title bar's close box does.
    case CloseBy::CloseBox:
        dialog->Close();
        break;
    }
}

// The text expected for current build 3481 and running build 3000, checked against the formatter
// and against the dialog start-up shows.
const char* const kOldVersionText =
    "As of the release of this plug-in, the current Mach4 version was Build 3481.\nYou appear to "
    "be running an earlier version (build 3000).  While the\nVEXL-Zentrel-USB plug-in will work "
    "with this older Mach4 version,\nwe recommend upgrading to the most-recent version of Mach4.";

} // namespace

// ---------------------------------------------------------------- old host build

TEST(OldMach4Version, BuiltWithThePlaceholderAndLinksThatNameTheirPlaces) {
    // Built without a parent and owned by the unique_ptr, so it is deleted when the test ends.
    std::unique_ptr<OldMach4Version> dialog(new OldMach4Version("Old Mach4 Version"));
    EXPECT_EQ(dialog->GetId(), 10000);
    EXPECT_EQ(dialog->GetParent(), nullptr);
    EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
    // Before start-up sets its text the body holds a placeholder build number.
    EXPECT_TRUE(dialog->BodyText().Contains("Build XXXXXX."));

    // A fixed id naming some other kind of control yields null, which the assertion below catches.
    auto* notes = dynamic_cast<wxHyperlinkCtrl*>(dialog->FindWindow(10001));
    auto* vexl = dynamic_cast<wxHyperlinkCtrl*>(dialog->FindWindow(10002));
    auto* host = dynamic_cast<wxHyperlinkCtrl*>(dialog->FindWindow(10003));
    ASSERT_TRUE(notes && vexl && host);
    EXPECT_EQ(notes, dialog->ReleaseNotesLink());
    EXPECT_EQ(notes->GetLabel(), wxString("Click here to see the Mach4 version information (on ") +
                                     kVexlSiteName + ")");
    EXPECT_TRUE(wxString(notes->GetURL()).StartsWith(wxString("https://") + kVexlSiteName + "/"));
    // These two links show their own URL as the label.
    EXPECT_EQ(vexl->GetLabel(), vexl->GetURL());
    EXPECT_TRUE(wxString(vexl->GetURL()).StartsWith(wxString("https://") + kVexlSiteName + "/"));
    EXPECT_EQ(host->GetLabel(), host->GetURL());
    EXPECT_TRUE(wxString(host->GetURL()).StartsWith(wxString("https://") + kHostMakerSiteName));

    // The texts around the links name the same sites.
    std::vector<wxString> texts = StaticTexts(dialog.get());
    auto has = [&](const wxString& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    EXPECT_TRUE(has(wxString("Or go to ") + kVexlSiteName +
                    " and then click on the \"Mach4 Downloads\"\nlink in the upper right corner, "
                    "then click on the \"Mach4 Release Notes\" link."));
    EXPECT_TRUE(has(wxString("To download the latest Mach4 installer, use either VEXL or ") +
                    kHostMakerSiteName + " link below:"));

    // The first child is the caption, so it is also first in tab order.
    auto* warning = dynamic_cast<wxStaticText*>(dialog->GetChildren().front());
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->GetLabel(), "WARNING:");
    EXPECT_TRUE(IsBold(warning));
    EXPECT_FALSE(IsBold(dialog->Body()));
    EXPECT_FALSE(IsBold(vexl)) << "the box's bold caption leaked into its contents";

    auto* ok = dialog->OkButton();
    EXPECT_EQ(ok->GetId(), wxID_OK);
    // The ampersand marks the mnemonic letter.
    EXPECT_EQ(ok->GetLabel(), "&OK");
    EXPECT_EQ(dialog->GetDefaultItem(), ok);
}

TEST(OldMach4Version, StartUpTextReplacesThePlaceholderAndFits) {
    EXPECT_EQ(OldMach4VersionText(3481, 3000), kOldVersionText);

    std::unique_ptr<OldMach4Version> dialog(new OldMach4Version("Old Mach4 Version"));
    // A long build number must not be cut off.
    wxString wide = OldMach4VersionText(3481, 3000) + "  (and a very long build 1234567890123)";
    dialog->SetBodyText(wide);
    EXPECT_EQ(dialog->BodyText(), wide);
    EXPECT_FALSE(dialog->BodyText().Contains("XXXX"));
    // A body at least as large as its best size in both directions is not clipped; a dialog size
    // equal to the minimum shows it was refitted after the text changed.
    wxSize shown = dialog->Body()->GetSize();
    wxSize needed = dialog->Body()->GetBestSize();
    EXPECT_GE(shown.x, needed.x);
    EXPECT_GE(shown.y, needed.y);
    EXPECT_EQ(dialog->GetSize(), dialog->GetMinSize());
}

TEST(OldMach4Version, OkComesBeforeTheFirstLinkInTabOrder) {
    std::unique_ptr<OldMach4Version> dialog(new OldMach4Version("Old Mach4 Version"));
    wxWindow* ok = dialog->OkButton();
    // Precondition: as built, OK comes after the first link, so the loop below only passes through
    // MoveOkAheadOfLinks.
    ASSERT_GT(ChildIndex(dialog.get(), ok), ChildIndex(dialog.get(), dialog->ReleaseNotesLink()));
    dialog->MoveOkAheadOfLinks();
    for (int id : {10001, 10002, 10003}) {
        EXPECT_LT(ChildIndex(dialog.get(), ok), ChildIndex(dialog.get(), dialog->FindWindow(id)))
            << "link " << id;
    }
}

// ---------------------------------------------------------------- simulator plug-in

TEST(SIMPluginEnabled, WarningOnYellowAndTheSevenSteps) {
    std::unique_ptr<SIMPluginEnabled> dialog(
        new SIMPluginEnabled("SIM Plug-in Enabled", wxSize(400, 300)));
    EXPECT_EQ(dialog->GetId(), 10000);
    EXPECT_EQ(dialog->GetTitle(), "SIM Plug-in Enabled");
    wxPanel* panel = dialog->WarningPanel();
    EXPECT_EQ(panel->GetId(), 10001);
    EXPECT_EQ(panel->GetBackgroundColour(), wxColour(255, 255, 0));
    EXPECT_TRUE(panel->HasFlag(wxSUNKEN_BORDER));

    // Only the panel's own texts: the caption and the explanation.
    std::vector<wxString> warning = StaticTexts(panel);
    ASSERT_EQ(warning.size(), 2u);
    EXPECT_EQ(warning[0], "WARNING:\nThe SIM plug-in is enabled.");
    EXPECT_EQ(warning[1], "Having the SIM plug-in AND the VEXL-Zentrel plug-in enabled may "
                          "cause\nthe system to behave in unexpected ways.  Please disable the "
                          "SIM plug-in.");
    // Every panel child, not only the two texts, must be bold, yellow and wxID_STATIC.
    for (wxWindow* w : panel->GetChildren()) {
        EXPECT_TRUE(IsBold(w));
        EXPECT_EQ(w->GetBackgroundColour(), wxColour(255, 255, 0));
        EXPECT_EQ(w->GetId(), wxID_STATIC);
    }

    const char* const steps[][2] = {
        {"(1)", "Go to the \"Configure\" menu and select \"Mach...\" (NOT \"Plugins...\")"},
        {"(2)", "In the \"Mach Configuration\" dialog click on the \"Plugins\" tab"},
        {"(3)", "Click on the green check mark next to the Simulator plug-in to change\nit to a  "
                "red \"X\""},
        {"(4)", "You will see a warning saying \"A restart is required for this change to\ntake "
                "effect\". Click on OK to close that warning."},
        {"(5)", "Click on OK again to close the configuration dialog"},
        {"(6)", "Exit Mach4"},
        {"(7)", "Restart Mach4"},
    };
    std::vector<wxString> texts = StaticTexts(dialog.get());
    // From the heading to the end there must be exactly 15 texts: the heading and seven
    // number-and-text pairs, so the steps are the last static texts; step 3, for instance, is
    // heading[5] and heading[6].
    auto heading = std::find(texts.begin(), texts.end(), "To disable the SIM plug-in:");
    ASSERT_NE(heading, texts.end());
    ASSERT_EQ(texts.end() - heading, 1 + 2 * 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(heading[1 + 2 * i], steps[i][0]);
        EXPECT_EQ(heading[2 + 2 * i], steps[i][1]);
    }

    EXPECT_EQ(dialog->OkButton()->GetLabel(), "&OK");
    EXPECT_EQ(dialog->GetDefaultItem(), dialog->OkButton());
}

TEST(SIMPluginEnabled, FittedToItsContentsAndStillResizable) {
    std::unique_ptr<SIMPluginEnabled> dialog(
        new SIMPluginEnabled("SIM Plug-in Enabled", wxSize(400, 300)));
    // Equal to its minimum and unlike the 400x300 passed in, so the constructor's size gives way
    // to the fitted one.
    EXPECT_EQ(dialog->GetSize(), dialog->GetMinSize());
    EXPECT_NE(dialog->GetSize(), wxSize(400, 300));
    // Nothing in it is cut: every text has at least the room it asks for.
    for (wxWindow* w : dialog->GetChildren()) {
        if (dynamic_cast<wxStaticText*>(w) == nullptr)
            continue;
        // Only direct children are checked; texts inside the warning panel are not.
        EXPECT_GE(w->GetSize().x, w->GetBestSize().x) << w->GetLabel();
    }
    // Growing by 120 by 80 and keeping that size shows the fit sets a minimum, not a fixed size.
    wxSize larger = dialog->GetSize() + wxSize(120, 80);
    dialog->SetSize(larger);
    EXPECT_EQ(dialog->GetSize(), larger);
}

TEST(SIMPluginEnabled, OkComesBeforeTheWarningPanelInTabOrder) {
    std::unique_ptr<SIMPluginEnabled> dialog(
        new SIMPluginEnabled("SIM Plug-in Enabled", wxSize(400, 300)));
    wxWindow* ok = dialog->OkButton();
    // Same precondition as for the links: the move must be what puts OK first.
    ASSERT_GT(ChildIndex(dialog.get(), ok), ChildIndex(dialog.get(), dialog->WarningPanel()));
    dialog->MoveOkAheadOfWarning();
    EXPECT_LT(ChildIndex(dialog.get(), ok), ChildIndex(dialog.get(), dialog->WarningPanel()));
}

// ---------------------------------------------------------------- closing

struct CloseCase {
    const char* name;
    bool simDialog;
    CloseBy how;
};

class AdvisoryClose : public ::testing::TestWithParam<CloseCase> {};

// WhenModal is queued before ShowModal because ShowModal blocks until the dialog closes.
TEST_P(AdvisoryClose, EndsTheModalRunWithOk) {
    const CloseCase& c = GetParam();
    std::unique_ptr<wxDialog> dialog;
    if (c.simDialog)
        dialog.reset(new SIMPluginEnabled("SIM Plug-in Enabled", wxSize(400, 300)));
    else
        dialog.reset(new OldMach4Version("Old Mach4 Version"));
    CloseBy how = c.how;
    // how is copied into the lambda, which runs later from the modal loop.
    WhenModal<wxDialog>([how](wxDialog* shown) { Close(shown, how); });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
}

// Each case's name becomes its test name, so names must be unique and usable in a test name.
INSTANTIATE_TEST_SUITE_P(
    Ways, AdvisoryClose,
    ::testing::Values(CloseCase{"OldVersionOk", false, CloseBy::OkButton},
                      CloseCase{"OldVersionEscape", false, CloseBy::Escape},
                      CloseCase{"OldVersionCloseBox", false, CloseBy::CloseBox},
                      CloseCase{"SimOk", true, CloseBy::OkButton},
                      CloseCase{"SimEscape", true, CloseBy::Escape},
                      CloseCase{"SimCloseBox", true, CloseBy::CloseBox}),
    [](const ::testing::TestParamInfo<CloseCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- as start-up shows them

// What the user sees, captured from the dialogs that start-up builds.
TEST(AdvisoryShown, ScreenshotsOfBothAsStartUpBuildsThem) {
    // The dialogs are shown modelessly just for the capture and closed with Destroy.
    OldMach4Version* old = BuildOldMach4VersionDialog(3481, 3000);
    old->Show();
    std::string path = FreshScreenshot(old, "old_mach4_version");
    EXPECT_FALSE(path.empty());
    old->Destroy();

    SIMPluginEnabled* sim = BuildSimPluginEnabledDialog();
    sim->Show();
    path = FreshScreenshot(sim, "sim_plugin_enabled");
    ASSERT_FALSE(path.empty());
    wxImage image(path, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(image.IsOk());
    // The warning panel comes out yellow.
    wxPoint inside = sim->WarningPanel()->GetScreenPosition() - sim->GetScreenPosition() +
                     wxPoint(sim->WarningPanel()->GetSize().x - 4, 4);
    EXPECT_EQ(wxColour(image.GetRed(inside.x, inside.y), image.GetGreen(inside.x, inside.y),
                       image.GetBlue(inside.x, inside.y)),
              wxColour(255, 255, 0));
    sim->Destroy();
    // Destroy defers deletion to idle time; pumping events lets both windows go before the next
    // test.
    PumpEvents(20);
}

// Start-up's own calls, shown modally for real and closed as a user would.
TEST(AdvisoryShown, OldVersionRunsModallyAndStartUpGoesOnWhenClosed) {
    bool seen = false;
    // These checks run from the queued callback while start-up's dialog is modal.
    WhenModal<OldMach4Version>([&seen](OldMach4Version* dialog) {
        seen = true;
        EXPECT_EQ(dialog->GetTitle(), "VEXL-Zentrel-USB Plug-In Init");
        EXPECT_EQ(dialog->BodyText(), kOldVersionText);
        EXPECT_LT(ChildIndex(dialog, dialog->OkButton()),
                  ChildIndex(dialog, dialog->ReleaseNotesLink()));
        Close(dialog, CloseBy::Escape);
    });
    // The call returns only once the dialog is closed, so seen is already set below.
    ShowOldMach4VersionDialog(0, 3481, 3000);
    EXPECT_TRUE(seen);
    // Nothing of this class is left modal after start-up goes on.
    EXPECT_EQ(ModalDialog<OldMach4Version>(), nullptr);
}

TEST(AdvisoryShown, SimPluginRunsModallyAndStartUpGoesOnWhenClosed) {
    bool seen = false;
    WhenModal<SIMPluginEnabled>([&seen](SIMPluginEnabled* dialog) {
        seen = true;
        EXPECT_EQ(dialog->GetTitle(), "SIM Plug-in Enabled");
        EXPECT_EQ(dialog->GetSize(), dialog->GetMinSize());
        EXPECT_LT(ChildIndex(dialog, dialog->OkButton()),
                  ChildIndex(dialog, dialog->WarningPanel()));
        Close(dialog, CloseBy::CloseBox);
    });
    ShowSimPluginEnabledDialog(0);
    EXPECT_TRUE(seen);
}

// Unattended runs record each advisory with its title and text and go on at
// once; nothing is left open.
TEST(AdvisoryShown, UnattendedRunRecordsThemWithoutWaiting) {
    // The record file is removed first so the comparison sees only this run's lines.
    const std::string record = HostTree::Get().Dir() + "/advisory_boxes.txt";
    std::remove(record.c_str());
    // Set before the calls and unset after, so later tests show the dialogs again.
    setenv("VEXL_BOX_RECORD", record.c_str(), 1);
    setenv("VEXL_BOX_ANSWERS", "ok", 1);
    ShowOldMach4VersionDialog(0, 3481, 3000);
    ShowSimPluginEnabledDialog(0);
    unsetenv("VEXL_BOX_RECORD");
    unsetenv("VEXL_BOX_ANSWERS");

    // One line per advisory in call order: title, button, text with its line breaks written as a
    // backslash and n, then the answer.
    EXPECT_EQ(ReadFile(record),
              "VEXL-Zentrel-USB Plug-In Init\tOK\tAs of the release of this plug-in, the current "
              "Mach4 version was Build 3481.\\nYou appear to be running an earlier version (build "
              "3000).  While the\\nVEXL-Zentrel-USB plug-in will work with this older Mach4 "
              "version,\\nwe recommend upgrading to the most-recent version of Mach4.\tok\n"
              "SIM Plug-in Enabled\tOK\tWARNING:\\nThe SIM plug-in is enabled.\\nHaving the SIM "
              "plug-in AND the VEXL-Zentrel plug-in enabled may cause\\nthe system to behave in "
              "unexpected ways.  Please disable the SIM plug-in.\tok\n");
    PumpEvents(20);
    // Neither advisory is left among the top-level windows after pending events run.
    for (wxWindow* w : wxTopLevelWindows) {
        EXPECT_EQ(dynamic_cast<OldMach4Version*>(w), nullptr);
        EXPECT_EQ(dynamic_cast<SIMPluginEnabled*>(w), nullptr);
    }
}
