// Answering rules of unattended runs, and the plug-in file-name check.
#include <gtest/gtest.h>

#include "BoxAutomation.h"
#include "FileNameCheck.h"

namespace {

// One rule string, the box's caption and text, and the answer expected back.
struct RuleCase {
    const char* rules;
    const char* caption;
    const char* text;
    const char* answer;
};

class BoxRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(BoxRules, FirstMatchingRuleAnswers) {
    const RuleCase& c = GetParam();
    EXPECT_EQ(BoxAutomation::MatchRule(c.rules, c.caption, c.text), c.answer);
}

// An empty rule string answers "ok", and a bare word answers every box. Entries of the form
// "pattern=answer" are split on ';' and matched against caption or text, and a bare entry catches
// the rest. Spaces around the parts are ignored, and a "*" entry answers only when no named
// pattern matches. With "a=1;b=2", caption "b" and text "a", the answer is "1": the earlier entry
// wins.
INSTANTIATE_TEST_SUITE_P(
    Rules, BoxRules,
    ::testing::Values(RuleCase{"", "Cap", "Text", "ok"}, RuleCase{"cancel", "Cap", "Text", "cancel"},
                      RuleCase{"Firmware=cancel;ok", "VEXL-Zentrel-USB Firmware", "x", "cancel"},
                      RuleCase{"Firmware=cancel;ok", "Other", "x", "ok"},
                      RuleCase{"*=no; upgrade = yes", "Init", "please upgrade now", "yes"},
                      RuleCase{"*=no; upgrade = yes", "Init", "nothing", "no"},
                      RuleCase{"a=1;b=2", "b", "a", "1"}, RuleCase{"x=5101", "x", "", "5101"}));

// Tab, newline and backslash inside a field become \t, \n and \\, so none of them can be read as a
// separator.
TEST(BoxRecord, FieldsEscapeSeparatorsAndBackslashes) {
    EXPECT_EQ(BoxAutomation::EscapeField("a\tb\nc\\d"), "a\\tb\\nc\\\\d");
}

struct FileNameCase {
    const char* path;
    bool first;
    const char* text;
};

class PluginFileName : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(PluginFileName, ExplainsAMismatch) {
    EXPECT_EQ(CheckPluginFileName(GetParam().path, GetParam().first), GetParam().text);
}

// Names compare without regard to case, after either '/' or '\\'. Passing true adds the halting
// sentence. An empty path fails at step 2, and a path with no directory fails at step 3.
INSTANTIATE_TEST_SUITE_P(
    Names, PluginFileName,
    ::testing::Values(
        FileNameCase{"/opt/host/Plugins/VEXL-Zentrel-USB.m4pw", true, ""},
        FileNameCase{"/opt/host/Plugins/vexl-zentrel-usb.M4PW", true, ""},
        FileNameCase{"/opt/host/Plugins/copy.m4pw", true,
                     "Tried to load VEXL-Zentrel-USB plug-in from unexpected file name "
                     "'copy.m4pw'\nexpected file names is 'VEXL-Zentrel-USB.m4pw'.\nHalting this "
                     "plug-in instance."},
        FileNameCase{"/opt/host/Plugins/copy.m4pw", false,
                     "Tried to load VEXL-Zentrel-USB plug-in from unexpected file name "
                     "'copy.m4pw'\nexpected file names is 'VEXL-Zentrel-USB.m4pw'."},
        FileNameCase{"C:\\Mach4\\Plugins\\VEXL-Zentrel-USB.m4pw", true, ""},
        FileNameCase{"C:\\Mach4\\Plugins\\copy.m4pw", false,
                     "Tried to load VEXL-Zentrel-USB plug-in from unexpected file name "
                     "'copy.m4pw'\nexpected file names is 'VEXL-Zentrel-USB.m4pw'."},
        FileNameCase{"", false, "Could not verify plug-in file name  (step #2)."},
        FileNameCase{"nodir.m4pw", false, "Could not verify plug-in file name  (step #3)."}));

}  // namespace
