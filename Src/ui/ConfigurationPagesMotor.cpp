// The "Device Info" and "Motor Config" pages as built.
#include <utility>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "Configuration.h"
#include "DialogText.h"
#include "ConfigurationStyle.h"

namespace {

// Body of the disabled warning panel at the bottom of Device Info. Fill hides the panel when the
// plug-in is enabled.
constexpr const char* kDisabledText =
    "The VEXL-Zentrel-USB Plug-In is currently *DISABLED*.\n\nAny changes you make here will not "
    "take effect until you re-enable the\nplug-in and re-start Mach4.\n\nTo re-enable it, go to "
    "the \"Configure\" menu, select \"Mach...\" and click on\nthe \"Plugins\" tab. Click on the "
    "red \"X\" next to the VEXL-Zentrel-USB\nplug-in to change it to a green check mark. Then "
    "click on the \"General\"\ntab and select \"ZentrelUSB\" as the Motion Device.\n\nClick on OK, "
    "then exit Mach4 and re-start it.";

// Shown in bold under the "** WARNING **" heading at the foot of the motor notes box.
constexpr const char* kMotorNotesWarning =
    "The VEXL-151 always uses ground (zero volts) as the step/dir common.\n"
    "On the VEXL-165 and VEXL-150 the effective step and dir polarities depend on the\n"
    "setting of the board's step/dir common jumper. On the VEXL-153, VEXL-158 and VEXL-168\n"
    "they depend on the \"Step/Dir Common Configuration\" selection in this dialog.\n"
    "They also depend on how your drivers' step and dir inputs are wired (common anode or\n"
    "common cathode). See the quick-start manual of your VEXL product, and the VEXL FAQ site,\n"
    "for the settings that match your drivers.";

} // namespace

// Builds a note box, a seven-row caption/value grid, the address box, the firmware and status
// buttons, and the disabled warning panel, in that order down the page.
void Configuration::BuildDeviceInfoPage() {
    wxBoxSizer* sizer = nullptr;
    wxPanel* page = AddPage(ID_PAGE_DEVICE_INFO, "Device Info", sizer);

    auto* noteBox = new wxStaticBoxSizer(wxVERTICAL, page, "Mach4 Configuration Note");
    noteBox->Add(MakeBoldText(noteBox->GetStaticBox(), wxID_STATIC,
                              "This configuration dialog contains ONLY settings that are "
                              "specific to the VEXL-Zentrel-USB\nand that cannot be configured by "
                              "the normal Mach4 configuration settings.\n\nSee the "
                              "\"Configure->Mach\" dialogs for more configuration settings."),
                 0, wxALL, 5);
    sizer->Add(noteBox, 0, wxEXPAND | wxALL, 5);

    // Two columns, caption then value, with no gaps; each cell carries a 3 px border.
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    // Row i pairs kVersionReportCaptions[i] with a value label that reads "Unknown" until Fill
    // sets it from deviceInfo[i]. The ids run 10010..10016.
    for (int i = 0; i < 7; ++i) {
        grid->Add(new wxStaticText(page, wxID_STATIC, kVersionReportCaptions[i]), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 3);
        m_infoValues[i] = new wxStaticText(page, ID_INFO_VALUE + i, "Unknown");
        grid->Add(m_infoValues[i], 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 3);
    }
    sizer->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // BuildAddressBox receives the page and its sizer, so the address controls sit between the
    // info grid and the firmware button.
    BuildAddressBox(page, sizer);

    // Kept as a member so Fill can disable it when the plug-in is disabled.
    m_updateFirmware = new wxButton(page, ID_UPDATE_FIRMWARE, "&Update Device Firmware");
    sizer->Add(m_updateFirmware, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    sizer->Add(new wxStaticLine(page, wxID_STATIC), 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    // The status button is not kept in a member; only its id, ID_SHOW_STATUS, identifies it.
    sizer->Add(new wxButton(page, ID_SHOW_STATUS, "Show Real-Time Input/Output Status"), 0,
               wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    sizer->Add(new wxStaticText(page, wxID_STATIC,
                                "The \"Real-Time Input/Output Status\" can also be displayed from "
                                "the Zentrel diagnostics window\n(go to the \"Diagnostics\" menu "
                                "and select \"VEXL-Zentrel-USB\")."),
               0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // Kept as m_disabledWarning so Fill can hide it when the plug-in is enabled.
    m_disabledWarning = MakeWarningPanel(page, ID_DISABLED_WARNING, "**WARNING**", kDisabledText);
    sizer->Add(m_disabledWarning, 0, wxEXPAND | wxALL, 5);
}

// Builds the warning panel, the pin-out and common choices, a grid of per-motor pulse-width and
// polarity groups, and two columns of notes. Each motor's buttons are stored by motor index for
// FillMotors and Read.
void Configuration::BuildMotorPage() {
    wxBoxSizer* sizer = nullptr;
    wxPanel* page = AddPage(ID_PAGE_MOTOR, "Motor Config", sizer);

    // This warning panel is not stored, so nothing in Fill can hide it.
    sizer->Add(MakeWarningPanel(page, ID_MOTOR_WARNING, "** WARNING **",
                                "RE-HOME YOUR MACHINE AFTER CHANGING THE MOTOR CONFIGURATION!\n"
                                "Changing the motor configuration *MAY* cause your motors to move "
                                "by\na couple of steps (which our Plug-In and Mach will not know "
                                "about)."),
               0, wxEXPAND | wxALL, 5);

    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    // Item 0 puts step on pins 2, 4, 6, 8 and item 1 on pins 3, 5, 7, 9. Read stores the selection
    // index.
    const wxString pinOuts[] = {"Step on pins &2,4,6,8 (Dir on pins 3,5,7,9)",
                                "Step on pins &3,5,7,9 (Dir on pins 2,4,6,8)"};
    m_pinOut = new wxRadioBox(page, ID_PIN_OUT, "Step/Dir Pin-Out Configuration (see note)",
                              wxDefaultPosition, wxDefaultSize, 2, pinOuts, 1, wxRA_SPECIFY_COLS);
    m_pinOut->SetToolTip("Select which set of pins have the STEP signals");
    boxes->Add(m_pinOut, 1, wxEXPAND | wxRIGHT, 5);
    // Item 0 is ground and item 1 is +5V, matching Choice(stepDirCommon != 0) in FillMotors.
    const wxString commons[] = {"Step/Dir common is ground (zero volts, see WARNING below)",
                                "Step/Dir common is +5V (see WARNING below)"};
    m_stepDirCommon =
        new wxRadioBox(page, ID_STEP_DIR_COMMON, "Step/Dir Common Configuration", wxDefaultPosition,
                       wxDefaultSize, 2, commons, 1, wxRA_SPECIFY_COLS);
    m_stepDirCommon->SetToolTip("Select voltage that appears on the \"COM\" terminal for the step "
                                "and direction signals.");
    boxes->Add(m_stepDirCommon, 1, wxEXPAND);
    sizer->Add(boxes, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);

    auto* note = new wxBoxSizer(wxHORIZONTAL);
    note->Add(MakeBoldText(page, wxID_STATIC, "NOTE:"), 0, wxRIGHT, 5);
    note->Add(new wxStaticText(page, wxID_STATIC,
                               "These two step/dir pin configurations are the only ones that the "
                               "VEXL-Zentrel-USB supports.\nThe step and dir pins are not "
                               "individually assignable."));
    sizer->Add(note, 0, wxALL, 5);

    auto* gridBox = new wxStaticBoxSizer(wxVERTICAL, page, "Step/Dir Configuration");
    wxWindow* box = gridBox->GetStaticBox();
    // Four columns: motor label, pulse width, step polarity and dir polarity, with 2 px between
    // rows and 20 px between columns.
    auto* grid = new wxFlexGridSizer(0, 4, 2, 20);
    // An empty cell in the corner so the three headings land over the button columns rather than
    // over the motor labels.
    grid->Add(0, 0);
    for (const char* head :
         {"Step Pulse Width", "STEP Polarity (see Note)", "DIR Polarity (see Note)"})
        grid->Add(MakeBoldText(box, wxID_STATIC, head), 0, wxALIGN_CENTER_HORIZONTAL);
    const wxString tip = "See configuration notes below";
    // Puts the given buttons in one horizontal row in a single grid cell. The first gets
    // wxRB_GROUP, so each call starts a new group and a motor's three groups never clear one
    // another. The buttons are returned in the order given.
    auto addGroup = [&](std::initializer_list<std::pair<int, const char*>> buttons) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        bool first = true;
        std::vector<wxRadioButton*> made;
        for (const auto& [id, label] : buttons) {
            auto* b = new wxRadioButton(box, id, label, wxDefaultPosition, wxDefaultSize,
                                        first ? wxRB_GROUP : 0);
            b->SetToolTip(tip);
            row->Add(b, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 6);
            made.push_back(b);
            first = false;
        }
        grid->Add(row, 0, wxALIGN_CENTER);
        return made;
    };
    for (int m = 0; m < kMotorCount; ++m) {
        // Label ids are ID_MOTOR_LABEL + m, for example 10032 for motor 2.
        m_motorLabel[m] =
            new wxStaticText(box, ID_MOTOR_LABEL + m, "Motor #?\n(Step Pin?, Dir Pin?)");
        grid->Add(m_motorLabel[m], 0, wxALIGN_CENTER_VERTICAL);
        // widths[0..2] are the 5, 10 and 20 us buttons. For motor 2 their ids are 10036, 10040 and
        // 10044.
        auto widths = addGroup(
            {{ID_PULSE_5US + m, "5us"}, {ID_PULSE_10US + m, "10us"}, {ID_PULSE_20US + m, "20us*"}});
        for (int i = 0; i < 3; ++i)
            m_pulseWidth[m][i] = widths[i];
        auto step = addGroup(
            {{ID_STEP_ACTIVE_HIGH + m, "Active High"}, {ID_STEP_ACTIVE_LOW + m, "Active Low"}});
        // step[0] is active high and step[1] is active low. Being one group, checking either
        // clears the other, as FillMotors relies on.
        m_stepActiveHigh[m] = step[0];
        m_stepActiveLow[m] = step[1];
        auto dir = addGroup({{ID_DIR_NORMAL + m, "Normal"}, {ID_DIR_REVERSE + m, "Reverse"}});
        m_dirNormal[m] = dir[0];
        m_dirReverse[m] = dir[1];
    }
    gridBox->Add(grid, 0, wxALL, 5);
    gridBox->Add(new wxStaticText(box, wxID_STATIC, "* usually for Sherline drivers"), 0,
                 wxLEFT | wxBOTTOM, 5);
    sizer->Add(gridBox, 0, wxEXPAND | wxALL, 5);

    auto* notesBox = new wxStaticBoxSizer(wxVERTICAL, page, "Motor Configuration Notes");
    wxWindow* notes = notesBox->GetStaticBox();
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* right = new wxBoxSizer(wxVERTICAL);
    AddHeadedNote(notes, left, "Step Pulse Width:",
                  "A 20us step pulse limits that motor to 25 KHz, a 10us pulse to\n50 KHz; "
                  "5us allows the full 100 KHz step rate.");
    AddHeadedNote(notes, left, "Step Pulse Polarity:",
                  "\"Active High\": the step happens on the low to high edge.\n"
                  "\"Active Low\": the step happens on the high to low edge.");
    AddHeadedNote(notes, right, "DIR Polarity:",
                  "This setting is copied from the main Mach \"Motor\" configuration tab's "
                  "\"Reverse\" field.\nAny changes here will also show up there and vice versa.\n"
                  "\"Normal\" keeps the motor's direction as wired, \"Reverse\" inverts it.");
    columns->Add(left, 0, wxRIGHT, 10);
    columns->Add(right, 0);
    notesBox->Add(columns, 0);
    // The bold "** WARNING **" heading goes above kMotorNotesWarning, below the two note columns.
    notesBox->Add(MakeBoldText(notes, wxID_STATIC, "** WARNING **"), 0, wxLEFT | wxTOP, 5);
    auto* warning = MakeBoldText(notes, wxID_STATIC, kMotorNotesWarning);
    notesBox->Add(warning, 0, wxALL, 5);
    sizer->Add(notesBox, 0, wxEXPAND | wxALL, 5);
}
