/*
 * Checks that images saved by EncodePng read back pixel for pixel through ReadPng, that images the
 * writer cannot represent are refused with a reason, and that the reader names what is wrong with
 * a damaged file. EncodePng reports through its bool result and error text, while ReadPng returns
 * an empty string on success and a message otherwise.
 */
#include "PngWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "PngReader.h"

namespace {

// ReadPng takes the file as a string, so the encoded bytes are copied into one unchanged.
std::string Bytes(const std::vector<uint8_t>& png) {
    return std::string(png.begin(), png.end());
}

TEST(PngWriter, AnImageComesBackPixelForPixel) {
    const struct {
        uint32_t width;
        uint32_t height;
    } sizes[] = {{1, 1}, {3, 2}, {257, 3}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        RgbImage image;
        image.width = size.width;
        image.height = size.height;
        // Every pixel different, and the channels different from each other.
        for (uint32_t i = 0; i < size.width * size.height; ++i) {
            image.pixels.push_back(static_cast<uint8_t>(i * 7 + 1));
            image.pixels.push_back(static_cast<uint8_t>(i * 13 + 2));
            image.pixels.push_back(static_cast<uint8_t>(255 - i));
        }
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(EncodePng(image, &png, &error)) << error;

        ReadPngImage read;
        ASSERT_EQ(ReadPng(Bytes(png), &read), "");
        EXPECT_EQ(read.width, size.width);
        EXPECT_EQ(read.height, size.height);
        for (uint32_t y = 0; y < size.height; ++y) {
            for (uint32_t x = 0; x < size.width; ++x) {
                const size_t at = (size_t(y) * size.width + x) * 3;
                // Packs the expected pixel as 0xRRGGBB, the form PngPixel is compared in; for i =
                // 1 the bytes 8, 15 and 254 become 0x080FFE.
                const uint32_t rgb = uint32_t(image.pixels[at]) << 16 |
                                     uint32_t(image.pixels[at + 1]) << 8 | image.pixels[at + 2];
                ASSERT_EQ(PngPixel(read, x, y), rgb) << x << "," << y;
            }
        }
    }
}

TEST(PngWriter, RefusesAnImageItCannotSave) {
    const struct {
        const char* name;
        uint32_t width;
        uint32_t height;
        size_t pixelBytes;
        const char* reason;
    } cases[] = {
        {"empty", 0, 0, 0, "0x0 pixels cannot be saved"},
        {"no rows", 5, 0, 0, "cannot be saved"},
        {"too large", 1u << 20, 1u << 20, 0, "cannot be saved"},
        {"short of pixels", 2, 2, 11, "11 bytes for 2x2 pixels"},
        {"too many pixels", 2, 2, 13, "13 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RgbImage image;
        image.width = c.width;
        image.height = c.height;
        image.pixels.assign(c.pixelBytes, 0);
        std::vector<uint8_t> png;
        std::string error;
        EXPECT_FALSE(EncodePng(image, &png, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(PngReader, CatchesACorruptFile) {
    RgbImage image;
    image.width = 4;
    image.height = 4;
    image.pixels.assign(4 * 4 * 3, 0x80);
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(EncodePng(image, &png, &error)) << error;
    const std::string good = Bytes(png);
    ReadPngImage read;
    ASSERT_EQ(ReadPng(good, &read), "");

    std::string flipped = good;
    flipped[20] ^= 1; // inside IHDR's width
    EXPECT_EQ(ReadPng(flipped, &read), "bad CRC on IHDR");
    // Dropping the last 12 bytes removes the whole empty IEND chunk (length, type and CRC, four
    // bytes each).
    EXPECT_NE(ReadPng(good.substr(0, good.size() - 12), &read), "") << "no IEND";
    EXPECT_EQ(ReadPng("GIF89a", &read), "no PNG signature");
}

} // namespace
