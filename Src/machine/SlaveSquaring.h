// The host's planner holds one position per axis and gives it to every
// motor of the axis: a gantry's slave must be at its master's count on the
// board and in the host, or the host can never report the positions pushed
// to it. Homing moves each side on its own, so a homing that ends early
// (a side failed, the link dropped) can leave the two apart.
#pragma once

#include <array>
#include <cstdint>

class DidazIraDevice;

// The master of each motor 0..3; -1 for a motor that drives an axis alone
// or is itself a master.
using MotorMasters = std::array<int8_t, 4>;
inline constexpr MotorMasters kNoMasters{-1, -1, -1, -1};

// Each slave takes its master's position. With setBoard, the board's
// counter of every slave that differs is set to it (SPOS); a failure is
// logged, the position returned is the master's all the same.
std::array<int32_t, 4> SquareSlaves(DidazIraDevice& device, std::array<int32_t, 4> positions,
                                    const MotorMasters& masters, bool setBoard);
