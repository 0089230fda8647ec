// Adapting the dialog to the connected model: which features it offers,
// which "Feature Config" page it keeps, and the pin names of the models
// whose outputs are screw terminals or whose Pin 1 drives a relay.
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "Configuration.h"
#include "DebugLog.h"
#include "DeviceTypes.h"
#include "ModelFeatures.h"

namespace {

// The encoder connector of each model; the early VEXL-150 and VEXL-165
// boards (PCB revision 0) have none.
wxString EncoderConnector(int deviceType, int pcbRevision) {
    // Revision 0 of two of the models gives an empty name, which SetEncoderAvailable shows as the
    // plain "Encoder Setup" caption.
    switch (deviceType) {
    case kModelVexl150:
    case kModelVexl165:
        return pcbRevision == 0 ? "" : "J10";
    case kModelVexl168:
        return "J13";
    case kModelVexl158:
        return "J7";
    case kModelVexl157:
        return "J6";
    case kModelVexl169:
        return "J10";
    case kModelVexl170:
        return "TBD";
    default: // boot loaders, no device, the models without an encoder
        return "";
    }
}

} // namespace

void Configuration::CustomizeForDevice(int deviceType, int pcbRevision) {
    vexlLog::Write(LOG_INFO, "Customizing CONFIG dialog for '%s' device",
                   GetDeviceTypeName(deviceType).c_str());
    m_deviceType = deviceType;
    // Every feature query below uses the same device type and PCB revision.
    auto has = [&](DeviceFeature feature) {
        return HasDeviceFeature(deviceType, pcbRevision, feature);
    };

    m_stepDirCommon->Enable(has(DeviceFeature_StepDirCommon));
    m_expandedInputs->Enable(has(DeviceFeature_ExpandedInputs));
    const bool probe = has(DeviceFeature_ZoduderirMode);
    m_zoduderir->Enable(probe);
    // The note is shown only when the model lacks the feature that enables the radio box above it.
    m_zoduderirNote->Show(!probe);
    // A model with a charge pump keeps what the expanded-input mode left.
    if (!has(DeviceFeature_ChargePump))
        SetChargePumpControlsEnabled(false);
    // The note may have appeared or disappeared, so the page is laid out again.
    m_featurePage->Layout();

    // This is set before the pin is applied, so ApplySpindlePin sees the model's value.
    m_vfdPinUnavailable = !has(DeviceFeature_VEXL385);
    // With spindle mode 0 the hidden "none" entry is applied; otherwise the selected pin is.
    ApplySpindlePin(SelectedSpindleMode() == 0 ? 0 : SelectedSpindlePin());

    SetEncoderAvailable(has(DeviceFeature_Encoder), EncoderConnector(deviceType, pcbRevision));

    // Two models lose the feature page and get names for their output pins; every other model
    // loses the cloning page, and kModelVexl165 also reserves Pin 1.
    if (deviceType == kModelVexl168 || deviceType == kModelVexl169) {
        RemovePage(m_featurePage);
        CustomizeOutputsModel(deviceType);
    } else {
        RemovePage(m_cloningPage);
        if (deviceType == kModelVexl165)
            EnableRelayPin1();
    }
}

void Configuration::EnableRelayPin1() {
    m_pin1DrivesRelay = true;
    // Index 4 of the pin arrays is Pin 1, and both label sets get the same text.
    m_pwmPinLabels[4] = m_pulsePinLabels[4] = "Pin1 is not available as it drives the relay";
    m_spindlePin[4]->SetToolTip("Pin1 drives the on-board relay on the VEXL-165 and is not "
                                "available for spindle PWM or Pulse Freq modes");
    RelabelPins();
    const int pin = SelectedSpindlePin();
    // The selection is applied again under the new labels; with spindle mode 0 or the hidden entry
    // selected, 0 is passed.
    ApplySpindlePin(SelectedSpindleMode() != 0 && pin != 0 ? pin : 0);
}

void Configuration::CustomizeOutputsModel(int model) {
    // Any model other than kModelVexl169 gets the texts for the other outputs model.
    const bool is169 = ModelOfDeviceType(model) == kModelVexl169;
    const wxString connectors = is169 ? "J5 and J6" : "J7 to J11";
    const wxString header = is169 ? "J1" : "J6";

    m_pinOut->SetString(0, "Normal (matches silkscreen on " + connectors + ")");
    m_pinOut->SetItemToolTip(0, "Normal pin-outs match the silkscreen labels on " + connectors +
                                    ".\nRibbon header " + header +
                                    " has step signals on pins 2,4,6,8\nand dir signals on pins "
                                    "3,5,7,9.");
    m_pinOut->SetString(1, "Swapped (normally for VEXL-380 or VEXL-381 on " + header + ")");
    m_pinOut->SetItemToolTip(
        1, "Swapped pin-outs are intended only when a device such as the\nVEXL-380 or VEXL-381 "
           "is plugged into ribbon header " +
               header + ".\nThis pin-out DOES NOT match the silkscreen labels on " + connectors +
               ".\nRibbon header " + header +
               " has step signals on pins 3,5,7,9\nand dir signals on pins 2,4,6,8.");

    if (is169) {
        // The VEXL-169 has no motor cloning.
        m_cloningPage->Disable();
        m_cloning->Disable();
    }

    // Spindle pin indices 1, 2 and 4 become Output1, Output2 and Output3 in that order; for
    // example, i = 2 names pin 4 "Output3".
    const int outputs[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        const int pin = outputs[i];
        m_pwmPinLabels[pin] = m_pulsePinLabels[pin] = wxString::Format("Output%d", i + 1);
        m_spindlePin[pin]->SetToolTip(wxString::Format("Output #%d screw terminal", i + 1));
    }
    if (is169) {
        m_pwmPinLabels[3] =
            "Built-in VFD/VEXL-385 (fixed PWM frequency and internal control signal)";
        m_pulsePinLabels[3] = "Built-in VFD/VEXL-385 does not support Pulse Frequency mode";
        m_spindlePin[3]->SetToolTip(
            "The built-in VFD/VEXL-385 PWM spindle speed signal appears on a dedicated\nsignal, "
            "private to the VFD/VEXL-385. It does NOT use one of the output pins.\nNOTE: The "
            "VFD/VEXL-385 interface DOES NOT support pulse frequency mode.");
        m_pwmPinLabels[5] = m_pulsePinLabels[5] = "Output4";
        m_spindlePin[5]->SetToolTip("Output #4 screw terminal");
    } else {
        m_pwmPinLabels[5] = "Not available";
        m_pulsePinLabels[5] = "Not Available";
        m_spindlePin[5]->SetToolTip("Not available on the VEXL-168");
        // On the other outputs model, pin index 5 is hidden as well as relabelled.
        m_spindlePin[5]->Hide();
    }
    // Puts the new label arrays on the pin controls.
    RelabelPins();
}
