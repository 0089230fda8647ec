// The controller's settings: every value it keeps in the instance's host
// profile (section "VEXL-Zentrel-USB"), with its default, the checks that
// read them back from a file the user may have edited by hand, and the
// write-back.
//
// How the controller uses it:
//   vexlSettings settings;                    // defaults, at construction
//   int type = vexlSettings::ReadLastDevice(inst);   // when no device is found
//   settings.Load(inst, type, pcbRevision);   // once, after the model is known
//   ...                                       // the configuration dialog edits fields
//   settings.debugLevel = ...; settings.debugDevice = ...;   // the controller's copies
//   settings.Save(inst, type);                // from the destructor
//
// Load never fails: a missing, misspelt, out-of-range or model-forbidden value
// is replaced by its default and the replacement is logged.
#pragma once

#include <cstdint>
#include <string>

#include "HostApi.h"

class vexlSettings {
public:
    static constexpr const char* kSection = "VEXL-Zentrel-USB";
    static constexpr int kMotorCount = 4;

    // Reads every setting for the model (device type with bit 7 cleared, -1
    // unknown) and its PCB revision (-1 unknown), applying the model rules.
    void Load(MINSTANCE inst, int deviceType, int pcbRevision);
    // Writes the settings back; the device type names the value lists and
    // becomes "LastDevice" unless it is -1.
    // Writes the names of `deviceType`'s lists: the model the settings were
    // loaded for. "LastDevice" is written only for a board that identified
    // itself.
    void Save(MINSTANCE inst, int deviceType, bool boardIdentified = true) const;
    // "LastDevice" (default 1): -1 (or 255) stays unknown, a model code is
    // taken with bit 7 cleared; anything else is logged and gives the default.
    static int ReadLastDevice(MINSTANCE inst);
    // "DeviceAddress" (default empty: the scan) as the profile holds it; the
    // caller parses it (see DeviceAddress.h).
    static std::string ReadDeviceAddress(MINSTANCE inst);
    // Texts longer than this are cut when read (and so refused).
    static constexpr int32_t kDeviceAddressBufferSize = 300;

    // Extra logs and log contents; flags are 0 or 1.
    int32_t enableMotionDebugLog = 0;
    int32_t enablePositionDebugLog = 0;
    int32_t enableIODebugLog = 0;
    int32_t enablePacketDebugLog = 0;
    // Incident reports on faults (the user's request writes one always).
    int32_t incidentReports = 1;
    int32_t logPacketsWhileDisabled = 0;
    int32_t enableIndexToLog = 0;
    int32_t enableTimingToLog = 0;
    int32_t enableEncoderInputsToLog = 0;

    // Motors: step/dir mode 1 or 2 (0 "None" only before Load), polarity
    // flag, pulse width 5, 10 or 20 microseconds.
    int32_t enableClonedSteps = 1;
    int32_t motorStepDirMode[kMotorCount] = {1, 1, 1, 1};
    int32_t motorStepPolarity[kMotorCount] = {0, 0, 0, 0};
    int32_t motorPulseWidth[kMotorCount] = {5, 5, 5, 5};

    // Board features.
    int32_t stepDirCom = 0; // 0 GND, 1 +5V
    int32_t expandedInputsMode = 0;
    int32_t zoduderirMode = 0;
    int32_t chargePumpFreq = 12500; // Hz
    int32_t chargePumpOnAlways = 0;

    // Threading limits, percent.
    int32_t useIniThreadLimits = 0;
    int32_t threadingRPMHigh = 25;
    int32_t threadingRPMLow = 50;

    // Spindle: speed mode 0 none, 1 PWM, 2 pulse frequency; pin 0..5.
    int32_t spindleSpeedMode = 0;
    int32_t spindlePin = 0;
    int32_t pwmFreq = 100;       // Hz
    int32_t pwmMinDutyCycle = 5; // percent
    int32_t pwmPolarity = 1;
    int32_t spindleMaxPulseFreq = 1000; // Hz
    int32_t spindleRPMMode = 0;         // 0..4 after Load
    int32_t spindleReportTrueRPM = 0;
    int32_t spindleDriveSpindleStatus = 0;

    // Encoder: mode 0..6.
    int32_t encoderCfg = 0;
    int32_t encoderLineCnt = 100;
    int32_t encoderReversed = 0;
    int32_t encoderTachActiveLow = 0;

    // Timing, ms.
    int32_t jogBufferLen = 150;
    int32_t gCodeBufferLen = 250;
    int32_t startupConfigDelay = 250;
    int32_t packetTimeout = 1000;
    int32_t bumpTimeout = 50;
    int32_t restartOutDelay = 1000;
    int32_t restartOutDuration = 2200;

    // The debug log's level and destination as the controller holds them;
    // Load leaves them alone (the controller reads them first), Save writes them.
    int32_t debugLevel = 0;
    int32_t debugDevice = 0;

    // Where the board is: read at start-up, before Load; written back only
    // when the configuration dialog changed it, so a text the start-up
    // refused stays in the profile for the user to mend.
    std::string deviceAddress;
    bool deviceAddressChanged = false;

private:
    void LoadMotors(MINSTANCE inst, int model);
    void LoadThreadLimits(MINSTANCE inst);
    void LoadSpindle(MINSTANCE inst, int model);
    void LoadSpindleRPMMode(MINSTANCE inst, int model, int pcbRevision);
};
