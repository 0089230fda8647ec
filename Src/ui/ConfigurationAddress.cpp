// The "Device Info" page's device address: where the board in use is, and
// the choice between the scan of the USB serial ports and an address the
// user types, checked before OK is taken. A new address is the next start's.
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Configuration.h"
#include "ConfigurationStyle.h"
#include "DeviceAddress.h"
#include "SafeMessage.h"

void Configuration::BuildAddressBox(wxWindow* page, wxSizer* sizer) {
    auto* box = new wxStaticBoxSizer(wxVERTICAL, page, "Device Address");
    // The box's controls are created as children of the static box itself.
    wxWindow* parent = box->GetStaticBox();
    auto* inUse = new wxBoxSizer(wxHORIZONTAL);
    inUse->Add(new wxStaticText(parent, wxID_STATIC, "In use:"), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    // The label stays "Unknown" unless FillAddress receives a non-empty address in use.
    m_addressInUse = MakeBoldText(parent, ID_ADDRESS_IN_USE, "Unknown");
    inUse->Add(m_addressInUse, 0, wxALIGN_CENTER_VERTICAL);

    // wxRB_GROUP starts a new radio group, so this button and the fixed-address button that
    // follows exclude each other but not the other radio buttons of the page.
    m_addressScan =
        new wxRadioButton(parent, ID_ADDRESS_SCAN, "&Scan the USB serial ports (COM3 to COM99)",
                          wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_addressScan->SetToolTip("Find the device among the USB serial ports, as a USB device "
                              "is found by default");
    // The two choices share a line, as the address in use and the note do,
    // so that the page stays within the room the other pages take.
    auto* fixed = new wxBoxSizer(wxHORIZONTAL);
    fixed->Add(m_addressScan, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 20);
    m_addressFixed = new wxRadioButton(parent, ID_ADDRESS_FIXED, "Use this address:");
    m_addressFixed->SetToolTip("Open this port or host only, without the scan");
    fixed->Add(m_addressFixed, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_addressText = new wxTextCtrl(parent, ID_ADDRESS_TEXT, "", wxDefaultPosition, wxSize(240, -1));
    m_addressText->SetMaxLength(260);
    m_addressText->SetToolTip("COM5, TCP:192.168.1.50 or TCP:zentrel.local:22225");
    fixed->Add(m_addressText, 1, wxALIGN_CENTER_VERTICAL);
    box->Add(fixed, 0, wxEXPAND | wxALL, 3);
    auto* note = new wxStaticText(parent, wxID_STATIC,
                                  "A change takes effect when Mach4 is started again.");
    note->SetToolTip("COMn opens that serial port whatever its driver; TCP:host or TCP:host:port "
                     "reaches a device on the network (port 22225 when none is given).");
    // The stretch spacer pushes the note to the right end of the in-use row. That row is added to
    // the box after the fixed-address row, although its first widgets were created earlier.
    inUse->AddStretchSpacer();
    inUse->Add(note, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 20);
    box->Add(inUse, 0, wxEXPAND | wxALL, 3);
    sizer->Add(box, 0, wxEXPAND | wxALL, 5);
}

void Configuration::FillAddress(const ConfigDialogFill& fill) {
    m_boxInstance = fill.boxInstance;
    if (!fill.addressInUse.empty())
        m_addressInUse->SetLabel(wxString::FromUTF8(fill.addressInUse));
    // An address that is empty or holds only spaces and tabs means the scan: "  " ticks the scan
    // button and clears the field, while "COM5" ticks the fixed button and shows the text.
    const bool scan = fill.values.deviceAddress.find_first_not_of(" \t") == std::string::npos;
    // ChangeValue sets the text without sending a text-change event.
    m_addressText->ChangeValue(scan ? wxString() : wxString::FromUTF8(fill.values.deviceAddress));
    (scan ? m_addressScan : m_addressFixed)->SetValue(true);
    m_addressText->Enable(!scan);
    RelayoutPage(m_addressText);
}

std::string Configuration::ReadAddress() const {
    // The scan gives an empty string. A fixed address is trimmed at both ends, so " COM5 " gives
    // "COM5", and a blank field gives an empty string as well.
    if (m_addressScan->GetValue())
        return {};
    wxString text = m_addressText->GetValue();
    text.Trim(true).Trim(false);
    return std::string(text.utf8_str());
}

bool Configuration::CheckAddress(std::string* problem) const {
    const DeviceAddress address = ParseDeviceAddress(ReadAddress());
    // A fixed choice whose text parses as a scan is refused with its own message, as it would not
    // be told apart from the scan choice.
    if (m_addressFixed->GetValue() && address.kind == DeviceAddress::Kind::Scan) {
        *problem = "no address given";
        return false;
    }
    *problem = address.problem;
    return address.kind != DeviceAddress::Kind::Invalid;
}

void Configuration::OnAddressChoice(wxCommandEvent&) {
    // The text field is usable only with the fixed choice, and focus moves into it so the user can
    // type at once.
    m_addressText->Enable(m_addressFixed->GetValue());
    if (m_addressFixed->GetValue())
        m_addressText->SetFocus();
}

// OK stays open on an address that the next start would refuse.
void Configuration::OnOk(wxCommandEvent& event) {
    std::string problem;
    if (CheckAddress(&problem)) {
        // Skip lets the dialog's default OK handling run and close it; without Skip the dialog
        // stays open.
        event.Skip();
        return;
    }
    // The message shows the text as typed, untrimmed, together with the parser's reason.
    safeWxMessageBox box(m_boxInstance,
                         "The device address '" + m_addressText->GetValue() +
                             "' is not valid: " + wxString::FromUTF8(problem) +
                             ".\n\nEnter COMn, TCP:host or TCP:host:port, or choose the scan of "
                             "the USB serial ports.",
                         "VEXL-Zentrel-USB PlugIn Config");
    box.Display();
    m_addressText->SetFocus();
}
