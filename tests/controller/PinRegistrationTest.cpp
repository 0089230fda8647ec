// Which terminals a model registers with the host, and the rules for the
// signals a pin takes.
#include <algorithm>

#include "PinFixture.h"
#include "SettingNames.h"

namespace {

// Takes a copy and sorts it; Registered() is sorted too, so cases can list pins in any order.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

struct RegistrationCase {
    const char* label;
    int type;
    int pcbRevision;
    const char* spindlePin;  // a name of the model's list
    int expandedInputs;
    // Names carry an "in:" or "out:" prefix, matching Registered().
    std::vector<std::string> expected;
};

class PinRegistration : public PinTest, public ::testing::WithParamInterface<RegistrationCase> {};

TEST_P(PinRegistration, RegistersTheModelsPins) {
    const RegistrationCase& c = GetParam();
    // Find gives the index of the name in the model's spindle list; a negative result means the
    // case names a pin the model lacks, hence the assertion.
    settings.spindlePin = SpindlePinNames(c.type).Find(c.spindlePin);
    ASSERT_GE(settings.spindlePin, 0) << c.spindlePin;
    settings.expandedInputsMode = c.expandedInputs;
    pins->RegisterForModel(c.type, c.pcbRevision, settings);
    EXPECT_EQ(Registered(), Sorted(c.expected));
}

// The pins the type 0 cases share.
const std::vector<std::string> kParallelBase = {
    "in:Pin10", "in:Pin11", "in:Pin12", "in:Pin13", "in:Pin15",
    "out:Pin14", "out:Pin16", "out:Pin17"};

std::vector<std::string> Plus(std::vector<std::string> base, std::vector<std::string> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// In every case the output chosen for the spindle is missing from the list: Pin1 for the rev 0
// VEXL-150, Pin14, Pin17 and Output2 for the others. With "None", as for rev 1 type 0 and type 7,
// every output appears. Type 0 gains PinA to PinC only at revision 1. Expanded inputs on type 2
// give PinE to PinH and not PinA to PinC.
INSTANTIATE_TEST_SUITE_P(
    Models, PinRegistration,
    ::testing::Values(
        // Rev A VEXL-150 has no encoder inputs; its spindle takes Pin1.
        RegistrationCase{"Vexl150SpindleOnPin1", 0, 0, "Pin1", 0, kParallelBase},
        RegistrationCase{"Vexl150RevBEncoder", 0, 1, "None", 0,
                         Plus(kParallelBase, {"out:Pin1", "in:PinA", "in:PinB", "in:PinC"})},
        RegistrationCase{"Vexl151ExpandedInputs", 2, 1, "Pin14", 1,
                         {"in:Pin10", "in:Pin11", "in:Pin12", "in:Pin13", "in:Pin15", "out:Pin1",
                          "out:Pin16", "out:Pin17", "in:PinE", "in:PinF", "in:PinG", "in:PinH"}},
        RegistrationCase{"Vexl158RenamesPin10AndHasTheRelay", 5, 1, "Pin17", 0,
                         {"in:Pin10_EStop", "in:Pin11", "in:Pin12", "in:Pin13", "in:Pin15",
                          "out:Pin1", "out:Pin14", "out:Pin16", "out:Relay", "in:PinA", "in:PinB",
                          "in:PinC"}},
        RegistrationCase{"Vexl168SpindleOnOutput2", 3, 1, "Output2", 0,
                         {"in:Input1", "in:Input2", "in:Input3", "in:Input4", "in:Input5",
                          "in:Input6", "in:Input7", "in:Input8", "in:EStop", "in:InputA",
                          "in:InputB", "in:InputC", "out:Relay", "out:Output1", "out:Output3"}},
        RegistrationCase{"Vexl169", 7, 1, "None", 0,
                         {"in:Input1", "in:Input2", "in:Input3", "in:Input4", "in:Input5",
                          "in:Input6", "in:Input7", "in:Input8", "in:EStop", "in:InputA",
                          "in:InputB", "in:InputC", "in:ServoFault", "out:Relay", "out:Output1",
                          "out:Output2", "out:Output3", "out:Output4", "out:FWD/Opto1",
                          "out:REV/Opto2"}}),
    [](const auto& param) { return std::string(param.param.label); });

// Type 5 renames Pin10, and the host's own record for the handle must carry the new name,
// description and input kind, besides the InputMap line keyed by that handle.
TEST_F(PinTest, TheHostKnowsTheRegisteredPinsByName) {
    pins->RegisterForModel(5, 1, settings);
    EXPECT_TRUE(Logged("VEXL158 renamed Pin10 to 'Pin10_EStop', desc 'Pin 10 or EStop'"));
    vexlIOSig* pin = pins->Find("Pin10_EStop");
    ASSERT_NE(pin, nullptr);
    McIoInfo info{};
    ASSERT_EQ(api().mcIoGetInfoStruct(pin->handle, &info), 0);
    EXPECT_STREQ(info.name, "Pin10_EStop");
    EXPECT_STREQ(info.description, "Pin 10 or EStop");
    EXPECT_EQ(info.kind, kMcIoInput);
    EXPECT_TRUE(Logged("vexlControl InputMap[" + std::to_string(pin->handle) + "] = Pin10_EStop"));
}

// The second registration of a handle already mapped is refused with the exact logged line,
// spelling included. Unregistering zeroes the handle, so a second unregister looks for HMCIO 0 and
// fails.
TEST_F(PinTest, RegisteringTwiceIsIgnoredAndUnregisteringForgetsThePin) {
    vexlIOSig& pin = *pins->Find("Pin11");
    ASSERT_TRUE(pins->RegisterInputSig(pin));
    EXPECT_FALSE(pins->RegisterInputSig(pin));
    EXPECT_TRUE(Logged("RegisterInputSig HMCIO " + std::to_string(pin.handle) +
                       " alread registered, existing 'Pin11', new 'Pin11', ignored"));
    EXPECT_EQ(pins->InputMap().size(), 1u);
    EXPECT_TRUE(pins->UnregisterInputSig(pin));
    EXPECT_EQ(pin.handle, 0);
    EXPECT_TRUE(pins->InputMap().empty());
    EXPECT_FALSE(pins->UnregisterInputSig(pin));
    EXPECT_TRUE(Logged("UnregisterInputSig could not find HMCIO 0, name 'Pin11'"));
}

// A slash in the name is only logged; the pin still gets a nonzero handle.
TEST_F(PinTest, SlashesInANameAreReportedButTheOutputIsRegistered) {
    pins->RegisterForModel(7, 1, settings);
    EXPECT_TRUE(Logged("Output signal 'FWD/Opto1' contains forward slashes"));
    EXPECT_NE(pins->Find("FWD/Opto1")->handle, 0);
}

struct AddSigCase {
    const char* pin;
    // Each signal before the last must be accepted, or the case fails before the tested one.
    std::vector<int32_t> signals;  // the last one is the one tested
    bool accepted;
    const char* logLine;
};

class PinAddSig : public ::testing::TestWithParam<AddSigCase> {};

// Both AddSig's result and Carries are checked, so a refused signal must also leave no trace on
// the pin.
TEST_P(PinAddSig, AcceptsOnlyWhatThePinCanCarry) {
    const AddSigCase& c = GetParam();
    bool input = std::string(c.pin) == "in";
    vexlIOSig pin("P", "P", 0, input ? vexlIOSig::Input : vexlIOSig::Output, 0x10);
    for (size_t i = 0; i + 1 < c.signals.size(); ++i)
        ASSERT_TRUE(pin.AddSig(c.signals[i]));
    EXPECT_EQ(pin.AddSig(c.signals.back()), c.accepted);
    EXPECT_EQ(pin.Carries(c.signals.back()), c.accepted);
}

// An input pin takes 164 and five signals in a row but refuses 1141. An output pin takes 1141 but
// refuses 164. Four output signals fit, and a fifth is refused.
INSTANTIATE_TEST_SUITE_P(
    Rules, PinAddSig,
    ::testing::Values(AddSigCase{"in", {164}, true, ""},
                      AddSigCase{"in", {97, 98, 99, 100, 161}, true, "inputs take any number"},
                      AddSigCase{"in", {1141}, false, "tried to add"},
                      AddSigCase{"out", {1141}, true, ""},
                      AddSigCase{"out", {164}, false, "tried to add"},
                      AddSigCase{"out", {1141, 1142, 1143, 1144}, true, "four fit"},
                      AddSigCase{"out", {1141, 1142, 1143, 1144, 1145}, false, "too many OSIG"}));

// The fifth refusal names the pin. A pin built with the Input kind but a zero last argument
// refuses every signal and logs that it is neither input nor output.
TEST_F(PinTest, AFifthOutputSignalIsRefusedWithItsLine) {
    vexlIOSig pin("Pin14", "Pin 14", 13, vexlIOSig::Output, 0x200);
    for (int32_t signal : {1141, 1142, 1143, 1144})
        ASSERT_TRUE(pin.AddSig(signal));
    EXPECT_FALSE(pin.AddSig(1145));
    EXPECT_TRUE(Logged("vexlIOSig::AddSig too many OSIG (Mist On) on pin 'Pin14'"));
    vexlIOSig none("X", "X", 0, vexlIOSig::Input, 0);
    EXPECT_FALSE(none.AddSig(1));
    EXPECT_TRUE(Logged("vexlIOSig::AddSig pin 'X' not input or output"));
}

}  // namespace
