/*
 * Checks the host's motor and axis set-up before enabling and fills the per-motor fields of the
 * board's configuration packet. ScanMotorCfg and ScanAxisConfig return true when enabling must be
 * refused; they show a box or status line for each problem and carry on with the rest.
 * AxisMotorMasters turns the axes that ScanAxisConfig filled into a slave-to-master table for the
 * four motors.
 */
#include "MachineScans.h"

#include <cstdio>

#include "ConfigPacket.h"
#include "DebugLog.h"
#include "MachineBoxes.h"
#include "NumberText.h"
#include "DidazIraDevice.h"
#include "NameTables.h"
#include "SafeMessage.h"
#include "Saturate.h"

namespace {

constexpr const char* kMotorPrefix = "ScanMotorCfg: ";
constexpr const char* kAxisPrefix = "ScanAxisConfig() ";
constexpr const char* kPluginName = "VEXL-Zentrel-USB";
constexpr const char* kConfigCaption = "VEXL-Zentrel-USB Configuration";
// Indexed by the step/dir mode number, 0 to 2; any other number is logged as "Unknown".
const char* const kStepDirModeNames[] = {"General Outputs", "Step on Even Pins",
                                         "Step on Odd Pins"};

std::string G(double value) { return NumberText(value); }

// Forwards to ShowMachineBox, so no box here is waited for.
void Box(MINSTANCE inst, const std::string& text, const char* caption) {
    ShowMachineBox(inst, text, caption);
}

void ShowAccelerationBox(MINSTANCE inst, int motor, double accel) {
    Box(inst,
        std::string("ERROR\n") + "Motor #" + std::to_string(motor) + " acceleration is set to " +
            G(accel) + ", and this is not valid.\n" +
            "The acceleration must be greater than zero.\n" + "\n" +
            "Please change the motor's acceleration in the Configure->Mach 'Motors' tab.\n" +
            "\n" + "The " + kPluginName + " plug-in will not allow Mach\n" +
            "to be enabled until this is corrected.",
        kConfigCaption);
}

void ShowStepRateBox(MINSTANCE inst, int motor, double maxVel, int width, double maxRate) {
    Box(inst,
        std::string("ERROR\n") + "Motor #" + std::to_string(motor) + " max velocity (" +
            G(maxVel) + " steps/sec) is higher than we\n" + "can attain with a step pulse width of " +
            std::to_string(width) + " microseconds\n" + "(which gives a  max step rate of " +
            G(maxRate) + " steps/sec).\n" + "\n" +
            "Please change either the motor's max velocity (in the\n" +
            "Configure->Mach 'Motors' tab) or the motor's step pulse\n" +
            "width (in the Configure->Plugins, Configure " + kPluginName + "\n" +
            "then the 'Motor Config' tab).\n" + "\n" + "The " + kPluginName +
            " plug-in will not allow Mach\n" + "to be enabled until this is corrected.",
        kConfigCaption);
}

// i indexes the axis's motor list, and the text names both the slave's id and the first motor's
// id.
void ShowSlaveMismatchBox(MINSTANCE inst, const vexAxisInfo& axis, int i) {
    Box(inst,
        std::string("ERROR\n") + " The VEXL-Zentrel-USB" +
            " Plug-In requires that all slaved motors on an axis\n" +
            "have the same motor tuning parameters as the 'master' motor for that axis.\n" +
            "The " + axis.axisName + " axis slave motor '" + axis.RoleName(i) + "' (Motor" +
            std::to_string(axis.MotorId(i)) + ") has a different configuration than\n" +
            "the master (Motor0).\n" + "\n" +
            "Please go to the 'Configure->Mach' menu, click on the 'Motors' tab\n" +
            "and change the following settings so that they are the same on both\n" + "Motor" +
            std::to_string(axis.MotorId(0)) + " and Motor" + std::to_string(axis.MotorId(i)) +
            "\n" + "\n" + "   * Counts Per Unit\n" + "   * Velocity\n" + "   * Acceleration\n" +
            "\n" + "The " + kPluginName + " plug-in will not allow Mach to be enabled\n" +
            "until this is corrected.",
        "VEXL-Zentrel-USB Slave Axis Configuration");
}

}  // namespace

// Covers motors 0 to 3 only. A failed info read marks an error and skips the checks, but the
// step/dir mode, step polarity and pulse width below are still written for that motor.
bool ScanMotorCfg(MINSTANCE inst, MINSTANCE boxInst, const MotorOutputSettings& settings,
                  ConfigPacket& config) {
    bool error = false;
    for (int motor = 0; motor < 4; ++motor) {
        McMotorInfo info{};
        const int sts = mcMotorGetInfoStruct(inst, motor, &info);
        if (sts != kMcOk) {
            vexlLog::Write(LOG_ERROR, "%serror %d (%s) retrieving motor %d info, motor cfg not set",
                           kMotorPrefix, sts, HostStatusName(sts).c_str(), motor);
            vexlLog::StatusLine(inst, "Unable to configure motor # " + std::to_string(motor) +
                                            ", error '" + HostStatusName(sts) + "'");
            error = true;
        } else if (!info.enabled) {
            vexlLog::Write(LOG_INFO, "%smotor %d is disabled, ignoring Mach4 config", kMotorPrefix,
                           motor);
            config.SetDirPolarity(motor, 0);
            vexlLog::Write(LOG_DEBUG, "Config_MotorDirPolarity: motor %d, pol %u", motor, 0u);
            config.SetAcceleration(motor, 20000);
            vexlLog::Write(LOG_DEBUG, "Config_MotorAccel: motor %d, accel %f", motor, 20000.0);
        } else {
            const uint8_t pol = info.reverse != 0 ? 1 : 0;
            config.SetDirPolarity(motor, pol);
            vexlLog::Write(LOG_DEBUG, "Config_MotorDirPolarity: motor %d, pol %u", motor, unsigned(pol));
            // Written as a negated test so that a NaN acceleration is refused too; the value is
            // still written to the packet just after.
            if (!(info.maxAccel > 0.0)) {
                vexlLog::Write(LOG_ERROR, "%smotor %d max accel %f is not valid, it must be > 0",
                               kMotorPrefix, motor, info.maxAccel);
                ShowAccelerationBox(boxInst, motor, info.maxAccel);
                error = true;
            }
            config.SetAcceleration(motor, SaturatedInt32(info.maxAccel));
            vexlLog::Write(LOG_DEBUG, "Config_MotorAccel: motor %d, accel %f", motor, info.maxAccel);
            const int width = settings.pulseWidthUs[size_t(motor)];
            // A 4 us width gives 1 / (2 × 4e-6) = 125000 steps/sec. A width of 0 or less gives 0,
            // so any positive max velocity is refused.
            const double maxRate = width > 0 ? 1.0 / (2.0 * width * 0.000001) : 0.0;
            vexlLog::Write(LOG_DEBUG, "%smotor %d CountsPer %f MaxVel %f pwidth %d", kMotorPrefix,
                           motor, info.countsPerUnit, info.maxVelocity, width);
            if (info.maxVelocity > maxRate) {
                vexlLog::Write(LOG_ERROR, "%smotor %d max step rate %f too high for pwidth %d",
                               kMotorPrefix, motor, info.maxVelocity, width);
                ShowStepRateBox(boxInst, motor, info.maxVelocity, width, maxRate);
                error = true;
            }
        }
        // Written for every motor, including disabled ones and ones whose info could not be read.
        const int mode = settings.stepDirMode[size_t(motor)];
        config.SetStepDirMode(motor, uint8_t(mode));
        vexlLog::Write(LOG_DEBUG, "Config_MotorStepDirMode: motor %d, mode %d (%s)", motor, mode,
                       mode >= 0 && mode <= 2 ? kStepDirModeNames[mode] : "Unknown");
        const uint8_t stepPol = settings.stepPolarity[size_t(motor)] != 0 ? 1 : 0;
        config.SetStepPolarity(motor, stepPol);
        vexlLog::Write(LOG_DEBUG, "Config_MotorStepPolarity: motor %d, pol %u", motor, unsigned(stepPol));
        const uint8_t width = uint8_t(settings.pulseWidthUs[size_t(motor)]);
        config.SetPulseWidth(motor, width);
        vexlLog::Write(LOG_DEBUG, "Config_MotorStepPulseWidth: motor %d, width %u us", motor,
                       unsigned(width));
    }
    return error;
}

// Reads each of the host's axes; an axis that fails to read marks an error and is skipped.
bool ScanAxisConfig(MINSTANCE inst, DidazIraDevice& device,
                    std::array<vexAxisInfo, kMcMaxAxes>& axes) {
    bool error = false;
    for (int a = 0; a < kMcMaxAxes; ++a) {
        vexAxisInfo& axis = axes[size_t(a)];
        if (!axis.Init(inst, a, device)) {
            vexlLog::Write(LOG_ERROR, "%serror retrieving axis %d info, axis cfg not set", kAxisPrefix, a);
            vexlLog::StatusLine(inst, "Unable to read " + AxisName(a) + " axis configuration");
            error = true;
            continue;
        }
        // Only homeable axes with slaves are compared. Each slave must match the first motor
        // exactly in counts per unit, velocity and acceleration, and every mismatch shows its own
        // box.
        if (!axis.isHomeable || axis.motorCount <= 1)
            continue;
        const McMotorInfo& master = axis.motorInfo[0];
        for (int i = 1; i < axis.motorCount; ++i) {
            const McMotorInfo& slave = axis.motorInfo[size_t(i)];
            if (slave.countsPerUnit == master.countsPerUnit &&
                slave.maxVelocity == master.maxVelocity && slave.maxAccel == master.maxAccel)
                continue;
            vexlLog::Write(LOG_ERROR,
                           "%saxis %d motor %d and %d mismatch, CountsPer %f/%f, MaxVel %f/%f, MaxAcc %f/%f",
                           kAxisPrefix, a, 0, i, master.countsPerUnit, slave.countsPerUnit,
                           master.maxVelocity, slave.maxVelocity, master.maxAccel, slave.maxAccel);
            ShowSlaveMismatchBox(inst, axis, i);
            error = true;
        }
    }
    return error;
}

// Maps each motor 0..3 to the motor it follows. An entry keeps its value from kNoMasters unless
// some valid axis lists that motor as a slave.
MotorMasters AxisMotorMasters(const std::array<vexAxisInfo, kMcMaxAxes>& axes) {
    MotorMasters masters = kNoMasters;
    for (const vexAxisInfo& axis : axes) {
        if (!axis.valid || axis.motorCount < 2)
            continue;
        const int32_t master = axis.motorId[0];
        // A master outside motors 0..3 leaves its whole axis out.
        if (master < 0 || master > 3)
            continue;
        // Also bounded by kMaxMotors, so a larger motorCount reads no further than the array.
        // Example: an axis with motors 0 and 2 sets entry 2 to 0. A motor listed as a slave on two
        // axes takes the later axis's master, and a slave equal to its master is skipped.
        for (int i = 1; i < axis.motorCount && i < vexAxisInfo::kMaxMotors; ++i) {
            const int32_t slave = axis.motorId[size_t(i)];
            if (slave >= 0 && slave <= 3 && slave != master)
                masters[size_t(slave)] = int8_t(master);
        }
    }
    return masters;
}
