// The firmware images the plug-in carries, and the Level 2 key tables it
// wraps them in. An image row says which boards it serves; the bytes are the
// stored image (header and blocks, enciphered for the board) sent as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FirmwareLayout.h"

struct FirmwareImage {
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    int deviceType = 0;
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    int32_t pcbLowest = 0;
    int32_t pcbHighest = proto::image::kPcbAndNewer;
};

// The images this plug-in carries, in the order they are searched (written
// by the firmware generator).
const std::vector<FirmwareImage>& ShippedFirmwareImages();

struct FirmwareKeyEntry {
    uint8_t key[proto::keyfile::kKeySize];
    uint8_t iv[proto::keyfile::kIvSize];
};

// Table 1 serves key #1, table 2 key #2.
struct FirmwareKeyTable {
    FirmwareKeyEntry tables[2][proto::keyfile::kEntryCount];
};
