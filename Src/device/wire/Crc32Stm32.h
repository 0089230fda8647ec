// CRC-32 as the board's microcontroller CRC unit computes it: polynomial
// 0x04C11DB7, most significant bit first, initial value 0xFFFFFFFF, no final
// inversion, fed one little-endian 32-bit word at a time.
#pragma once

#include <cstddef>
#include <cstdint>

// `len` is a multiple of 4; a trailing partial word is padded with zeros.
uint32_t Crc32Stm32(const uint8_t* data, size_t len, uint32_t crc = 0xFFFFFFFFu);
