#include "KeyMarker.h"

namespace {

// The two descriptor bytes and the regions the marked bits fall in; the
// regions never cover the descriptors.
constexpr size_t kDescriptorA = 3;
constexpr size_t kDescriptorB = 17;
constexpr size_t kRegionA = 32;  // bytes 32..47
constexpr size_t kRegionB = 48;  // bytes 48..63
constexpr uint8_t kMask = 0x7F;  // 128 bits per region

void BitPositions(const uint8_t* filler, int group, size_t& a, size_t& b) {
    a = kRegionA * 8 + ((filler[kDescriptorA] ^ uint8_t(group * 0x35)) & kMask);
    b = kRegionB * 8 + ((filler[kDescriptorB] ^ uint8_t(group * 0x53)) & kMask);
}

bool BitClear(const uint8_t* filler, size_t bit) { return (filler[bit / 8] & (1u << (bit % 8))) == 0; }

}  // namespace

void WriteKeyGroupMarker(uint8_t* filler, size_t size, int group) {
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
