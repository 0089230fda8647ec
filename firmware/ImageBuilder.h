// One firmware image as the board stores it: a clear header of our own
// (FirmwareLayout.h, proto::image), a payload of N x 240 bytes, and both
// enciphered with the board's key as one CBC chain, header first. Tests use
// it to rebuild the shipped images' plaintext and to make images the
// shipped set never holds (zero blocks, a wrong target, a bad CRC ...).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "FirmwareLayout.h"

namespace fwgen {

struct ImageParams {
    uint32_t blockCount = 0;
    uint32_t targetTypes = 0; // bit t: device type t
    int32_t pcbLowest = 0;
    int32_t pcbHighest = proto::image::kPcbAndNewer;
    int32_t major = 0;
    int32_t minor = 60;
    int32_t build = 208;
};

struct BoardKey {
    uint8_t key[32];
    uint8_t iv[16];
};

using ImageHeader = std::array<uint8_t, proto::image::kHeaderSize>;

struct BuiltImage {
    std::vector<uint8_t> stored; // enciphered: what the plug-in carries and sends
    ImageHeader header{};        // in the clear
    std::vector<uint8_t> payload; // in the clear, N x 240
};

// The clear header for a payload: every field, both CRCs.
ImageHeader MakeImageHeader(const ImageParams& params, const std::vector<uint8_t>& payload);
// Recomputes the header CRC (after a test changed a field on purpose).
void SealImageHeader(ImageHeader& header);
// Header and payload enciphered as one chain under the board's key.
std::vector<uint8_t> EncipherImage(const ImageHeader& header, const std::vector<uint8_t>& payload,
                                   const BoardKey& boardKey);
// The payload from the seed, its header, the stored bytes.
BuiltImage BuildImage(const ImageParams& params, const BoardKey& boardKey, uint64_t seed);

} // namespace fwgen
