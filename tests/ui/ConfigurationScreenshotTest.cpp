// Every page of the dialog on screen for three models, captured and checked
// for what it must show: the warning colours where warnings are, pages that
// fit the fitted dialog, disabled controls drawn disabled.
#include "ConfigurationFixture.h"

#include <algorithm>

#include <wx/image.h>

#include "ConfigurationStyle.h"

namespace {

struct ShotCase {
    const char* slug;
    int type;
    int pcb;
    bool pluginEnabled;
};

const ShotCase kShots[] = {
    {"vexl150revB", kModelVexl150, 1, true},
    {"vexl168", kModelVexl168, 1, true},
    {"nodevice", kModelUnknown, -1, false},
};

// Pixels of a control's area in a capture of the dialog that are as dark as
// enabled text; disabled text is drawn in a lighter grey.
size_t DarkPixels(const wxImage& image, wxWindow* dialog, wxWindow* control) {
    const wxPoint origin = control->GetScreenPosition() - dialog->GetScreenPosition();
    const wxSize size = control->GetSize();
    size_t n = 0;
    for (int y = std::max(origin.y, 0); y < std::min(origin.y + size.y, image.GetHeight()); ++y)
        for (int x = std::max(origin.x, 0); x < std::min(origin.x + size.x, image.GetWidth()); ++x)
            n += image.GetRed(x, y) < 90 && image.GetGreen(x, y) < 90 && image.GetBlue(x, y) < 90;
    return n;
}

std::string Slug(const wxString& title) {
    std::string s;
    for (char c : Utf8(title.Lower()))
        s += (c == ' ') ? '_' : c;
    return s;
}

} // namespace

TEST_F(ConfigurationTest, ScreenshotsOfEveryPage) {
    for (const ShotCase& c : kShots) {
        SCOPED_TRACE(c.slug);
        ConfigDialogFill fill = FillFor(c.type, c.pcb);
        fill.pluginEnabled = c.pluginEnabled;
        fill.values.spindleMode = c.type == kModelUnknown ? 0 : 1;
        fill.values.spindlePin = 2;
        fill.values.encoderCfg = c.type == kModelUnknown ? 0 : 2;
        fill.pinWarnings[2] = "Pin 14 is mapped to Mach4 output signal \"Output #3\"; it will "
                              "be unmapped and drive the spindle instead.";
        Open(fill);
        dialog->Show();
        wxBookCtrlBase* book = dialog->GetBookCtrl();
        for (size_t i = 0; i < book->GetPageCount(); ++i) {
            book->SetSelection(i);
            wxWindow* page = book->GetPage(i);
            SCOPED_TRACE(Utf8(book->GetPageText(i)));
            // Nothing cut off: the fitted dialog gives every page its room.
            const wxSize best = page->GetBestSize(), size = page->GetSize();
            EXPECT_LE(best.x, size.x);
            EXPECT_LE(best.y, size.y);

            const std::string path = SaveScreenshot(dialog, std::string("config_") + c.slug + "_" +
                                                                Slug(book->GetPageText(i)));
            ASSERT_FALSE(path.empty());
            wxImage image(path, wxBITMAP_TYPE_PNG);
            ASSERT_TRUE(image.IsOk());
            const size_t yellow = PixelsOf(image, kConfigWarningYellow);
            const size_t red = PixelsOf(image, kConfigWarningRed);
            switch (page->GetId()) {
            case ID_PAGE_MOTOR:
            case ID_PAGE_PERFORMANCE:
            case ID_PAGE_DEBUG:
                EXPECT_GT(yellow, 20000u);
                EXPECT_GT(red, 200u);
                break;
            case ID_PAGE_DEVICE_INFO:
                if (c.pluginEnabled) {
                    EXPECT_EQ(yellow, 0u);
                } else {
                    EXPECT_GT(yellow, 20000u);
                }
                break;
            case ID_PAGE_SPINDLE:
                // The pin warning of a mapped pin, red on yellow.
                EXPECT_EQ(yellow > 1000, c.type != kModelUnknown);
                EXPECT_GT(PixelsOf(image, kConfigHelpYellow), 5000u);
                break;
            case ID_PAGE_ENCODER:
                EXPECT_GT(PixelsOf(image, kConfigHelpYellow), 5000u);
                // A model without an encoder shows the mode buttons disabled.
                EXPECT_EQ(DarkPixels(image, dialog, Get<wxWindow>(ID_ENCODER_MODE + 1)) > 20,
                          c.type != kModelUnknown);
                break;
            default:
                break;
            }
        }
        dialog->Hide();
    }
}
