/*
 * Checks a PNG chunk by chunk: the signature, then for each chunk its length, CRC and position.
 * IHDR must come first with the one accepted format, IDAT data is gathered, and IEND must be last
 * with nothing after it. Chunk types other than these three are skipped once their CRC checks. The
 * gathered IDAT is then inflated and has to fill exactly one scanline per row, with every row's
 * filter byte at 0. That is what lets PngPixel read RGB triples straight from the scanlines.
 */
#include "PngReader.h"

#include <zlib.h>

#include <cstring>

namespace {

constexpr char kSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
// Caps width times height, so a huge IHDR cannot force a huge allocation.
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;

uint32_t BigEndian(const std::string& bytes, size_t at) {
    const auto byte = [&](size_t i) { return uint32_t(static_cast<uint8_t>(bytes[at + i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

} // namespace

std::string ReadPng(const std::string& bytes, ReadPngImage* image) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
        return "no PNG signature";
    size_t at = 8;
    std::string idat;
    bool header = false;
    bool end = false;
    while (!end) {
        // Each chunk takes at least 12 bytes: a 4-byte length, a 4-byte type and a 4-byte CRC.
        if (bytes.size() - at < 12)
            return "a chunk is cut short at byte " + std::to_string(at);
        const uint32_t length = BigEndian(bytes, at);
        // The length is checked against the bytes that remain, so computing at + 12 + length
        // cannot overflow.
        if (length > bytes.size() - at - 12)
            return "a chunk runs past the end at byte " + std::to_string(at);
        const std::string type = bytes.substr(at + 4, 4);
        const std::string data = bytes.substr(at + 8, length);
        // The CRC covers the type and the data but not the length field.
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data() + at + 4),
                                static_cast<uInt>(4 + length));
        if (BigEndian(bytes, at + 8 + length) != static_cast<uint32_t>(crc))
            return "bad CRC on " + type;
        at += 12 + length;
        if (!header && type != "IHDR")
            return "the first chunk is " + type;
        if (type == "IHDR") {
            if (header || length != 13)
                return "bad IHDR";
            header = true;
            image->width = BigEndian(data, 0);
            image->height = BigEndian(data, 4);
            // The last five IHDR bytes must be: bit depth 8, colour type 2, and zero for
            // compression, filter and interlace.
            if (data.substr(8) != std::string("\x08\x02\x00\x00\x00", 5))
                return "not 8-bit RGB without interlace";
            // The product is taken in 64 bits so that large dimensions cannot wrap around.
            if (uint64_t(image->width) * image->height == 0 ||
                uint64_t(image->width) * image->height > kMaxPixels)
                return "bad size " + std::to_string(image->width) + "x" +
                       std::to_string(image->height);
        } else if (type == "IDAT") {
            idat += data;
        } else if (type == "IEND") {
            end = true;
        }
    }
    if (at != bytes.size())
        return "bytes after IEND";

    // Each row is one filter byte followed by 3 bytes per pixel; for example, width 4 gives 13
    // bytes per row, and height 2 gives 26 bytes expected.
    const size_t stride = size_t(image->width) * 3 + 1;
    const size_t expected = stride * image->height;
    // One byte more than a good image needs, so that extra data shows.
    image->scanlines.assign(expected + 1, 0);
    uLongf size = image->scanlines.size();
    const int rc = uncompress(image->scanlines.data(), &size,
                              reinterpret_cast<const Bytef*>(idat.data()), idat.size());
    if (rc != Z_OK)
        return "IDAT does not inflate (zlib " + std::to_string(rc) + ")";
    if (size != expected)
        return "IDAT inflates to " + std::to_string(size) + " bytes, not " +
               std::to_string(expected);
    // Drops the spare byte once the size has matched.
    image->scanlines.resize(expected);
    for (uint32_t y = 0; y < image->height; ++y) {
        if (image->scanlines[y * stride] != 0)
            return "row " + std::to_string(y) + " has filter type " +
                   std::to_string(image->scanlines[y * stride]);
    }
    return "";
}

uint32_t PngPixel(const ReadPngImage& image, uint32_t x, uint32_t y) {
    // For example, with width 4, pixel (1, 1) starts at 13 + 1 + 3 = 17.
    const size_t at = y * (size_t(image.width) * 3 + 1) + 1 + size_t(x) * 3;
    return uint32_t(image.scanlines[at]) << 16 | uint32_t(image.scanlines[at + 1]) << 8 |
           image.scanlines[at + 2];
}
