/*
 * Sends a firmware image to the board as a series of enciphered PROG packets through
 * FirmwareTransferIo. The first packet is a key header built from random bytes, recording which
 * entry of each key table is used. Next comes the image header, ciphered under key #1. Then each
 * image block follows with random fill and a CRC, ciphered alternately under key #2 and key #1.
 * Each key keeps its own CBC chain across its packets, so the packets must be ciphered in the
 * order they are sent. Every packet reports progress and checks for a stop request.
 */
#include "FirmwareTransfer.h"

#include <cstring>
#include <memory>

#include "ChunkCipher.h"
#include "Crc32Stm32.h"
#include "DebugLog.h"
#include "KeyMarker.h"
#include "Protocol.h"
#include "StatusNames.h"

namespace {

using Data = uint8_t[proto::prog::kDataSize];

void PutCrc(uint8_t* chunk, size_t crcOffset) {
    proto::PutU32(chunk + crcOffset, Crc32Stm32(chunk, crcOffset));
}

// One key's chain for this download: each download has its own, so nothing
// is left over for the next one.
std::unique_ptr<CbcChain> ChainFor(const FirmwareKeyEntry& entry) {
    return std::make_unique<CbcChain>(CbcChain::Encrypt, entry.key, entry.iv);
}

TransferResult EndWithErrors() {
    vexlLog::Write(LOG_INFO, "Firmware download done, %s\n", "with Errors");
    return TransferResult::Failed;
}

}  // namespace

// Valid only as one header plus a whole number of blocks. For example, header + 3 × kBlockSize
// gives 3; a length not of that form, or no longer than the header, gives 0.
size_t FirmwareBlockCount(size_t imageLength) {
    using namespace proto::image;
    if (imageLength <= kHeaderSize || (imageLength - kHeaderSize) % kBlockSize != 0)
        return 0;
    return (imageLength - kHeaderSize) / kBlockSize;
}

// Fields are written over the random bytes: format, key index and group marker. The CRC is
// computed last because it covers every byte before keyhdr::kCrc.
std::array<uint8_t, proto::prog::kDataSize> BuildKeyHeader(const uint8_t* random, uint8_t index,
                                                           uint8_t start) {
    std::array<uint8_t, proto::prog::kDataSize> header{};
    std::memcpy(header.data(), random, header.size());
    header[proto::keyhdr::kFormat] = proto::keyhdr::kFormatValue;
    WriteKeyIndex(header.data(), header.size(), index, start);
    WriteKeyGroupMarker(header.data(), header.size(), 0);
    PutCrc(header.data(), proto::keyhdr::kCrc);
    return header;
}

// block is zero-based, so the last block reports 100%; block 4 of 10 gives 50%. The result is
// clamped to 0..100, and zero blocks give 0.
int TransferProgress(int32_t block, size_t blocks) {
    if (blocks == 0)
        return 0;
    const long long percent = (static_cast<long long>(block) + 1) * 100 / static_cast<long long>(blocks);
    return percent < 0 ? 0 : percent > 100 ? 100 : int(percent);
}

TransferResult RunBlockTransfer(const FirmwareImage& image, const FirmwareKeyTable& keys,
                                FirmwareTransferIo& io) {
    const size_t blocks = FirmwareBlockCount(image.length);
    // Rejects an image with no bytes, or one whose length FirmwareBlockCount rejects, before any
    // packet is sent.
    if (image.bytes == nullptr || blocks == 0) {
        vexlLog::Write(LOG_ERROR, "Invalid firmware image size %zu", image.length);
        io.AddMessage("** INTERNAL ERROR: Invalid firmware image size **\n");
        return TransferResult::Failed;
    }
    vexlLog::Write(LOG_INFO, "Firmware download started, total block num %d", int(blocks));

    // Sends one packet and does what follows every packet: the error lines,
    // the progress, a look at the stop request.
    auto send = [&](int32_t block, const Data& data) -> TransferResult {
        const int sts = io.SendProg(block, data);
        if (sts != 0) {
            const std::string name = DeviceStatusName(sts);
            vexlLog::Write(LOG_ERROR, "ERROR %d (%s) from SendProgPacket, blocknum %d\n", sts,
                           name.c_str(), int(block));
            io.AddMessage("** ERROR " + std::to_string(sts) + " (" + name + ") sending block #" +
                          std::to_string(block) + " **\n");
            return EndWithErrors();
        }
        io.Progress(TransferProgress(block, blocks));
        if (io.StopRequested()) {
            vexlLog::Write(LOG_INFO, "Firmware download aborted by user");
            vexlLog::Write(LOG_INFO, "Firmware download done, %s\n", "with Errors");
            return TransferResult::Aborted;
        }
        return TransferResult::Done;
    };

    // Key header: two random keys, one from each table.
    Data filler;
    io.Random(filler, sizeof filler);
    uint8_t choice[2];
    io.Random(choice, sizeof choice);
    const auto header = BuildKeyHeader(filler, choice[0], choice[1]);
    Data packet;
    std::memcpy(packet, header.data(), sizeof packet);
    if (TransferResult r = send(proto::prog::kKeyHeaderBlock, packet); r != TransferResult::Done)
        return r;
    // The high nibble of the first random byte picks the entry in table 1 and the low nibble picks
    // the entry in table 2. For example, 0x3A selects entry 3 and entry 10. These are the same
    // choices BuildKeyHeader recorded in the key header.
    const int key1 = choice[0] >> 4;
    const int key2 = choice[0] & 0x0F;
    std::unique_ptr<CbcChain> chains[2] = {ChainFor(keys.tables[0][key1]),
                                           ChainFor(keys.tables[1][key2])};

    // Image header under key #1.
    std::memcpy(packet, image.bytes, proto::image::kHeaderSize);
    if (!chains[0]->Apply(packet, sizeof packet)) {
        io.AddMessage("** INTERNAL ERROR: Firmware cipher failed **\n");
        return EndWithErrors();
    }
    if (TransferResult r = send(proto::prog::kImageHeaderBlock, packet); r != TransferResult::Done)
        return r;

    // Blocks under key #2, #1, #2, ...
    int next = 1;
    for (size_t n = 1; n <= blocks; ++n) {
        // A single Random call supplies both the leading fill and the 4 trailing fill bytes around
        // the payload.
        uint8_t fill[proto::chunk::kLeadingFillSize + 4];
        io.Random(fill, sizeof fill);
        std::memcpy(packet + proto::chunk::kLeadingFill, fill, proto::chunk::kLeadingFillSize);
        std::memcpy(packet + proto::chunk::kPayload,
                    image.bytes + proto::image::kHeaderSize + (n - 1) * proto::image::kBlockSize,
                    proto::chunk::kPayloadSize);
        std::memcpy(packet + proto::chunk::kTrailingFill, fill + proto::chunk::kLeadingFillSize, 4);
        // The CRC is written before ciphering, so it travels inside the enciphered packet.
        PutCrc(packet, proto::chunk::kCrc);
        if (!chains[next]->Apply(packet, sizeof packet)) {
            io.AddMessage("** INTERNAL ERROR: Firmware cipher failed **\n");
            return EndWithErrors();
        }
        // The first block uses chain index 1 (key #2), and the index then alternates between 1 and
        // 0 with every block.
        next = 1 - next;
        // Image blocks are numbered from 1, which keeps them distinct from the key-header and
        // image-header block numbers.
        if (TransferResult r = send(int32_t(n), packet); r != TransferResult::Done)
            return r;
    }
    vexlLog::Write(LOG_INFO, "Firmware download done, %s\n", "OK");
    return TransferResult::Done;
}
