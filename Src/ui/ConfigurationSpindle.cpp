// The spindle page's interlocks: mode, pin and the fields each needs, the
// pin warnings, and which RPM sources the spindle and encoder leave usable.
#include <algorithm>

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "Configuration.h"
#include "ConfigurationStyle.h"
#include "DebugLog.h"
#include "DeviceTypes.h"

namespace {

// ApplySpindlePin, SetSpindleMode and the mode handlers all give this pin index special treatment.
constexpr int kVfdPin = 3; // the VEXL-385 / built-in VFD: PWM only

void EnableAll(const std::array<wxWindow*, 3>& group, bool enable) {
    for (wxWindow* w : group)
        w->Enable(enable);
}

// Encoder modes for which the encoder RPM choice (index 4) stays enabled; any other value, 0
// included, disables that choice.
bool EncoderAllowsRpm(int mode) {
    return mode == 2 || mode == 4 || mode == 5 || mode == 6;
}

} // namespace

// Only buttons 1 and 2 are scanned, so 0 is returned both when the disabled button is checked and
// when no button is.
int Configuration::SelectedSpindleMode() const {
    for (int mode = 1; mode < 3; ++mode) {
        if (m_spindleMode[mode]->GetValue())
            return mode;
    }
    return 0;
}

int Configuration::SelectedSpindlePin() const {
    for (int pin = 1; pin < kSpindlePinCount; ++pin) {
        if (m_spindlePin[pin]->GetValue())
            return pin;
    }
    return 0;
}

void Configuration::RelabelPins() {
    // Uses the pulse-frequency labels in mode 2 and the PWM labels otherwise.
    const auto& labels = SelectedSpindleMode() == 2 ? m_pulsePinLabels : m_pwmPinLabels;
    for (int pin = 0; pin < kSpindlePinCount; ++pin)
        m_spindlePin[pin]->SetLabel(labels[pin]);
    RelayoutPage(m_spindleBox);
}

void Configuration::SetSpindleMode(int mode) {
    // An out-of-range mode is logged and then treated as disabled.
    if (mode < 0 || mode > 2) {
        vexlLog::Write(LOG_ERROR, "cfg::SetSpindleMode() bad value %d", mode);
        mode = 0;
    }
    // The button is checked first because RelabelPins reads the mode back from the buttons. With
    // mode 0, the labels are left as they were.
    m_spindleMode[mode]->SetValue(true);
    if (mode != 0)
        RelabelPins();
    // These flags must be set before ApplySpindlePin runs, because it reads them to enable the
    // field groups and the polarity buttons.
    m_pwmControlsOff = mode != 1;
    m_pulseFreqControlsOff = mode != 2;

    int pin = 0;
    if (mode != 0) {
        pin = SelectedSpindlePin();
        if (pin == 0) {
            // With no pin chosen yet, the default is kVfdPin for kModelVexl169 and pin 1 for other
            // models.
            pin = ModelOfDeviceType(m_deviceType) == kModelVexl169 ? kVfdPin : 1;
            SetSPindlePin(pin);
            // A VEXL-168 may have refused the pin and the mode with it.
            pin = SelectedSpindleMode() == 0 ? 0 : SelectedSpindlePin();
        }
    }
    ApplySpindlePin(pin);
}

void Configuration::SetSPindlePin(int pin) {
    const char* prefix = "cfg::SetSPindlePin() ";
    if (pin < 0 || pin >= kSpindlePinCount) {
        vexlLog::Write(LOG_ERROR, "%sbad value %d", prefix, pin);
        pin = 0;
    }
    // For kModelVexl168, pin 5 makes the code fall back to mode 0 and pin 0. With mode 0, any
    // nonzero pin is forced to 0. For example, mode 1 with pin 5 on that model calls
    // SetSpindleMode(0), which applies pin 0; the code then checks pin 0 and applies it again.
    if (SelectedSpindleMode() != 0) {
        if (ModelOfDeviceType(m_deviceType) == kModelVexl168 && pin == 5) {
            vexlLog::Write(LOG_WARNING,
                           "%sVEXL-168 had pin=Output4, overriding to mode=NONE, pin=NONE", prefix);
            SetSpindleMode(0);
            pin = 0;
        }
    } else if (pin != 0) {
        vexlLog::Write(LOG_WARNING, "%smode is NONE, pin != NONE (%d), overriding", prefix, pin);
        pin = 0;
    }
    m_spindlePin[pin]->SetValue(true);
    ApplySpindlePin(pin);
}

void Configuration::ApplySpindlePin(int pin) {
    // The pin-0 radio is hidden on the first call and stays hidden, so choosing no pin is done
    // through the disabled mode instead.
    if (m_spindlePin[0]->IsShown()) {
        m_spindlePin[0]->Hide();
        RelayoutPage(m_spindleBox);
    }
    // Pins 1, 2 and 5 are re-enabled when pin 1 is found disabled, which is how the default branch
    // below leaves them. Pins 4 and kVfdPin are set on every call by the next two lines.
    if (!m_spindlePin[1]->IsEnabled()) {
        for (int p : {1, 2, 5})
            m_spindlePin[p]->Enable();
    }
    m_spindlePin[4]->Enable(!m_pin1DrivesRelay);
    m_spindlePin[kVfdPin]->Enable(m_pulseFreqControlsOff && !m_vfdPinUnavailable);

    EnableAll(m_pwmFreqGroup, !m_pwmControlsOff);
    EnableAll(m_dutyGroup, !m_pwmControlsOff);
    EnableAll(m_pulseFreqGroup, !m_pulseFreqControlsOff);
    const bool polarity = !m_pwmControlsOff || !m_pulseFreqControlsOff;
    m_pwmActiveHigh->Enable(polarity);
    m_pwmActiveLow->Enable(polarity);

    switch (pin) {
    case 1:
    case 2:
    case 4:
    case 5:
        ShowPinWarning(m_pinWarnings[pin]);
        break;
    case kVfdPin:
        // The VEXL-385 runs its own, fixed PWM frequency.
        EnableAll(m_pwmFreqGroup, false);
        EnableAll(m_dutyGroup, true);
        ShowPinWarning(m_pinWarnings[kVfdPin]);
        m_pwmActiveHigh->Disable();
        m_pwmActiveLow->Disable();
        break;
    default:
        for (int p = 1; p < kSpindlePinCount; ++p)
            m_spindlePin[p]->Disable();
        EnableAll(m_pwmFreqGroup, false);
        EnableAll(m_dutyGroup, false);
        EnableAll(m_pulseFreqGroup, false);
        ShowPinWarning(m_pinWarnings[0]);
        m_pwmActiveHigh->Disable();
        m_pwmActiveLow->Disable();
        break;
    }
}

void Configuration::ShowPinWarning(const wxString& text) {
    // The warning is hidden first, so an empty text simply leaves it hidden.
    m_pinWarningSizer->ShowItems(false);
    if (!text.empty()) {
        // The box's width without the warning: before the page was ever
        // laid out the box has no size of its own yet.
        const int box = std::max(m_spindleBox->GetSize().x, m_spindleBoxSizer->CalcMin().x);
        m_pinWarning->SetLabel(text);
        // The text wraps 50 pixels inside the box: a 400-pixel box wraps at 350. At 50 pixels or
        // less, the text is not wrapped.
        if (box > 50)
            m_pinWarning->Wrap(box - 50);
        SetFittedLabel(m_pinWarning, m_pinWarning->GetLabel());
        m_pinWarningSizer->ShowItems(true);
    }
    RelayoutPage(m_spindleBox);
}

void Configuration::UpdateRpmChoices() {
    const int pin = SelectedSpindleMode() == 0 ? 0 : SelectedSpindlePin();
    // When no pin drives the spindle, a selected estimated-RPM choice (index 2) falls back to
    // index 0 before it is disabled.
    if (pin == 0 && m_rpmMode[2]->GetValue())
        m_rpmMode[0]->SetValue(true);
    m_rpmMode[2]->Enable(pin != 0);
    m_rpmSpindleReason->Show(pin == 0);

    const int encoder = SelectedEncoderMode();
    const bool allowed = EncoderAllowsRpm(encoder);
    if (!allowed) {
        SetFittedLabel(m_rpmEncoderReason, encoder == 0 ? "<- Encoder Interface is disabled"
                                                        : "<- RPM not supported by encoder mode");
        if (m_rpmMode[4]->GetValue())
            m_rpmMode[0]->SetValue(true);
    }
    m_rpmMode[4]->Enable(allowed);
    m_rpmEncoderReason->Show(!allowed);
    RelayoutPage(m_rpmMode[0]);
}

void Configuration::OnSpindleDisabled(wxCommandEvent&) {
    SetSpindleMode(0);
    UpdateRpmChoices();
}

void Configuration::OnSpindlePwm(wxCommandEvent&) {
    int pin = SelectedSpindlePin();
    // A kVfdPin choice that OnSpindlePulseFreq set aside is restored once. For example, PWM on pin
    // 3, then pulse frequency moves it to pin 1, and choosing PWM again brings back pin 3.
    if (m_vfdPinRemembered) {
        m_vfdPinRemembered = false;
        pin = kVfdPin;
    } else if (pin == 0) {
        pin = 1;
    }
    SetSpindleMode(1);
    SetSPindlePin(pin);
    UpdateRpmChoices();
}

void Configuration::OnSpindlePulseFreq(wxCommandEvent&) {
    int pin = SelectedSpindlePin();
    if (pin == 0)
        pin = 1;
    if (pin == kVfdPin) {
        // The VEXL-385 has no pulse-frequency mode; PWM gets it back.
        m_vfdPinRemembered = true;
        pin = 1;
    }
    SetSpindleMode(2);
    SetSPindlePin(pin);
    UpdateRpmChoices();
}

void Configuration::OnSpindlePin(wxCommandEvent& event) {
    // The pin index is the button ID minus ID_SPINDLE_PIN.
    ApplySpindlePin(event.GetId() - ID_SPINDLE_PIN);
    UpdateRpmChoices();
}
