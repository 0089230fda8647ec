/*
 * Encodes a packed 8-bit RGB image as a PNG held in memory. A filter byte of 0 goes before each
 * row, the rows are deflated in one zlib compress2 call, and the signature is written. The IHDR,
 * IDAT and IEND chunks then follow, each with a big-endian length and a CRC. Size and byte count
 * are checked before any work.
 */
#include "PngWriter.h"

#include <zlib.h>

#include <cstring>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Chunk lengths are 31-bit numbers.
constexpr uint64_t kMaxChunkLength = 0x7fffffffu;

void AppendBigEndian(std::vector<uint8_t>* out, uint32_t value) {
    out->push_back(static_cast<uint8_t>(value >> 24));
    out->push_back(static_cast<uint8_t>(value >> 16));
    out->push_back(static_cast<uint8_t>(value >> 8));
    out->push_back(static_cast<uint8_t>(value));
}

void AppendChunk(std::vector<uint8_t>* out, const char (&type)[5], const uint8_t* data,
                 size_t length) {
    AppendBigEndian(out, static_cast<uint32_t>(length));
    const size_t typeAt = out->size();
    out->insert(out->end(), type, type + 4);
    if (length > 0)
        out->insert(out->end(), data, data + length);
    // The CRC covers the type and the data.
    const uLong crc = crc32(0L, out->data() + typeAt, static_cast<uInt>(4 + length));
    AppendBigEndian(out, static_cast<uint32_t>(crc));
}

} // namespace

bool EncodePng(const RgbImage& image, std::vector<uint8_t>* png, std::string* error) {
    const uint64_t pixelCount = uint64_t(image.width) * image.height;
    // The product is taken in 64 bits so that no width and height pair can overflow. Zero pixels
    // or more than kMaxPngPixels are rejected.
    if (pixelCount == 0 || pixelCount > kMaxPngPixels) {
        *error = "an image of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                 " pixels cannot be saved";
        return false;
    }
    // Exactly three bytes per pixel are required; for example a 2x2 image needs 12.
    if (image.pixels.size() != pixelCount * 3) {
        *error = "the image has " + std::to_string(image.pixels.size()) + " bytes for " +
                 std::to_string(image.width) + "x" + std::to_string(image.height) + " pixels";
        return false;
    }

    const size_t rowBytes = size_t(image.width) * 3;
    // Each row gains its filter byte, so a 4-pixel row takes 12 + 1 = 13 bytes.
    const size_t stride = rowBytes + 1;
    std::vector<uint8_t> scanlines(stride * image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
        scanlines[y * stride] = 0; // filter type: none
        std::memcpy(&scanlines[y * stride + 1], &image.pixels[y * rowBytes], rowBytes);
    }
    // compressBound gives the worst-case size; compress2 then lowers packedSize to the bytes it
    // actually wrote.
    uLongf packedSize = compressBound(scanlines.size());
    std::vector<uint8_t> packed(packedSize);
    const int rc = compress2(packed.data(), &packedSize, scanlines.data(), scanlines.size(),
                             Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK || packedSize > kMaxChunkLength) {
        *error = "compressing the image failed (zlib " + std::to_string(rc) + ")";
        return false;
    }

    uint8_t header[13];
    const uint32_t size[2] = {image.width, image.height};
    for (int i = 0; i < 2; ++i) {
        header[4 * i] = static_cast<uint8_t>(size[i] >> 24);
        header[4 * i + 1] = static_cast<uint8_t>(size[i] >> 16);
        header[4 * i + 2] = static_cast<uint8_t>(size[i] >> 8);
        header[4 * i + 3] = static_cast<uint8_t>(size[i]);
    }
    header[8] = 8;  // bits per channel
    header[9] = 2;  // colour type: RGB
    header[10] = 0; // compression: deflate
    header[11] = 0; // filter method: adaptive (each row says which)
    header[12] = 0; // no interlace

    png->clear();
    // Each chunk adds 12 bytes around its data: the length, the type and the CRC.
    png->reserve(sizeof kSignature + 3 * 12 + sizeof header + packedSize);
    png->insert(png->end(), kSignature, kSignature + sizeof kSignature);
    AppendChunk(png, "IHDR", header, sizeof header);
    // Only the first packedSize bytes of the buffer are written, not its full capacity.
    AppendChunk(png, "IDAT", packed.data(), packedSize);
    AppendChunk(png, "IEND", nullptr, 0);
    return true;
}
