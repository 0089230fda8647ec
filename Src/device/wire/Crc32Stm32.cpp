/*
 * Computes a CRC over data fed as 32-bit words: each four bytes form a little-endian word, a short
 * tail is padded with zero bytes, and each word goes in most significant bit first, starting from
 * the caller's crc.
 */
#include "Crc32Stm32.h"

namespace {

uint32_t FeedWord(uint32_t crc, uint32_t word) {
    crc ^= word;
    for (int bit = 0; bit < 32; ++bit)
        crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : (crc << 1);
    return crc;
}

}  // namespace

uint32_t Crc32Stm32(const uint8_t* data, size_t len, uint32_t crc) {
    for (size_t i = 0; i < len; i += 4) {
        uint32_t word = 0;
        // A 6-byte input gives two words, the second built from bytes 4 and 5 with zero in its
        // upper half.
        for (size_t b = 0; b < 4 && i + b < len; ++b)
            word |= uint32_t(data[i + b]) << (8 * b);
        crc = FeedWord(crc, word);
    }
    return crc;
}
