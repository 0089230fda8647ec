// The signal map's bytes where the board reads them: the code at 0, twenty
// role masks from 4, their active-high masks from 84, the two charge pumps'
// output masks at 164 and 168 and their active-high masks at 172 and 176, in
// 180 bytes. The offsets here are written out, not taken from the code.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "DidazIraDevice.h"
#include "OutputSummary.h"

namespace {

uint32_t WordAt(const std::array<uint8_t, 180>& map, size_t offset) {
    return uint32_t(map[offset]) | uint32_t(map[offset + 1]) << 8 | uint32_t(map[offset + 2]) << 16 |
           uint32_t(map[offset + 3]) << 24;
}

struct RoleCase {
    int role;
    const char* name;
    uint32_t mask;
    bool activeHigh;
};

TEST(SignalMapLayout, RolesAndChargePumpsAtTheirOffsets) {
    const RoleCase roles[] = {
        {0, "motor 0 ++", 0x1, true},       {1, "motor 0 --", 0x2, false},
        {2, "motor 0 home", 0x4, true},     {11, "motor 3 home", 0x8000, true},
        {12, "probe", 0x100, true},         {15, "e-stop", 0x800, false},
        {19, "timing", 0x80000000, true},
    };
    DidazIraDevice device;
    device.IOSignalMap_Clear();
    for (const RoleCase& c : roles)
        ASSERT_TRUE(device.IOSignalMap_SetRole(c.role, c.mask, c.activeHigh)) << c.name;
    ASSERT_TRUE(device.IOSignalMap_SetChargePump(0, 0x1000, true));
    ASSERT_TRUE(device.IOSignalMap_SetChargePump(1, 0x2000, false));
    EXPECT_FALSE(device.IOSignalMap_SetRole(20, 1, true)) << "there are twenty roles";
    EXPECT_FALSE(device.IOSignalMap_SetChargePump(2, 1, true)) << "there are two pumps";

    const std::array<uint8_t, 180> map = device.IOSignalMap();
    EXPECT_EQ(map[0], 'M');
    EXPECT_EQ(map[1], 'A');
    EXPECT_EQ(map[2], 'P');
    EXPECT_EQ(map[3], ' ');
    std::array<uint32_t, 20> expectedRole{}, expectedHigh{};
    for (const RoleCase& c : roles) {
        expectedRole[size_t(c.role)] = c.mask;
        expectedHigh[size_t(c.role)] = c.activeHigh ? c.mask : 0;
    }
    for (size_t r = 0; r < 20; ++r) {
        EXPECT_EQ(WordAt(map, 4 + 4 * r), expectedRole[r]) << "role " << r;
        EXPECT_EQ(WordAt(map, 84 + 4 * r), expectedHigh[r]) << "active high of role " << r;
    }
    EXPECT_EQ(WordAt(map, 164), 0x1000u);
    EXPECT_EQ(WordAt(map, 168), 0x2000u);
    EXPECT_EQ(WordAt(map, 172), 0x1000u);
    EXPECT_EQ(WordAt(map, 176), 0u) << "charge pump 2 is active low";
}

TEST(SignalMapLayout, ClearLeavesOnlyTheCode) {
    DidazIraDevice device;
    device.IOSignalMap_SetRole(15, 0x800, true);
    device.IOSignalMap_Clear();
    const std::array<uint8_t, 180> map = device.IOSignalMap();
    for (size_t i = 4; i < map.size(); ++i)
        ASSERT_EQ(map[i], 0) << "byte " << i;
}

}  // namespace

namespace {

// The status lamps of the charge pumps light from the map's output masks.
TEST(SignalMapLayout, TheChargePumpLampsTakeTheMapsOutputMasks) {
    std::array<uint8_t, 180> map{};
    map[164] = 0x00;
    map[165] = 0x10;  // 0x1000
    map[168] = 0x00;
    map[169] = 0x20;  // 0x2000
    map[172] = 0xFF;  // active-high masks are not output masks
    OutputConfigView config;
    TakeChargePumpMasks(config, map);
    EXPECT_EQ(config.chargePumpMasks[0], 0x1000u);
    EXPECT_EQ(config.chargePumpMasks[1], 0x2000u);

    StatusSnapshot status;
    status.valid = true;
    status.outputFlags = 0x8000;  // charge pump running
    OutputInfo lit = SummariseOutputs(status, 0, 3, config);
    EXPECT_EQ(lit.extra, 0x3000u);
}

}  // namespace
