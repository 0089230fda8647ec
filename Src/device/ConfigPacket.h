// The board's configuration packet (CFG) as the plug-in builds it: reset to
// the board's defaults, filled field by field by the configuration scans,
// sent whole. No lock of its own: the scans run on the polling tick.
#pragma once

#include <array>
#include <cstdint>

#include "MachineLayout.h"

class ConfigPacket {
public:
    ConfigPacket() { Reset(); }

    // Every byte 0 but the command code; step/dir mode 1 and pulse width 5
    // per motor, spindle PWM 100 Hz, charge pump 12500 Hz, packet timeout
    // 1000 ms, bump timeout 50 ms.
    void Reset();

    void SetStepDirMode(int motor, uint8_t mode) { SetU8(proto::cfg::kStepDirMode, motor, mode); }
    void SetStepPolarity(int motor, uint8_t pol) { SetU8(proto::cfg::kStepPolarity, motor, pol); }
    void SetDirPolarity(int motor, uint8_t pol) { SetU8(proto::cfg::kDirPolarity, motor, pol); }
    void SetPulseWidth(int motor, uint8_t us) { SetU8(proto::cfg::kPulseWidth, motor, us); }
    void SetAcceleration(int motor, int32_t accel);
    uint8_t StepDirMode(int motor) const { return U8(proto::cfg::kStepDirMode, motor); }
    uint8_t DirPolarity(int motor) const { return U8(proto::cfg::kDirPolarity, motor); }
    uint8_t PulseWidth(int motor) const { return U8(proto::cfg::kPulseWidth, motor); }
    int32_t Acceleration(int motor) const;

    uint8_t Features() const { return m_bytes[proto::cfg::kFeatures]; }
    void SetFeature(uint8_t bit, bool on);
    bool HasFeature(uint8_t bit) const { return (Features() & bit) != 0; }

    void SetU8At(size_t offset, uint8_t value);
    void SetU16At(size_t offset, uint16_t value);
    void SetU32At(size_t offset, uint32_t value);
    uint16_t U16At(size_t offset) const;
    uint32_t U32At(size_t offset) const;

    const std::array<uint8_t, proto::cfg::kSize>& Bytes() const { return m_bytes; }

private:
    void SetU8(size_t base, int motor, uint8_t value);
    uint8_t U8(size_t base, int motor) const;
    std::array<uint8_t, proto::cfg::kSize> m_bytes{};
};
