// The configuration dialog's look: warning colours, bold headings, headed
// notes and the help buttons, shared by its page builders.
#pragma once

#include <wx/colour.h>
#include <wx/string.h>

class wxButton;
class wxPanel;
class wxSizer;
class wxStaticText;
class wxWindow;

const wxColour kConfigWarningRed(204, 0, 5);
const wxColour kConfigWarningYellow(255, 255, 0);
const wxColour kConfigHelpYellow(255, 255, 170);

// Sets a label and sizes it for its own font (bold texts need that).
void SetFittedLabel(wxStaticText* label, const wxString& text);
// Red on yellow, bold unless asked otherwise.
wxStaticText* MakeWarningText(wxWindow* parent, int id, const wxString& text, bool bold = true);
// A sunken yellow panel with a bold heading and a text, both red.
wxPanel* MakeWarningPanel(wxWindow* parent, int id, const wxString& heading, const wxString& text);
wxStaticText* MakeBoldText(wxWindow* parent, int id, const wxString& text);
// A bold heading with its paragraph under it, added to the sizer.
void AddHeadedNote(wxWindow* parent, wxSizer* sizer, const wxString& heading, const wxString& text);
wxButton* MakeHelpButton(wxWindow* parent, int id, const wxString& label, const wxString& tip);
