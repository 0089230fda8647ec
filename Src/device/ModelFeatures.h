// The model feature table: which of the board's optional features each model
// has, as pure functions of the device type and the board's PCB revision.
// The settings check their model rules against it, and the CFG packet is
// built from the settings that survived those rules.
#pragma once

#include <cstdint>

#include "DeviceTypes.h"

// Bits of a model's feature word.
enum DeviceFeature : uint32_t {
    DeviceFeature_ChargePump = 1u << 0,
    DeviceFeature_Encoder = 1u << 1,
    DeviceFeature_ExpandedInputs = 1u << 2,
    DeviceFeature_VEXL385 = 1u << 3,
    DeviceFeature_StepDirCommon = 1u << 4,
    DeviceFeature_ZoduderirMode = 1u << 5,
};

// The table's word for a type (bit 7 ignored); 0 for an unknown type. On the
// VEXL-150 and VEXL-165 the encoder and Zoduderir bits need PCB revision 1 or
// more, which only HasDeviceFeature applies.
uint32_t ModelFeatureWord(int deviceType);
// Whether the model, at this PCB revision (-1 unknown), has the feature.
bool HasDeviceFeature(int deviceType, int pcbRevision, DeviceFeature feature);

// The predicates the settings and the device configuration use.
bool HasEncoderFeature(int deviceType, int pcbRevision);
bool ZoduderirModeAllowed(int deviceType, int pcbRevision);
bool ExpandedInputsAllowed(int deviceType);
bool StepDirCommonAllowed(int deviceType);
bool HasChargePump(int deviceType);
bool HasVEXL385(int deviceType);

// Compares the table with the model rules as the settings state them, for
// every model and, where a feature depends on it, every PCB revision -1..7.
// Each difference is logged at SYSTEM level; returns how many there were.
int CheckModelFeatureTable();
