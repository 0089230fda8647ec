// The reference sender of a firmware download, for tests: it builds every
// PROG packet exactly as the plug-in must (the key header with its marks and
// CRC; the image header under key #1; blocks 1..N as 8 random bytes, 240
// image bytes, 4 random bytes and the CRC, under keys #2, #1, #2, ... with
// each key's CBC chain running on) and can run a whole download through any
// exchange function. The board tests send its packets to the board; the
// plug-in's tests can compare what the plug-in sends with them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChunkCipher.h"
#include "FirmwareImage.h"
#include "Secrets.h"

namespace fwtest {

using Bytes = std::vector<uint8_t>;

// The generator's seed (the build's) and what it derives from it.
uint64_t GeneratorSeed();
const fwgen::Secrets& GeneratedSecrets();

struct ProgPacket {
    int32_t block = 0; // -1 key header, 0 image header, 1..N
    std::array<uint8_t, 256> data{};
    // "PROG", the block number, the data: 264 bytes.
    Bytes Request() const;
};

class ProgSequence {
public:
    // image: the stored image as shipped (256 + 240 N bytes; a length that is
    // not gives BlockCount() -1). keyIndex's high nibble names key #1 in
    // table 1, its low nibble key #2 in table 2; start places the index marks;
    // fillSeed makes the random filler.
    ProgSequence(const FirmwareKeyTable& keys, const Bytes& image, uint8_t keyIndex = 0x3A,
                 uint8_t start = 0x05, uint64_t fillSeed = 1);
    ~ProgSequence();

    int BlockCount() const { return blockCount_; }
    ProgPacket KeyHeader();
    // Starts both key chains afresh (as a new key header does) and enciphers
    // the image's first 256 bytes under key #1.
    ProgPacket ImageHeader();
    // Block k (1..N) must follow k - 1: the chains run on.
    ProgPacket Block(int k);
    // Key header, image header, blocks 1..N.
    std::vector<ProgPacket> All();

private:
    const FirmwareKeyTable& keys_;
    Bytes image_;
    uint8_t keyIndex_;
    uint8_t start_;
    uint64_t fill_;
    int blockCount_;
    std::unique_ptr<CbcChain> key1_, key2_;
};

struct ProgReply {
    bool received = false;
    size_t size = 0;
    int32_t status = 0;
    std::string text; // the reason, up to its NUL within the 256 bytes
};
ProgReply ParseProgReply(const std::optional<Bytes>& reply);

// Sends packets through exchange (request -> reply) until one is refused or
// goes unanswered. The reply of the last packet sent and how many were
// answered with status 0.
struct DownloadResult {
    int accepted = 0;
    int32_t lastBlock = 0;
    ProgReply lastReply;
};
DownloadResult SendAll(const std::vector<ProgPacket>& packets,
                       const std::function<std::optional<Bytes>(const Bytes&)>& exchange);

} // namespace fwtest
