/*
 * Keeps the CFG packet as a fixed byte array written through bounded setters: offset setters drop
 * writes that would run past the end, and per-motor accessors accept only motors 0..3, reading
 * back 0 otherwise.
 */
#include "ConfigPacket.h"

#include "Protocol.h"

// The command code goes first; the defaults then go through the setters so that they land at the
// protocol's offsets.
void ConfigPacket::Reset() {
    m_bytes.fill(0);
    proto::PutU32(m_bytes.data(), proto::kCFG);
    for (int m = 0; m < 4; ++m) {
        SetStepDirMode(m, 1);
        SetPulseWidth(m, 5);
    }
    SetU32At(proto::cfg::kPwmFrequency, 100);
    SetU32At(proto::cfg::kChargePumpHz, 12500);
    SetU16At(proto::cfg::kPacketTimeout, 1000);
    SetU16At(proto::cfg::kBumpTimeout, 50);
}

void ConfigPacket::SetAcceleration(int motor, int32_t accel) {
    if (motor >= 0 && motor < 4)
        proto::PutI32(m_bytes.data() + proto::cfg::kAcceleration + 4 * size_t(motor), accel);
}

int32_t ConfigPacket::Acceleration(int motor) const {
    if (motor < 0 || motor >= 4)
        return 0;
    return proto::GetI32(m_bytes.data() + proto::cfg::kAcceleration + 4 * size_t(motor));
}

void ConfigPacket::SetFeature(uint8_t bit, bool on) {
    uint8_t& features = m_bytes[proto::cfg::kFeatures];
    // Only the given bits change; for example, features 0x05 with bit 0x04 turned off gives 0x01.
    features = on ? uint8_t(features | bit) : uint8_t(features & ~bit);
}

void ConfigPacket::SetU8At(size_t offset, uint8_t value) {
    if (offset < m_bytes.size())
        m_bytes[offset] = value;
}

void ConfigPacket::SetU16At(size_t offset, uint16_t value) {
    if (offset + 2 <= m_bytes.size())
        proto::PutU16(m_bytes.data() + offset, value);
}

void ConfigPacket::SetU32At(size_t offset, uint32_t value) {
    if (offset + 4 <= m_bytes.size())
        proto::PutU32(m_bytes.data() + offset, value);
}

uint16_t ConfigPacket::U16At(size_t offset) const {
    return offset + 2 <= m_bytes.size() ? proto::GetU16(m_bytes.data() + offset) : 0;
}

uint32_t ConfigPacket::U32At(size_t offset) const {
    return offset + 4 <= m_bytes.size() ? proto::GetU32(m_bytes.data() + offset) : 0;
}

void ConfigPacket::SetU8(size_t base, int motor, uint8_t value) {
    // Only the motor index is checked; base must be one of the protocol's per-motor offsets.
    if (motor >= 0 && motor < 4)
        m_bytes[base + size_t(motor)] = value;
}

uint8_t ConfigPacket::U8(size_t base, int motor) const {
    return motor >= 0 && motor < 4 ? m_bytes[base + size_t(motor)] : 0;
}
