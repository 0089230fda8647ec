/*
 * Turns the user's encoder settings into the encoder byte and line count of the board's
 * configuration packet, checks the host's MPG set-up, and copies the board's count into two host
 * registers on each update. ScanEncoderCfg and ScanMPGConfig return true when enabling must be
 * refused, and they show one box per problem instead of stopping at the first. ScanMPGConfig
 * records whether the encoder register feeds an MPG. UpdateEncoder reads that flag through
 * DecideEncoderEdit, so the scan must run before edits are judged. ThreadingStart compares the
 * board's measured spindle speed with the host's commanded speed and disables the machine on any
 * refusal.
 */
#include "EncoderControl.h"

#include "DebugLog.h"
#include "HostCallReport.h"
#include "DidazIraDevice.h"
#include "MachineBoxes.h"
#include "MachineLayout.h"
#include "NameTables.h"
#include "NumberText.h"
#include "StatusNames.h"
#include "StatusSnapshot.h"
#include "vexlMotion.h"

namespace {

constexpr const char* kCaption = "VEXL-Zentrel-USB Plug-In";
constexpr const char* kConfig = "Config_Encoder ";
constexpr const char* kThreading = "ThreadingStart(): ";

// One row per encoder mode, indexed by the mode number. type and indexMode go into the packet's
// encoder byte, needsIndex requires a mapped Index input, and syntheticIndex only produces a
// warning when one is mapped.
struct EncoderModeRow {
    uint8_t type;
    uint8_t indexMode;
    bool needsIndex;
    bool syntheticIndex;
};
// Modes 0..6: "Single Track w/Index" counts its index itself (index mode 0)
// but still needs the input.
constexpr EncoderModeRow kModes[] = {
    {0, 0, false, false}, {1, 0, false, false}, {1, 1, true, false}, {2, 0, false, false},
    {2, 0, true, false},  {1, 2, false, true},  {2, 2, false, true},
};

constexpr const char* kBadModeBox =
    "INTERNAL ERROR:\n\nInvalid encoder mode, resetting to 'No Encoder'.\n\nIf you were using the "
    "encoder interface, you need to re-enable it\nby going to the Configure->Plugins menu and "
    "selecting the\nVEXL-Zentrel-USB plug-in.  Then click on the 'Encoder Config' tab\nand enter "
    "the correct configuration settings.\n";

constexpr const char* kNoIndexBox =
    "ERROR:\n\nThe Encoder interface is configured to use the INDEX input.\nHowever, there is no "
    "Zentrel input pin mapped to that input.\n\nTo correct this, do one of the following:\n(1) Go "
    "to the Configure->Mach dialog, click on the 'Input Signals'\n    tab and map one of the "
    "VEXL-Zentrel-USB's input pins to the\n    Mach4 'Index' signal.  Or...\n(2) Go to the "
    "plug-in configuration dialog and change the Encoder\n    mode to something that does not "
    "require an index signal.\n\nThe VEXL-Zentrel-USB plug-in will not allow Mach to be "
    "enabled\nuntil this is corrected.";

constexpr const char* kSyntheticIndexBox =
    "WARNING:\n\nThe Encoder interface is configured to use a synthetic (i.e.\nimaginary) INDEX "
    "signal. However, there is a Zentrel input pin mapped\nto the Mach4 'Index' input signal.  "
    "This 'Index' input signal will be\nignored as far as the encoder is concerned.\n\nThis "
    "warning message will appear every time you exit one of the\nconfiguration dialogs, or when "
    "you start Mach4.  To get rid of this\nwarning message, do one of the following:\n(1) Go to "
    "the Configure->Mach dialog, click on the 'Input Signals'\n    tab and disable the Mach4 "
    "'Index' signal.  Or...\n(2) Go to the plug-in configuration dialog and change the Encoder "
    "mode\n    to something that requires a physical (non-synthetic) index signal.\n";

std::string MpgBox(int mpg) {
    return std::string("ERROR:\n") + "\n" + "MPG #" + std::to_string(mpg) +
           " is configured with either the 'Accel %' or 'Velocity %'\n" +
           "fields set to zero.  This will cause irratic jogging motion.\n" + "\n" +
           "To correct this, do the following:\n" +
           "(1) Go to the Configure->Mach dialog, click on the 'MPGs' tab.\n" +
           "(2) Change the 'Accel %' and 'Velocity %' fields to non-zero values.\n" + "\n" +
           "The VEXL-Zentrel-USB plug-in will not allow Mach to be enabled\n" +
           "until this is corrected.";
}

// Going by kModes, the modes left out are 0 (type 0) and 2 and 4, the two that need a physical
// Index input; every other mode accepts a typed count.
bool ModeTakesEdits(int32_t mode) { return mode == 1 || mode == 3 || mode == 5 || mode == 6; }

}  // namespace

// The mode is checked first, so mode 0 with an MPG mapping still gives RefuseMode. The MPG refusal
// applies only while the machine is enabled.
EncoderEdit DecideEncoderEdit(int32_t mode, bool mappedToMpg, bool machineEnabled) {
    if (!ModeTakesEdits(mode))
        return EncoderEdit::RefuseMode;
    if (mappedToMpg && machineEnabled)
        return EncoderEdit::RefuseMappedToMpg;
    return EncoderEdit::Accept;
}

bool ScanEncoderCfg(MINSTANCE boxInst, EncoderSettings& s, DidazIraDevice& device) {
    bool error = false;
    // A bad mode is reset in the caller's settings and scanning goes on with mode 0; it does not
    // by itself make the result true.
    if (s.mode < 0 || s.mode > 6) {
        ShowMachineBox(boxInst, kBadModeBox, kCaption);
        vexlLog::Write(LOG_ERROR, "ScanEncoderCfg bad mode %d, reset to NONE", s.mode);
        s.mode = 0;
    }
    const EncoderModeRow& row = kModes[s.mode];
    const bool indexMapped = device.SignalRoleMask(proto::map::kRoleIndex) != 0;
    // A missing Index input blocks enabling, while a mapped Index under a synthetic-index mode
    // only shows the warning.
    if (row.needsIndex && !indexMapped) {
        ShowMachineBox(boxInst, kNoIndexBox, kCaption);
        error = true;
    }
    if (row.syntheticIndex && indexMapped)
        ShowMachineBox(boxInst, kSyntheticIndexBox, kCaption);
    // Type 1 takes the reversed setting and type 2 takes the tachometer polarity; type 0 always
    // writes 0 here.
    uint8_t reversed = 0;
    if (row.type == 1)
        reversed = s.reversed != 0;
    else if (row.type == 2)
        reversed = s.tachActiveLow != 0;
    vexlLog::Write(LOG_INFO, "%smode %d, indexmode %d", kConfig, row.type, row.indexMode);
    // Clamped to the 16-bit field: -5 becomes 0 and 70000 becomes 65535.
    const int32_t lines = s.lineCount < 0 ? 0 : s.lineCount > 65535 ? 65535 : s.lineCount;
    vexlLog::Write(LOG_INFO, "%sresolution %d", kConfig, lines);
    vexlLog::Write(LOG_INFO, "%sreversed %d", kConfig, reversed);
    ConfigPacket& cfg = device.Config();
    // Mode 2, for example, gives type 1 with index mode 1 shifted into place, plus the reversed
    // flag when it is set.
    cfg.SetU8At(proto::cfg::kEncoder,
                uint8_t(row.type | row.indexMode << proto::cfg::kEncoderIndexShift |
                        (reversed ? proto::cfg::kEncoderReversed : 0)));
    cfg.SetU16At(proto::cfg::kEncoderLines, uint16_t(lines));
    return error;
}

// device and host are held by reference and must outlive the encoder. A register handle of 0 makes
// the matching writes in UpdateEncoder skip.
vexlEncoder::vexlEncoder(MINSTANCE inst, MINSTANCE boxInst, DidazIraDevice& device,
                         MotionHost& host, HMCREG mpgReg, HMCREG droReg)
    : m_inst(inst), m_boxInst(boxInst), m_device(device), m_host(host), m_mpgReg(mpgReg),
      m_droReg(droReg) {}

bool vexlEncoder::ScanMPGConfig() {
    bool error = false;
    // Cleared first so that a mapping removed since the last scan no longer counts.
    m_mappedToMpg = false;
    for (int mpg = 0; mpg < kMcMaxMpgs; ++mpg) {
        int32_t enabled = -1;
        const std::string section = "Mpg" + std::to_string(mpg);
        // The default of -1 makes an MPG that is missing from the profile count as disabled, the
        // same as an explicit 0.
        mcProfileGetInt(m_inst, section.c_str(), "Enabled", &enabled, -1);
        if (enabled <= 0)
            continue;
        // Both start at 0.0, so a value the host does not fill in fails the zero check below;
        // Report only logs failures.
        double accel = 0.0, rate = 0.0;
        Report("ScanMPGConfig mcMpgGetAccel", mcMpgGetAccel(m_inst, mpg, &accel));
        Report("ScanMPGConfig mcMpgGetRate", mcMpgGetRate(m_inst, mpg, &rate));
        if (accel == 0.0 || rate == 0.0) {
            ShowMachineBox(m_boxInst, MpgBox(mpg), kCaption);
            error = true;
        }
        HMCREG reg = 0;
        Report("ScanMPGConfig mcMpgGetEncoderReg", mcMpgGetEncoderReg(m_inst, mpg, &reg));
        // The nonzero test keeps an MPG with no encoder register from matching when this encoder
        // has none either. Every enabled MPG is still checked after a match.
        if (reg != 0 && reg == m_mpgReg) {
            vexlLog::Write(LOG_INFO, "Found encoder mapped to MPG %d", mpg);
            m_mappedToMpg = true;
        }
    }
    return error;
}

void vexlEncoder::UpdateEncoder(int32_t mode, bool machineEnabled) {
    // Starts at the last count, so when there is no DRO register no edit is ever seen.
    int32_t typed = m_lastCount;
    if (m_droReg != 0)
        mcRegGetValueLong(m_droReg, &typed);
    // After any edit, requested forces the DRO register to be rewritten, so a refused value is
    // replaced by the board's count. After a successful set, setOk forces the MPG register to be
    // rewritten too.
    bool requested = false, setOk = false;
    if (typed != m_lastCount) {
        requested = true;
        const std::string name = EncoderModeName(mode);
        const EncoderEdit edit = DecideEncoderEdit(mode, m_mappedToMpg, machineEnabled);
        if (edit == EncoderEdit::RefuseMappedToMpg) {
            // The count drives the MPG: a jump would jog the machine.
            vexlLog::Write(LOG_WARNING,
                           "Encoder position change IGNORED, mapped to MPG, new %ld, old %d, "
                           "EncMode %d (%s)",
                           long(typed), m_lastCount, mode, name.c_str());
            vexlLog::StatusLine(m_inst,
                                "Encoder is mapped to an MPG, disable Mach4 then change encoder value");
        } else if (edit == EncoderEdit::RefuseMode) {
            vexlLog::Write(LOG_WARNING,
                           "Encoder position change IGNORED, new %ld, old %d, EncMode %d (%s)",
                           long(typed), m_lastCount, mode, name.c_str());
            vexlLog::StatusLine(m_inst, std::string("Encoder ") +
                                            (mode == 0 ? "disabled" : "mode has index") +
                                            ", cannot set Encoder Position");
        } else {
            vexlLog::Write(LOG_INFO, "Encoder position changed, new %ld, old %d", long(typed),
                           m_lastCount);
            const int sts = m_device.Encoder_SetPosition(typed);
            if (sts == 0) {
                setOk = true;
            } else {
                const std::string text = "Error " + std::to_string(sts) + " (" +
                                         DeviceStatusName(sts) + ") setting encoder value";
                vexlLog::WriteText(text, LOG_ERROR);
                vexlLog::StatusLine(m_inst, text);
            }
        }
    }
    // Example: the last count is 100, the user types 500 and is refused, and the board still
    // reports 100; only the DRO register is written, back to 100. If the set succeeds but the
    // board still reports 100 this tick, both registers get 100.
    const int32_t count = m_device.EncoderCount();
    if ((count != m_lastCount || setOk) && m_mpgReg != 0)
        Report("UpdateEncoder mcRegSetValueLong(Encoder&MPG)", mcRegSetValueLong(m_mpgReg, count));
    if ((count != m_lastCount || requested) && m_droReg != 0)
        Report("UpdateEncoder mcRegSetValueLong(EncoderDRO)", mcRegSetValueLong(m_droReg, count));
    m_lastCount = count;
}

// Only RPM modes 3 and 4 are accepted. Every refusal logs, shows a status line and disables the
// machine through the host before returning false.
bool vexlEncoder::ThreadingStart(const ThreadingLimits& limits) {
    vexlLog::Write(LOG_INFO, "Start THREADING motion");
    if (limits.rpmMode != 3 && limits.rpmMode != 4) {
        const std::string name = SpindleRPMModeName(limits.rpmMode);
        vexlLog::Write(LOG_ERROR, "%stheading not supported in Spindle RPM mode %d (%s), aborted",
                       kThreading, limits.rpmMode, name.c_str());
        vexlLog::StatusLine(m_inst, "Threading not supported with RPM measurement mode '" + name +
                                        "'");
        m_host.DisableMachine("RPM mode thead error");
        return false;
    }
    double cmd = 0.0;
    const int sts = mcSpindleGetCommandRPM(m_inst, &cmd);
    if (sts != kMcOk) {
        Report("threading GetCommandRPM", sts);
        // A failed command read gives -1, which with the default percentages makes both bounds
        // negative, so any measured speed of zero or more is refused.
        cmd = -1.0;
    }
    const StatusSnapshot status = m_device.GetStatus();
    // An invalid status counts as 0 RPM; with a positive commanded speed it fails the check and
    // gets the missing-index text.
    const double actual = status.valid ? double(status.spindleRpm) : 0.0;
    const int high = 100 + limits.highPercent;
    const int low = 100 - limits.lowPercent;
    // With the defaults (high 25, low 50) and 1000 RPM commanded, the allowed window is 500 to
    // 1250 RPM.
    const double minimum = cmd * low / 100.0;
    const double maximum = high / 100.0 * cmd;
    // Also refuses a measurement that is not a number.
    if (!(actual <= maximum && actual >= minimum)) {
        vexlLog::Write(LOG_ERROR,
                       "%sRPM Error at start of threading, cmd %f, actual %f, allowed %f to %f RPM",
                       kThreading, cmd, actual, minimum, maximum);
        std::string text;
        // The first matching case wins: under 5 RPM blames the index, under 10 names the floor,
        // then come below or above the window. For example, 400 RPM against a 500 minimum gets the
        // "< 50%" text.
        if (actual < 5)
            text = "Spindle index missing or RPM too low, cannot thread (RPM=" +
                   NumberText(actual) + ")";
        else if (actual < 10)
            text = "Threading not supported below " + std::to_string(10) +
                   " RPM, RPM=" + NumberText(actual) + ")";
        else if (actual < minimum)
            text = "Cannot thread, RPM (" + NumberText(actual) + ") < " + std::to_string(low) +
                   "% of commanded RPM (" + NumberText(cmd) + ")";
        else
            text = "Cannot thread, RPM (" + NumberText(actual) + ") > " + std::to_string(high) +
                   "% of commanded RPM (" + NumberText(cmd) + ")";
        vexlLog::StatusLine(m_inst, text);
        m_host.DisableMachine("RPM thead error");
        return false;
    }
    // The threading start is sent to the board only after the speed check passes; a failed send
    // also disables the machine.
    if (!m_device.AddMoveDataStartThreading()) {
        vexlLog::Write(LOG_ERROR, "%sError sending start of threading", kThreading);
        vexlLog::StatusLine(m_inst, "Error starting THREADING motion");
        m_host.DisableMachine("EX_THREAD");
        return false;
    }
    return true;
}
