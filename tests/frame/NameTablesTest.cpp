// The words log lines use for numbers, and their fall-backs.
#include <gtest/gtest.h>

#include "NameTables.h"

namespace {

// One case: a naming function, a number, and the exact name it must give.
struct NameCase {
    std::string (*table)(int);
    int number;
    const char* name;
};

class NameTables : public ::testing::TestWithParam<NameCase> {};

// Compared as std::string, so the name must match exactly, spacing and case included.
TEST_P(NameTables, NamesTheNumber) {
    EXPECT_EQ(GetParam().table(GetParam().number), GetParam().name);
}

// Axes 0 to 11, where 6 to 11 are OB1 to OB6; other numbers, negative ones too, fall back to
// UnknownAxisNum_ with the number. Input signal 1 is "Input #0", so the shown number is one less,
// and 208 is the first unknown signal below 1000. Output-side signals run from 1000 to 1169.
// Messages cover 1000 to 1039 plus 9998 and 9999. Host statuses run from 0 down to -53. ExType
// covers -1 to 15.
INSTANTIATE_TEST_SUITE_P(
    Tables, NameTables,
    ::testing::Values(
        NameCase{AxisName, 0, "X"}, NameCase{AxisName, 6, "OB1"}, NameCase{AxisName, 11, "OB6"},
        NameCase{AxisName, 12, "UnknownAxisNum_12"}, NameCase{AxisName, -1, "UnknownAxisNum_-1"},
        NameCase{SignalName, 0, "Undefined Input Signal(0)"}, NameCase{SignalName, 1, "Input #0"},
        NameCase{SignalName, 64, "Input #63"}, NameCase{SignalName, 65, "Motor 0 Home"},
        NameCase{SignalName, 128, "Motor 31 ++"}, NameCase{SignalName, 160, "Motor 31 --"},
        NameCase{SignalName, 164, "E-Stop"}, NameCase{SignalName, 180, "Jog C-"},
        NameCase{SignalName, 194, "Path Selection (ISIG_HEAD)"},
        NameCase{SignalName, 196, "OB Motor 1 ++"}, NameCase{SignalName, 207, "OB Motor 6 --"},
        NameCase{SignalName, 208, "UnknownSignal 208"}, NameCase{SignalName, 1000, "X++"},
        NameCase{SignalName, 1017, "C Home"}, NameCase{SignalName, 1049, "Enable #31"},
        NameCase{SignalName, 1113, "Output #63"}, NameCase{SignalName, 1120, "Machine Enabled"},
        NameCase{SignalName, 1134, "C Homed"}, NameCase{SignalName, 1138, "Charge Pump #1"},
        NameCase{SignalName, 1151, "Retract"}, NameCase{SignalName, 1152, "OB1++"},
        NameCase{SignalName, 1163, "OB4 home"}, NameCase{SignalName, 1169, "OB6 Home"},
        NameCase{SignalName, 1170, "UnknownSignal 1170"},
        NameCase{MessageName, 1000, "MSG_CHANGE_TOOL"}, NameCase{MessageName, 1033, "MSG_PACKAGE"},
        NameCase{MessageName, 1039, "MSG_TIMEOUT"},
        NameCase{MessageName, 9998, "VEXL real-time status update"},
        NameCase{MessageName, 9999, "VEXL Safe wxMessage"},
        NameCase{MessageName, 1040, "UnknownMessage 1040"},
        NameCase{HostStatusName, 0, "No error"}, NameCase{HostStatusName, -19, "Not Created"},
        NameCase{HostStatusName, -33, "File Not Found"},
        NameCase{HostStatusName, -39, "Toolpath Not Found"},
        NameCase{HostStatusName, -53, "TLM Tool Expired"},
        NameCase{HostStatusName, -54, "Unknown Mach4 Error -54"},
        NameCase{HostStatusName, 1, "Unknown Mach4 Error 1"}, NameCase{ExTypeName, -1, "None"},
        NameCase{ExTypeName, 4, "Thread"}, NameCase{ExTypeName, 15, "Stop Request"},
        NameCase{ExTypeName, 16, "Unknown ExType 16"}, NameCase{ExTypeName, -2, "Unknown ExType -2"}));

}  // namespace
