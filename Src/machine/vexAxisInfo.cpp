/*
 * Gathers, for one host axis, its enabled motors and each motor's home and limit masks from the
 * board's signal map, and checks a gantry's slaves against its master. Init resets every field,
 * then reads the axis and its motor slots from the host. It fills parallel per-motor arrays
 * indexed by motorCount, which the accessors read with a bounds check. A host error, an overflow
 * or a disabled motor resets the object and returns false. A disabled axis resets it and returns
 * true, with valid left at 0.
 */
#include "vexAxisInfo.h"

#include <cstring>

#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "NameTables.h"
#include "SafeMessage.h"

namespace {

constexpr const char* kPrefix = "vexAxisInfo::Init() ";
constexpr const char* kPluginName = "VEXL-Zentrel-USB";

// Builds the box text and shows it without waiting; Init calls this after its own Reset and then
// returns false.
void ShowDisabledMotorBox(MINSTANCE inst, int32_t motor, const std::string& axis, bool master) {
    std::string text = std::string("ERROR\n") + "Motor #" + std::to_string(motor) +
                       " is assigned to the '" + axis + "' axis as the " +
                       (master ? "master" : "slave") + " motor.  However, this\n" +
                       "motor is DISABLED.  Mach4 does not always handle this properly\n" +
                       "(i.e. Mach4 will allow motion to be sent to a motor that is disabled).\n" +
                       "\n" +
                       "To fix this, go to Mach's 'Configure' menu, select 'Mach' and then do one\n" +
                       "of two following things:\n" +
                       "(1) Click on the 'Motors' tab and enable this motor, also making sure that\n" +
                       "    it has valid motor tuning parameters\n" + "** OR **\n" +
                       "(2) Click on the 'Axis Mapping' tab and remove this motor from the axis or\n" +
                       "    disable that axis\n" + "\n" + "The " + kPluginName +
                       " plug-in will not allow Mach to be enabled\n" + "until this is corrected.";
    ShowBoxWithoutWaiting(int(inst), wxString::FromUTF8(text.c_str()),
                          "VEXL-Zentrel-USB Motor & Axis Configuration");
}

}  // namespace

// The role table holds three entries per motor: plus limit, minus limit, then home. For example,
// motor 2 reads roles 6, 7 and 8. Motors outside 0..3 get all-zero masks.
MotorSwitches SwitchesOfMotor(DidazIraDevice& device, int motor) {
    MotorSwitches s;
    if (motor < 0 || motor > 3)
        return s;
    const auto map = device.IOSignalMap();
    auto mask = [&](int role) { return proto::GetU32(map.data() + proto::map::kRoleMasks + 4 * role); };
    auto high = [&](int role) { return proto::GetU32(map.data() + proto::map::kActiveHigh + 4 * role); };
    s.plusLimit = mask(3 * motor);
    s.minusLimit = mask(3 * motor + 1);
    s.home = mask(3 * motor + 2);
    // The home input counts as active-low when none of its bits is set in the role's active-high
    // mask. A motor with no home switch is never active-low.
    s.homeActiveLow = s.home != 0 && (high(3 * motor + 2) & s.home) == 0;
    return s;
}

void vexAxisInfo::Reset() {
    valid = 0;
    isHomeable = 0;
    axisId = -1;
    axisName = "NoAxisName";
    std::memset(&hostAxis, 0, sizeof hostAxis);
    motorCount = 0;
    motorRole.fill("NoMotorName");
    motorId.fill(-1);
    for (McMotorInfo& info : motorInfo)
        std::memset(&info, 0, sizeof info);
    homeMask.fill(0);
    homeIdle.fill(0);
    plusLimitMask.fill(0);
    minusLimitMask.fill(0);
    allHaveHomeSwitch = 0;
    slaveHomeSwitchMatch = 0;
    slaveHomePolarityMatch = 0;
    homeSharesLimit = 0;
}

// Out-of-range indices get a placeholder name, MotorId returns -1, and MotorInfo returns a zeroed
// struct, so callers need no bounds check of their own.
std::string vexAxisInfo::RoleName(int index) const {
    if (index < 0 || index >= kMaxMotors)
        return "InvalidSlaveNum_" + std::to_string(index);
    return motorRole[size_t(index)];
}

int32_t vexAxisInfo::MotorId(int index) const {
    return index >= 0 && index < kMaxMotors ? motorId[size_t(index)] : -1;
}

McMotorInfo vexAxisInfo::MotorInfo(int index) const {
    McMotorInfo info;
    std::memset(&info, 0, sizeof info);
    if (index >= 0 && index < kMaxMotors)
        info = motorInfo[size_t(index)];
    return info;
}

bool vexAxisInfo::Init(MINSTANCE inst, int axis, DidazIraDevice& device) {
    Reset();
    // Axes 0..11 are accepted; the bad-axis path returns false with the object already reset.
    if (axis < 0 || axis > 11) {
        vexlLog::Write(LOG_ERROR, "%sinvalid axis '%d', ignored", kPrefix, axis);
        return false;
    }
    vexlLog::Write(LOG_INFO, "%sscanning axis %d", kPrefix, axis);
    axisName = AxisName(axis);
    axisId = axis;
    int sts = mcAxisGetInfoStruct(inst, axis, &hostAxis);
    if (sts != kMcOk) {
        vexlLog::Write(LOG_ERROR, "%serror %d (%s) getting axis %d info", kPrefix, sts,
                       HostStatusName(sts).c_str(), axis);
        Reset();
        return false;
    }
    // A disabled axis is not an error: it returns true, but the object is reset and valid is 0.
    if (!hostAxis.enabled) {
        vexlLog::Write(LOG_INFO, "%saxis %d is disabled, ignoring it", kPrefix, axis);
        Reset();
        return true;
    }
    // Homeable means the axis has a home order and does not home in place.
    isHomeable = hostAxis.homeOrder != 0 && hostAxis.homeInPlace == 0;
    vexlLog::Write(LOG_DEBUG, "%sisHomeable=%d, HomeOrder=%d, HomeInPlace=%d", kPrefix, isHomeable,
                   hostAxis.homeOrder, hostAxis.homeInPlace);
    // These flags start true. A mismatching slave clears a match flag, and any motor without a
    // home mask clears allHaveHomeSwitch.
    allHaveHomeSwitch = 1;
    slaveHomeSwitchMatch = 1;
    slaveHomePolarityMatch = 1;
    homeSharesLimit = 0;
    uint32_t masterHome = 0, masterPlus = 0, masterMinus = 0;
    // Stays -1 until slot 0 is found. Polarity is always 0 or 1, so when slot 0 is empty every
    // slave mismatches.
    int masterPolarity = -1;
    for (int slot = 0; slot < kMaxMotors; ++slot) {
        const int32_t id = hostAxis.motors[slot];
        McMotorInfo info;
        std::memset(&info, 0, sizeof info);
        sts = mcMotorGetInfoStruct(inst, id, &info);
        // An empty slot is skipped, and motorCount counts only found motors, so the array index i
        // can differ from slot.
        if (sts == kMcMotorNotFound)
            continue;
        if (sts != kMcOk) {
            vexlLog::Write(LOG_ERROR, "%saxis %d, motor %d, id %d, ERROR %d (%s)", kPrefix, axis,
                           slot, id, sts, HostStatusName(sts).c_str());
            Reset();
            return false;
        }
        vexlLog::Write(LOG_DEBUG, "%saxis %d found motor %d (id %d)", kPrefix, axis, slot, id);
        if (motorCount >= kMaxMotors) {
            vexlLog::Write(LOG_ERROR, "ERROR: %strying to store motor index %d, max %d, aborting",
                           kPrefix, motorCount, kMaxMotors);
            Reset();
            return false;
        }
        if (!info.enabled) {
            // The name is copied before Reset overwrites axisName.
            const std::string name = axisName;
            Reset();
            ShowDisabledMotorBox(inst, id, name, slot == 0);
            return false;
        }
        const size_t i = size_t(motorCount);
        motorId[i] = id;
        motorInfo[i] = info;
        // The host's motor id is used as the board's motor index; ids outside 0..3 get no
        // switches.
        const MotorSwitches sw = SwitchesOfMotor(device, id);
        homeMask[i] = sw.home;
        // homeIdle keeps the home mask only for active-low home inputs, and is 0 otherwise.
        homeIdle[i] = sw.homeActiveLow ? sw.home : 0;
        plusLimitMask[i] = sw.plusLimit;
        minusLimitMask[i] = sw.minusLimit;
        const int polarity = sw.homeActiveLow ? 1 : 0;
        if (slot == 0) {
            motorRole[i] = "Master";
            masterHome = sw.home;
            masterPolarity = polarity;
            masterPlus = sw.plusLimit;
            masterMinus = sw.minusLimit;
        } else {
            motorRole[i] = "Slave " + std::to_string(slot);
            // Each motor of a gantry homes on its own switch, which is what
            // squares it; only a motor without a home input cannot match.
            if (sw.home != masterHome && (sw.home == 0 || masterHome == 0)) {
                vexlLog::Write(LOG_ERROR, "%sslave %d home swt 0x%x != master 0x%x", kPrefix, slot,
                               sw.home, masterHome);
                slaveHomeSwitchMatch = 0;
            } else if (sw.home != masterHome) {
                vexlLog::Write(LOG_INFO, "%sslave %d homes on its own switch 0x%x, master on 0x%x",
                               kPrefix, slot, sw.home, masterHome);
            }
            if (polarity != masterPolarity) {
                vexlLog::Write(LOG_ERROR, "%sslave %d home swt pol %d != master pol %d", kPrefix,
                               slot, polarity, masterPolarity);
                slaveHomePolarityMatch = 0;
            }
        }
        // Only the first matching case is logged and flagged. A motor without a home switch skips
        // the limit-sharing checks entirely.
        if (sw.home == 0) {
            allHaveHomeSwitch = 0;
        } else if (sw.home == sw.minusLimit || sw.home == sw.plusLimit) {
            vexlLog::Write(LOG_WARNING, "%saxis motor %d homeswt (0x%x) same as limit (minus 0x%x, plus 0x%x)",
                           kPrefix, slot, sw.home, sw.minusLimit, sw.plusLimit);
            homeSharesLimit = 1;
        } else if ((sw.minusLimit != 0 && sw.minusLimit == masterHome) ||
                   (sw.plusLimit != 0 && sw.plusLimit == masterHome)) {
            vexlLog::Write(LOG_WARNING,
                           "%saxis master homeswt (0x%x) same as axis motor %d limit (minus 0x%x, plus 0x%x)",
                           kPrefix, masterHome, slot, sw.minusLimit, sw.plusLimit);
            homeSharesLimit = 1;
        } else if (sw.home == masterMinus || sw.home == masterPlus) {
            vexlLog::Write(LOG_WARNING,
                           "%saxis motor %d homeswt (0x%x) same as master limit (minus 0x%x, plus 0x%x)",
                           kPrefix, slot, sw.home, masterMinus, masterPlus);
            homeSharesLimit = 1;
        }
        ++motorCount;
    }
    // valid is set only after every slot was read without error.
    valid = 1;
    return true;
}
