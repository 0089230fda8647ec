/*
 * Holds the fixed facts of the four shipped images and the table rows that map each device type
 * and lowest PCB to one of them, for rebuilding the images from a seed.
 */
#include "ShippedSet.h"

#include "Prng.h"

namespace fwgen {

namespace {

constexpr uint32_t Types(std::initializer_list<int> types) {
    uint32_t mask = 0;
    for (int t : types)
        mask |= 1u << t;
    return mask;
}

// Sizes are 256 + 240 N: 94336, 99616, 101296 and 103216 bytes.
struct ImageFacts {
    uint32_t blocks;
    uint32_t types;
    int32_t pcbLowest;
};
// Image n is entry n - 1; types is a bitmask over device types.
constexpr ImageFacts kImages[kShippedImageCount] = {
    {392, Types({0, 1}), 0},
    {414, Types({0, 1}), 1},
    {421, Types({2, 4, 5, 6}), 0},
    {429, Types({3, 7}), 0},
};

// Device type 1 has two rows: PCB 0 and up takes image 1, PCB 1 and up image 2.
constexpr ShippedRow kRows[] = {
    {1, 1, 0}, {1, 2, 1}, {2, 3, 0}, {4, 3, 0}, {6, 3, 0}, {5, 3, 0}, {7, 4, 0}, {3, 4, 0},
};

// Offsetting keeps the image streams, 0x101 to 0x104, apart from the key and constant purposes 1
// to 3.
constexpr uint64_t kImageStream = 0x100;

} // namespace

// n must be 1 to 4 and is not checked; version and pcbHighest keep the ImageParams defaults.
ImageParams ShippedImageParams(int n) {
    const ImageFacts& f = kImages[n - 1];
    ImageParams p;
    p.blockCount = f.blocks;
    p.targetTypes = f.types;
    p.pcbLowest = f.pcbLowest;
    return p;
}

uint64_t ShippedImageSeed(uint64_t seed, int n) {
    return SubSeed(seed, kImageStream + uint64_t(n));
}

std::span<const ShippedRow> ShippedRows() {
    return kRows;
}

} // namespace fwgen
