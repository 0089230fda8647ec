/*
 * Builds the status window for VEXL-168/169 boards from a fixed table of 29 lamp slots, shown as
 * an input box, an output box and a raw-input readout. AdaptToModel hides what a VEXL-168 lacks
 * and then calls Relayout so the groups close up. On each refresh the base class hands the
 * recorded input bits to ShowInputBits, which rewrites the readout as eight hex digits.
 */
#include "RealTimeStatus.h"

#include "DeviceTypes.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

// Valid only for n from 0 to 31; a larger shift is undefined.
constexpr uint32_t Bit(int n) {
    return uint32_t(1) << n;
}

// Slot order: the table's order.
const LampDefinition kSignals[] = {
    {"Relay", 0, Bit(0)},     {"Output 1", 0, Bit(9)},       {"Output 2", 0, Bit(10)},
    {"Output 3", 0, Bit(11)}, {"Output 4", 0, Bit(12)},      {"Opto 1", 0, Bit(13)},
    {"Opto 2", 0, Bit(14)},   {"Step 0", 0, Bit(1)},         {"Dir 0", 0, Bit(2)},
    {"Step 1", 0, Bit(3)},    {"Dir 1", 0, Bit(4)},          {"Step 2", 0, Bit(5)},
    {"Dir 2", 0, Bit(6)},     {"Step 3", 0, Bit(7)},         {"Dir 3", 0, Bit(8)},
    {"EStop", Bit(11), 0},    {"Servo Fault", Bit(12), 0},   {"Input 1", Bit(0), 0},
    {"Input 2", Bit(1), 0},   {"Input 3", Bit(2), 0},        {"Input 4", Bit(3), 0},
    {"Input 5", Bit(4), 0},   {"Input 6", Bit(8), 0},        {"Input 7", Bit(9), 0},
    {"Input 8", Bit(10), 0},  {"Input A", Bit(5), 0},        {"Input B", Bit(6), 0},
    {"Input C", Bit(7), 0},   {"Servo Restart", 0, Bit(31)},
};

// Terminals the VEXL-169 has and the VEXL-168 lacks.
constexpr int kMissingOn168[] = {16, 4, 5, 6};
// Index of "Servo Restart", the last entry of the table.
constexpr int kServoRestartSlot = 28;

const wxSize kInitialSize(400, 300);

} // namespace

RealTimeStatusVEXL168::RealTimeStatusVEXL168() : RealTimeStatusBase(kSignals, kInitialSize) {
    wxStaticBoxSizer* inputs = NewSignalBox("Input Signals");
    // Slots 15 to 27 are the table's input entries, EStop through Input C.
    AddLamps(NewLampGrid(inputs), {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27});
    wxStaticBoxSizer* outputs = NewSignalBox("Output Signals");
    LampGrid outputLamps = NewLampGrid(outputs);
    // Slot 28, Servo Restart, joins the plain outputs here instead of sitting after the step and
    // direction lamps as in the table.
    AddLamps(outputLamps, {0, 1, 2, 3, 4, 5, 6, 28});
    // Step and direction in pairs on rows of their own, whatever the model.
    AddLamps(outputLamps, {7, 8, 9, 10, 11, 12, 13, 14});

    // Both digit forms are measured and the larger extent kept, so the fixed-size label does not
    // clip as the value changes; wxST_NO_AUTORESIZE stops label changes from resizing it.
    const char* initial = "RawIn 0xDDDDDDDD";
    m_rawText = new wxStaticText(this, wxID_ANY, initial, wxDefaultPosition, wxDefaultSize,
                                 wxST_NO_AUTORESIZE);
    wxSize room = m_rawText->GetTextExtent(initial);
    room.IncTo(m_rawText->GetTextExtent("RawIn 0xffffffff"));
    m_rawText->SetMinSize(room);
    Assemble(inputs, outputs, m_rawText);
}

void RealTimeStatusVEXL168::AdaptToModel(int deviceType, int pcbRevision) {
    bool is168 = ModelOfDeviceType(deviceType) == kModelVexl168;
    for (int slot : kMissingOn168)
        ShowSlot(slot, !is168);
    // Servo Restart is hidden only on a VEXL-168 with PCB revision 0; any other model or revision
    // shows it.
    ShowSlot(kServoRestartSlot, !(is168 && pcbRevision == 0));
    Relayout();
}

wxString RealTimeStatusVEXL168::RawText() const {
    return m_rawText->GetLabel();
}

void RealTimeStatusVEXL168::ShowInputBits(uint32_t inputBits) {
    wxString text = wxString::Format("RawIn 0x%08x", unsigned(inputBits));
    // The label is set only when the text differs, which skips a redraw on unchanged refreshes;
    // for example 0x1A gives "RawIn 0x0000001a".
    if (m_rawText->GetLabel() != text)
        m_rawText->SetLabel(text);
}
