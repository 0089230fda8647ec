// Reads back the PNG files the bench writes (hostsim's screenshots, toolpath's
// plots: 8-bit RGB, filter type 0 on every row), checking the parts a viewer
// would trip over on the way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReadPngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> scanlines; // the inflated IDAT data, filter bytes included
};

// Empty when the bytes are a good PNG: the signature, every chunk's CRC,
// IHDR first (8-bit RGB, not interlaced), IDAT data that inflates to exactly
// one filter-0 scanline per row, IEND last. Otherwise what is wrong.
std::string ReadPng(const std::string& bytes, ReadPngImage* image);

// The pixel at (x, y) as 0xRRGGBB.
uint32_t PngPixel(const ReadPngImage& image, uint32_t x, uint32_t y);
