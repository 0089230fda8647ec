// The real-time status window of the VEXL-168 and VEXL-169: its slot table,
// the lamps each model and board revision has, and the raw input text.
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/image.h>

#include "RealTimeStatus.h"
#include "Screenshot.h"

namespace {

// Mask with only bit n set; n must be 0 to 31.
constexpr uint32_t Bit(int n) {
    return uint32_t(1) << n;
}

// Equal only when both colours are ok and their red, green and blue match; alpha is ignored.
bool Same(const wxColour& a, const wxColour& b) {
    return a.IsOk() && b.IsOk() && a.Red() == b.Red() && a.Green() == b.Green() &&
           a.Blue() == b.Blue();
}

// Names colours against the window's own colour accessors instead of fixed RGB values; any other
// valid colour prints in CSS syntax.
std::string NameOf(const wxColour& colour) {
    if (Same(colour, RealTimeStatusBase::HighColour()))
        return "green";
    if (Same(colour, RealTimeStatusBase::LowColour()))
        return "dark red";
    if (Same(colour, RealTimeStatusBase::TogglingColour()))
        return "yellow";
    if (Same(colour, RealTimeStatusBase::ExpandedColour()))
        return "orange";
    if (Same(colour, RealTimeStatusBase::DisabledColour()))
        return "black";
    return colour.IsOk() ? colour.GetAsString(wxC2S_CSS_SYNTAX).ToStdString() : "no colour";
}

std::string Lamp(const RealTimeStatusBase& window, int slot) {
    return NameOf(window.LampColour(slot));
}

wxWindow* FindLabel(wxWindow* window, const char* label) {
    return wxWindow::FindWindowByLabel(label, window);
}

class RealTimeStatusVEXL168Test : public ::testing::Test {
protected:
    // A fresh VEXL-168 window per test, so an AdaptToModel in one test never affects another.
    void SetUp() override { window = new RealTimeStatusVEXL168; }
    void TearDown() override { delete window; }
    RealTimeStatusVEXL168* window = nullptr;
};

struct SlotRow {
    int slot;
    const char* caption;
    bool isInput;
    int bit;
};

// Outputs: Relay is bit 0, the Step/Dir pairs bits 1 to 8 in order, Output 1 to 4 and Opto 1 and 2
// bits 9 to 14, Servo Restart bit 31; inputs 1 to 5 are bits 0 to 4, A to C bits 5 to 7, 6 to 8
// bits 8 to 10, EStop 11 and Servo Fault 12.
const SlotRow kSlots[] = {
    {0, "Relay", false, 0},     {1, "Output 1", false, 9},        {2, "Output 2", false, 10},
    {3, "Output 3", false, 11}, {4, "Output 4", false, 12},       {5, "Opto 1", false, 13},
    {6, "Opto 2", false, 14},   {7, "Step 0", false, 1},          {8, "Dir 0", false, 2},
    {9, "Step 1", false, 3},    {10, "Dir 1", false, 4},          {11, "Step 2", false, 5},
    {12, "Dir 2", false, 6},    {13, "Step 3", false, 7},         {14, "Dir 3", false, 8},
    {15, "EStop", true, 11},    {16, "Servo Fault", true, 12},    {17, "Input 1", true, 0},
    {18, "Input 2", true, 1},   {19, "Input 3", true, 2},         {20, "Input 4", true, 3},
    {21, "Input 5", true, 4},   {22, "Input 6", true, 8},         {23, "Input 7", true, 9},
    {24, "Input 8", true, 10},  {25, "Input A", true, 5},         {26, "Input B", true, 6},
    {27, "Input C", true, 7},   {28, "Servo Restart", false, 31},
};

// One bit at a time must light only its own slot, and the zero record afterwards resets every
// level before the next row.
TEST_F(RealTimeStatusVEXL168Test, EachSlotFollowsItsOwnBitAndNoOther) {
    ASSERT_EQ(window->SlotCount(), int(std::size(kSlots)));
    for (const SlotRow& row : kSlots) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(window->LampCaption(row.slot), row.caption);
        window->UpdateInputs(row.isInput ? Bit(row.bit) : 0);
        window->UpdateOutputs(row.isInput ? 0 : Bit(row.bit), 0, 0);
        window->RefreshLamps();
        for (int slot = 0; slot < window->SlotCount(); ++slot)
            EXPECT_EQ(Lamp(*window, slot), slot == row.slot ? "green" : "dark red")
                << "slot " << slot;
        window->UpdateInputs(0);
        window->UpdateOutputs(0, 0, 0);
        window->RefreshLamps();
    }
}

// Bit 1 at the same level in both samples but device-driven still reads toggling, while Dir 0 on
// bit 2 is untouched by that mask.
TEST_F(RealTimeStatusVEXL168Test, StepOutputsPulsedByTheDeviceShowToggling) {
    // Step 0 is pulsed by the board between two samples of the same level.
    window->UpdateOutputs(0, Bit(1), 0);
    window->UpdateOutputs(0, Bit(1), 0);
    window->RefreshLamps();
    EXPECT_EQ(Lamp(*window, 7), "yellow");
    EXPECT_EQ(Lamp(*window, 8), "dark red") << "its direction output stays as it is";
}

// Captions read left to right, top to bottom, in the given order, inside the box.
void ExpectReadingOrder(wxWindow* window, const char* boxLabel,
                        const std::vector<const char*>& captions) {
    wxPoint previous(-1, -1);
    for (const char* caption : captions) {
        SCOPED_TRACE(caption);
        wxWindow* text = FindLabel(window, caption);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetParent()->GetLabel(), boxLabel);
        wxPoint at = text->GetPosition(); // within the box
        // Tops within 8 pixels count as one row and must move right; otherwise the caption must be
        // lower.
        bool sameRow = std::abs(at.y - previous.y) < 8;
        EXPECT_TRUE(sameRow ? at.x > previous.x : at.y > previous.y);
        previous = at;
    }
}

// The raw text is found by its placeholder label, as no refresh has run, and must sit between the
// encoder row and Stay on top.
TEST_F(RealTimeStatusVEXL168Test, BoxesHoldTheirLampsInOrder) {
    ExpectReadingOrder(window, "Input Signals",
                       {"EStop", "Servo Fault", "Input 1", "Input 2", "Input 3", "Input 4",
                        "Input 5", "Input 6", "Input 7", "Input 8", "Input A", "Input B",
                        "Input C"});
    // Servo Restart follows Opto 2 in the box, ahead of the Step/Dir pairs, though its slot index
    // is the last.
    ExpectReadingOrder(window, "Output Signals",
                       {"Relay", "Output 1", "Output 2", "Output 3", "Output 4", "Opto 1", "Opto 2",
                        "Servo Restart", "Step 0", "Dir 0", "Step 1", "Dir 1", "Step 2", "Dir 2",
                        "Step 3", "Dir 3"});
    wxWindow* encoder = FindLabel(window, "Encoder Position");
    wxWindow* raw = FindLabel(window, "RawIn 0xDDDDDDDD");
    wxWindow* stayOnTop = FindLabel(window, "Stay on top");
    ASSERT_TRUE(encoder && raw && stayOnTop);
    EXPECT_LT(encoder->GetRect().GetBottom(), raw->GetRect().GetTop());
    EXPECT_LT(raw->GetRect().GetBottom(), stayOnTop->GetRect().GetTop());
}

TEST_F(RealTimeStatusVEXL168Test, HiddenLampsLeaveNoGapAndStepDirStayPaired) {
    // For this model Servo Fault, Output 4 and both Opto lamps are hidden, so the lamps after them
    // must close up without leaving holes.
    window->AdaptToModel(3, 1);
    ExpectReadingOrder(window, "Input Signals",
                       {"EStop", "Input 1", "Input 2", "Input 3", "Input 4", "Input 5", "Input 6",
                        "Input 7", "Input 8", "Input A", "Input B", "Input C"});
    auto at = [&](const char* caption) { return FindLabel(window, caption)->GetPosition(); };
    // Input 1 moves into Servo Fault's place on EStop's row, and Input 5 falls into Input 1's
    // column.
    EXPECT_EQ(at("Input 1").y, at("EStop").y);
    EXPECT_EQ(at("Input 1").x, at("Input 5").x) << "closes up into the hidden lamp's place";
    EXPECT_EQ(at("Servo Restart").x, at("Relay").x) << "first of its own row";
    EXPECT_GT(at("Step 0").y, at("Servo Restart").y);
    EXPECT_EQ(at("Step 0").x, at("Relay").x);
    // The last Step/Dir pair must share one row.
    EXPECT_EQ(at("Step 3").y, at("Dir 3").y);
}

// The frame starts hidden at no less than 400 by 300, with the encoder row disabled.
TEST_F(RealTimeStatusVEXL168Test, FrameIsBuiltHiddenAtLeastItsInitialSize) {
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(window->GetTitle(), "Real-Time Status");
    EXPECT_GE(window->GetSize().x, 400);
    EXPECT_GE(window->GetSize().y, 300);
    EXPECT_EQ(window->EncoderText(), "** Disabled **");
}

// ---------------------------------------------------------------- models

struct ModelCase {
    const char* name;
    int deviceType;
    int pcbRevision;
    // The slots that must be off for this device type and board revision; every other slot must be
    // on.
    std::set<int> hidden;
};

void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << c.name;
}

class RealTimeStatusVEXL168ModelTest : public RealTimeStatusVEXL168Test,
                                       public ::testing::WithParamInterface<ModelCase> {};

// Every bit is high on both sides, so each slot must either be shown, enabled and green, or
// hidden, disabled and black, with its caption following.
TEST_P(RealTimeStatusVEXL168ModelTest, OnlyTheModelsTerminalsHaveLamps) {
    const ModelCase& c = GetParam();
    int fullHeight = window->GetSize().y;
    window->AdaptToModel(c.deviceType, c.pcbRevision);
    window->UpdateInputs(~0u);
    window->UpdateOutputs(~0u, 0, 0);
    window->RefreshLamps();
    for (int slot = 0; slot < window->SlotCount(); ++slot) {
        bool hidden = c.hidden.count(slot) != 0;
        EXPECT_EQ(window->LampShown(slot), !hidden) << "slot " << slot;
        EXPECT_EQ(window->LampEnabled(slot), !hidden) << "slot " << slot;
        EXPECT_EQ(Lamp(*window, slot), hidden ? "black" : "green") << "slot " << slot;
        EXPECT_EQ(FindLabel(window, kSlots[slot].caption)->IsShown(), !hidden) << "slot " << slot;
    }
    // Only the cases hiding five slots, Servo Restart among them, are required to shrink the
    // frame.
    if (c.hidden.size() == 5) {
        EXPECT_LT(window->GetSize().y, fullHeight) << "the emptied rows are laid out away";
    }
}

// Revision 0 cases also hide Servo Restart (slot 28), later revisions keep it, and the cases named
// Vexl169 hide nothing.
INSTANTIATE_TEST_SUITE_P(
    Models, RealTimeStatusVEXL168ModelTest,
    ::testing::Values(ModelCase{"Vexl168FirstBoard", 3, 0, {16, 4, 5, 6, 28}},
                      ModelCase{"Vexl168LaterBoard", 3, 1, {16, 4, 5, 6}},
                      ModelCase{"Vexl168BootLoaderFirstBoard", 131, 0, {16, 4, 5, 6, 28}},
                      ModelCase{"Vexl168BootLoaderLaterBoard", 131, 3, {16, 4, 5, 6}},
                      ModelCase{"Vexl169FirstBoard", 7, 0, {}},
                      ModelCase{"Vexl169BootLoader", 135, 1, {}}),
    [](const auto& param) { return std::string(param.param.name); });

// DisableLamps after AdaptToModel blacks out every slot but keeps the model's hidden slots hidden
// and the others, such as EStop, shown.
TEST_F(RealTimeStatusVEXL168Test, DisableLampsAfterAdaptingKeepsTheModelsLampsHidden) {
    window->AdaptToModel(3, 0);
    window->DisableLamps();
    window->UpdateInputs(~0u);
    window->RefreshLamps();
    for (int slot = 0; slot < window->SlotCount(); ++slot) {
        EXPECT_EQ(Lamp(*window, slot), "black") << "slot " << slot;
        EXPECT_FALSE(window->LampEnabled(slot)) << "slot " << slot;
    }
    EXPECT_FALSE(window->LampShown(28));
    EXPECT_TRUE(window->LampShown(15));
}

// ---------------------------------------------------------------- raw text

TEST_F(RealTimeStatusVEXL168Test, RawTextShowsTheInputBitsOfTheLastRefresh) {
    // Before any refresh the raw text keeps its placeholder; UpdateInputs alone leaves it
    // unchanged.
    EXPECT_EQ(window->RawText(), "RawIn 0xDDDDDDDD");
    window->UpdateInputs(0x00001a05);
    EXPECT_EQ(window->RawText(), "RawIn 0xDDDDDDDD") << "written on the GUI thread's refresh";
    window->RefreshLamps();
    EXPECT_EQ(window->RawText(), "RawIn 0x00001a05");
    // Of two records between refreshes, only the last input word shows, as eight hex digits with
    // leading zeros.
    window->UpdateInputs(0xffffffff);
    window->UpdateInputs(0x80000000);
    window->RefreshLamps();
    EXPECT_EQ(window->RawText(), "RawIn 0x80000000");
}

// ---------------------------------------------------------------- pictures
// Captures for a person to look at, one per test (see the other window's
// tests), and the lamp colours the states give, counted on the screen's pixels.


void Capture(RealTimeStatusVEXL168& window, const std::string& name) {
    // Input 0 drops and 9 rises between the two samples while 5 and 11 stay high; outputs 0 and 2
    // are driven and 1 and 3 device-driven, so high, toggling and low lamps appear for each
    // pictured model.
    window.UpdateInputs(Bit(11) | Bit(0) | Bit(5));
    window.UpdateInputs(Bit(11) | Bit(5) | Bit(9));
    window.UpdateOutputs(Bit(0) | Bit(2), Bit(1) | Bit(3), 0);
    window.SetEncoderShown(true);
    window.SetEncoderPosition(20480);
    window.RefreshLamps();
    window.ShowAndRaise();
    std::string path = SaveScreenshot(&window, name);
    // An ASSERT failing here returns only from Capture, which each picture test calls last.
    ASSERT_FALSE(path.empty());
    wxImage picture(path, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(picture.IsOk());
    // Held high, toggled, and low lamps are all on the picture.
    constexpr size_t kLampPixels = 40;
    EXPECT_GE(PixelsOf(picture, RealTimeStatusBase::HighColour()), kLampPixels);
    EXPECT_GE(PixelsOf(picture, RealTimeStatusBase::TogglingColour()), kLampPixels);
    EXPECT_GE(PixelsOf(picture, RealTimeStatusBase::LowColour()), kLampPixels);
}

// Each picture test adapts the window to one model and takes a single capture.
TEST_F(RealTimeStatusVEXL168Test, PictureOfAVexl168FirstBoard) {
    window->AdaptToModel(3, 0);
    Capture(*window, "realtime_status_vexl168_rev0");
}

TEST_F(RealTimeStatusVEXL168Test, PictureOfAVexl168LaterBoard) {
    window->AdaptToModel(3, 1);
    Capture(*window, "realtime_status_vexl168_rev1");
}

TEST_F(RealTimeStatusVEXL168Test, PictureOfAVexl169) {
    window->AdaptToModel(7, 1);
    Capture(*window, "realtime_status_vexl169");
}

} // namespace
