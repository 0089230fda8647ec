// The names of packet and device status codes, device types and PCB
// revisions, with the fallbacks for numbers outside the tables.
#include <gtest/gtest.h>

#include "DeviceTypes.h"
#include "StatusNames.h"

namespace {

// One row: a code and the exact text expected for it.
struct NameCase {
    int value;
    const char* name;
};

} // namespace

TEST(StatusNames, PacketStatus) {
    // As the cases bound it, -3 to 23 have names; -4, 24, 99 and the lowest int fall back to
    // "Unknown Packet Status" with the number.
    const NameCase cases[] = {
        {-4, "Unknown Packet Status -4"}, {-3, "Device not connected"},
        {-1, "Packet send failed"},       {0, "No error"},
        {4, "No HOME switch defined"},    {18, "Packet timeout"},
        {23, "Servo Fault is actve"},     {24, "Unknown Packet Status 24"},
        {99, "Unknown Packet Status 99"}, {-2147483647 - 1, "Unknown Packet Status -2147483648"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(PacketStatusName(c.value), c.name) << c.value;
}

TEST(StatusNames, DeviceStatus) {
    // Named codes lie in 0 to 21 and 100 to 110, the second range wrapped as "Internal Device
    // Error N (text)". DeviceStatusText gives the bare text, or nullptr for an unnamed code.
    const NameCase cases[] = {
        {-1, "Unknown Device Error -1"},
        {0, "No error"},
        {6, "Invalid communication type"},
        {13, "VEXL-385 unavailable"},
        {21, "Operation not supported"},
        {22, "Unknown Device Error 22"},
        {50, "Unknown Device Error 50"},
        {99, "Unknown Device Error 99"},
        {100, "Internal Device Error 100 (Device already open)"},
        {105, "Internal Device Error 105 (Device timeout)"},
        {110, "Internal Device Error 110 (Device not configured)"},
        {111, "Unknown Device Error 111"},
        {2147483647, "Unknown Device Error 2147483647"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(DeviceStatusName(c.value), c.name) << c.value;
    EXPECT_STREQ(DeviceStatusText(105), "Device timeout");
    EXPECT_STREQ(DeviceStatusText(11), "No device found");
    EXPECT_EQ(DeviceStatusText(22), nullptr);
}

TEST(DeviceTypes, ModelsBootLoadersAndFallbacks) {
    // Types 0 to 8 and their boot-loader forms 128 to 136 have names. 255 and -1 both read as an
    // unknown device without a number, while other unknown values carry theirs.
    const NameCase cases[] = {
        {0, "VEXL-150"},
        {3, "VEXL-168"},
        {8, "VEXL-170"},
        {9, "Unknown VEXL Device Type 9"},
        {127, "Unknown VEXL Device Type 127"},
        {128, "VEXL-150 Boot Loader"},
        {131, "VEXL-168 Boot Loader"},
        {136, "VEXL-170 Boot Loader"},
        {137, "Unknown VEXL Device Type 137"},
        {255, "Unknown VEXL device"},
        {-1, "Unknown VEXL device"},
        {-2, "Unknown VEXL Device Type -2"},
        {254, "Unknown VEXL Device Type 254"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(GetDeviceTypeName(c.value), c.name) << c.value;
}

TEST(DeviceTypes, PcbRevisions) {
    // 4 reads "Rev R" between D and F; -1 is UNKNOWN, and -2 and 8 are INVALID.
    const NameCase cases[] = {
        {-2, "INVALID"}, {-1, "UNKNOWN"}, {0, "Rev A"}, {3, "Rev D"},
        {4, "Rev R"},    {5, "Rev F"},    {7, "Rev H"}, {8, "INVALID"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(GetPcbRevName(c.value), c.name) << c.value;
}
