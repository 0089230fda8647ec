// The two real-time status windows: one for the boards with a parallel-port
// style pin-out, one for the VEXL-168/169 with named terminals.
#pragma once

#include "RealTimeStatusBase.h"

class wxStaticText;

class RealTimeStatus : public RealTimeStatusBase {
public:
    // Created hidden.
    RealTimeStatus();

    // The VEXL-390 expanded inputs (J11 pins E to H).
    void ShowExpandedInputs(bool on);
    // Pins A to C, which an encoder uses when the model has one.
    void ShowEncoderInputs(bool on);
    // A separate relay lamp; without one, pin 1 is the relay.
    void ShowRelayLamp(bool on);
    // For a model without an encoder: no encoder row at all.
    void HideEncoderPosition();

private:
    wxStaticText* m_expandedCaption = nullptr;
};

class RealTimeStatusVEXL168 : public RealTimeStatusBase {
public:
    // Created hidden.
    RealTimeStatusVEXL168();

    // The VEXL-168 lacks some of the VEXL-169's terminals; its first board
    // revision also lacks the servo restart output.
    void AdaptToModel(int deviceType, int pcbRevision);
    wxString RawText() const;

protected:
    void ShowInputBits(uint32_t inputBits) override;

private:
    wxStaticText* m_rawText = nullptr;
};
