// The capture itself: a coloured panel comes out in its colour.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "Screenshot.h"

TEST(Screenshot, CapturesTheWindowsPixels) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "capture", wxPoint(20, 20), wxSize(120, 80));
    auto* panel = new wxPanel(frame);
    panel->SetBackgroundColour(wxColour(0, 255, 0));
    frame->Show();
    std::string path = SaveScreenshot(frame, "capture_check");
    ASSERT_FALSE(path.empty());
    wxImage image(path, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(image.IsOk());
    // The capture starts at the frame's screen corner, so the panel's point is its offset from the
    // frame plus ten pixels each way, inside the green area.
    wxPoint inside = panel->GetScreenPosition() - frame->GetScreenPosition() + wxPoint(10, 10);
    EXPECT_EQ(image.GetRed(inside.x, inside.y), 0);
    EXPECT_EQ(image.GetGreen(inside.x, inside.y), 255);
    // Destroy lets the toolkit delete the frame once its pending events are handled.
    frame->Destroy();
}
