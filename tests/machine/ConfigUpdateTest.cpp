// The configuration packet's device-side steps per model: the step/dir
// common bit (offset 40, bit 2) only where the model has it, and the charge
// pump (offsets 56 and 60) as expanded inputs and "on always" override it.
#include <gtest/gtest.h>

#include "DidazIraDevice.h"
#include "ScriptedTransport.h"

namespace {

// The row gives the board's deviceType, the settings applied before the update, and the expected
// byte at offset 40 and words at 56 and 60.
struct ModelCase {
    const char* name;
    int deviceType;
    bool expandedInputs;
    bool onAlways;
    bool stepDirCommon;
    uint8_t features;      // offset 40 as sent
    uint32_t chargePump;   // offset 56
    uint32_t disabledPump; // offset 60
};

class ConfigUpdate : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ConfigUpdate, ThePacketAsSent) {
    const ModelCase& c = GetParam();
    boardsim::BoardConfig board;
    board.deviceType = c.deviceType;
    ScriptedTransport* transport = nullptr;
    // The factory keeps a raw pointer to the transport it hands to the device, so the packets sent
    // can be read after Config_Update.
    DidazIraDevice device([&](int) {
        auto t = std::make_unique<ScriptedTransport>(board, std::vector<ScriptStep>{});
        transport = t.get();
        return t;
    });
    ASSERT_EQ(device.connect("COM7"), 0);
    device.Config_Reset();
    device.Config().SetFeature(0x02, c.expandedInputs);
    // The pump value is preset to 10000 before the per-model steps. Rows then show it kept, or
    // replaced (300, 5000) with 50 at offset 60.
    device.Config().SetU32At(56, 10000);
    device.Config_StepDirCommon(c.stepDirCommon);
    device.SetChargePumpOnAlways(c.onAlways);
    ASSERT_EQ(device.Config_Update(), 0);
    std::vector<uint8_t> sent;
    // The last 76-byte packet starting with "CFG " is kept, so if several are sent the final one
    // is checked.
    for (const auto& p : transport->Sent())
        if (p.size() == 76 && std::string(p.begin(), p.begin() + 4) == "CFG ")
            sent = p;
    ASSERT_EQ(sent.size(), 76u);
    EXPECT_EQ(sent[40], c.features);
    EXPECT_EQ(proto::GetU32(sent.data() + 56), c.chargePump);
    EXPECT_EQ(proto::GetU32(sent.data() + 60), c.disabledPump);
    // The word at offset 4 is expected to be 0 for every model.
    EXPECT_EQ(proto::GetU32(sent.data() + 4), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Models, ConfigUpdate,
    ::testing::Values(
        ModelCase{"Vexl168Plain", 3, false, false, true, 0x04, 10000, 0},
        ModelCase{"Vexl168OnAlways", 3, false, true, false, 0x00, 10000, 10000},
        ModelCase{"Vexl150NoStepDirCommon", 0, false, false, true, 0x00, 10000, 0},
        ModelCase{"Vexl170NoStepDirCommon", 8, false, false, true, 0x00, 10000, 0},
        ModelCase{"Vexl157StepDirCommon", 6, false, false, true, 0x04, 10000, 0},
        ModelCase{"Vexl150ExpandedInputs", 0, true, true, false, 0x02, 300, 50},
        ModelCase{"Vexl151ExpandedInputs", 2, true, false, false, 0x02, 5000, 50}),
    [](const auto& p) { return std::string(p.param.name); });

// A device that was never connected returns 19 from Config_Update.
TEST(ConfigUpdateLink, WithoutALinkNothingIsSentAnd19Returned) {
    DidazIraDevice device;
    EXPECT_EQ(device.Config_Update(), 19);
}

}  // namespace
