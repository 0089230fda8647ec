// Placeholder until the firmware generator writes this header: the BOOT word
// that enters the boot loader and the byte that scrambles a key index.
#pragma once

#include <cstdint>

namespace proto {
constexpr uint32_t kBootEnterLoader = 0x5A4C4452u;
constexpr uint8_t kKeyIndexScramble = 0xA5;
}  // namespace proto
