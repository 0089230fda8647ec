// The block transfer of a firmware download: the key header, the image
// header and every block, each wrapped under one of the two keys the header
// names. Kept apart from the device object so that what goes on the wire can
// be checked with a recording sender.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FirmwareImage.h"

class FirmwareTransferIo {
public:
    virtual ~FirmwareTransferIo() = default;
    // One PROG exchange; a device status (0: the board took it).
    virtual int SendProg(int32_t block, const uint8_t (&data)[proto::prog::kDataSize]) = 0;
    virtual void Random(uint8_t* out, size_t len) = 0;
    virtual void Progress(int percent) = 0;
    virtual bool StopRequested() = 0;
    // A line for the user.
    virtual void AddMessage(const std::string& text) = 0;
};

enum class TransferResult { Done, Failed, Aborted };

// The blocks of an image: (length - 256) / 240, or 0 when the length does
// not fit the form or leaves no block.
size_t FirmwareBlockCount(size_t imageLength);

// The key header in the clear: filler from `random` (256 bytes), the format
// byte, the index (key #1 in the high nibble) marked from `start`, key group
// 0 marked, the CRC.
std::array<uint8_t, proto::prog::kDataSize> BuildKeyHeader(const uint8_t* random, uint8_t index,
                                                           uint8_t start);

// Progress after a packet: (block + 1) x 100 / blocks, held to 0..100.
int TransferProgress(int32_t block, size_t blocks);

// Sends the whole image; the messages and the log lines go as a download
// needs them.
TransferResult RunBlockTransfer(const FirmwareImage& image, const FirmwareKeyTable& keys,
                                FirmwareTransferIo& io);
