// The real-time status window of the parallel-port style boards: lamp
// colours from what the polling thread recorded, the slot table, the
// model-dependent lamps, the encoder row and the frame's buttons.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/cshelp.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>

#include "RealTimeStatus.h"
#include "Screenshot.h"

namespace {

// Mask with only bit n set, e.g. Bit(4) is 0x10; n must stay within 0 to 31, since shifting a
// 32-bit value by 32 or more is undefined.
constexpr uint32_t Bit(int n) {
    return uint32_t(1) << n;
}

// Expected lamp names, spelled exactly as NameOf returns them, so EXPECT_EQ compares strings and a
// failure prints the colour a user would see.
const std::string kGreen = "green";
const std::string kDarkRed = "dark red";
const std::string kYellow = "yellow";
const std::string kOrange = "orange";
const std::string kBlack = "black";

// The lamp colours by name, so a failure reads as what a user sees.
std::string NameOf(const wxColour& colour) {
    // Each known colour is matched on its red, green and blue channels only, so alpha plays no
    // part in the comparison.
    const struct {
        wxColour colour;
        const char* name;
    } known[] = {{{0, 255, 0}, "green"},
                 {{128, 0, 0}, "dark red"},
                 {{255, 255, 0}, "yellow"},
                 {{255, 128, 0}, "orange"},
                 {{0, 0, 0}, "black"}};
    // The table is scanned in order; a colour that is not ok never matches here and falls through
    // to "no colour" rather than having its channels read.
    for (const auto& k : known)
        if (colour.IsOk() && k.colour.Red() == colour.Red() && k.colour.Green() == colour.Green() &&
            k.colour.Blue() == colour.Blue())
            return k.name;
    if (!colour.IsOk())
        return "no colour";
    // Any other valid colour is spelled as its channels, e.g. (128, 128, 128) reads "RGB(128, 128,
    // 128)", so an unexpected colour still shows what was drawn.
    return "RGB(" + std::to_string(colour.Red()) + ", " + std::to_string(colour.Green()) + ", " +
           std::to_string(colour.Blue()) + ")";
}

// Reads the colour the window holds for the slot since its last refresh and names it.
std::string Lamp(const RealTimeStatusBase& window, int slot) {
    return NameOf(window.LampColour(slot));
}

// One polling-thread record between two refreshes.
struct Sample {
    // Chooses whether Feed passes the sample to UpdateInputs, which uses only bits, or to
    // UpdateOutputs, which also takes the two masks below.
    bool isInput;
    uint32_t bits;
    // Outputs pulsed by the device and outputs marked expanded; both default to zero, so an input
    // sample needs only its bits.
    uint32_t deviceDriven = 0;
    uint32_t expanded = 0;
};
// An input sample; the output-only masks stay zero.
Sample In(uint32_t bits) {
    return {true, bits};
}
// An output sample with the driven level and optional device-driven and expanded masks, e.g.
// Out(0, Bit(1)) is a low level on bit 1 that the device pulsed.
Sample Out(uint32_t driven, uint32_t deviceDriven = 0, uint32_t expanded = 0) {
    return {false, driven, deviceDriven, expanded};
}

// Replays the samples in order as the polling thread would, without refreshing; the caller calls
// RefreshLamps to turn the record into colours.
void Feed(RealTimeStatusBase& window, const std::vector<Sample>& samples) {
    for (const Sample& s : samples) {
        if (s.isInput)
            window.UpdateInputs(s.bits);
        else
            window.UpdateOutputs(s.bits, s.deviceDriven, s.expanded);
    }
}

// Finds a descendant of window whose label is exactly this text, or null; multi-line captions must
// be given with their newlines.
wxWindow* FindLabel(wxWindow* window, const char* label) {
    return wxWindow::FindWindowByLabel(label, window);
}

// Each test gets a fresh window, built hidden, so records and model settings never carry over;
// TearDown deletes it directly instead of calling Close, which the window refuses.
class RealTimeStatusTest : public ::testing::Test {
protected:
    void SetUp() override { window = new RealTimeStatus; }
    void TearDown() override { delete window; }
    RealTimeStatus* window = nullptr;
};

// ---------------------------------------------------------------- colours

struct ColourCase {
    // Used both as the generated test name and by PrintTo, so it must be a valid identifier.
    const char* name;
    std::vector<Sample> samples;
    int slot;
    std::string expected;
};

// Lets gtest print a case by its name instead of dumping its bytes when a parameterised test
// fails.
void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << c.name;
}

class RealTimeStatusColourTest : public RealTimeStatusTest,
                                 public ::testing::WithParamInterface<ColourCase> {};

// One record fed, one refresh, then the colour of one slot: each case checks how a single record
// maps to a colour.
TEST_P(RealTimeStatusColourTest, LampShowsWhatHappenedSinceTheLastRefresh) {
    const ColourCase& c = GetParam();
    Feed(*window, c.samples);
    window->RefreshLamps();
    EXPECT_EQ(Lamp(*window, c.slot), c.expected);
}

// Slot 9 "Pin 10/EStop" is input bit 0, slot 1 "Pin 2" output bit 1 (a step
// output), slot 15 "Pin 16" output bit 10 (the charge pump pin).
INSTANTIATE_TEST_SUITE_P(
    Cases, RealTimeStatusColourTest,
    ::testing::Values(
        ColourCase{"InputHighThenLowIsToggling", {In(Bit(0)), In(0)}, 9, kYellow},
        ColourCase{"InputOnlyHighIsHigh", {In(Bit(0)), In(Bit(0))}, 9, kGreen},
        ColourCase{"InputNeverHighIsLow", {In(0), In(0)}, 9, kDarkRed},
        ColourCase{"ThreeChangesAreToggling", {In(Bit(0)), In(0), In(Bit(0))}, 9, kYellow},
        ColourCase{"OtherInputsLeaveTheLampAlone", {In(~Bit(0)), In(0)}, 9, kDarkRed},
        ColourCase{"OutputDrivenHighIsHigh", {Out(Bit(1))}, 1, kGreen},
        ColourCase{"DeviceDrivenOutputIsTogglingAtSteadyLevel",
                   {Out(0, Bit(1)), Out(0, Bit(1))},
                   1,
                   kYellow},
        ColourCase{"OneDevicePulseTrainIsEnough", {Out(0, Bit(1)), Out(0, 0)}, 1, kYellow},
        ColourCase{"ExpandedInputOutputIsOrange", {Out(0, 0, Bit(10))}, 15, kOrange},
        ColourCase{"ExpandedWinsOverDeviceDrivenAndToggling",
                   {Out(Bit(10), Bit(10), Bit(10)), Out(0, Bit(10), 0), Out(Bit(10))},
                   15,
                   kOrange},
        ColourCase{"ExpandedInputBitIsAnInputOnJ11", {In(Bit(28))}, 20, kGreen},
        ColourCase{"RelayOutput", {Out(Bit(12))}, 24, kGreen},
        ColourCase{"OutputsIgnoreInputBits", {In(Bit(12))}, 24, kDarkRed}),
    [](const auto& param) { return std::string(param.param.name); });

// A refresh turns the record into colours and starts an empty one, but keeps the last level of
// every bit for the next refresh.
TEST_F(RealTimeStatusTest, EachRefreshStartsANewRecordButKeepsTheLevel) {
    window->UpdateInputs(Bit(0));
    window->RefreshLamps();
    EXPECT_EQ(Lamp(*window, 9), kGreen);
    window->UpdateInputs(Bit(0));
    window->RefreshLamps();
    EXPECT_EQ(Lamp(*window, 9), kGreen) << "a steady high stays green";

    // Low then high within one record: the level ends high, yet the input lamp shows toggling; the
    // device-driven output bit 1 gives toggling and the expanded bit 10 orange.
    window->UpdateInputs(0);
    window->UpdateInputs(Bit(0));
    window->UpdateOutputs(0, Bit(1), Bit(10));
    window->RefreshLamps();
    EXPECT_EQ(Lamp(*window, 9), kYellow);
    EXPECT_EQ(Lamp(*window, 1), kYellow);
    EXPECT_EQ(Lamp(*window, 15), kOrange);

    window->RefreshLamps(); // nothing recorded since
    // An empty record falls back to the kept levels: input 0 ended high, while the device-driven
    // and expanded marks lasted only for the record they came in, leaving outputs 1 and 10 at
    // level 0.
    EXPECT_EQ(Lamp(*window, 9), kGreen);
    EXPECT_EQ(Lamp(*window, 1), kDarkRed);
    EXPECT_EQ(Lamp(*window, 15), kDarkRed);
}

// Before anything is recorded, every slot reads low; SlotCount bounds the loop, so it covers
// however many slots the window has.
TEST_F(RealTimeStatusTest, LampsStartDarkRed) {
    for (int slot = 0; slot < window->SlotCount(); ++slot)
        EXPECT_EQ(Lamp(*window, slot), kDarkRed) << "slot " << slot;
}

// ---------------------------------------------------------------- slot table

struct SlotRow {
    // One row of the expected table: slot index, caption, and the input or output bit that drives
    // it.
    int slot;
    const char* caption;
    bool isInput;
    int bit;
};

// Slots follow pin numbers, not bit order: inputs and outputs interleave, e.g. slot 13 "Pin 14" is
// output bit 9 while slot 14 "Pin 15" is input bit 4; the J11 inputs use input bits 28 to 31 and
// the relay uses output bit 12.
const SlotRow kSlots[] = {
    {0, "Pin 1/Relay", false, 0}, {1, "Pin 2", false, 1},      {2, "Pin 3", false, 2},
    {3, "Pin 4", false, 3},       {4, "Pin 5", false, 4},      {5, "Pin 6", false, 5},
    {6, "Pin 7", false, 6},       {7, "Pin 8", false, 7},      {8, "Pin 9", false, 8},
    {9, "Pin 10/EStop", true, 0}, {10, "Pin 11", true, 1},     {11, "Pin 12", true, 2},
    {12, "Pin 13", true, 3},      {13, "Pin 14", false, 9},    {14, "Pin 15", true, 4},
    {15, "Pin 16", false, 10},    {16, "Pin 17", false, 11},   {17, "Pin A", true, 5},
    {18, "Pin B", true, 6},       {19, "Pin C", true, 7},      {20, "J11 Pin E", true, 28},
    {21, "J11 Pin F", true, 29},  {22, "J11 Pin G", true, 30}, {23, "J11 Pin H", true, 31},
    {24, "Relay", false, 12},
};

// Raises one bit at a time and expects exactly its slot to go green; the all-zero record and
// refresh after each row return every level to low, so the next row starts from dark red.
TEST_F(RealTimeStatusTest, EachSlotFollowsItsOwnBitAndNoOther) {
    ASSERT_EQ(window->SlotCount(), int(std::size(kSlots)));
    for (const SlotRow& row : kSlots) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(window->LampCaption(row.slot), row.caption);
        // An input row clears every output and an output row clears every input, so a lamp tied to
        // the wrong side or the wrong bit shows up as an extra green.
        window->UpdateInputs(row.isInput ? Bit(row.bit) : 0);
        window->UpdateOutputs(row.isInput ? 0 : Bit(row.bit), 0, 0);
        window->RefreshLamps();
        for (int slot = 0; slot < window->SlotCount(); ++slot)
            EXPECT_EQ(Lamp(*window, slot), slot == row.slot ? kGreen : kDarkRed) << "slot " << slot;
        window->UpdateInputs(0);
        window->UpdateOutputs(0, 0, 0);
        window->RefreshLamps();
    }
}

// Captions read left to right, top to bottom, in the given order, inside the box.
void ExpectReadingOrder(wxWindow* window, const char* boxLabel,
                        const std::vector<const char*>& captions) {
    // Starts above and to the left of any control, so the first caption passes whichever branch
    // the check below takes.
    wxPoint previous(-1, -1);
    for (const char* caption : captions) {
        SCOPED_TRACE(caption);
        wxWindow* text = FindLabel(window, caption);
        ASSERT_NE(text, nullptr);
        ASSERT_NE(text->GetParent(), nullptr);
        // The caption's parent must be the box with this label, so a caption placed in the wrong
        // box fails even when its position is in order.
        EXPECT_EQ(text->GetParent()->GetLabel(), boxLabel);
        wxPoint at = text->GetPosition(); // within the box
        // Same row when the tops are close (a two-line caption sits higher).
        bool sameRow = std::abs(at.y - previous.y) < 8;
        // Tops within 8 pixels count as one row and must move right; otherwise the caption must be
        // lower, e.g. one at (10, 40) after one at (90, 36) is on the same row but not to its
        // right, and fails.
        EXPECT_TRUE(sameRow ? at.x > previous.x : at.y > previous.y)
            << "at " << at.x << "," << at.y << " after " << previous.x << "," << previous.y;
        previous = at;
    }
}

// Besides the order within each box, the sections must stack top to bottom: inputs, outputs,
// encoder, Stay on top, Close Window, each ending above where the next begins.
TEST_F(RealTimeStatusTest, BoxesHoldTheirLampsInOrder) {
    // "VEXL-390\nExpanded Inputs:" is a caption with no lamp, expected between Pin C and J11 Pin E
    // in reading order.
    ExpectReadingOrder(window, "Input Signals",
                       {"Pin 10/EStop", "Pin 11", "Pin 12", "Pin 13", "Pin 15", "Pin A", "Pin B",
                        "Pin C", "VEXL-390\nExpanded Inputs:", "J11 Pin E", "J11 Pin F",
                        "J11 Pin G", "J11 Pin H"});
    ExpectReadingOrder(window, "Output Signals",
                       {"Pin 1/Relay", "Pin 2", "Pin 3", "Pin 4", "Pin 5", "Pin 6", "Pin 7",
                        "Pin 8", "Pin 9", "Pin 14", "Pin 16", "Pin 17", "Relay"});
    wxWindow* inputs = FindLabel(window, "Input Signals");
    wxWindow* outputs = FindLabel(window, "Output Signals");
    wxWindow* encoder = FindLabel(window, "Encoder Position");
    wxWindow* stayOnTop = FindLabel(window, "Stay on top");
    wxWindow* close = FindLabel(window, "Close Window");
    ASSERT_TRUE(inputs && outputs && encoder && stayOnTop && close);
    EXPECT_LT(inputs->GetRect().GetBottom(), outputs->GetRect().GetTop());
    EXPECT_LT(outputs->GetRect().GetBottom(), encoder->GetRect().GetTop());
    EXPECT_LT(encoder->GetRect().GetBottom(), stayOnTop->GetRect().GetTop());
    EXPECT_LT(stayOnTop->GetRect().GetBottom(), close->GetRect().GetTop());
}

// ---------------------------------------------------------------- lamps per model

void ExpectSlotOff(const RealTimeStatusBase& window, int slot) {
    // A slot that is off is hidden, disabled and drawn black, all three at once.
    EXPECT_FALSE(window.LampShown(slot)) << "slot " << slot;
    EXPECT_FALSE(window.LampEnabled(slot)) << "slot " << slot;
    EXPECT_EQ(Lamp(window, slot), kBlack) << "slot " << slot;
}

// Hiding the expanded inputs must hide their caption and four lamps and lay the frame out shorter.
TEST_F(RealTimeStatusTest, ExpandedInputsHideWithTheirCaption) {
    wxWindow* caption = FindLabel(window, "VEXL-390\nExpanded Inputs:");
    ASSERT_NE(caption, nullptr);
    int fullHeight = window->GetSize().y;

    window->ShowExpandedInputs(false);
    EXPECT_FALSE(caption->IsShown());
    for (int slot : {20, 21, 22, 23})
        ExpectSlotOff(*window, slot);
    EXPECT_LT(window->GetSize().y, fullHeight) << "laid out again without them";
    // Input bit 28 recorded while hidden leaves slot 20 black, but its level is kept, so it turns
    // green once the lamps are shown and refreshed again.
    window->UpdateInputs(Bit(28));
    window->RefreshLamps();
    EXPECT_EQ(Lamp(*window, 20), kBlack) << "a disabled lamp stays black";
    EXPECT_TRUE(window->LampShown(19) && window->LampEnabled(19));

    window->ShowExpandedInputs(true);
    EXPECT_TRUE(caption->IsShown());
    EXPECT_TRUE(window->LampShown(20) && window->LampEnabled(20));
    window->RefreshLamps();
    EXPECT_EQ(Lamp(*window, 20), kGreen) << "the level was kept while hidden";
}

// RefreshLamps still consumes the record of a disabled lamp, so after re-enabling only the final
// low level of bit 28 is shown.
TEST_F(RealTimeStatusTest, DisabledLampsStayBlackWhileTheirRecordIsCleared) {
    window->ShowExpandedInputs(false);
    window->UpdateInputs(Bit(28));
    window->UpdateInputs(0);
    window->RefreshLamps();
    EXPECT_EQ(Lamp(*window, 20), kBlack);
    // Had the two changes survived the refresh, the lamp would read toggling.
    window->ShowExpandedInputs(true);
    window->RefreshLamps();
    EXPECT_EQ(Lamp(*window, 20), kDarkRed);
}

// Slots 17 to 19 (Pin A, B and C) go off together, while Pin 15 in the same box stays shown.
TEST_F(RealTimeStatusTest, EncoderInputsHide) {
    window->ShowEncoderInputs(false);
    for (int slot : {17, 18, 19})
        ExpectSlotOff(*window, slot);
    EXPECT_TRUE(window->LampShown(14));
    window->ShowEncoderInputs(true);
    for (int slot : {17, 18, 19})
        EXPECT_TRUE(window->LampShown(slot) && window->LampEnabled(slot));
}

// Showing the relay lamp drops "/Relay" from Pin 1's caption and enables slot 24; hiding it
// restores the caption, so slot 0's caption depends on this setting.
TEST_F(RealTimeStatusTest, RelayLampRenamesPinOne) {
    window->ShowRelayLamp(true);
    EXPECT_TRUE(window->LampShown(24) && window->LampEnabled(24));
    EXPECT_EQ(window->LampCaption(0), "Pin 1");
    // FindLabel matches the whole label, so "Relay" finds slot 24's caption and not "Pin 1/Relay".
    EXPECT_TRUE(FindLabel(window, "Relay")->IsShown());

    window->ShowRelayLamp(false);
    ExpectSlotOff(*window, 24);
    EXPECT_FALSE(FindLabel(window, "Relay")->IsShown());
    EXPECT_EQ(window->LampCaption(0), "Pin 1/Relay");
}

// Even with every input and output bit high, DisableLamps draws every slot black and disables its
// caption, yet leaves every lamp shown.
TEST_F(RealTimeStatusTest, DisableLampsBlacksOutEveryLampButHidesNone) {
    window->UpdateInputs(~0u);
    window->UpdateOutputs(~0u, 0, 0);
    window->DisableLamps();
    window->RefreshLamps();
    for (int slot = 0; slot < window->SlotCount(); ++slot) {
        EXPECT_EQ(Lamp(*window, slot), kBlack) << "slot " << slot;
        EXPECT_FALSE(window->LampEnabled(slot)) << "slot " << slot;
        EXPECT_TRUE(window->LampShown(slot)) << "slot " << slot;
        EXPECT_FALSE(FindLabel(window, kSlots[slot].caption)->IsThisEnabled());
    }
    // Without a device behind them, the lamps stay off when the settings
    // change later.
    window->ShowExpandedInputs(true);
    window->ShowRelayLamp(true);
    window->RefreshLamps();
    // ShowExpandedInputs(true) and ShowRelayLamp(true) would otherwise enable slots 20 and 24;
    // after DisableLamps they stay black and disabled.
    EXPECT_EQ(Lamp(*window, 20), kBlack);
    EXPECT_FALSE(window->LampEnabled(24));
}

// ---------------------------------------------------------------- encoder

TEST_F(RealTimeStatusTest, EncoderReadsDisabledUntilShown) {
    // The encoder row reads "** Disabled **" until SetEncoderShown(true) and the following
    // refresh; a position set earlier is kept and shown then.
    EXPECT_EQ(window->EncoderText(), "** Disabled **");
    window->SetEncoderPosition(1234);
    window->RefreshLamps();
    EXPECT_EQ(window->EncoderText(), "** Disabled **");

    window->SetEncoderShown(true);
    EXPECT_EQ(window->EncoderText(), "** Disabled **") << "changes on the next refresh";
    window->RefreshLamps();
    EXPECT_EQ(window->EncoderText(), "1234");
    // INT32_MIN checks that the whole negative range is printed as a signed decimal.
    window->SetEncoderPosition(INT32_MIN);
    window->RefreshLamps();
    EXPECT_EQ(window->EncoderText(), "-2147483648");

    window->SetEncoderShown(false);
    window->RefreshLamps();
    EXPECT_EQ(window->EncoderText(), "** Disabled **");
}

// HideEncoderPosition hides the caption and its value and sets the value back to "** Disabled **",
// though the encoder was shown with position 77.
TEST_F(RealTimeStatusTest, ModelWithoutEncoderHidesTheEncoderRow) {
    window->SetEncoderShown(true);
    window->SetEncoderPosition(77);
    window->HideEncoderPosition();
    EXPECT_FALSE(FindLabel(window, "Encoder Position")->IsShown());
    window->RefreshLamps();
    EXPECT_EQ(window->EncoderText(), "** Disabled **");
    // The value is found by its label, which also checks that it is this text that is now hidden.
    wxWindow* value = FindLabel(window, "** Disabled **");
    ASSERT_NE(value, nullptr);
    EXPECT_FALSE(value->IsShown());
}

// ---------------------------------------------------------------- frame

TEST_F(RealTimeStatusTest, FrameIsBuiltHiddenAndStaysOnTop) {
    // The frame is built hidden, top-level with no parent, with the on-top, resize-border and
    // close-box styles set.
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(window->GetTitle(), "Real-Time Status");
    EXPECT_EQ(window->GetParent(), nullptr);
    long style = window->GetWindowStyleFlag();
    EXPECT_TRUE(style & wxSTAY_ON_TOP);
    EXPECT_TRUE(style & wxRESIZE_BORDER);
    EXPECT_TRUE(style & wxCLOSE_BOX);
    // The legend must exist as a single static text with exactly this multi-line label.
    EXPECT_NE(FindLabel(window, "VEXL-Zentrel semi real-time signal display\n(updated "
                                "approximately every 100ms).\n\nGREEN - signal is \"high\" "
                                "(+5V)\nYELLOW - signal is toggling\nRED - signal is \"low\" "
                                "(ground)"),
              nullptr);
}

// Compared exactly, both as help text and as tooltip, so the two must keep the same wording.
const char* const kStayOnTopHelp =
    "Check this to force this real-time status window\nto stay on top of al other windows so "
    "that it is\nalways visible.\n\nUn-check this box to allow other windows to be\nvisible on "
    "top of this window.";

// Help texts live in the application's help provider, where it has one.
TEST(RealTimeStatusHelp, StayOnTopHasItsHelpText) {
    // Installs a simple help provider for this test; on scope exit Set restores the previous one
    // and returns the installed one, which is then deleted, and being declared before window it
    // outlives the window.
    struct ProviderForThisTest {
        wxHelpProvider* previous = wxHelpProvider::Set(new wxSimpleHelpProvider);
        ~ProviderForThisTest() { delete wxHelpProvider::Set(previous); }
    } provider;
    RealTimeStatus window;
    wxWindow* check = FindLabel(&window, "Stay on top");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->GetHelpText(), kStayOnTopHelp);
}

TEST_F(RealTimeStatusTest, StayOnTopCheckBoxSwitchesTheStyle) {
    // The check box starts ticked and carries the same text as its tooltip.
    auto* check = dynamic_cast<wxCheckBox*>(FindLabel(window, "Stay on top"));
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->GetValue());
    ASSERT_NE(check->GetToolTip(), nullptr);
    EXPECT_EQ(check->GetToolTip()->GetTip(), kStayOnTopHelp);

    window->ShowAndRaise();
    PumpEvents(50);
    // SetValue sends no event, so click also builds and processes the wxEVT_CHECKBOX command that
    // the window handles, with the new state in its int.
    auto click = [&](bool on) {
        check->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, check->GetId());
        event.SetEventObject(check);
        event.SetInt(on ? 1 : 0);
        check->GetEventHandler()->ProcessEvent(event);
    };
    click(false);
    EXPECT_FALSE(window->GetWindowStyleFlag() & wxSTAY_ON_TOP);
    click(true);
    EXPECT_TRUE(window->GetWindowStyleFlag() & wxSTAY_ON_TOP);
}

// Both the Close Window button and Close() only hide the frame: Close returns false, the window is
// not being deleted and is still listed in wxTopLevelWindows.
TEST_F(RealTimeStatusTest, CloseButtonAndCloseBoxHideWithoutDestroying) {
    window->ShowAndRaise();
    PumpEvents(50);
    ASSERT_TRUE(window->IsShown());

    auto* button = dynamic_cast<wxButton*>(FindLabel(window, "Close Window"));
    ASSERT_NE(button, nullptr);
    // The button event is built and processed by hand, as for the check box, since no user click
    // is involved.
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
    EXPECT_FALSE(window->IsShown());

    window->ShowAndRaise();
    PumpEvents(50);
    EXPECT_TRUE(window->IsShown());
    EXPECT_FALSE(window->Close()) << "the close box is refused";
    PumpEvents(50);
    EXPECT_FALSE(window->IsShown());
    EXPECT_FALSE(window->IsBeingDeleted());
    EXPECT_NE(wxTopLevelWindows.Find(window), nullptr);

    // Still fed and refreshed while hidden, and shown again on request.
    window->UpdateInputs(Bit(0));
    window->RefreshLamps();
    window->ShowAndRaise();
    EXPECT_TRUE(window->IsShown());
    // Input 0, recorded and refreshed while hidden, reads green once shown again.
    EXPECT_EQ(Lamp(*window, 9), kGreen);
}

// ---------------------------------------------------------------- pictures
// Captures for a person to look at, and what each must show: lamps of the
// colours their states give, counted on the screen's pixels. One capture per
// test (the capture helper reads the screen reliably only the first time in
// a process); the display lock keeps other tests' windows off it.

// A lamp is some tens of pixels across: fewer than this is not a lamp.
constexpr size_t kLampPixels = 40;

// Shows the window, saves a screenshot under name and reloads it as PNG; the image must match the
// frame's size, and an invalid image is returned for the caller's ASSERT to stop on.
wxImage Capture(RealTimeStatusBase& window, const std::string& name) {
    window.ShowAndRaise();
    std::string path = SaveScreenshot(&window, name);
    EXPECT_FALSE(path.empty());
    wxImage image(path, wxBITMAP_TYPE_PNG);
    EXPECT_TRUE(image.IsOk());
    if (image.IsOk()) {
        EXPECT_EQ(image.GetSize(), window.GetSize());
    }
    return image;
}

// Input 0 goes high then low, inputs 4 and 29 stay high, and outputs 1 and 3 are device-driven, so
// high, low and toggling lamps must each cover at least kLampPixels.
TEST_F(RealTimeStatusTest, PictureOfLampsInEveryState) {
    window->ShowRelayLamp(false);
    window->SetEncoderShown(true);
    window->SetEncoderPosition(-1234);
    window->UpdateInputs(Bit(0) | Bit(4) | Bit(29));
    window->UpdateInputs(Bit(4) | Bit(29) | Bit(5));
    window->UpdateOutputs(Bit(0) | Bit(2), Bit(1) | Bit(3), Bit(10));
    window->RefreshLamps();
    wxImage picture = Capture(*window, "realtime_status_states");
    ASSERT_TRUE(picture.IsOk());
    EXPECT_GE(PixelsOf(picture, RealTimeStatusBase::HighColour()), kLampPixels);
    EXPECT_GE(PixelsOf(picture, RealTimeStatusBase::LowColour()), kLampPixels);
    EXPECT_GE(PixelsOf(picture, RealTimeStatusBase::TogglingColour()), kLampPixels);
}

// With only steady levels recorded, no pixel may have the toggling colour, while high and low
// lamps must still appear.
TEST_F(RealTimeStatusTest, PictureOfAModelWithoutExtras) {
    window->ShowExpandedInputs(false);
    window->ShowEncoderInputs(false);
    window->ShowRelayLamp(true);
    window->HideEncoderPosition();
    window->UpdateInputs(Bit(1));
    window->UpdateOutputs(Bit(12), 0, 0);
    window->RefreshLamps();
    wxImage picture = Capture(*window, "realtime_status_reduced");
    ASSERT_TRUE(picture.IsOk());
    EXPECT_GE(PixelsOf(picture, RealTimeStatusBase::HighColour()), kLampPixels);
    EXPECT_GE(PixelsOf(picture, RealTimeStatusBase::LowColour()), kLampPixels);
    EXPECT_EQ(PixelsOf(picture, RealTimeStatusBase::TogglingColour()), 0u);
}

// Though every input is recorded high, after DisableLamps no pixel may have the high or low
// colour, and the black lamps must show.
TEST_F(RealTimeStatusTest, PictureOfDisabledLamps) {
    window->UpdateInputs(~0u);
    window->DisableLamps();
    window->RefreshLamps();
    wxImage picture = Capture(*window, "realtime_status_disabled");
    ASSERT_TRUE(picture.IsOk());
    EXPECT_EQ(PixelsOf(picture, RealTimeStatusBase::HighColour()), 0u) << "no live lamp";
    EXPECT_EQ(PixelsOf(picture, RealTimeStatusBase::LowColour()), 0u) << "no live lamp";
    EXPECT_GE(PixelsOf(picture, RealTimeStatusBase::DisabledColour()), kLampPixels);
}

} // namespace
