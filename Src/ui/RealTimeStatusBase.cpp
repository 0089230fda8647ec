/*
 * Implements the window shared by both status displays: one lamp per table slot, an encoder
 * readout and a stay-on-top option. A polling thread records levels under m_recordLock through
 * UpdateInputs, UpdateOutputs and SetEncoderPosition. RefreshLamps, on the GUI thread, turns that
 * record into lamp states, clears it and paints. Subclasses build with NewSignalBox, NewLampGrid,
 * AddLamps and AddWideRow, then call Assemble once; Relayout does nothing before then because
 * there is no sizer. Showing or hiding slots goes through ShowSlot, and ReflowLamps keeps each
 * group's visible lamps packed first.
 */
#include "RealTimeStatusBase.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

enum ControlId {
    kIdStayOnTop = 10000,
    kIdCloseWindow,
    // Each lamp's id is this plus its slot, so ids never overlap the two controls above.
    kIdFirstLamp = 10010,
};

const char* const kLegend = "VEXL-Zentrel semi real-time signal display\n"
                            "(updated approximately every 100ms).\n"
                            "\n"
                            "GREEN - signal is \"high\" (+5V)\n"
                            "YELLOW - signal is toggling\n"
                            "RED - signal is \"low\" (ground)";

const char* const kStayOnTopHelp = "Check this to force this real-time status window\n"
                                   "to stay on top of al other windows so that it is\n"
                                   "always visible.\n"
                                   "\n"
                                   "Un-check this box to allow other windows to be\n"
                                   "visible on top of this window.";

const char* const kEncoderDisabled = "** Disabled **";

constexpr int kLampColumns = 4;
// Temporary rows far below any real lamp row, used while ReflowLamps reshuffles cells.
constexpr int kParkingRow = 1000;
const wxSize kLampSize(30, 18);

wxColour ColourOf(LampState state) {
    switch (state) {
    case LampState::High:
        return RealTimeStatusBase::HighColour();
    case LampState::Toggling:
        return RealTimeStatusBase::TogglingColour();
    case LampState::Expanded:
        return RealTimeStatusBase::ExpandedColour();
    case LampState::Low:
        break;
    }
    // Low, and any value the switch does not name, fall through to the low colour.
    return RealTimeStatusBase::LowColour();
}

// Room for the widest of `texts`, so a changing value never needs a new layout.
wxSize WidestText(wxWindow* window, std::initializer_list<const char*> texts) {
    wxSize widest;
    for (const char* text : texts)
        widest.IncTo(window->GetTextExtent(text));
    return widest;
}

int NextEmptyRow(wxGridBagSizer* sizer) {
    int next = 0;
    for (wxSizerItem* item : sizer->GetChildren()) {
        int row = 0, column = 0;
        // The cast holds because only wxGridBagSizer children are passed in. The end row covers
        // spanned items, and an empty grid yields row 0.
        static_cast<wxGBSizerItem*>(item)->GetEndPos(row, column);
        next = std::max(next, row + 1);
    }
    return next;
}

} // namespace

// The lamp and caption vectors stay null for a slot until AddLamps places it, which is why every
// accessor checks for null.
RealTimeStatusBase::RealTimeStatusBase(std::span<const LampDefinition> table,
                                       const wxSize& initialSize)
    : m_states(table.size(), LampState::Low), m_table(table), m_lamps(table.size(), nullptr),
      m_captions(table.size(), nullptr), m_initialSize(initialSize) {
    m_signals.reserve(table.size());
    for (size_t slot = 0; slot < table.size(); ++slot) {
        SignalLamp signal;
        signal.inputMask = table[slot].inputMask;
        signal.outputMask = table[slot].outputMask;
        // A signal's lamp slot is its table index.
        signal.lampSlot = uint32_t(slot);
        m_signals.push_back(signal);
    }
    // Two-step creation after the members are ready. The window is not shown here, so it starts
    // hidden.
    Create(nullptr, wxID_ANY, _("Real-Time Status"), wxDefaultPosition, initialSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP |
               wxTAB_TRAVERSAL);
    Bind(wxEVT_CHECKBOX, &RealTimeStatusBase::OnStayOnTop, this, kIdStayOnTop);
    Bind(wxEVT_BUTTON, &RealTimeStatusBase::OnCloseButton, this, kIdCloseWindow);
    // Closing from the title bar is routed to OnClose, which hides the window instead of
    // destroying it.
    Bind(wxEVT_CLOSE_WINDOW, &RealTimeStatusBase::OnClose, this);
}

RealTimeStatusBase::~RealTimeStatusBase() = default;

// ---------------------------------------------------------------- building

wxStaticBoxSizer* RealTimeStatusBase::NewSignalBox(const wxString& label) {
    return new wxStaticBoxSizer(wxVERTICAL, this, label);
}

RealTimeStatusBase::LampGrid RealTimeStatusBase::NewLampGrid(wxStaticBoxSizer* box) {
    // Gaps are 6 pixels between rows and 16 between columns.
    auto* sizer = new wxGridBagSizer(6, 16);
    // A row whose lamps are all hidden takes no room.
    sizer->SetEmptyCellSize(wxSize(0, 0));
    box->Add(sizer, 0, wxALL, 6);
    // Lamps and captions become children of the box's static box, the parent the box sizer
    // expects.
    return {box->GetStaticBox(), sizer};
}

void RealTimeStatusBase::AddLamps(const LampGrid& grid, std::initializer_list<int> slots) {
    // A group starts below everything already in the grid. For the input box, eight lamps take
    // rows 0 and 1, the wide caption takes row 2, and the expanded group starts at row 3.
    LampGroup group{grid.sizer, NextEmptyRow(grid.sizer), {}};
    int row = group.firstRow;
    int column = 0;
    for (int slot : slots) {
        // Invalid slots and slots already placed are skipped and take no cell.
        if (!ValidSlot(slot) || m_lamps[slot] != nullptr)
            continue;
        // The lamp is a button so it looks raised like one; it does nothing.
        auto* lamp = new wxButton(grid.parent, kIdFirstLamp + slot, wxEmptyString,
                                  wxDefaultPosition, kLampSize, wxBU_EXACTFIT);
        lamp->SetBackgroundColour(LowColour());
        auto* caption = new wxStaticText(grid.parent, wxID_ANY, m_table[slot].caption);
        m_lamps[slot] = lamp;
        m_captions[slot] = caption;
        auto* cell = new wxBoxSizer(wxHORIZONTAL);
        cell->Add(lamp, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        cell->Add(caption, 0, wxALIGN_CENTER_VERTICAL);
        grid.sizer->Add(cell, wxGBPosition(row, column), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
        group.cells.emplace_back(slot, cell);
        // Wraps after kLampColumns cells, so slot order runs left to right, then down.
        if (++column == kLampColumns) {
            column = 0;
            ++row;
        }
    }
    // Recorded so ReflowLamps can later repack this group's cells.
    m_groups.push_back(std::move(group));
}

void RealTimeStatusBase::AddWideRow(const LampGrid& grid, wxWindow* item) {
    grid.sizer->Add(item, wxGBPosition(NextEmptyRow(grid.sizer), 0), wxGBSpan(1, kLampColumns),
                    wxTOP, 4);
}

void RealTimeStatusBase::Assemble(wxSizer* inputs, wxSizer* outputs, wxWindow* extra) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, kLegend), 0, wxALL, 10);
    top->Add(inputs, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    top->Add(outputs, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    auto* encoderRow = new wxBoxSizer(wxHORIZONTAL);
    m_encoderCaption = new wxStaticText(this, wxID_ANY, "Encoder Position");
    m_encoderValue = new wxStaticText(this, wxID_ANY, kEncoderDisabled, wxDefaultPosition,
                                      wxDefaultSize, wxST_NO_AUTORESIZE);
    // Sized for the disabled text and the widest 32-bit value. wxST_NO_AUTORESIZE keeps that size,
    // so a changing count never resizes the window.
    m_encoderValue->SetMinSize(WidestText(m_encoderValue, {kEncoderDisabled, "-2147483648"}));
    encoderRow->Add(m_encoderCaption, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    encoderRow->Add(m_encoderValue, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(encoderRow, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    if (extra != nullptr)
        top->Add(extra, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

    m_stayOnTop = new wxCheckBox(this, kIdStayOnTop, "Stay on top");
    // Starts checked to match the wxSTAY_ON_TOP style given at creation.
    m_stayOnTop->SetValue(true);
    m_stayOnTop->SetToolTip(kStayOnTopHelp);
    m_stayOnTop->SetHelpText(kStayOnTopHelp);
    top->Add(m_stayOnTop, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    top->Add(new wxButton(this, kIdCloseWindow, "Close Window"), 0,
             wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(top);
    Relayout();
}

void RealTimeStatusBase::ReflowLamps() {
    for (LampGroup& group : m_groups) {
        // Park every cell outside the group first, so no two ever share a place.
        int parking = kParkingRow;
        for (auto& [slot, cell] : group.cells)
            group.sizer->SetItemPosition(cell, wxGBPosition(parking++, 0));
        int index = 0;
        // Visible cells take the first positions, then hidden ones, each pass in the order the
        // cells were added. For example, with pins A to C hidden the input group becomes 10, 11,
        // 12, 13 in row 0, then 15, A, B, C in row 1.
        for (bool shown : {true, false}) {
            for (auto& [slot, cell] : group.cells) {
                if (LampShown(slot) != shown)
                    continue;
                group.sizer->SetItemPosition(
                    cell,
                    wxGBPosition(group.firstRow + index / kLampColumns, index % kLampColumns));
                ++index;
            }
        }
    }
}

void RealTimeStatusBase::Relayout() {
    wxSizer* sizer = GetSizer();
    if (sizer == nullptr)
        return;
    ReflowLamps();
    sizer->SetSizeHints(this);
    // The base constructor of RealTimeStatus passes wxDefaultSize, so that window just fits its
    // contents. A fully given initial size is kept as a floor per dimension.
    if (m_initialSize.IsFullySpecified()) {
        wxSize size = GetSize();
        size.IncTo(m_initialSize);
        SetSize(size);
    }
    Layout();
}

// ---------------------------------------------------------------- polling thread

void RealTimeStatusBase::UpdateInputs(uint32_t inputBits) {
    // The same lock RefreshLamps holds, so a refresh never sees half an update.
    std::lock_guard lock(m_recordLock);
    m_inputBits = inputBits;
    for (SignalLamp& signal : m_signals)
        if (signal.inputMask != 0)
            TrackLevel(signal, (inputBits & signal.inputMask) != 0);
}

void RealTimeStatusBase::UpdateOutputs(uint32_t drivenBits, uint32_t deviceDrivenBits,
                                       uint32_t expandedInputBits) {
    std::lock_guard lock(m_recordLock);
    for (SignalLamp& signal : m_signals) {
        if (signal.outputMask == 0)
            continue;
        TrackLevel(signal, (drivenBits & signal.outputMask) != 0);
        // Set here, cleared only by a refresh: one pulse train is enough.
        if (expandedInputBits & signal.outputMask)
            signal.expandedInput = true;
        if (deviceDrivenBits & signal.outputMask)
            signal.deviceDriven = true;
    }
}

void RealTimeStatusBase::SetEncoderPosition(int32_t counts) {
    std::lock_guard lock(m_recordLock);
    m_encoderPosition = counts;
}

// ---------------------------------------------------------------- GUI thread

void RealTimeStatusBase::SetEncoderShown(bool shown) {
    m_encoderShown = shown;
}

void RealTimeStatusBase::RefreshLamps() {
    // Copied under the lock and used after it is released, so the polling thread is not held up
    // while widgets repaint.
    int32_t encoderPosition;
    uint32_t inputBits;
    {
        // Colour and clear in one step, so no change falls between the two.
        std::lock_guard lock(m_recordLock);
        for (SignalLamp& signal : m_signals) {
            m_states[signal.lampSlot] = StateOf(signal);
            ClearSinceRefresh(signal);
        }
        encoderPosition = m_encoderPosition;
        inputBits = m_inputBits;
    }
    // Disabled lamps are skipped, so they keep the colour ShowSlot or DisableLamps gave them.
    for (int slot = 0; slot < SlotCount(); ++slot)
        if (LampEnabled(slot))
            PaintLamp(slot, ColourOf(m_states[slot]));

    wxString encoderText =
        m_encoderShown ? wxString::Format("%d", int(encoderPosition)) : wxString(kEncoderDisabled);
    // The label is only replaced when it differs, avoiding a repaint on each refresh.
    if (m_encoderValue != nullptr && m_encoderValue->GetLabel() != encoderText)
        m_encoderValue->SetLabel(encoderText);
    ShowInputBits(inputBits);
}

void RealTimeStatusBase::DisableLamps() {
    // A sticky flag: ShowSlot checks it, so later show calls cannot re-enable these lamps.
    m_lampsDisabled = true;
    for (int slot = 0; slot < SlotCount(); ++slot) {
        if (m_lamps[slot] == nullptr)
            continue;
        PaintLamp(slot, DisabledColour());
        m_lamps[slot]->Disable();
        m_captions[slot]->Disable();
    }
}

void RealTimeStatusBase::ShowSlot(int slot, bool on) {
    if (!ValidSlot(slot) || m_lamps[slot] == nullptr)
        return;
    // A window whose lamps were all disabled keeps them so: there is no
    // device behind them.
    bool enable = on && !m_lampsDisabled;
    // Painted before being disabled, so a hidden or disabled lamp never keeps a live colour.
    if (!enable)
        PaintLamp(slot, DisabledColour());
    m_lamps[slot]->Enable(enable);
    m_captions[slot]->Enable(enable);
    m_lamps[slot]->Show(on);
    // Only toggles visibility; the caller must call Relayout to repack the grid.
    m_captions[slot]->Show(on);
}

void RealTimeStatusBase::SetLampCaption(int slot, const wxString& caption) {
    // The label is set only on a real change, avoiding needless relayout of the caption.
    if (ValidSlot(slot) && m_captions[slot] != nullptr && m_captions[slot]->GetLabel() != caption)
        m_captions[slot]->SetLabel(caption);
}

void RealTimeStatusBase::HideEncoderRow() {
    // Clearing the flag makes RefreshLamps write the disabled text into the hidden label rather
    // than a count.
    m_encoderShown = false;
    m_encoderCaption->Hide();
    m_encoderValue->Hide();
}

void RealTimeStatusBase::ShowAndRaise() {
    if (!IsShown())
        Show();
    // A minimised window is restored before being raised, so the user actually sees it.
    if (IsIconized())
        Iconize(false);
    Raise();
}

void RealTimeStatusBase::PaintLamp(int slot, const wxColour& colour) {
    wxButton* lamp = m_lamps[slot];
    // Unchanged colours are skipped, so each refresh repaints only the lamps that changed.
    if (lamp == nullptr || lamp->GetBackgroundColour() == colour)
        return;
    lamp->SetBackgroundColour(colour);
    lamp->Refresh();
}

void RealTimeStatusBase::OnStayOnTop(wxCommandEvent& event) {
    long style = GetWindowStyleFlag();
    // Adds or removes only the stay-on-top bit and leaves the rest of the style as it was.
    SetWindowStyleFlag(event.IsChecked() ? (style | wxSTAY_ON_TOP) : (style & ~wxSTAY_ON_TOP));
}

void RealTimeStatusBase::OnCloseButton(wxCommandEvent&) {
    Hide();
}

void RealTimeStatusBase::OnClose(wxCloseEvent& event) {
    // The owner feeds this window for its whole life and destroys it itself.
    Hide();
    // A close that cannot be vetoed goes ahead, and the window is destroyed.
    if (event.CanVeto())
        event.Veto();
}

// ---------------------------------------------------------------- queries

wxColour RealTimeStatusBase::LampColour(int slot) const {
    if (!ValidSlot(slot) || m_lamps[slot] == nullptr)
        return wxNullColour;
    return m_lamps[slot]->GetBackgroundColour();
}

bool RealTimeStatusBase::LampShown(int slot) const {
    return ValidSlot(slot) && m_lamps[slot] != nullptr && m_lamps[slot]->IsShown();
}

bool RealTimeStatusBase::LampEnabled(int slot) const {
    // IsThisEnabled reads the lamp's own state, not that of its parents.
    return ValidSlot(slot) && m_lamps[slot] != nullptr && m_lamps[slot]->IsThisEnabled();
}

wxString RealTimeStatusBase::LampCaption(int slot) const {
    if (!ValidSlot(slot) || m_captions[slot] == nullptr)
        return {};
    return m_captions[slot]->GetLabel();
}

wxString RealTimeStatusBase::EncoderText() const {
    return m_encoderValue != nullptr ? m_encoderValue->GetLabel() : wxString();
}
