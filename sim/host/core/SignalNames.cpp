/*
 * Turns a signal number into its display name from fixed number ranges. Each range either builds
 * the name from the offset within it or indexes a name table from its first number. A number that
 * falls in no range, negatives included, gives "UnknownSignal " followed by the number.
 */
#include "SignalNames.h"

#include "HostApiRecords.h"

namespace {

// Holds 35 names, one for each number from 161 to 195; for example, 164 is "E-Stop". The count
// must stay equal to the size of the range that indexes it.
const char* const kInputs161[] = {"Probe",
                                  "Index",
                                  "Limit Override",
                                  "E-Stop",
                                  "THC On",
                                  "THC Up",
                                  "THC Down",
                                  "Timing",
                                  "Jog X+",
                                  "Jog X-",
                                  "Jog Y+",
                                  "Jog Y-",
                                  "Jog Z+",
                                  "Jog Z-",
                                  "Jog A+",
                                  "Jog A-",
                                  "Jog B+",
                                  "Jog B-",
                                  "Jog C+",
                                  "Jog C-",
                                  "Spindle At Speed",
                                  "Spindle At Zero",
                                  "Probe1",
                                  "Probe2",
                                  "Probe3",
                                  "Motion Inhibit",
                                  "Jog Inhibit",
                                  "MPG Inhibit",
                                  "Tool Skip",
                                  "Tool Life Override",
                                  "Tool Group Reset",
                                  "User Interrupt",
                                  "Tool Retract",
                                  "Path Selection (ISIG_HEAD)",
                                  "No Wait"};

// Holds 38 names for 1114 through 1151; for example, 1120 is "Machine Enabled".
const char* const kOutputs1114[] = {"GCode Running",
                                    "Feed Hold",
                                    "Block Delete",
                                    "Single Block",
                                    "Reverse Run",
                                    "Opt Stop",
                                    "Machine Enabled",
                                    "Tool Change",
                                    "Dist To Go",
                                    "Machine Coord",
                                    "Softlimits On",
                                    "Jog Inc",
                                    "Jog Cont",
                                    "Jog Enabled",
                                    "Jog MPG",
                                    "X Homed",
                                    "Y Homed",
                                    "Z Homed",
                                    "A Homed",
                                    "B Homed",
                                    "C Homed",
                                    "Dwell",
                                    "Toolpath Mouse Down",
                                    "Limit Override",
                                    "Charge Pump #1",
                                    "Charge Pump #2",
                                    "Current Hi/Low",
                                    "Spindle On",
                                    "Spindle Fwd",
                                    "Spindle Rev",
                                    "Coolant On",
                                    "Mist On",
                                    "Digitize Trigger",
                                    "Alarm",
                                    "Part Finished",
                                    "Tool Change B",
                                    "Waiting Signal",
                                    "Retract"};

// Gives the axis letters for 1000..1017, which come in groups of three per axis.
const char* const kAxes[] = {"X", "Y", "Z", "A", "B", "C"};

} // namespace

std::string SignalName(int32_t n) {
    const std::string num = std::to_string(n);
    if (n == 0)
        return "Undefined Input Signal(0)";
    // The input numbers start at zero: 1 gives "Input #0" and 64 gives "Input #63".
    if (n >= 1 && n <= 64)
        return "Input #" + std::to_string(n - 1);
    // The same offset scheme is used for the home, plus and minus limits of motors 0..31; 65 gives
    // "Motor 0 Home" and 160 gives "Motor 31 --".
    if (n >= 65 && n <= 96)
        return "Motor " + std::to_string(n - 65) + " Home";
    if (n >= 97 && n <= 128)
        return "Motor " + std::to_string(n - 97) + " ++";
    if (n >= 129 && n <= 160)
        return "Motor " + std::to_string(n - 129) + " --";
    if (n >= 161 && n <= 195)
        return kInputs161[n - 161];
    // The numbers alternate plus and minus per motor from 1: 196 gives "OB Motor 1 ++", and 207
    // gives (11 / 2 + 1) with 11 % 2 = 1, so "OB Motor 6 --".
    if (n >= 196 && n <= 207)
        return "OB Motor " + std::to_string((n - 196) / 2 + 1) +
               ((n - 196) % 2 == 0 ? " ++" : " --");
    // Plus and minus follow the letter with no space, while Home has a leading space: 1000 gives
    // "X++", 1002 gives "X Home", and 1017 gives "C Home".
    if (n >= 1000 && n <= 1017) {
        static const char* const kSuffix[] = {"++", "--", " Home"};
        return std::string(kAxes[(n - 1000) / 3]) + kSuffix[(n - 1000) % 3];
    }
    // 1018 gives "Enable #0" and 1049 gives "Enable #31"; the outputs below likewise run from
    // "Output #0" at 1050 to "Output #63" at 1113.
    if (n >= 1018 && n <= 1049)
        return "Enable #" + std::to_string(n - 1018);
    if (n >= 1050 && n <= 1113)
        return "Output #" + std::to_string(n - 1050);
    if (n >= 1114 && n <= 1151)
        return kOutputs1114[n - 1114];
    // 1152 gives "OB1++". 1163 is caught before the formula, which would give "OB4 Home", and so
    // it reads "OB4 home".
    if (n >= 1152 && n <= 1169) {
        if (n == 1163)
            return "OB4 home";
        static const char* const kSuffix[] = {"++", "--", " Home"};
        return "OB" + std::to_string((n - 1152) / 3 + 1) + kSuffix[(n - 1152) % 3];
    }
    return "UnknownSignal " + num;
}
