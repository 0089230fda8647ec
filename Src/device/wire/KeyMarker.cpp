/*
 * Hides marks in random filler by clearing or setting single bits. A group marker clears one bit
 * in bytes 32..47 and one in 48..63, at spots derived from bytes 3 and 17 and the group, which the
 * marks never touch. The scrambled key index goes one bit per index byte, and the start nibble
 * stored in byte 108 tells ReadKeyIndex which bit and which direction.
 */
#include "KeyMarker.h"

#include "FirmwareConstants.h"
#include "FirmwareLayout.h"

namespace {

// The two descriptor bytes and the regions the marked bits fall in; the
// regions never cover the descriptors.
constexpr size_t kDescriptorA = 3;
constexpr size_t kDescriptorB = 17;
constexpr size_t kRegionA = 32;  // bytes 32..47
constexpr size_t kRegionB = 48;  // bytes 48..63
constexpr uint8_t kMask = 0x7F;  // 128 bits per region

void BitPositions(const uint8_t* filler, int group, size_t& a, size_t& b) {
    // Group 0 with descriptor byte 0x9C gives 0x9C & 0x7F = 28, so a = 256 + 28 = 284, which is
    // bit 4 of byte 35.
    a = kRegionA * 8 + ((filler[kDescriptorA] ^ uint8_t(group * 0x35)) & kMask);
    b = kRegionB * 8 + ((filler[kDescriptorB] ^ uint8_t(group * 0x53)) & kMask);
}

bool BitClear(const uint8_t* filler, size_t bit) { return (filler[bit / 8] & (1u << (bit % 8))) == 0; }

}  // namespace

void WriteKeyGroupMarker(uint8_t* filler, size_t size, int group) {
    // Below 64 bytes, region B (up to byte 63) would not fit, so nothing is marked and
    // HasKeyGroupMarker reports false.
    if (size < 64)
        return;
    size_t a, b;
    BitPositions(filler, group, a, b);
    filler[a / 8] = uint8_t(filler[a / 8] & ~(1u << (a % 8)));
    filler[b / 8] = uint8_t(filler[b / 8] & ~(1u << (b % 8)));
}

bool HasKeyGroupMarker(const uint8_t* filler, size_t size, int group) {
    if (size < 64)
        return false;
    size_t a, b;
    BitPositions(filler, group, a, b);
    return BitClear(filler, a) && BitClear(filler, b);
}

namespace {

size_t IndexByte(uint8_t start, int bit) {
    // With start bit 3 set, the most significant index bit goes to byte 107 instead of 100.
    const size_t step = (start & 0x08) ? size_t(proto::keyhdr::kIndexBytes - 1 - bit) : size_t(bit);
    return proto::keyhdr::kIndexBits + step;
}

}  // namespace

void WriteKeyIndex(uint8_t* header, size_t size, uint8_t index, uint8_t start) {
    if (size <= proto::keyhdr::kStartNibble)
        return;
    const uint8_t scrambled = uint8_t(index ^ proto::kKeyIndexScramble);
    const int position = start & 0x07;
    for (int bit = 0; bit < 8; ++bit) {
        uint8_t& byte = header[IndexByte(start, bit)];
        const bool set = (scrambled >> (7 - bit)) & 1;
        byte = uint8_t(set ? byte | (1u << position) : byte & ~(1u << position));
    }
    uint8_t& nibble = header[proto::keyhdr::kStartNibble];
    // Only start's low nibble is kept, which is all that IndexByte and the bit position depend on.
    nibble = uint8_t((nibble & 0xF0) | (start & 0x0F));
}

bool ReadKeyIndex(const uint8_t* header, size_t size, uint8_t* index) {
    if (size <= proto::keyhdr::kStartNibble)
        return false;
    const uint8_t start = header[proto::keyhdr::kStartNibble] & 0x0F;
    const int position = start & 0x07;
    uint8_t scrambled = 0;
    for (int bit = 0; bit < 8; ++bit)
        scrambled = uint8_t(scrambled << 1 | ((header[IndexByte(start, bit)] >> position) & 1));
    *index = uint8_t(scrambled ^ proto::kKeyIndexScramble);
    return true;
}
