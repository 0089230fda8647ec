// PNG encoding of an 8-bit RGB image, enough for screenshots: one IDAT chunk
// of the zlib-compressed scanlines, each with filter type 0 (none).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels; // rows top to bottom, three bytes a pixel: R, G, B
};

// The largest image accepted, in pixels: its scanlines must fit one IDAT chunk.
constexpr uint64_t kMaxPngPixels = 64ull * 1024 * 1024;

// The PNG file's bytes; false with *error set for an empty or oversized image
// or one whose pixels do not match its size.
bool EncodePng(const RgbImage& image, std::vector<uint8_t>* png, std::string* error);
