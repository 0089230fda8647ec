// The plug-in's own settings window: a property sheet with the board's
// pin-out, features, encoder, spindle, buffer and debug settings, the device
// information and buttons to the firmware and status windows. It is filled
// from plain values, adapts itself to the connected model and hands the
// controls back as plain values; it knows nothing of the controller.
#pragma once

#include <array>
#include <vector>

#include <wx/propdlg.h>

#include "ConfigDialogData.h"
#include "ConfigurationIds.h"

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxPanel;
class wxRadioBox;
class wxRadioButton;
class wxScrollEvent;
class wxSizer;
class wxSlider;
class wxSpinCtrl;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

class Configuration : public wxPropertySheetDialog {
public:
    static constexpr int kMotorCount = 4;
    static constexpr int kSpindlePinCount = 6; // 0 is the hidden "none" entry
    static constexpr int kEncoderModeCount = 7;
    static constexpr int kRpmModeCount = 5;
    static constexpr int kChargePumpDefault = 12500;

    // Builds every page with its controls as built, the OK and Cancel
    // buttons, lays the dialog out and centres it.
    Configuration(wxWindow* parent, const wxString& title, const wxSize& size);

    // Shows the settings and texts the controller prepared, then adapts the
    // dialog to the device model; call once, before the dialog is shown.
    void Fill(const ConfigDialogFill& fill, const ConfigDialogActions& actions);
    // The controls as the user left them.
    ConfigDialogValues Read() const;
    // Whether the device address would be taken on OK; else why not.
    bool CheckAddress(std::string* problem) const;

    // Motors 0..3, widths 5, 10 or 20 us; false (and nothing changed) else.
    bool SetStepPulseWidth(int motor, int width);
    int GetStepPulseWidth(int motor) const;
    void SelectPinOut(int selection);

    void SetSpindleMode(int mode);
    void SetSPindlePin(int pin);
    // Enables the pin buttons and fields that fit the spindle mode and the
    // chosen pin (0 or anything else: the hidden "none" entry).
    void ApplySpindlePin(int pin);
    void ShowPinWarning(const wxString& text);
    void UpdateRpmChoices();

    void SetPWMFreqRange();
    void SetPWMMinDutyCycleRange();
    void SetMaxPulseFreqRange();
    void SetEncoderLineCntRange();
    void SetChargePumpFreqRange();
    void SetChargePumpDefault();

    void SetExpandedInputs(bool enabled);
    void SetChargePumpControlsEnabled(bool enabled);
    void ApplyEncoderMode(int mode);
    void SetEncoderAvailable(bool available, const wxString& connector);

    void CustomizeForDevice(int deviceType, int pcbRevision);
    void EnableRelayPin1();
    void CustomizeOutputsModel(int model);

    // Opens a help page of the plug-in's folder in the default browser.
    void ShowHelpPage(const wxString& fileName);
    static wxString HelpPageUrl(const wxString& machDir, const wxString& fileName);

    // For tests: the page panels (a removed page stays alive, hidden) and
    // the rows the ids header numbers by index.
    wxPanel* Page(ConfigurationId pageId) const;
    wxRadioButton* SpindlePinButton(int pin) const { return m_spindlePin[pin]; }
    wxRadioButton* EncoderModeButton(int mode) const { return m_encoderMode[mode]; }
    wxRadioButton* RpmModeButton(int mode) const { return m_rpmMode[mode]; }
    wxStaticText* MotorLabel(int motor) const { return m_motorLabel[motor]; }
    const wxString& PwmPinLabel(int pin) const { return m_pwmPinLabels[pin]; }
    const wxString& PulsePinLabel(int pin) const { return m_pulsePinLabels[pin]; }

private:
    void BuildDeviceInfoPage();
    void BuildAddressBox(wxWindow* page, wxSizer* sizer);
    void BuildMotorPage();
    void BuildFeaturePage();
    void BuildCloningPage();
    void BuildEncoderPage();
    void BuildSpindlePage();
    void BuildPerformancePage();
    void BuildDebugPage();
    wxPanel* AddPage(ConfigurationId id, const wxString& title, wxBoxSizer*& sizer);
    void AddSliderBox(wxWindow* page, wxSizer* sizer, const wxString& title, int id, int max,
                      int value, int step, const wxString& button, const wxString& tip,
                      const wxString& note);
    void RelayoutPage(wxWindow* control);

    void FillAddress(const ConfigDialogFill& fill);
    std::string ReadAddress() const;
    void FillMotors(const ConfigDialogValues& values);
    void FillFeatures(const ConfigDialogFill& fill);
    void FillSpindle(const ConfigDialogFill& fill);
    void FillEncoderAndDebug(const ConfigDialogValues& values);
    void SetWarningText(wxStaticText* text, wxSizer* sizer, const wxString& warning);
    void RelabelPins();
    int SelectedSpindlePin() const; // 1..5, or 0 when the hidden entry is selected
    int SelectedSpindleMode() const;
    int SelectedEncoderMode() const;
    void RemovePage(wxPanel* page);

    void OnAddressChoice(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnUpdateFirmware(wxCommandEvent& event);
    void OnShowStatus(wxCommandEvent& event);
    void OnPinOut(wxCommandEvent& event);
    void OnExpandedInputs(wxCommandEvent& event);
    void OnChargePumpDefault(wxCommandEvent& event);
    void OnEncoderMode(wxCommandEvent& event);
    void OnHelpEncoder(wxCommandEvent& event);
    void OnHelpThreading(wxCommandEvent& event);
    void OnHelpRpm(wxCommandEvent& event);
    void OnSpindleDisabled(wxCommandEvent& event);
    void OnSpindlePwm(wxCommandEvent& event);
    void OnSpindlePulseFreq(wxCommandEvent& event);
    void OnSpindlePin(wxCommandEvent& event);
    void OnSliderScroll(wxScrollEvent& event);
    void OnSliderDefault(wxCommandEvent& event);
    void OnPacketLog(wxCommandEvent& event);
    void OnRestoreDefaults(wxCommandEvent& event);

    ConfigDialogActions m_actions;
    MINSTANCE m_instance = 0;
    int m_deviceType = -1;

    // Device Info
    std::array<wxStaticText*, 7> m_infoValues{};
    wxButton* m_updateFirmware = nullptr;
    wxPanel* m_disabledWarning = nullptr;
    wxStaticText* m_addressInUse = nullptr;
    wxRadioButton* m_addressScan = nullptr;
    wxRadioButton* m_addressFixed = nullptr;
    wxTextCtrl* m_addressText = nullptr;
    int m_boxInstance = 0;

    // Motor Config
    wxRadioBox* m_pinOut = nullptr;
    wxRadioBox* m_stepDirCommon = nullptr;
    std::array<wxStaticText*, kMotorCount> m_motorLabel{};
    std::array<std::array<wxRadioButton*, 3>, kMotorCount> m_pulseWidth{}; // 5, 10, 20 us
    std::array<wxRadioButton*, kMotorCount> m_stepActiveHigh{};
    std::array<wxRadioButton*, kMotorCount> m_stepActiveLow{};
    std::array<wxRadioButton*, kMotorCount> m_dirNormal{};
    std::array<wxRadioButton*, kMotorCount> m_dirReverse{};

    // Feature Config
    wxPanel* m_featurePage = nullptr;
    wxRadioBox* m_expandedInputs = nullptr;
    wxStaticText* m_expandedNote = nullptr;
    wxStaticText* m_cpOutputWarning = nullptr;
    wxBoxSizer* m_cpOutputWarningSizer = nullptr;
    wxRadioBox* m_zoduderir = nullptr;
    wxStaticText* m_zoduderirNote = nullptr;
    wxStaticText* m_cpFreqCaption = nullptr;
    wxSpinCtrl* m_cpFreq = nullptr;
    wxStaticText* m_cpFreqRange = nullptr;
    wxButton* m_cpDefault = nullptr;
    wxRadioButton* m_cpOnEnabled = nullptr;
    wxRadioButton* m_cpOnAlways = nullptr;
    wxStaticText* m_cpPinWarning = nullptr;
    wxBoxSizer* m_cpPinWarningSizer = nullptr;
    int m_chargePumpDefault = kChargePumpDefault;

    // Feature Config (cloning)
    wxPanel* m_cloningPage = nullptr;
    wxRadioBox* m_cloning = nullptr;

    // Encoder Config
    wxStaticBox* m_encoderBox = nullptr;
    std::array<wxRadioButton*, kEncoderModeCount> m_encoderMode{};
    std::vector<wxWindow*> m_encoderTable; // header and table cells
    wxStaticText* m_encoderCountsCaption = nullptr;
    wxSpinCtrl* m_encoderLines = nullptr;
    wxStaticText* m_encoderRange = nullptr;
    wxCheckBox* m_encoderReversed = nullptr;
    wxRadioBox* m_encoderPolarity = nullptr;
    wxStaticText* m_encoderUnsupported = nullptr;

    // Spindle Config
    wxStaticBox* m_spindleBox = nullptr;
    wxSizer* m_spindleBoxSizer = nullptr;
    std::array<wxRadioButton*, 3> m_spindleMode{};
    std::array<wxRadioButton*, kSpindlePinCount> m_spindlePin{};
    wxStaticText* m_pinWarning = nullptr;
    wxBoxSizer* m_pinWarningSizer = nullptr;
    std::array<wxWindow*, 3> m_pwmFreqGroup{};
    std::array<wxWindow*, 3> m_dutyGroup{};
    std::array<wxWindow*, 3> m_pulseFreqGroup{};
    wxSpinCtrl* m_pwmFreq = nullptr;
    wxSpinCtrl* m_duty = nullptr;
    wxSpinCtrl* m_maxPulseFreq = nullptr;
    wxRadioButton* m_pwmActiveHigh = nullptr;
    wxRadioButton* m_pwmActiveLow = nullptr;
    std::array<wxRadioButton*, kRpmModeCount> m_rpmMode{};
    wxStaticText* m_rpmSpindleReason = nullptr;
    wxStaticText* m_rpmEncoderReason = nullptr;
    wxCheckBox* m_driveSpindleStatus = nullptr;
    std::vector<wxWindow*> m_driveSpindleWarning;
    std::array<wxString, kSpindlePinCount> m_pinWarnings;
    std::array<wxString, kSpindlePinCount> m_pwmPinLabels;
    std::array<wxString, kSpindlePinCount> m_pulsePinLabels;
    bool m_pwmControlsOff = true;
    bool m_pulseFreqControlsOff = true;
    bool m_vfdPinUnavailable = false;
    bool m_pin1DrivesRelay = false;
    bool m_vfdPinRemembered = false;

    // Performance Settings
    wxSlider* m_jogSlider = nullptr;
    wxSlider* m_gcodeSlider = nullptr;
    wxSlider* m_startupSlider = nullptr;

    // Debug
    wxRadioBox* m_debugMode = nullptr;
    wxRadioBox* m_debugDevice = nullptr;
    wxCheckBox* m_motionLog = nullptr;
    wxCheckBox* m_positionLog = nullptr;
    wxCheckBox* m_ioLog = nullptr;
    wxCheckBox* m_packetLog = nullptr;
    wxCheckBox* m_packetsWhileDisabled = nullptr;
    wxCheckBox* m_indexToLog = nullptr;
    wxCheckBox* m_timingToLog = nullptr;
    wxCheckBox* m_encoderInputsToLog = nullptr;

    wxDECLARE_EVENT_TABLE();
};
