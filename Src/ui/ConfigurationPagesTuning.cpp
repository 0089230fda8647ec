// The "Performance Settings" and "Debug" pages as built.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "Configuration.h"
#include "ConfigurationStyle.h"

// Builds one titled box holding a slider, a restore-default button beside it and a note
// underneath, then stores the slider in the member chosen by id. The slider minimum is fixed at
// 100 for every caller; the maximum, starting value and step come from the arguments.
void Configuration::AddSliderBox(wxWindow* page, wxSizer* sizer, const wxString& title, int id,
                                 int max, int value, int step, const wxString& button,
                                 const wxString& tip, const wxString& note) {
    auto* boxSizer = new wxStaticBoxSizer(wxVERTICAL, page, title);
    wxWindow* box = boxSizer->GetStaticBox();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The range is 100 to max. wxSL_LABELS shows the current value and both ends, and the fixed
    // 360-pixel width keeps the three boxes the same width.
    auto* slider = new wxSlider(box, id, value, 100, max, wxDefaultPosition, wxSize(360, -1),
                                wxSL_HORIZONTAL | wxSL_LABELS | wxSL_AUTOTICKS);
    // The same step serves as the tick spacing and as the amount moved by the arrow and page keys.
    // With step 50 and a start of 150, the keys move to 200, 250 and so on; with step 1, each key
    // press moves one unit.
    slider->SetTickFreq(step);
    slider->SetLineSize(step);
    slider->SetPageSize(step);
    row->Add(slider, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    // The button takes id + 1, so the ID after each slider ID must stay free for it.
    auto* defaultButton = new wxButton(box, id + 1, button);
    defaultButton->SetToolTip(tip);
    row->Add(defaultButton, 0, wxALIGN_CENTER_VERTICAL);
    boxSizer->Add(row, 0, wxEXPAND | wxALL, 3);
    boxSizer->Add(new wxStaticText(box, wxID_STATIC, note), 0, wxALL, 3);
    sizer->Add(boxSizer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    // Any id other than the jog and G-code slider IDs lands in m_startupSlider, so a new kind of
    // slider would overwrite it unless a branch is added here.
    if (id == ID_JOG_SLIDER)
        m_jogSlider = slider;
    else if (id == ID_GCODE_SLIDER)
        m_gcodeSlider = slider;
    else
        m_startupSlider = slider;
}

// Lays out a warning panel, an explanation and three slider boxes in one column; their values and
// button handling are set elsewhere.
void Configuration::BuildPerformancePage() {
    wxBoxSizer* sizer = nullptr;
    wxPanel* page = AddPage(ID_PAGE_PERFORMANCE, "Performance Settings", sizer);
    sizer->Add(MakeWarningPanel(page, wxID_ANY, "**WARNING**",
                                "ONLY CHANGE THESE SETTINGS IF REQUESTED TO BY VEXL SUPPORT STAFF\n"
                                "OR IF YOU EXPERIENCE \"BUFFER UNDERRUN\" ERRORS!!\n\nONLY CHANGE "
                                "THE STARTUP CONFIGURATION DELAY IF, ON STARTUP,\nMACH4 DOES NOT "
                                "SHOW THE ACTUAL STATES FOR INPUT SIGNALS.\n\nCONTACT VEXL SUPPORT "
                                "IF YOU HAVE ANY QUESTIONS ABOUT THESE SETTINGS."),
               0, wxEXPAND | wxALL, 5);
    sizer->Add(new wxStaticText(page, wxID_STATIC,
                                "The motion buffers hold the given number of milliseconds of "
                                "motion beyond the current point.\nSmaller buffers respond faster "
                                "but may cause occasional \"buffer underrun\" errors; if they\n"
                                "occur, raise the buffer size one step at a time until they stop."),
               0, wxALL, 5);
    // Jog buffer: 100 to 500, starting at 150, in steps of 50. The default named on the button
    // matches the starting value.
    AddSliderBox(page, sizer, "Jog Motion Buffer", ID_JOG_SLIDER, 500, 150, 50,
                 "Set to Default (150)", "Click to restore the default Jog Motion Buffer setting",
                 "Sets how fast the machine reacts when you release a jog button.\n"
                 "We recommend a setting of 150 or higher.");
    // G-code buffer: 100 to 1000, starting at 250, in steps of 50.
    AddSliderBox(page, sizer, "G-Code Motion Buffer", ID_GCODE_SLIDER, 1000, 250, 50,
                 "Set to Default (250)", "Click to restore the default GCode Motion Buffer setting",
                 "Sets how fast the machine reacts to FEED HOLD and STOP.\n"
                 "We recommend a setting of 250 or higher.");
    // Startup delay: 100 to 1000, starting at 250, with a step of 1 so that any value in the range
    // can be reached.
    AddSliderBox(page, sizer, "Startup Configuration Delay", ID_STARTUP_SLIDER, 1000, 250, 1,
                 "Set to Default (250)",
                 "Click to restore the default Startup Configuration Delay setting",
                 "The delay between Mach4's initial configuration and the plug-in's first internal "
                 "configuration;\nit keeps Mach4 from missing the plug-in's input signals. "
                 "We recommend a setting of 250 or higher.");
}

// Builds the debug page from top to bottom: a warning, then a row with the level and device radio
// boxes and the extra-log checkboxes, then the message options, then the restore button beside a
// note.
void Configuration::BuildDebugPage() {
    wxBoxSizer* sizer = nullptr;
    wxPanel* page = AddPage(ID_PAGE_DEBUG, "Debug", sizer);
    sizer->Add(MakeWarningPanel(page, wxID_ANY, "**WARNING**",
                                "ONLY CHANGE THESE SETTINGS IF REQUESTED TO BY VEXL SUPPORT "
                                "STAFF!!\nChanging the debug level can have a significant negative "
                                "impact\non system performance.\n\n** RETURN TO THE DEFAULT "
                                "SETTINGS FOR NORMAL OPERATION **"),
               0, wxEXPAND | wxALL, 5);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    // The selection index follows this order, with index 0 as the default. The & marks each
    // entry's keyboard mnemonic; the last entry has none.
    const wxString modes[] = {"&System (default)",
                              "&Error",
                              "&Warning",
                              "&Info",
                              "&Debug",
                              "&Motion Info (will have an impact on performance)",
                              "&Packet (will have a MAJOR impact on performance)",
                              "All (will have a MAJOR impact on performance)"};
    // The count 8 must equal the number of entries in modes, and one column stacks the entries
    // vertically.
    m_debugMode = new wxRadioBox(page, ID_DEBUG_MODE, "Debug Mode", wxDefaultPosition,
                                 wxDefaultSize, 8, modes, 1, wxRA_SPECIFY_COLS);
    m_debugMode->SetToolTip("Select the level of debug messages to send to the\ndebug device "
                            "while the plug-in is running.");
    top->Add(m_debugMode, 0, wxRIGHT, 5);

    auto* middle = new wxBoxSizer(wxVERTICAL);
    // Three destinations with index 0 as the default; the count of 3 passed below must match this
    // array.
    const wxString devices[] = {"Windows Debug &API (default)", "&File", "Mach4 &Log Window"};
    m_debugDevice = new wxRadioBox(page, ID_DEBUG_DEVICE, "Debug Device", wxDefaultPosition,
                                   wxDefaultSize, 3, devices, 1, wxRA_SPECIFY_COLS);
    m_debugDevice->SetToolTip("Select the destination for the plug-in's debug messages.");
    middle->Add(m_debugDevice, 0, wxEXPAND | wxBOTTOM, 5);

    auto* logsBox = new wxStaticBoxSizer(wxVERTICAL, page, "Enable Additional Debug Logs");
    wxWindow* logs = logsBox->GetStaticBox();
    // A non-capturing helper shared by both boxes. It creates a checkbox in the given parent, adds
    // it to the given sizer with 4 pixels of space on the left, right and top, and returns it so
    // the caller can keep the pointer.
    auto addCheck = [](wxWindow* parent, wxSizer* to, int id, const char* label, const char* tip) {
        auto* box = new wxCheckBox(parent, id, label);
        box->SetToolTip(tip);
        to->Add(box, 0, wxLEFT | wxRIGHT | wxTOP, 4);
        return box;
    };
    m_motionLog = addCheck(logs, logsBox, ID_MOTION_LOG, "Motion Log",
                           "Enables a debug log file to capture motion data from Mach4 to the "
                           "VEXL Zentrel");
    m_positionLog = addCheck(logs, logsBox, ID_POSITION_LOG, "Position Log",
                             "Enables a debug log file to capture the machine's position as "
                             "reported by the VEXL Zentrel to Mach4");
    m_ioLog = addCheck(logs, logsBox, ID_IO_LOG, "I/O Log",
                       "Enables a debug log file to capture changes in the Zentrel's inputs and "
                       "outputs");
    m_packetLog = addCheck(logs, logsBox, ID_PACKET_LOG, "Packet Log",
                           "Enables a debug log file to capture all communication between the "
                           "plug-in and Zentrel device");
    m_packetsWhileDisabled =
        addCheck(logs, logsBox, ID_PACKETS_WHILE_DISABLED, "Include Packets While Mach4 Disabled",
                 "If checked, logs packets all the time (whether of not Mach4 is enabled).\nIf "
                 "un-checked then only  logs packets when Mach4 is enabled.");
    // This note comes after the five log checkboxes, inside the same box.
    logsBox->Add(new wxStaticText(logs, wxID_STATIC,
                                  "If you enable any of these debug log files, you MUST exit "
                                  "Mach4 and re-start it in order\nfor the log file to be "
                                  "created."),
                 0, wxALL, 4);
    middle->Add(logsBox, 0, wxEXPAND);
    top->Add(middle, 0);
    sizer->Add(top, 0, wxLEFT | wxRIGHT, 5);

    auto* messagesBox = new wxStaticBoxSizer(wxVERTICAL, page, "Message Logging Options");
    wxWindow* messages = messagesBox->GetStaticBox();
    messagesBox->Add(new wxStaticText(messages, wxID_STATIC,
                                      "These options only control what is written to the debug "
                                      "log; the signals are processed and\nreported to Mach4 "
                                      "whatever you choose."),
                     0, wxALL, 4);
    // Warning shown above the three message checkboxes, styled by MakeWarningText.
    messagesBox->Add(MakeWarningText(messages, wxID_STATIC,
                                     "WARNING:\nDO NOT ENABLE ANY OF THESE OPTIONS WITHOUT "
                                     "EXPLICIT INSTRUCTIONS FROM VEXL.\nEnabling any of these "
                                     "options may cause Mach4 to become sluggish, non-responsive "
                                     "or crash."),
                     0, wxALL, 4);
    // Shared suffix for the three tooltips below; its leading newline puts it on its own line
    // after the first sentence.
    const char* flood = "\nWith a spindle sensor or an encoder, the number of messages may make "
                        "Mach4 or the plug-in stop responding.";
    // The tooltip is joined as a wxString and converted to UTF-8 for the const char* parameter.
    // The temporary buffer lasts until the end of this statement, which covers the SetToolTip call
    // inside addCheck.
    m_indexToLog = addCheck(
        messages, messagesBox, ID_INDEX_TO_LOG, "Enable INDEX input change messages in debug log",
        (wxString("Logs every change of the INDEX input signal.") + flood).utf8_str());
    m_timingToLog = addCheck(
        messages, messagesBox, ID_TIMING_TO_LOG, "Enable TIMING input change messages in debug log",
        (wxString("Logs every change of the TIMING input signal.") + flood).utf8_str());
    m_encoderInputsToLog = addCheck(
        messages, messagesBox, ID_ENCODER_INPUTS_TO_LOG,
        "Enable encoder inputs change messages in debug log when encoder interface is enabled",
        (wxString("Logs every change of the encoder's input pins.") + flood).utf8_str());
    // Adds space below the last checkbox, whose own border is only on the left, right and top.
    messagesBox->AddSpacer(4);
    sizer->Add(messagesBox, 0, wxEXPAND | wxALL, 5);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    auto* restore = new wxButton(page, ID_RESTORE_DEFAULTS, "Restore Default Settings");
    restore->SetToolTip("Click to restore the default debug settings.");
    bottom->Add(restore, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    // Proportion 1 lets the note panel take the row width left over after the button.
    bottom->Add(MakeWarningPanel(page, wxID_ANY, "**NOTE**",
                                 "More information, and the real-time input/output window, are in "
                                 "the plug-in's\ndiagnostics window: open the \"Diagnostic\" menu "
                                 "and select \"VEXL-Zentrel-USB\"."),
                1, wxEXPAND);
    sizer->Add(bottom, 0, wxEXPAND | wxALL, 5);
}
