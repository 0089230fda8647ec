/*
 * Builds the parallel-port style status window from a fixed table of 25 signals, and lets the
 * controller hide the lamps a model lacks. Each table row's index is its slot, and each row
 * carries either an input mask or an output mask. The constructor places input slots and output
 * slots in two boxes. The Show methods toggle slots by number, then call Relayout so the base
 * class packs the visible lamps at the front of their group.
 */
#include "RealTimeStatus.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

constexpr uint32_t Bit(int n) {
    return uint32_t(1) << n;
}

// Slot order: the table's order.
const LampDefinition kSignals[] = {
    {"Pin 1/Relay", 0, Bit(0)},  {"Pin 2", 0, Bit(1)},      {"Pin 3", 0, Bit(2)},
    {"Pin 4", 0, Bit(3)},        {"Pin 5", 0, Bit(4)},      {"Pin 6", 0, Bit(5)},
    {"Pin 7", 0, Bit(6)},        {"Pin 8", 0, Bit(7)},      {"Pin 9", 0, Bit(8)},
    {"Pin 10/EStop", Bit(0), 0}, {"Pin 11", Bit(1), 0},     {"Pin 12", Bit(2), 0},
    {"Pin 13", Bit(3), 0},       {"Pin 14", 0, Bit(9)},     {"Pin 15", Bit(4), 0},
    {"Pin 16", 0, Bit(10)},      {"Pin 17", 0, Bit(11)},    {"Pin A", Bit(5), 0},
    {"Pin B", Bit(6), 0},        {"Pin C", Bit(7), 0},      {"J11 Pin E", Bit(28), 0},
    {"J11 Pin F", Bit(29), 0},   {"J11 Pin G", Bit(30), 0}, {"J11 Pin H", Bit(31), 0},
    {"Relay", 0, Bit(12)},
};

// These indexes follow kSignals: 17 to 19 are pins A to C, 20 to 23 are J11 pins E to H, and 24 is
// the relay. They must change whenever the table does.
constexpr int kPin1Slot = 0;
constexpr int kRelaySlot = 24;
constexpr int kEncoderInputSlots[] = {17, 18, 19};
constexpr int kExpandedInputSlots[] = {20, 21, 22, 23};

} // namespace

RealTimeStatus::RealTimeStatus() : RealTimeStatusBase(kSignals, wxDefaultSize) {
    wxStaticBoxSizer* inputs = NewSignalBox("Input Signals");
    LampGrid inputLamps = NewLampGrid(inputs);
    // Exactly the slots with an input mask: pins 10 to 13, pin 15 and pins A to C.
    AddLamps(inputLamps, {9, 10, 11, 12, 14, 17, 18, 19});
    // Parented to the input box and given a full-width row. Placed between the two AddLamps calls,
    // so the expanded inputs form their own group below it.
    m_expandedCaption = new wxStaticText(inputLamps.parent, wxID_ANY, "VEXL-390\nExpanded Inputs:");
    AddWideRow(inputLamps, m_expandedCaption);
    AddLamps(inputLamps, {20, 21, 22, 23});

    wxStaticBoxSizer* outputs = NewSignalBox("Output Signals");
    // The slots with an output mask. Thirteen lamps fill four rows of four, four and four, then
    // one.
    AddLamps(NewLampGrid(outputs), {0, 1, 2, 3, 4, 5, 6, 7, 8, 13, 15, 16, 24});
    Assemble(inputs, outputs, nullptr);
}

void RealTimeStatus::ShowExpandedInputs(bool on) {
    m_expandedCaption->Show(on);
    for (int slot : kExpandedInputSlots)
        ShowSlot(slot, on);
    Relayout();
}

void RealTimeStatus::ShowEncoderInputs(bool on) {
    for (int slot : kEncoderInputSlots)
        ShowSlot(slot, on);
    Relayout();
}

void RealTimeStatus::ShowRelayLamp(bool on) {
    ShowSlot(kRelaySlot, on);
    // With a separate relay lamp shown, pin 1 loses its "/Relay" caption.
    SetLampCaption(kPin1Slot, on ? "Pin 1" : "Pin 1/Relay");
    Relayout();
}

void RealTimeStatus::HideEncoderPosition() {
    HideEncoderRow();
    Relayout();
}
