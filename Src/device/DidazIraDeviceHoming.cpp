// The board's homing queue: one slot per motor holding the motor's HOME
// packet. A motor is set up, queued on the board, the queue started, and
// once the board reports the motor's homing ended, released with a
// motor-done request. Callers serialise through the homing owner's lock;
// the slot lock only keeps the slots whole against a second caller.
#include <cstring>

#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "MachineLayout.h"
#include "PacketStatusNames.h"

namespace {

namespace hm = proto::home;

// An id that names no slot.
bool BadMotor(int motor) {
    // Valid ids are 0 to 3, one for each of the four slots that every other method indexes with
    // the id.
    return motor < 0 || motor > 3;
}

// The motor-done request: the queued request with direction, velocity and
// acceleration 0.
void MakeMotorDone(std::array<uint8_t, hm::kSize>& packet) {
    // Only these three fields are zeroed, so the motor id, steps per inch, back-off and clearance
    // fields stay as they were queued and the request names the same motor.
    proto::PutI32(packet.data() + hm::kDirection, 0);
    proto::PutI32(packet.data() + hm::kVelocity, 0);
    proto::PutI32(packet.data() + hm::kAcceleration, 0);
}

} // namespace

// Resets one slot to a HOME packet holding only the command word. Callers must already hold
// m_homingLock. A slot still in use is left untouched, which is why Homing_ReleaseMotor clears
// inUse before calling this.
void DidazIraDevice::Homing_InitMotor(int motor) {
    if (BadMotor(motor)) {
        vexlLog::Write(LOG_ERROR, "Homin_InitMotor() invalid motor %d", motor);
        return;
    }
    HomingSlot& slot = m_homingSlots[size_t(motor)];
    if (slot.inUse) {
        vexlLog::Write(LOG_WARNING, "Could not init homing queue motr %d, in use", motor);
        return;
    }
    slot.queued = 0;
    slot.packet.fill(0);
    proto::PutU32(slot.packet.data(), proto::kHOME);
}

// Runs under the lock for all four slots; any slot still in use keeps its packet.
void DidazIraDevice::InitHomingQueue() {
    std::lock_guard<std::mutex> lock(m_homingLock);
    for (int m = 0; m < 4; ++m)
        Homing_InitMotor(m);
}

// Builds the motor's HOME packet in its slot and marks the slot in use, but sends nothing;
// HomeQueueMotor does the sending. A slot already in use returns DEV_BUSY, so it must be released
// before it can be set up again.
int DidazIraDevice::Homing_SetupMotor(double velocity, double acceleration, int direction,
                                      int motor, int stepsPerInch) {
    if (BadMotor(motor))
        return proto::DEV_INVALID_MOTOR;
    std::lock_guard<std::mutex> lock(m_homingLock);
    HomingSlot& slot = m_homingSlots[size_t(motor)];
    if (slot.inUse)
        return proto::DEV_BUSY;
    // The board reads a zero velocity or acceleration as "motor done": such
    // a request would never start and the axis would wait for ever.
    if (!(velocity >= 1.0) || !(acceleration >= 1.0) || velocity > 2147483647.0 ||
        acceleration > 2147483647.0) {
        vexlLog::Write(LOG_ERROR,
                       "Homing_SetupMotor: motor %d velocity %f or acceleration %f out of range "
                       "(at least 1 count/s)",
                       motor, velocity, acceleration);
        return proto::DEV_INVALID_PARAMETER;
    }
    // Truncation toward zero turns 1.9 into 1. The check above keeps both values inside int32_t,
    // and because it is written as a negation it also rejects NaN.
    const int32_t vel = int32_t(velocity);
    const int32_t accel = int32_t(acceleration);
    // One twentieth of stepsPerInch, truncated. The product is taken in 64 bits so it cannot
    // overflow: 4000 gives 200, and any value under 20 gives 0.
    const int32_t clearance = int32_t(int64_t(stepsPerInch) * 50 / 1000);
    uint8_t* p = slot.packet.data();
    // The whole packet is cleared first, so every field not written below goes out as zero.
    std::memset(p, 0, slot.packet.size());
    proto::PutU32(p, proto::kHOME);
    proto::PutI32(p + hm::kMotor, motor);
    proto::PutI32(p + hm::kDirection, direction);
    proto::PutI32(p + hm::kStepsPerInch, stepsPerInch);
    proto::PutI32(p + hm::kVelocity, vel);
    proto::PutI32(p + hm::kAcceleration, accel);
    // The back-off velocity is a quarter of vel, with a minimum of 1: vel 100 gives 25, and vel 3
    // gives 1 because 3/4 truncates to 0.
    proto::PutI32(p + hm::kBackOffVelocity, vel / 4 < 1 ? 1 : vel / 4);
    proto::PutI32(p + hm::kBackOffAcceleration, accel);
    proto::PutI32(p + hm::kParam500a, 500);
    proto::PutI32(p + hm::kParam500b, 500);
    proto::PutI32(p + hm::kStepsPerInch2, stepsPerInch);
    proto::PutI32(p + hm::kBackOffDistance, clearance);
    proto::PutI32(p + hm::kClearDistance, clearance);
    slot.inUse = 1;
    slot.queued = 0;
    return proto::DEV_OK;
}

// The slot's packet is copied under the lock and sent outside it, so the slot lock is never held
// during the acknowledged exchange.
int DidazIraDevice::HomeQueueMotor(int motor) {
    if (!m_connected || m_commError) {
        vexlLog::Write(LOG_ERROR, "%s while comms error", "HomeQueueMotor");
        return proto::DEV_CANNOT_COMMUNICATE;
    }
    if (BadMotor(motor))
        return proto::DEV_INVALID_MOTOR;
    std::array<uint8_t, hm::kSize> packet;
    {
        std::lock_guard<std::mutex> lock(m_homingLock);
        const HomingSlot& slot = m_homingSlots[size_t(motor)];
        if (!slot.inUse)
            return proto::DEV_HOMING_INTERNAL;
        packet = slot.packet;
    }
    const int sts = SendPacketWithAck(packet.data(), packet.size());
    // onBoard is set on success and also on any failure that BoardRefused does not flag, such as a
    // lost acknowledgement. Homing_ReleaseMotor reads onBoard to decide whether a motor-done
    // request is still owed.
    if (sts == 0 || !BoardRefused(sts)) {
        // Queued, or no word on it: either way the board may hold the motor.
        std::lock_guard<std::mutex> lock(m_homingLock);
        m_homingSlots[size_t(motor)].onBoard = true;
    }
    if (sts != 0) {
        vexlLog::Write(LOG_ERROR, "Could not send HOME packet for motor %d, pktsts %d (%s)", motor,
                       sts, PacketStatusName(sts).c_str());
        // PKT_MOTOR_ON_HOME_SWITCH is the only failure with its own code; every other failed send
        // becomes DEV_COMM_ERROR.
        return sts == proto::PKT_MOTOR_ON_HOME_SWITCH ? proto::DEV_ON_HOME_SWITCH
                                                      : proto::DEV_COMM_ERROR;
    }
    vexlLog::Write(LOG_INFO, "Sent HOME packet for motor %d", motor);
    return proto::DEV_OK;
}

// The start request is a HOME packet whose motor field holds hm::kStartQueue instead of a motor
// id, with every other field zero. No slot is read or checked.
int DidazIraDevice::HomeStartQueue() {
    if (!m_connected || m_commError) {
        vexlLog::Write(LOG_ERROR, "%s while comms error", "HomeStartQueue");
        return proto::DEV_CANNOT_COMMUNICATE;
    }
    uint8_t packet[hm::kSize] = {};
    proto::PutU32(packet, proto::kHOME);
    proto::PutI32(packet + hm::kMotor, hm::kStartQueue);
    const int sts = SendPacketWithAck(packet, sizeof packet);
    if (sts != 0) {
        vexlLog::Write(LOG_ERROR, "Could not send HOME_START packet, pktsts %d (%s)", sts,
                       PacketStatusName(sts).c_str());
        return proto::DEV_UNKNOWN_ERROR;
    }
    vexlLog::Write(LOG_INFO, "Sent HOME_START packet");
    return proto::DEV_OK;
}

// Sends the slot's packet with direction, velocity and acceleration zeroed. Fails if the slot is
// not in use or queued is nonzero. onBoard is cleared only after an acknowledgement, so after a
// failed send it stays set and a later release records the request as owed.
int DidazIraDevice::HomeMotorDone(int motor) {
    if (!m_connected || m_commError) {
        vexlLog::Write(LOG_ERROR, "%s while comms error", "HomeMotorDone");
        return proto::DEV_CANNOT_COMMUNICATE;
    }
    if (BadMotor(motor))
        return proto::DEV_INVALID_PARAMETER;
    std::array<uint8_t, hm::kSize> packet;
    {
        std::lock_guard<std::mutex> lock(m_homingLock);
        const HomingSlot& slot = m_homingSlots[size_t(motor)];
        if (!slot.inUse || slot.queued) {
            vexlLog::Write(LOG_ERROR,
                           "Tried HOME DONE on motor %d not in use (%d) or still queued (%d)",
                           motor, slot.inUse, slot.queued);
            return proto::DEV_HOMING_INTERNAL;
        }
        packet = slot.packet;
    }
    MakeMotorDone(packet);
    const int sts = SendPacketWithAck(packet.data(), packet.size());
    if (sts != 0) {
        vexlLog::Write(LOG_ERROR, "Could not send HOME DONE packet for motor %d, pktsts %d (%s)",
                       motor, sts, PacketStatusName(sts).c_str());
        return proto::DEV_COMM_ERROR;
    }
    std::lock_guard<std::mutex> lock(m_homingLock);
    m_homingSlots[size_t(motor)].onBoard = false;
    return proto::DEV_OK;
}

// Frees the slot whatever its state; a wrong state is only logged. If the board may still hold the
// motor, a motor-done request is stored for Homing_SettleReleases to send.
void DidazIraDevice::Homing_ReleaseMotor(int motor) {
    const char* prefix = "Homing_ReleaseMotor: ";
    if (BadMotor(motor)) {
        vexlLog::Write(LOG_WARNING, "%sbad motor %d, ignored", prefix, motor);
        return;
    }
    std::lock_guard<std::mutex> lock(m_homingLock);
    HomingSlot& slot = m_homingSlots[size_t(motor)];
    if (!slot.inUse || slot.queued)
        vexlLog::Write(LOG_WARNING, "%smotor %d not in use (%d) or queued (%d), released anyway",
                       prefix, motor, slot.inUse, slot.queued);
    if (slot.onBoard) {
        vexlLog::Write(LOG_WARNING,
                       "%smotor %d may still be held by the board, released there "
                       "before it homes again",
                       prefix, motor);
        slot.releaseOwed = true;
        // This copy has to be made before Homing_InitMotor below zeroes slot.packet, otherwise the
        // owed request would lose its motor id and parameters.
        slot.owedPacket = slot.packet;
        MakeMotorDone(slot.owedPacket);
        slot.onBoard = false;
    }
    // inUse must be cleared first, because Homing_InitMotor skips any slot that is in use.
    slot.inUse = 0;
    slot.queued = 0;
    Homing_InitMotor(motor);
}

// Sends every owed motor-done request. Returns false if any send fails or if the link is down when
// a debt is found. A slot that has been set up again is skipped and keeps its debt. The owed flag
// is cleared only after an acknowledgement, so a failed request is retried on the next call.
bool DidazIraDevice::Homing_SettleReleases() {
    bool settled = true;
    for (int motor = 0; motor < 4; ++motor) {
        std::array<uint8_t, hm::kSize> packet;
        {
            std::lock_guard<std::mutex> lock(m_homingLock);
            const HomingSlot& slot = m_homingSlots[size_t(motor)];
            if (!slot.releaseOwed || slot.inUse)
                continue;
            packet = slot.owedPacket;
        }
        // The link is checked only once a debt is found: with nothing owed the call returns true
        // even while disconnected.
        if (!m_connected || m_commError) {
            vexlLog::Write(LOG_ERROR, "%s while comms error", "Homing_SettleReleases");
            return false;
        }
        const int sts = SendPacketWithAck(packet.data(), packet.size());
        if (sts != 0) {
            vexlLog::Write(LOG_WARNING,
                           "Could not release motor %d left by an earlier homing, "
                           "pktsts %d (%s)",
                           motor, sts, PacketStatusName(sts).c_str());
            settled = false;
            continue;
        }
        vexlLog::Write(LOG_INFO, "Released motor %d left by an earlier homing", motor);
        std::lock_guard<std::mutex> lock(m_homingLock);
        m_homingSlots[size_t(motor)].releaseOwed = false;
    }
    return settled;
}

bool DidazIraDevice::HomingReleaseOwed(int motor) {
    if (BadMotor(motor))
        return false;
    std::lock_guard<std::mutex> lock(m_homingLock);
    return m_homingSlots[size_t(motor)].releaseOwed;
}

bool DidazIraDevice::HomingSlotInUse(int motor) {
    if (BadMotor(motor))
        return false;
    std::lock_guard<std::mutex> lock(m_homingLock);
    return m_homingSlots[size_t(motor)].inUse != 0;
}

// An out-of-range id returns motor 0's packet instead of failing.
std::array<uint8_t, proto::home::kSize> DidazIraDevice::HomingPacket(int motor) {
    std::lock_guard<std::mutex> lock(m_homingLock);
    return m_homingSlots[size_t(BadMotor(motor) ? 0 : motor)].packet;
}
