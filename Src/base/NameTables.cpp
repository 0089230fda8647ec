/*
 * Turns host and controller numbers into display names for log lines. Each public function checks
 * its number against the range its table covers and indexes the table, or derives the name from
 * numbered blocks. A number outside every range gets a prefix followed by the number. The
 * static_asserts tie each table's length to the range its lookup accepts, so a table edited
 * without its range fails to compile.
 */
#include "NameTables.h"

#include <array>
#include <cstdio>
#include <iterator>

namespace {

// E.g. ("UnknownAxisNum_", 12) gives "UnknownAxisNum_12".
std::string Fallback(const char* text, int number) { return text + std::to_string(number); }

const char* const kAxisNames[] = {"X", "Y", "Z", "A", "B", "C",
                                  "OB1", "OB2", "OB3", "OB4", "OB5", "OB6"};

const char* const kMessageNames[] = {
    "MSG_CHANGE_TOOL",       "MSG_CHANGE_TOOL_DONE",    "MSG_CYCLE_STOP",
    "MSG_CONFIG_END",        "MSG_CONFIG_START",        "MSG_CYCLE_START",
    "MSG_DREF_AXIS",         "MSG_DRYRUN_DONE",         "MSG_ENABLE",
    "MSG_GCODE_LINE",        "MSG_HOME_AXIS",           "MSG_HOME_AXIS_DONE",
    "MSG_IO_CHANGED",        "MSG_JOG",                 "MSG_PROBE_DONE",
    "MSG_PROBE_START",       "MSG_RESET_CNTL",          "MSG_REWIND_FILE",
    "MSG_SIG_CHANGED",       "MSG_START_MOTION_DEV",    "MSG_STOP_EXECUTION",
    "MSG_STOP_MOTION_DEV",   "MSG_REG_CHANGED",         "MSG_SPINDLE_CHANGED",
    "MSG_RESERVED1",         "MSG_GCODE_LOADED",        "MSG_GCODE_MESSAGE",
    "MSG_SET_MOTOR_ZERO",    "MSG_GCODE_VAR_CHANGED",   "MSG_GCODE_FILE_CHANGED",
    "MSG_GUI_FOCUS",         "MSG_THREAD_START",        "MSG_PLUGIN_ENABLE",
    "MSG_PACKAGE",           "MSG_REG_COMMAND",         "MSG_VERIFY_AXIS",
    "MSG_GUI_ENABLE_TIMERS", "MSG_TOOL_OFFSET_CHANGED", "MSG_WORK_OFFSET_CHANGED",
    "MSG_TIMEOUT",
};
// 40 entries for message numbers 1000 to 1039, as MessageName checks.
static_assert(std::size(kMessageNames) == 40);

// Host status names from 0 down to -53. The five codes from -34 to -38 belong
// to host features this plug-in never uses.
const char* const kStatusNames[] = {
    "No error",            "Invalid Instance",     "Invalid Arg",
    "Invalid Dir",         "Invalid Profile",      "File Exception",
    "File Empty",          "File Sharing",         "Invalid File",
    "Bad File Size",       "Regen Done",           "No Data",
    "Grid Active",         "Not Implemented",      "Motor Not Found",
    "Invalid Parameter",   "Axis Not Found",       "API Init",
    "Not Now",             "Not Created",          "Signal Not Found",
    "I/O Not Found",       "Spin Range not Found", "Plugin Not Found",
    "Device Not Found",    "Invalid State",        "Axis Not Enabled",
    "Register Not Found",  "IPC Not Ready",        "No Room Available",
    "Not Compiled",        "Not Enabled",          "Script Killed",
    "File Not Found",      "Host Feature Error",   "Host Feature Error",
    "Host Feature Error",  "Host Feature Error",   "Host Feature Error",
    "Toolpath Not Found",  "Timed Out",            "Soft Limits Error",
    "Invalid File Format", "Invalid Type",         "TLM Allocate Failed",
    "TLM Tool Unmanaged",  "TLM Group Expired",    "TLM Group Not Found",
    "TLM Group Added",     "TLM Group Changed",    "TLM Tool Not Found",
    "TLM Tool Added",      "TLM Tool Changed",     "TLM Tool Expired",
};
// The index is the negated status: -17 reads entry 17, "API Init", and -13 reads "Not
// Implemented".
static_assert(std::size(kStatusNames) == 54);

const char* const kExTypeNames[] = {
    "None",          "Dwell",           "Line",       "Rapid",         "Arc",      "Thread",
    "Tap",           "RigidTap",        "Probe",      "Jog Continuous", "Jog Incremental",
    "Spin On",       "Spin Off",        "Spind Forward", "Spin Reverse", "File Change",
    "Stop Request",
};
// Indexed by exType + 1, so -1 reads "None" and 15 reads "Stop Request".
static_assert(std::size(kExTypeNames) == 17);

std::string InputSignalName(int sig) {
    static const char* const jogs[] = {"Jog X+", "Jog X-", "Jog Y+", "Jog Y-", "Jog Z+", "Jog Z-",
                                       "Jog A+", "Jog A-", "Jog B+", "Jog B-", "Jog C+", "Jog C-"};
    static const char* const named[] = {
        "Probe",          "Index",          "Limit Override",     "E-Stop",
        "THC On",         "THC Up",         "THC Down",           "Timing"};  // 161..168
    static const char* const tail[] = {
        "Spindle At Speed", "Spindle At Zero",   "Probe1",          "Probe2",
        "Probe3",           "Motion Inhibit",    "Jog Inhibit",     "MPG Inhibit",
        "Tool Skip",        "Tool Life Override", "Tool Group Reset", "User Interrupt",
        "Tool Retract",     "Path Selection (ISIG_HEAD)", "No Wait"};  // 181..195
    // 0 is named apart because the input block starts at 1.
    if (sig == 0)
        return "Undefined Input Signal(0)";
    if (sig <= 64)
        return "Input #" + std::to_string(sig - 1);
    if (sig <= 96)
        return "Motor " + std::to_string(sig - 65) + " Home";
    if (sig <= 128)
        return "Motor " + std::to_string(sig - 97) + " ++";
    if (sig <= 160)
        return "Motor " + std::to_string(sig - 129) + " --";
    if (sig <= 168)
        return named[sig - 161];
    if (sig <= 180)
        return jogs[sig - 169];
    if (sig <= 195)
        return tail[sig - 181];
    // Reached for 196 to 207 only through SignalName's range check: 196 gives n 0, "OB Motor 1
    // ++"; 207 gives n 11, "OB Motor 6 --".
    int n = sig - 196;  // 196..207: OB Motor 1 ++, OB Motor 1 --, ...
    return "OB Motor " + std::to_string(n / 2 + 1) + (n % 2 == 0 ? " ++" : " --");
}

std::string OutputSignalName(int sig) {
    static const char* const axisLetters = "XYZABC";
    static const char* const named[] = {
        "GCode Running",    "Feed Hold",     "Block Delete",   "Single Block",  "Reverse Run",
        "Opt Stop",         "Machine Enabled", "Tool Change",  "Dist To Go",    "Machine Coord",
        "Softlimits On",    "Jog Inc",       "Jog Cont",       "Jog Enabled",   "Jog MPG"};  // 1114..1128
    static const char* const named2[] = {
        "Dwell",          "Toolpath Mouse Down", "Limit Override", "Charge Pump #1",
        "Charge Pump #2", "Current Hi/Low",      "Spindle On",     "Spindle Fwd",
        "Spindle Rev",    "Coolant On",          "Mist On",        "Digitize Trigger",
        "Alarm",          "Part Finished",       "Tool Change B",  "Waiting Signal",
        "Retract"};  // 1135..1151
    static const char* const axisSuffix[] = {"++", "--", " Home"};
    // From 1000 each axis takes three numbers: 1004 gives n 4, letter index 1 and suffix 1, "Y--";
    // 1017 gives "C Home".
    if (sig <= 1017) {
        int n = sig - 1000;
        return std::string(1, axisLetters[n / 3]) + axisSuffix[n % 3];
    }
    if (sig <= 1049)
        return "Enable #" + std::to_string(sig - 1018);
    if (sig <= 1113)
        return "Output #" + std::to_string(sig - 1050);
    if (sig <= 1128)
        return named[sig - 1114];
    // 1129 to 1134 name X to C.
    if (sig <= 1134)
        return std::string(1, axisLetters[sig - 1129]) + " Homed";
    if (sig <= 1151)
        return named2[sig - 1135];
    if (sig == 1163)
        return "OB4 home";  // the host spells this one in lower case
    // 1152 to 1169 follow the same three-per-axis pattern for OB1 to OB6: 1169 gives n 17, "OB6
    // Home"; 1163 (n 11) is answered above instead.
    int n = sig - 1152;  // 1152..1169: OB1++, OB1--, OB1 Home, ...
    return "OB" + std::to_string(n / 3 + 1) + axisSuffix[n % 3];
}

// Indexed directly by the mode number; SpindleRPMModeName bounds it by the array's size, so an
// added entry needs no range change.
constexpr const char* kRpmModes[] = {
    "Disabled (actual RPM not reported)",
    "Echo commanded RPM",
    "Estimate RPM from PWM/PulseFreq output",
    "Measure RPM from Index input",
    "Measure RPM from Encoder",
};
constexpr const char* kEncoderModes[] = {
    "None",
    "Encoder w/o Index",
    "Encoder w/Index",
    "Single Track w/o Index",
    "Single Track w/Index",
    "Encoder w/Synthetic Index",
    "Single Track w/Synthetic Index",
};

}  // namespace

// Numbers 0 to 11: X to C, then OB1 to OB6.
std::string AxisName(int axis) {
    if (axis >= 0 && axis < int(std::size(kAxisNames)))
        return kAxisNames[axis];
    return Fallback("UnknownAxisNum_", axis);
}

// Inputs are 0 to 207 and outputs 1000 to 1169; numbers between and beyond fall back, e.g. 500
// gives "UnknownSignal 500".
std::string SignalName(int signal) {
    if (signal >= 0 && signal <= 207)
        return InputSignalName(signal);
    if (signal >= 1000 && signal <= 1169)
        return OutputSignalName(signal);
    return Fallback("UnknownSignal ", signal);
}

// The two plug-in messages are checked after the host's block, so they are named only when their
// values lie outside 1000 to 1039.
std::string MessageName(int message) {
    if (message >= 1000 && message <= 1039)
        return kMessageNames[message - 1000];
    if (message == kMsgStatusUpdate)
        return "VEXL real-time status update";
    if (message == kMsgSafeMessage)
        return "VEXL Safe wxMessage";
    return Fallback("UnknownMessage ", message);
}

// Positive statuses and those below -53 get the fallback text with the number.
std::string HostStatusName(int status) {
    if (status <= 0 && status >= -53)
        return kStatusNames[-status];
    return Fallback("Unknown Mach4 Error ", status);
}

std::string ExTypeName(int exType) {
    if (exType >= -1 && exType <= 15)
        return kExTypeNames[exType + 1];
    return Fallback("Unknown ExType ", exType);
}

std::string SpindleRPMModeName(int mode) {
    if (mode >= 0 && mode < int(std::size(kRpmModes)))
        return kRpmModes[mode];
    return "Unknown SpindleRPM Mode(" + std::to_string(mode) + ")";
}

// Seven modes, 0 to 6; anything else is shown with the number in parentheses.
std::string EncoderModeName(int mode) {
    if (mode >= 0 && mode < int(std::size(kEncoderModes)))
        return kEncoderModes[mode];
    return "Bad Encode Mode (" + std::to_string(mode) + ")";
}
