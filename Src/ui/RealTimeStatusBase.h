// A window of coloured lamps for the board's inputs and outputs, with the
// encoder count. The polling thread records levels on every tick; the GUI
// thread colours the lamps from that record when a refresh is requested and
// starts a new record, so a signal that changes faster than the refresh
// shows as toggling. The window hides instead of closing: its owner
// destroys it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <span>
#include <vector>

#include <wx/colour.h>
#include <wx/dialog.h>
#include <wx/string.h>

#include "SignalLamp.h"

class wxButton;
class wxCheckBox;
class wxCloseEvent;
class wxCommandEvent;
class wxGridBagSizer;
class wxSizer;
class wxStaticBoxSizer;
class wxStaticText;

// One lamp slot of a window: its caption and the device bit it shows.
struct LampDefinition {
    const char* caption;
    uint32_t inputMask;
    uint32_t outputMask;
};

class RealTimeStatusBase : public wxDialog {
public:
    ~RealTimeStatusBase() override;
    RealTimeStatusBase(const RealTimeStatusBase&) = delete;
    RealTimeStatusBase& operator=(const RealTimeStatusBase&) = delete;

    // Polling thread: records only, never touches a window.
    void UpdateInputs(uint32_t inputBits);
    void UpdateOutputs(uint32_t drivenBits, uint32_t deviceDrivenBits, uint32_t expandedInputBits);
    void SetEncoderPosition(int32_t counts);

    // GUI thread.
    void SetEncoderShown(bool shown);
    // Colours the lamps from what was recorded since the last call.
    void RefreshLamps();
    // No usable device: every lamp goes black and stays so.
    void DisableLamps();
    void ShowAndRaise();

    // For tests and diagnostics (GUI thread); an unknown slot reads as nothing.
    wxColour LampColour(int slot) const;
    bool LampShown(int slot) const;
    bool LampEnabled(int slot) const;
    wxString LampCaption(int slot) const;
    int SlotCount() const { return int(m_lamps.size()); }
    wxString EncoderText() const;

    static wxColour HighColour() { return {0, 255, 0}; }
    static wxColour LowColour() { return {128, 0, 0}; }
    static wxColour TogglingColour() { return {255, 255, 0}; }
    static wxColour ExpandedColour() { return {255, 128, 0}; }
    static wxColour DisabledColour() { return {0, 0, 0}; }

protected:
    // Builds the hidden, empty frame; the subclass adds the boxes and calls Assemble.
    RealTimeStatusBase(std::span<const LampDefinition> table, const wxSize& initialSize);

    // The lamps of a box, in columns that line up across the whole box.
    struct LampGrid {
        wxWindow* parent;
        wxGridBagSizer* sizer;
    };
    wxStaticBoxSizer* NewSignalBox(const wxString& label);
    LampGrid NewLampGrid(wxStaticBoxSizer* box);
    // Lamps with their captions, in the order given, filled row by row from
    // the next empty row. Hidden lamps leave no gap: the group closes up.
    void AddLamps(const LampGrid& grid, std::initializer_list<int> slots);
    // A row of its own across the grid.
    void AddWideRow(const LampGrid& grid, wxWindow* item);
    // Puts legend, boxes, encoder row, `extra` (may be null), "Stay on top" and
    // "Close Window" together and sizes the window.
    void Assemble(wxSizer* inputs, wxSizer* outputs, wxWindow* extra);
    // Shows and enables a slot, or turns it black, disables and hides it.
    void ShowSlot(int slot, bool on);
    void SetLampCaption(int slot, const wxString& caption);
    void HideEncoderRow();
    // Closes up the lamp groups and fits the window to what is shown, never
    // below its initial size.
    void Relayout();
    // The input bits last recorded, handed over on each refresh.
    virtual void ShowInputBits(uint32_t inputBits) {}

    bool ValidSlot(int slot) const { return slot >= 0 && slot < SlotCount(); }

private:
    struct LampGroup {
        wxGridBagSizer* sizer;
        int firstRow;
        std::vector<std::pair<int, wxSizer*>> cells; // slot and its lamp-and-caption cell
    };

    void ReflowLamps();
    void PaintLamp(int slot, const wxColour& colour);
    void OnStayOnTop(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    // The record shared by the polling thread and the GUI thread.
    std::mutex m_recordLock;
    std::vector<SignalLamp> m_signals;
    int32_t m_encoderPosition = 0;
    uint32_t m_inputBits = 0;

    // GUI thread only.
    std::vector<LampState> m_states;
    std::vector<LampGroup> m_groups;
    std::span<const LampDefinition> m_table;
    std::vector<wxButton*> m_lamps;
    std::vector<wxStaticText*> m_captions;
    wxStaticText* m_encoderCaption = nullptr;
    wxStaticText* m_encoderValue = nullptr;
    wxCheckBox* m_stayOnTop = nullptr;
    wxSize m_initialSize;
    bool m_encoderShown = false;
    bool m_lampsDisabled = false;
};
