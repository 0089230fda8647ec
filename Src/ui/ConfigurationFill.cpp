// Filling the dialog from the controller's plain values, and reading the
// controls back as plain values.
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>

#include "Configuration.h"
#include "ConfigurationStyle.h"
#include "DebugLog.h"

namespace {

// Width retried when SetStepPulseWidth rejects a motor's stored width. FillMotors logs the
// rejected value before retrying with this one.
constexpr int kDefaultPulseWidth = 5;
// Tooltip auto-pop delay in milliseconds, which is 30 seconds. wxToolTip::SetAutoPop is static, so
// Fill sets it for every tooltip in the application, not only this dialog's.
constexpr int kTooltipMs = 30000;

// The toolkit resets a slider's steps when its range changes; the steps are
// what its values are rounded to.
void SetSliderRange(wxSlider* slider, int min, int max) {
    // All three step settings must be read before SetRange. Reading them afterwards would return
    // the values the range change already reset.
    const int line = slider->GetLineSize();
    const int page = slider->GetPageSize();
    const int ticks = slider->GetTickFreq();
    slider->SetRange(min, max);
    slider->SetLineSize(line);
    slider->SetPageSize(page);
    slider->SetTickFreq(ticks);
}

// Maps a flag to a two-item radio box index: false selects item 0 and true selects item 1. Callers
// negate the flag where item 0 means true. For example, cloning passes !clonedSteps, so cloned
// steps select item 0 ("Enable"), and Read undoes this with GetSelection() == 0.
int Choice(bool second) {
    return second ? 1 : 0;
}

// A radio box takes a selection it has; anything else selects the first.
void SelectIn(wxRadioBox* box, int selection) {
    // Example: on a two-item box, a stored selection of 3 or of -1 selects item 0. A value the box
    // does not list therefore never reaches SetSelection.
    box->SetSelection(selection >= 0 && selection < int(box->GetCount()) ? selection : 0);
}

} // namespace

// Controller callbacks, instance and device type are stored before any control is filled. The pin
// warnings are copied before FillSpindle runs. UpdateRpmChoices runs only after both the spindle
// and encoder selections are in place, and CustomizeForDevice runs after every value is set.
// Layout comes last.
void Configuration::Fill(const ConfigDialogFill& fill, const ConfigDialogActions& actions) {
    m_actions = actions;
    m_instance = fill.instance;
    m_deviceType = fill.deviceType;
    SetTitle(wxString("VEXL-Zentrel-USB") + " Plug-In Configuration");
    // The loop is bounded by m_infoValues, which has seven labels on the Device Info page, so
    // fill.deviceInfo must hold at least that many UTF-8 strings.
    for (size_t i = 0; i < m_infoValues.size(); ++i)
        m_infoValues[i]->SetLabel(wxString::FromUTF8(fill.deviceInfo[i]));
    // When the plug-in is enabled, the disabled warning panel is hidden. When it is disabled, the
    // panel stays visible and the firmware update button is disabled.
    if (fill.pluginEnabled)
        m_disabledWarning->Hide();
    else
        m_updateFirmware->Disable();
    FillAddress(fill);

    const ConfigDialogValues& v = fill.values;
    FillMotors(v);
    FillFeatures(fill);
    // Choice(!clonedSteps) selects item 0 ("Enable") when steps are cloned and item 1 ("Disable")
    // when they are not.
    m_cloning->SetSelection(Choice(!v.clonedSteps));
    // Each pin's warning is converted from UTF-8 and kept as a string in m_pinWarnings. Nothing is
    // shown here.
    for (int pin = 0; pin < kSpindlePinCount; ++pin)
        m_pinWarnings[pin] = wxString::FromUTF8(fill.pinWarnings[pin]);
    FillSpindle(fill);
    FillEncoderAndDebug(v);
    // Runs after FillSpindle and FillEncoderAndDebug, so it sees the spindle mode, spindle pin and
    // encoder mode that were just set.
    UpdateRpmChoices();
    CustomizeForDevice(fill.deviceType, fill.pcbRevision);

    wxToolTip::SetAutoPop(kTooltipMs);
    // The texts changed the pages' sizes: forget the first fit and fit again.
    for (size_t i = 0; i < GetBookCtrl()->GetPageCount(); ++i)
        GetBookCtrl()->GetPage(i)->Layout();
    // InvalidateBestSize drops the book's cached best size, so the relaid pages' new sizes count.
    // SetMinSize(wxDefaultSize) removes the earlier minimum, so LayoutDialog can fit the dialog
    // smaller as well as larger.
    GetBookCtrl()->InvalidateBestSize();
    SetMinSize(wxDefaultSize);
    LayoutDialog();
}

void Configuration::FillMotors(const ConfigDialogValues& v) {
    SelectPinOut(v.pinOut);
    // A stepDirCommon of 0 selects item 0 (ground), and any nonzero value selects item 1 (+5V).
    // Read returns the selection index, 0 or 1.
    m_stepDirCommon->SetSelection(Choice(v.stepDirCommon != 0));
    // Each motor's polarity buttons come in two-button groups. Setting the button for the stored
    // state to true clears its partner, so only one SetValue per group is needed.
    for (int m = 0; m < kMotorCount; ++m) {
        const ConfigDialogMotor& motor = v.motors[m];
        // If the stored width is refused, it is logged with the motor index and the motor falls
        // back to 5. For example, width 7 on motor 2 logs "motor 2 pulsewidth 7, setting to 5".
        // The retry's result is not checked.
        if (!SetStepPulseWidth(m, motor.pulseWidth)) {
            vexlLog::Write(LOG_ERROR,
                           "Config dialog could not set motor %d pulsewidth %d, "
                           "setting to %d",
                           m, motor.pulseWidth, kDefaultPulseWidth);
            SetStepPulseWidth(m, kDefaultPulseWidth);
        }
        (motor.stepActiveLow ? m_stepActiveLow : m_stepActiveHigh)[m]->SetValue(true);
        (motor.dirReverse ? m_dirReverse : m_dirNormal)[m]->SetValue(true);
    }
}

// The label is fitted first; then every item in the warning's sizer is shown for non-empty text
// and hidden for empty text. Hidden sizer items take no space, so an empty warning removes its
// row.
void Configuration::SetWarningText(wxStaticText* text, wxSizer* sizer, const wxString& warning) {
    SetFittedLabel(text, warning);
    sizer->ShowItems(!warning.empty());
}

void Configuration::FillFeatures(const ConfigDialogFill& fill) {
    const ConfigDialogValues& v = fill.values;
    const wxString device = wxString::FromUTF8(fill.deviceName);
    // Without expanded-input support, the note is replaced by a device-specific sentence and the
    // charge-pump output warning row is hidden. The radio box keeps the selection it was built
    // with.
    if (fill.expandedInputsControls) {
        SetFittedLabel(m_cpOutputWarning, wxString::FromUTF8(fill.chargePumpOutputWarning));
        m_expandedInputs->SetSelection(Choice(v.expandedInputs != 0));
        SetExpandedInputs(v.expandedInputs != 0);
    } else {
        SetFittedLabel(m_expandedNote, device + " does not support Expanded Inputs mode");
        SetWarningText(m_cpOutputWarning, m_cpOutputWarningSizer, wxEmptyString);
    }
    // A nonzero zoduderir value selects item 1 ("Enable"), and zero selects item 0.
    m_zoduderir->SetSelection(Choice(v.zoduderir != 0));

    // Both branches set the range, then the default, then the frequency, so the value is always
    // applied after the range calls.
    if (fill.chargePumpControls) {
        SetChargePumpFreqRange();
        SetChargePumpDefault();
        m_cpFreq->SetValue(v.chargePumpFreq);
        (v.chargePumpOnAlways ? m_cpOnAlways : m_cpOnEnabled)->SetValue(true);
        // Expanded inputs disable the charge-pump controls. When expanded inputs are off, Fill
        // does not re-enable them here.
        if (v.expandedInputs != 0)
            SetChargePumpControlsEnabled(false);
        // This model has a charge pump, so its pin warning is emptied, which hides the row.
        SetWarningText(m_cpPinWarning, m_cpPinWarningSizer, wxEmptyString);
    } else {
        // The controls stay disabled, but show real ranges and the setting,
        // not the texts they were built with.
        SetChargePumpFreqRange();
        SetChargePumpDefault();
        m_cpFreq->SetValue(v.chargePumpFreq);
        // Not a warning here: a plain statement of what the model lacks.
        SetWarningText(m_cpPinWarning, m_cpPinWarningSizer,
                       device + " does not support a Charge Pump");
        // m_cpPinWarning was created on the charge-pump static box, so GetParent() is that box.
        // Black on the box's own background drops the warning colouring.
        m_cpPinWarning->SetForegroundColour(*wxBLACK);
        m_cpPinWarning->SetBackgroundColour(m_cpPinWarning->GetParent()->GetBackgroundColour());
    }
    // Labels were refitted and rows shown or hidden, so the feature page is laid out again.
    m_featurePage->Layout();
}

void Configuration::FillSpindle(const ConfigDialogFill& fill) {
    const ConfigDialogValues& v = fill.values;
    // Mode and pin are set first. Each numeric control then gets its range immediately before its
    // value.
    SetSpindleMode(v.spindleMode);
    SetSPindlePin(v.spindlePin);
    SetPWMFreqRange();
    m_pwmFreq->SetValue(v.pwmFreq);
    SetPWMMinDutyCycleRange();
    m_duty->SetValue(v.pwmMinDutyCycle);
    (v.pwmActiveHigh ? m_pwmActiveHigh : m_pwmActiveLow)->SetValue(true);
    SetMaxPulseFreqRange();
    m_maxPulseFreq->SetValue(v.maxPulseFreq);

    // A stored RPM mode outside 0..kRpmModeCount-1 is logged and replaced by 0. For example, -1 or
    // 9 selects m_rpmMode[0].
    int rpm = v.rpmMode;
    if (rpm < 0 || rpm >= kRpmModeCount) {
        vexlLog::Write(LOG_ERROR, "cfg::SetSpindleRPMMode() bad value %d", rpm);
        rpm = 0;
    }
    m_rpmMode[rpm]->SetValue(true);

    // Not offered yet: the value passes through unseen.
    m_driveSpindleStatus->Disable();
    m_driveSpindleStatus->SetValue(v.driveSpindleStatus);
    m_driveSpindleStatus->Hide();
    for (wxWindow* w : m_driveSpindleWarning)
        w->Hide();
    // Runs after the status checkbox and its warning windows are hidden, so the spindle box closes
    // the gap they leave.
    RelayoutPage(m_spindleBox);
}

void Configuration::FillEncoderAndDebug(const ConfigDialogValues& v) {
    // The sliders get fixed ranges: jog 100..500, G-code 100..1000 and startup delay 100..1000.
    // SetSliderRange keeps each slider's line, page and tick spacing across the change.
    SetSliderRange(m_jogSlider, 100, 500);
    m_jogSlider->SetValue(v.jogBufferLen);
    SetSliderRange(m_gcodeSlider, 100, 1000);
    m_gcodeSlider->SetValue(v.gCodeBufferLen);
    SetSliderRange(m_startupSlider, 100, 1000);
    m_startupSlider->SetValue(v.startupConfigDelay);

    // Debug level and device go through SelectIn, so a value the box does not list selects item 0.
    // Read then returns 0 for it.
    SelectIn(m_debugMode, v.debugLevel);
    SelectIn(m_debugDevice, v.debugDevice);
    m_motionLog->SetValue(v.motionLog);
    m_positionLog->SetValue(v.positionLog);
    m_ioLog->SetValue(v.ioLog);
    m_packetLog->SetValue(v.packetLog);
    m_packetsWhileDisabled->SetValue(v.logPacketsWhileDisabled);
    // The packets-while-disabled checkbox is enabled only when packet logging is on. Its value is
    // set and read back either way.
    m_packetsWhileDisabled->Enable(v.packetLog);
    m_indexToLog->SetValue(v.indexToLog);
    m_timingToLog->SetValue(v.timingToLog);
    m_encoderInputsToLog->SetValue(v.encoderInputsToLog);

    // The same bounds check as the RPM mode. An encoder mode outside 0..kEncoderModeCount-1
    // becomes 0, the "No Encoder" row; for example, 9 gives 0.
    int encoder = v.encoderCfg;
    if (encoder < 0 || encoder >= kEncoderModeCount) {
        vexlLog::Write(LOG_ERROR, "cfg::SetEncoderConfig() bad value %d, overriding to NONE",
                       encoder);
        encoder = 0;
    }
    // m_encoderMode is indexed by mode value, not table row. Stored mode 5 checks the fourth row,
    // quadrature with synthetic index.
    m_encoderMode[encoder]->SetValue(true);
    // The encoder mode is applied, then the line-count range is set, and only then the stored
    // count.
    ApplyEncoderMode(encoder);
    SetEncoderLineCntRange();
    m_encoderLines->SetValue(v.encoderLineCnt);
    m_encoderReversed->SetValue(v.encoderReversed);
    // encoderTachActiveLow true selects item 1 ("Active Low"); Read turns a selection != 0 back
    // into true.
    m_encoderPolarity->SetSelection(Choice(v.encoderTachActiveLow));
}

// Builds a new value set from the controls as they stand, the inverse of Fill. It only reads; no
// value is checked here beyond what each control itself allows.
ConfigDialogValues Configuration::Read() const {
    ConfigDialogValues v;
    v.deviceAddress = ReadAddress();
    v.pinOut = m_pinOut->GetSelection();
    // Stored as the selection index, 0 or 1, which Fill's != 0 test maps back to the same item.
    v.stepDirCommon = m_stepDirCommon->GetSelection();
    for (int m = 0; m < kMotorCount; ++m) {
        v.motors[m].pulseWidth = GetStepPulseWidth(m);
        // Only the low and reverse buttons are read. Each shares a group with its high or normal
        // partner, so false means the partner is checked.
        v.motors[m].stepActiveLow = m_stepActiveLow[m]->GetValue();
        v.motors[m].dirReverse = m_dirReverse[m]->GetValue();
    }

    v.expandedInputs = m_expandedInputs->GetSelection();
    v.zoduderir = m_zoduderir->GetSelection();
    v.chargePumpFreq = m_cpFreq->GetValue();
    v.chargePumpOnAlways = m_cpOnAlways->GetValue();
    // The inverse of Fill's Choice(!clonedSteps): item 0, "Enable", means cloned steps.
    v.clonedSteps = m_cloning->GetSelection() == 0;

    v.spindleMode = SelectedSpindleMode();
    // With spindle mode 0, the pin is stored as 0 whatever pin button is checked.
    v.spindlePin = v.spindleMode != 0 ? SelectedSpindlePin() : 0;
    v.pwmFreq = m_pwmFreq->GetValue();
    v.pwmMinDutyCycle = m_duty->GetValue();
    v.pwmActiveHigh = m_pwmActiveHigh->GetValue();
    v.maxPulseFreq = m_maxPulseFreq->GetValue();
    // Starts at 0 and scans modes 1 and up, so mode 0 is never tested. If mode 3 is checked the
    // result is 3; if no button is checked it is 0.
    v.rpmMode = 0;
    for (int mode = 1; mode < kRpmModeCount; ++mode) {
        if (m_rpmMode[mode]->GetValue())
            v.rpmMode = mode;
    }
    // The hidden checkbox still holds the value Fill gave it, so it is returned unchanged.
    v.driveSpindleStatus = m_driveSpindleStatus->GetValue();

    v.encoderCfg = SelectedEncoderMode();
    v.encoderLineCnt = m_encoderLines->GetValue();
    v.encoderReversed = m_encoderReversed->GetValue();
    v.encoderTachActiveLow = m_encoderPolarity->GetSelection() != 0;

    v.jogBufferLen = m_jogSlider->GetValue();
    v.gCodeBufferLen = m_gcodeSlider->GetValue();
    v.startupConfigDelay = m_startupSlider->GetValue();

    // Raw selection indices. A level that Fill replaced with 0 comes back as 0.
    v.debugLevel = m_debugMode->GetSelection();
    v.debugDevice = m_debugDevice->GetSelection();
    v.motionLog = m_motionLog->GetValue();
    v.positionLog = m_positionLog->GetValue();
    v.ioLog = m_ioLog->GetValue();
    v.packetLog = m_packetLog->GetValue();
    v.logPacketsWhileDisabled = m_packetsWhileDisabled->GetValue();
    v.indexToLog = m_indexToLog->GetValue();
    v.timingToLog = m_timingToLog->GetValue();
    v.encoderInputsToLog = m_encoderInputsToLog->GetValue();
    return v;
}
