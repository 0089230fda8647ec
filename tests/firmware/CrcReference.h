// An independent CRC for the tests: CRC-32/MPEG-2 (polynomial 0x04C11DB7,
// most significant bit first, initial value all ones, no final inversion),
// byte by byte. The board's CRC unit feeds little-endian words, which is
// the same CRC over each word's bytes in reverse order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline uint32_t Mpeg2Crc(const uint8_t* data, size_t len) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < len; ++i) {
        crc ^= uint32_t(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The board's CRC of whole words, by the reference.
inline uint32_t ReferenceWordCrc(const uint8_t* data, size_t len) {
    std::vector<uint8_t> swapped(data, data + len);
    for (size_t i = 0; i + 4 <= len; i += 4) {
        std::swap(swapped[i], swapped[i + 3]);
        std::swap(swapped[i + 1], swapped[i + 2]);
    }
    return Mpeg2Crc(swapped.data(), swapped.size());
}
