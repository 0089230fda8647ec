// The device type and PCB revision tables.
#include "DeviceTypes.h"

#include <iterator>

namespace {

// The table's row type: a device type code and the name shown for it.
struct DeviceTypeEntry {
    int type;
    const char* name;
};

// Application firmware 0..8, the same boards in their boot loader 128..136.
constexpr DeviceTypeEntry kDeviceTypes[] = {
    {0, "VEXL-150"},
    {1, "VEXL-165"},
    {2, "VEXL-151"},
    {3, "VEXL-168"},
    {4, "VEXL-153"},
    {5, "VEXL-158"},
    {6, "VEXL-157"},
    {7, "VEXL-169"},
    {8, "VEXL-170"},
    {128, "VEXL-150 Boot Loader"},
    {129, "VEXL-165 Boot Loader"},
    {130, "VEXL-151 Boot Loader"},
    {131, "VEXL-168 Boot Loader"},
    {132, "VEXL-153 Boot Loader"},
    {133, "VEXL-158 Boot Loader"},
    {134, "VEXL-157 Boot Loader"},
    {135, "VEXL-169 Boot Loader"},
    {136, "VEXL-170 Boot Loader"},
    {-1, "Unknown VEXL device"},
};

// Indexed by PCB revision 0..7; GetPcbRevName checks the index against the array's size before
// reading.
constexpr const char* kPcbRevNames[] = {
    "Rev A", "Rev B", "Rev C", "Rev D", "Rev R", "Rev F", "Rev G", "Rev H",
};

} // namespace

std::string GetDeviceTypeName(int type) {
    // 255 is looked up as -1 so that it finds the table's "Unknown VEXL device" row; an input of
    // -1 finds that row too.
    const int key = type == kUnknownDeviceType ? -1 : type;
    for (const DeviceTypeEntry& entry : kDeviceTypes) {
        if (entry.type == key)
            return entry.name;
    }
    // Reached only for codes with no row: 42 gives "Unknown VEXL Device Type 42", and so do
    // 9..127.
    return "Unknown VEXL Device Type " + std::to_string(type);
}

std::string GetPcbRevName(int revision) {
    if (revision == -1)
        return "UNKNOWN";
    // The size is cast to int so that the comparison stays signed; 8 gives "INVALID".
    if (revision >= 0 && revision < int(std::size(kPcbRevNames)))
        return kPcbRevNames[revision];
    return "INVALID";
}

bool IsApplicationType(int deviceType) { return deviceType >= 0 && deviceType < kModelCount; }

bool IsBootLoaderType(int deviceType) {
    // Removing the offset maps the boot-loader range onto the model range. For example, 130
    // becomes 2, which is a model; 255 becomes 127, which is not.
    return IsApplicationType(deviceType - kBootLoaderTypeOffset);
}

bool IsKnownDeviceType(int deviceType) {
    return IsApplicationType(deviceType) || IsBootLoaderType(deviceType);
}

int ModelOfDeviceType(int deviceType) {
    if (IsApplicationType(deviceType))
        return deviceType;
    if (IsBootLoaderType(deviceType))
        return deviceType - kBootLoaderTypeOffset;
    return kModelUnknown;
}

bool UsesVexl168StatusWindow(int deviceType) {
    // Boot-loader types are reduced to their model first, so 131 (the VEXL-168 boot loader) gets
    // this window too.
    const int model = ModelOfDeviceType(deviceType);
    return model == kModelVexl168 || model == kModelVexl169;
}

// Compares the raw type, so only application type 5 matches; its boot loader, 133, does not.
bool HasRelayLamp(int deviceType) { return deviceType == kModelVexl158; }

// Compares the raw type, so only 3 matches, not 131.
bool SwapsSpindlePinLamps(int deviceType) { return deviceType == kModelVexl168; }
