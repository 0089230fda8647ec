// Layouts of the firmware update both ends read: BOOT, the PROG packets and
// their 256-byte chunks, the key header, the stored image and its header,
// and the key-table file installed beside the plug-in. Offsets are from the
// start of the packet, chunk or file; all little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace proto {

// BOOT: 8 bytes, acknowledged. The word is kBootEnterLoader (generated, see
// FirmwareConstants.h) to enter the boot loader, 0 to start the application.
namespace boot {
constexpr size_t kSize = 8;
constexpr size_t kWord = 4;
constexpr uint32_t kStartApplication = 0;
}  // namespace boot

// PROG: "PROG", a signed block number, 256 data bytes. The reply has the
// same size: "PROG", a packet status, 256 bytes (a NUL-terminated reason
// when the status is not 0). A command the board does not take gets an
// 8-byte ACK instead.
namespace prog {
constexpr size_t kSize = 264;
constexpr size_t kWord = 4;  // i32: -1 key header, 0 image header, 1..N blocks
constexpr size_t kData = 8;
constexpr size_t kDataSize = 256;
constexpr size_t kReplyStatus = 4;
constexpr size_t kReplyText = 8;
constexpr int32_t kKeyHeaderBlock = -1;
constexpr int32_t kImageHeaderBlock = 0;
}  // namespace prog

// The key header (the data of PROG -1), sent in the clear: random filler
// with a format byte, the key index marked into it (see KeyMarker.h), key
// group 0 marked, and the CRC of bytes 0..251. The index's high nibble
// names key #1 (table 1), its low nibble key #2 (table 2).
namespace keyhdr {
constexpr size_t kFormat = 0;
constexpr uint8_t kFormatValue = 2;
constexpr size_t kIndexBits = 100;   // 8 bytes, one index bit in each
constexpr size_t kIndexBytes = 8;
constexpr size_t kStartNibble = 108; // low 4 bits: the start value's
constexpr size_t kCrc = 252;         // over bytes 0..251
}  // namespace keyhdr

// A block chunk (the data of PROG 1..N) before its Level 2 encipherment:
// 8 random bytes, 240 bytes of the stored image, 4 random bytes, the CRC
// of bytes 0..251. Key #2 enciphers block 1, then #1, #2, ... alternately,
// each key keeping its own CBC chain across the download; the image header
// (PROG 0, the stored image's first 256 bytes as they are) goes under key #1.
namespace chunk {
constexpr size_t kSize = 256;
constexpr size_t kLeadingFill = 0;
constexpr size_t kLeadingFillSize = 8;
constexpr size_t kPayload = 8;
constexpr size_t kPayloadSize = 240;
constexpr size_t kTrailingFill = 248;
constexpr size_t kCrc = 252;  // over bytes 0..251
}  // namespace chunk

// A stored image: a 256-byte header and N blocks of 240 bytes, all of it
// enciphered with the board's own key and IV as one CBC chain (header
// first). The header in the clear:
namespace image {
constexpr size_t kHeaderSize = 256;
constexpr size_t kBlockSize = 240;
constexpr size_t kMagic = 0;          // "ZFWI"
constexpr size_t kFormat = 4;         // u32, 1
constexpr size_t kTargetTypes = 8;    // u32, bit t: device type t (0..8)
constexpr size_t kPcbLowest = 12;     // i32
constexpr size_t kPcbHighest = 16;    // i32, 2147483647: and newer
constexpr size_t kVersion = 20;       // 3 x i32: major, minor, build
constexpr size_t kBlockCount = 32;    // u32, N
constexpr size_t kPayloadLength = 36; // u32, 240 x N
constexpr size_t kPayloadCrc = 40;    // CRC of the N x 240 payload bytes in the clear
constexpr size_t kHeaderCrc = 252;    // over bytes 0..251 in the clear
constexpr uint32_t kMagicValue = 0x4957465Au;  // "ZFWI"
constexpr uint32_t kFormatValue = 1;
constexpr int32_t kPcbAndNewer = 2147483647;
}  // namespace image

// The Level 2 key tables as installed beside the plug-in: a 16-byte head,
// two tables of 64 entries (a 32-byte key, then a 16-byte IV), the CRC of
// everything before it.
namespace keyfile {
constexpr size_t kMagic = 0;         // "ZKEY"
constexpr size_t kFormat = 4;        // u32, 1
constexpr size_t kEntries = 8;       // u32, 64
constexpr size_t kTables = 16;
constexpr size_t kEntrySize = 48;
constexpr size_t kKeySize = 32;
constexpr size_t kIvSize = 16;
constexpr int kEntryCount = 64;
constexpr size_t kTableSize = kEntryCount * kEntrySize;
constexpr size_t kCrc = kTables + 2 * kTableSize;
constexpr size_t kFileSize = kCrc + 4;
constexpr uint32_t kMagicValue = 0x59454B5Au;  // "ZKEY"
constexpr uint32_t kFormatValue = 1;
constexpr const char* kFileName = "firmware-keys.bin";
}  // namespace keyfile

}  // namespace proto
