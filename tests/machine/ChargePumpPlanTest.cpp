// The expanded-inputs charge-pump plan: which repair each mapping of the two
// host charge pumps calls for, and what the user is told.
#include <gtest/gtest.h>

#include "ChargePumpPlan.h"

namespace {

// Builds the facts of a readable pump. One marked ours is always assigned, and its names follow
// ours and onPin17 so the plan's text has something to quote: "Pin17" or "Pin1" on "ZentrelUSB",
// otherwise "Out7" on "OtherBoard".
ChargePumpFacts Pump(const char* name, bool ours, bool onPin17, bool enabled, bool assigned = false) {
    ChargePumpFacts f;
    f.haveHandle = true;
    f.name = name;
    f.ours = ours;
    // Passing assigned while ours is false models a pump mapped to another device.
    f.assigned = ours || assigned;
    f.onPin17 = onPin17;
    f.enabled = enabled;
    f.ioName = ours ? (onPin17 ? "Pin17" : "Pin1") : "Out7";
    f.deviceName = ours ? "ZentrelUSB" : "OtherBoard";
    return f;
}

// One row holds both pumps' facts, the signal value the plan sees on Pin17, the eight expected
// flags in the order given below, and a phrase its text must contain.
struct PlanCase {
    const char* name;
    ChargePumpFacts cp1, cp2;
    int32_t pin17Signal;
    // cannotFix, unmapPin17, unmapCP1, mapCP1, enableCP1, unmapCP2, mapCP2, enableCP2
    std::array<int, 8> flags;
    const char* textHas;  // a phrase of the paragraph the row adds ("" for none)
};

// The flags are packed in PlanCase's order, so a failing row prints as a single array comparison.
std::array<int, 8> Flags(const ExpandedInputCPPlan& p) {
    return {p.cannotFix, p.unmapPin17Signal, p.unmapCP1, p.mapCP1ToPin17,
            p.enableCP1, p.unmapCP2,         p.mapCP2ToPin17, p.enableCP2};
}

class ChargePumpPlanTest : public ::testing::TestWithParam<PlanCase> {};

// Every row uses the same Pin17 signal name and second argument, so only the pumps and pin17Signal
// differ between rows.
TEST_P(ChargePumpPlanTest, TheRowDecides) {
    const PlanCase& c = GetParam();
    ChargePumpSituation s;
    s.cp1 = c.cp1;
    s.cp2 = c.cp2;
    s.pin17Signal = c.pin17Signal;
    s.pin17SignalName = "Output #5";
    const ExpandedInputCPPlan plan = PlanExpandedInputCP(s, "FIX");
    EXPECT_EQ(Flags(plan), c.flags);
    // An empty phrase means the plan must produce no text at all.
    if (*c.textHas == '\0')
        EXPECT_EQ(plan.text, "");
    else
        EXPECT_NE(plan.text.find(c.textHas), std::string::npos) << plan.text;
}

// A readable second pump with nothing else set. Rows use it where Charge Pump #2 is not assigned
// to any device.
const ChargePumpFacts kFree{true, "Charge Pump #2", false, false, false, false, "", ""};

// The lambda names each instance after its row, for example
// Rows/ChargePumpPlanTest.TheRowDecides/NothingMapped.
INSTANTIATE_TEST_SUITE_P(
    Rows, ChargePumpPlanTest,
    ::testing::Values(
        PlanCase{"Cp1OnPin17Enabled", Pump("Charge Pump #1", true, true, true), kFree, 1138,
                 {0, 0, 0, 0, 1, 0, 0, 0}, ""},
        PlanCase{"Cp1OnPin17Disabled", Pump("Charge Pump #1", true, true, false), kFree, 1138,
                 {0, 0, 0, 0, 1, 0, 0, 0}, "is currently assigned to Zentrel output Pin17 but is disabled"},
        PlanCase{"Cp1OnPin17AndCp2Ours", Pump("Charge Pump #1", true, true, true),
                 Pump("Charge Pump #2", true, false, true), 1138, {0, 0, 0, 0, 1, 1, 0, 0},
                 "will remove the 'Charge Pump #2' assignment"},
        PlanCase{"Cp2OnPin17Cp1OursElsewhere", Pump("Charge Pump #1", true, false, true),
                 Pump("Charge Pump #2", true, true, true), 1139, {0, 0, 1, 0, 0, 0, 0, 1},
                 "will remove the 'Charge Pump #1' assignment"},
        PlanCase{"BothOursNeitherOnPin17", Pump("Charge Pump #1", true, false, true),
                 Pump("Charge Pump #2", true, false, true), -1, {0, 0, 0, 1, 1, 1, 0, 0},
                 "neither one is assigned to output Pin17"},
        PlanCase{"Cp1OursElsewhere", Pump("Charge Pump #1", true, false, false), kFree, -1,
                 {0, 0, 1, 1, 1, 0, 0, 0}, "Pin1 but is disabled.\n"},
        PlanCase{"Cp2OursElsewhere", Pump("Charge Pump #1", false, false, false),
                 Pump("Charge Pump #2", true, false, true), -1, {0, 0, 0, 0, 0, 1, 1, 1},
                 "That pin is not used as a charge pump signal"},
        PlanCase{"Cp2OnPin17Disabled", Pump("Charge Pump #1", false, false, false),
                 Pump("Charge Pump #2", true, true, false), 1139, {0, 0, 0, 0, 0, 0, 0, 1},
                 "will enable the 'Charge Pump #2' output"},
        PlanCase{"Cp2OnPin17Enabled", Pump("Charge Pump #1", false, false, false),
                 Pump("Charge Pump #2", true, true, true), 1139, {0, 0, 0, 0, 0, 0, 0, 1}, ""},
        PlanCase{"BothElsewhereAndEnabled", Pump("Charge Pump #1", false, false, true, true),
                 Pump("Charge Pump #2", false, false, true, true), -1, {1, 0, 0, 0, 0, 0, 0, 0},
                 "Both Mach4 charge pump outputs are assigned to other devices"},
        PlanCase{"Cp1ElsewhereEnabledCp2Elsewhere", Pump("Charge Pump #1", false, false, true, true),
                 Pump("Charge Pump #2", false, false, false, true), -1, {0, 0, 0, 0, 0, 1, 1, 1},
                 "is currently assigned to the 'OtherBoard' device"},
        PlanCase{"Cp1ElsewhereEnabledCp2Free", Pump("Charge Pump #1", false, false, true, true), kFree,
                 -1, {0, 0, 0, 0, 0, 0, 1, 1}, "'Charge Pump #2' is currently not assigned to any device"},
        PlanCase{"NothingMapped", Pump("Charge Pump #1", false, false, false), kFree, -1,
                 {0, 0, 0, 1, 1, 0, 0, 0}, "'Charge Pump #1' is currently not assigned to any device"},
        PlanCase{"AnotherSignalOnPin17", Pump("Charge Pump #1", false, false, false), kFree, 1005,
                 {0, 1, 0, 1, 1, 0, 0, 0}, "currently assigned to the Mach4 Output #5 output signal"}),
    [](const auto& p) { return std::string(p.param.name); });

// An unreadable second pump leaves cannotFix as the only flag and gives the exact internal-error
// text, even though the first pump alone could be planned.
TEST(ChargePumpPlan, UnreadableSignalsCannotBeFixed) {
    ChargePumpSituation s;
    s.cp1 = Pump("Charge Pump #1", true, true, true);
    s.cp2.haveHandle = false;
    const ExpandedInputCPPlan plan = PlanExpandedInputCP(s, "OK");
    EXPECT_EQ(Flags(plan), (std::array<int, 8>{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(plan.text, "\nINTERNAL ERROR:\nCould not read current charge pump configuration. Contact VEXL for assistance.");
}

TEST(ChargePumpPlan, ParagraphsAreSeparatedByABlankLine) {
    ChargePumpSituation s;
    s.cp1 = Pump("Charge Pump #1", false, false, false);
    s.cp2 = kFree;
    s.pin17Signal = 1005;
    s.pin17SignalName = "Output #5";
    const ExpandedInputCPPlan plan = PlanExpandedInputCP(s, "FIX");
    const size_t p1 = plan.text.find("and assign it to one of the charge pump signals.");
    ASSERT_NE(p1, std::string::npos);
    // 48 is the length of the sentence searched for, so these two characters directly follow it.
    // The blank line separates the first paragraph from the next.
    EXPECT_EQ(plan.text.substr(p1 + 48, 2), "\n\n");
    EXPECT_EQ(plan.text.find("Expanded Inputs"), 0u);
}

}  // namespace
