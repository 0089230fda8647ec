// The "Encoder Config" page as built.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "Configuration.h"
#include "ConfigurationStyle.h"

namespace {

// One row of the encoder table: mode is the value stored in settings and also the offset for the
// row's radio button id and m_encoderMode slot.
struct EncoderRow {
    int mode;
    const char* label;
    // A null tip skips SetToolTip in BuildEncoderPage.
    const char* tip;      // none for mode 6
    // Texts for the five columns after the radio button, in header order. IsBoldCell decides which
    // are bold.
    const char* cells[5]; // Pin A, Pin B, Pin C, Index, RPM?
};

// In the order shown: each synthetic-index row follows its family.
constexpr EncoderRow kEncoderRows[] = {
    {0,
     "No Encoder reported to Mach4, all general inputs",
     "No encoder interface, Pins A, B and C are general purpose inputs",
     {"Input", "Input", "Input", "None", "No"}},
    {1,
     "Bi-directional (quadrature) Encoder without Index",
     "Quadrature Encoder inputs on Pins A and B, Pin C is a general purpose input",
     {"Phase A", "Phase B", "Input", "None", "No"}},
    {2,
     "Bi-directional (quadrature) Encoder with Index",
     "Quadrature Encoder inputs on Pins A and B, Encoder Index on Pin C",
     {"Phase A", "Phase B", "Index", "PinC", "Yes"}},
    {5,
     "Bi-directional (quadrature) Encoder with Synthetic Index",
     "Quadrature Encoder inputs on Pins A and B, no physical Index pin but uses a synthetic "
     "index to reset count to zero",
     {"Phase A", "Phase B", "Input", "Synth", "Yes"}},
    {3,
     "Uni-directional (tach mode) Encoder without Index",
     "Index/Tach input on Pin C, Pins A and B are general purpose inputs.",
     {"Input", "Phase B", "Input", "None", "No"}},
    {4,
     "Uni-idrectional (tach mode) Encoder with Index",
     "Single-channel Encoder input on Pin B, Encoder Index on Pin C, Pin A is a general purpose "
     "input",
     {"Input", "Phase B", "Index", "PinC", "Yes"}},
    {6,
     "Uni-idrectional (tach mode) Encoder with Synthetic Index",
     nullptr,
     {"Input", "Phase B", "Input", "Synth", "Yes"}},
};

// Exact, case-sensitive match against six texts. For example, "PinC" and "Yes" are bold, while
// "Input", "None" and "No" stay plain.
bool IsBoldCell(const wxString& text) {
    for (const char* bold : {"Phase A", "Phase B", "Index", "PinC", "Synth", "Yes"}) {
        if (text == bold)
            return true;
    }
    return false;
}

} // namespace

// Lays out a six-column table of mode radio buttons with their pin roles, then the count, reversal
// and polarity controls, a no-encoder message, help buttons and two columns of notes.
// m_encoderTable collects the 6 headers and 7 × 5 = 35 cells, 41 texts in all, but not the radio
// buttons or the separator lines.
void Configuration::BuildEncoderPage() {
    wxBoxSizer* sizer = nullptr;
    // sizer starts null and is set by AddPage to the new page's top sizer, which every later Add
    // uses.
    wxPanel* page = AddPage(ID_PAGE_ENCODER, "Encoder Config", sizer);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    // The table and the controls below it are created with the static box as parent, and the box
    // is kept as m_encoderBox.
    auto* setup = new wxStaticBoxSizer(
        new wxStaticBox(page, ID_ENCODER_BOX, "J?? Connector/Encoder Setup"), wxVERTICAL);
    m_encoderBox = setup->GetStaticBox();
    wxWindow* box = m_encoderBox;
    // Zero rows means the grid grows as cells are added. Six columns hold the radio button plus
    // the five cell texts, with gaps of 3 px vertical and 12 px horizontal.
    auto* grid = new wxFlexGridSizer(0, 6, 3, 12);
    for (const char* head : {"Encoder Config", "Pin A", "Pin B", "Pin C", "Index", "RPM?"}) {
        auto* cell = MakeBoldText(box, wxID_STATIC, head);
        m_encoderTable.push_back(cell);
        grid->Add(cell, 0, wxALIGN_CENTER_HORIZONTAL);
    }
    // Six lines fill the grid's second row, one under each header.
    for (int i = 0; i < 6; ++i)
        grid->Add(new wxStaticLine(box, wxID_STATIC), 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    // Only the first button gets wxRB_GROUP, so all seven mode buttons form one group and checking
    // one clears the rest.
    bool first = true;
    for (const EncoderRow& row : kEncoderRows) {
        // The id comes from the mode, not the row. Rows run in mode order 0, 1, 2, 5, 3, 4, 6, so
        // mode 5 in the fourth row gets 10106.
        auto* button = new wxRadioButton(box, ID_ENCODER_MODE + row.mode, row.label,
                                         wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
        first = false;
        if (row.tip != nullptr)
            button->SetToolTip(row.tip);
        // Every mode 0..6 appears exactly once in kEncoderRows, so each m_encoderMode slot is
        // filled, as FillEncoderAndDebug's indexing by mode needs.
        m_encoderMode[row.mode] = button;
        grid->Add(button, 0, wxALIGN_CENTER_VERTICAL);
        // Five cells after the button make six items per row, matching the grid's column count, so
        // rows stay aligned.
        for (const char* text : row.cells) {
            auto* cell = IsBoldCell(text) ? MakeBoldText(box, wxID_STATIC, text)
                                          : new wxStaticText(box, wxID_STATIC, text);
            m_encoderTable.push_back(cell);
            grid->Add(cell, 0, wxALIGN_CENTER);
        }
    }
    setup->Add(grid, 0, wxALL, 5);

    auto* counts = new wxBoxSizer(wxHORIZONTAL);
    m_encoderCountsCaption =
        new wxStaticText(box, ID_ENCODER_COUNTS_CAPTION, "Encoder counts per revolution");
    counts->Add(m_encoderCountsCaption, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    // Built with range 1..20000 and value 100. FillEncoderAndDebug calls SetEncoderLineCntRange
    // before setting the stored count.
    m_encoderLines = new wxSpinCtrl(box, ID_ENCODER_LINES, wxEmptyString, wxDefaultPosition,
                                    wxDefaultSize, wxSP_ARROW_KEYS, 1, 20000, 100);
    m_encoderLines->SetToolTip("Number of counts (i.e lines) per revolution.  This is NOT "
                               "\"quadrature\" counts, which is 4 times the lines per revolution.");
    counts->Add(m_encoderLines, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_encoderRange = new wxStaticText(box, ID_ENCODER_RANGE, "Valid range  MIN to MAX lines/rev");
    counts->Add(m_encoderRange, 0, wxALIGN_CENTER_VERTICAL);
    setup->Add(counts, 0, wxALL, 5);

    auto* options = new wxBoxSizer(wxHORIZONTAL);
    m_encoderReversed = new wxCheckBox(box, ID_ENCODER_REVERSED, "Quadrature Encoder Reversed");
    m_encoderReversed->SetToolTip(
        "Check this if Mach4 shows encoder values decrementing when you think they should "
        "increment");
    options->Add(m_encoderReversed, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 15);
    const wxString polarities[] = {"Active &High (increments on low to high transition)",
                                   "Active &Low (increments on high to low transition)"};
    // Two items in one column. Item 0 is active high and item 1 is active low, matching
    // Choice(encoderTachActiveLow) in Fill and != 0 in Read.
    m_encoderPolarity =
        new wxRadioBox(box, ID_ENCODER_POLARITY, "Uni-Directional Pulse Polarity",
                       wxDefaultPosition, wxDefaultSize, 2, polarities, 1, wxRA_SPECIFY_COLS);
    m_encoderPolarity->SetToolTip(
        "Select the pulse polarity for the uni-directional (i.e. Tach) pulse signal.");
    options->Add(m_encoderPolarity, 0);
    setup->Add(options, 0, wxALL, 5);
    m_encoderUnsupported = MakeBoldText(box, ID_ENCODER_UNSUPPORTED,
                                        "The Zentrel-USB that is currently connected does not "
                                        "support an encoder interface.");
    setup->Add(m_encoderUnsupported, 0, wxALL, 5);
    top->Add(setup, 0, wxRIGHT, 5);

    // The help buttons sit on the page, not in the static box, to the right of the setup box and
    // vertically centred against it.
    auto* help = new wxBoxSizer(wxVERTICAL);
    help->Add(MakeHelpButton(page, ID_HELP_ENCODER, "Help on Encoder Configuration",
                             "Displays the release notes section on encoder configuration."),
              0, wxEXPAND | wxBOTTOM, 5);
    help->Add(MakeHelpButton(page, ID_HELP_THREADING_ENCODER, "Help on Threading Configuration",
                             "Displays the release notes section on threading configuration."),
              0, wxEXPAND);
    top->Add(help, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    sizer->Add(top, 0, wxALL, 5);

    // The notes are created on the notes box and split into two columns. Their line breaks are
    // written into the texts, so the text widths set the column sizes.
    auto* notesBox = new wxStaticBoxSizer(wxVERTICAL, page, "Encoder Configuration Notes");
    wxWindow* notes = notesBox->GetStaticBox();
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* right = new wxBoxSizer(wxVERTICAL);
    AddHeadedNote(notes, left, "Threading:",
                  "Threading needs an encoder mode with an index, physical or\nsynthetic (marked "
                  "\"Yes\" in the \"RPM?\" column).");
    AddHeadedNote(notes, left, "Encoder/Tach With Index:",
                  "A physical index pulse zeroes the count. A synthetic index resets\nthe count "
                  "once per revolution, as set by the counts per revolution;\nits zero point is "
                  "where the encoder stands when the configuration\nis sent to the device.");
    AddHeadedNote(notes, right, "Connecting the Index:",
                  "An index from the encoder itself goes to input \"C\". A separate\nindex sensor "
                  "can go to any input.");
    AddHeadedNote(notes, right, "Encoder/Tach Without Index:",
                  "An almost infinite linear scale, to the limits of a signed 32-bit\ncount, for "
                  "use as an MPG.");
    AddHeadedNote(notes, right, "NOTE:",
                  "Encoder modes WITHOUT index pulses cannot be used for spindle RPM or "
                  "threading.\nTo use such an encoder with a separate index sensor, choose\n"
                  "\"Measure RPM from Index\" on the \"Spindle Config\" tab.");
    columns->Add(left, 0, wxRIGHT, 10);
    columns->Add(right, 0);
    notesBox->Add(columns, 0);
    sizer->Add(notesBox, 0, wxEXPAND | wxALL, 5);
}
