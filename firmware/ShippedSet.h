// The images the plug-in carries and the rows of its image table: which
// image serves which board type and PCB range, in the order they are
// searched. The generator writes them; tests rebuild them from here.
#pragma once

#include <cstdint>
#include <span>

#include "ImageBuilder.h"

namespace fwgen {

constexpr int kShippedImageCount = 4;

// Image n (1..4).
ImageParams ShippedImageParams(int n);
// The payload seed of image n under the generator's seed.
uint64_t ShippedImageSeed(uint64_t seed, int n);

struct ShippedRow {
    int deviceType;
    int image; // 1..4
    int32_t pcbLowest;
};

std::span<const ShippedRow> ShippedRows();

} // namespace fwgen
