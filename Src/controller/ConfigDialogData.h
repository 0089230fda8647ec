// What the configuration dialog is filled with and what the user chose in it,
// as plain values: the controller builds the one and applies the other
// without touching a window, and the dialog knows nothing of the controller.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "HostApi.h"

struct ConfigDialogMotor {
    int32_t pulseWidth = 5;     // microseconds: 5, 10 or 20 (others are refused when filled)
    bool stepActiveLow = false; // "Active Low" selected
    bool dirReverse = false;    // "Reverse" selected (the host motor's own flag)
};

// The controls' values. Filled from the settings; read back on OK.
struct ConfigDialogValues {
    int32_t pinOut = 0;        // 0: step on pins 2,4,6,8; 1: step on pins 3,5,7,9
    int32_t stepDirCommon = 0; // 0: ground, 1: +5V
    std::array<ConfigDialogMotor, 4> motors{};

    int32_t expandedInputs = 0; // the expanded-input box's selection
    int32_t zoduderir = 0;      // the probe LED box's selection
    int32_t chargePumpFreq = 12500;
    bool chargePumpOnAlways = false;
    bool clonedSteps = true; // cloning box: selection 0 ("Enable")

    int32_t spindleMode = 0; // 0 disabled, 1 PWM, 2 pulse frequency
    int32_t spindlePin = 0;  // 0 none, 1..5 (read: the selected pin while a mode is set)
    int32_t pwmFreq = 100;
    int32_t pwmMinDutyCycle = 5;
    bool pwmActiveHigh = true;
    int32_t maxPulseFreq = 1000;
    int32_t rpmMode = 0; // 0..4 (read: the selected button 1..4, else 0)
    bool driveSpindleStatus = false;

    int32_t encoderCfg = 0; // 0..6 (read: the selected mode 1..6, else 0)
    int32_t encoderLineCnt = 100;
    bool encoderReversed = false;
    bool encoderTachActiveLow = false; // pulse-polarity selection != 0

    int32_t jogBufferLen = 150;
    int32_t gCodeBufferLen = 250;
    int32_t startupConfigDelay = 250;

    int32_t debugLevel = 0;  // 0..7
    int32_t debugDevice = 0; // 0..2
    bool motionLog = false;
    bool positionLog = false;
    bool ioLog = false;
    bool packetLog = false;
    bool logPacketsWhileDisabled = false; // the box as it stands
    bool indexToLog = false;
    bool timingToLog = false;
    bool encoderInputsToLog = false;

    // The profile's device address: empty for the scan of the USB serial
    // ports, else what the user typed (checked before OK is taken).
    std::string deviceAddress;
};

// Everything the dialog shows besides the values, made by the controller
// before the dialog is shown.
struct ConfigDialogFill {
    MINSTANCE instance = 0;   // host calls (the help pages' folder)
    int boxInstance = 0;      // message boxes
    int deviceType = -1;      // as connected, boot-loader bit included; -1 none
    int pcbRevision = -1;     // -1 not reported
    std::string deviceName;   // the model's name, for the "does not support" texts
    bool pluginEnabled = true;
    // Device Info, in the version report's order: host build, screen set,
    // device, serial number, plug-in, boot loader, firmware.
    std::array<std::string, 7> deviceInfo;
    // Where the board in use is and how it was found, or why there is none.
    std::string addressInUse;
    // A board whose model has expanded inputs is connected; the warning
    // (with its "** ERROR **\n" or "** WARNING **\n" heading, or empty).
    bool expandedInputsControls = false;
    std::string chargePumpOutputWarning;
    // A board whose model has a charge pump is connected.
    bool chargePumpControls = false;
    // The spindle pin warnings, indexed by spindle pin 0..5.
    std::array<std::string, 6> pinWarnings;
    ConfigDialogValues values;
};

// What the dialog's two window buttons do; either may be empty.
struct ConfigDialogActions {
    std::function<void()> showFirmwareUpdate;
    std::function<void()> showStatusWindow;
};
