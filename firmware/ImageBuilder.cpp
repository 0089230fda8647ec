/*
 * Builds firmware images for tests. BuildImage fills a payload of whole blocks from a seeded
 * generator; MakeImageHeader writes every header field and both CRCs; EncipherImage joins header
 * and payload and encrypts them as one CBC chain under the board key. The same seed, parameters
 * and key give the same bytes.
 */
#include "ImageBuilder.h"

#include <algorithm>

#include "ChunkCipher.h"
#include "Crc32Stm32.h"
#include "Prng.h"
#include "Protocol.h"

namespace fwgen {

ImageHeader MakeImageHeader(const ImageParams& p, const std::vector<uint8_t>& payload) {
    namespace im = proto::image;
    ImageHeader h{};
    proto::PutU32(&h[im::kMagic], im::kMagicValue);
    proto::PutU32(&h[im::kFormat], im::kFormatValue);
    proto::PutU32(&h[im::kTargetTypes], p.targetTypes);
    proto::PutI32(&h[im::kPcbLowest], p.pcbLowest);
    proto::PutI32(&h[im::kPcbHighest], p.pcbHighest);
    // The version is three consecutive 32-bit fields: major, minor, build.
    proto::PutI32(&h[im::kVersion], p.major);
    proto::PutI32(&h[im::kVersion + 4], p.minor);
    proto::PutI32(&h[im::kVersion + 8], p.build);
    proto::PutU32(&h[im::kBlockCount], p.blockCount);
    proto::PutU32(&h[im::kPayloadLength], uint32_t(payload.size()));
    proto::PutU32(&h[im::kPayloadCrc], Crc32Stm32(payload.data(), payload.size()));
    // Sealed last: the header CRC covers bytes 0 up to kHeaderCrc, so the fields in that range
    // must be set first.
    SealImageHeader(h);
    return h;
}

void SealImageHeader(ImageHeader& h) {
    proto::PutU32(&h[proto::image::kHeaderCrc], Crc32Stm32(h.data(), proto::image::kHeaderCrc));
}

std::vector<uint8_t> EncipherImage(const ImageHeader& header, const std::vector<uint8_t>& payload,
                                   const BoardKey& boardKey) {
    std::vector<uint8_t> stored(header.begin(), header.end());
    stored.insert(stored.end(), payload.begin(), payload.end());
    CbcChain chain(CbcChain::Encrypt, &boardKey.key[0], &boardKey.iv[0]);
    // Whole blocks of 240 bytes keep the image a multiple of the cipher block.
    if (!chain.Apply(stored.data(), stored.size()))
        stored.clear();
    return stored;
}

BuiltImage BuildImage(const ImageParams& params, const BoardKey& boardKey, uint64_t seed) {
    BuiltImage image;
    // The size_t cast keeps blockCount times the block size from overflowing 32 bits; zero blocks
    // give an empty payload.
    image.payload.resize(size_t(params.blockCount) * proto::image::kBlockSize);
    SplitMix64 prng(seed);
    prng.Fill(image.payload.data(), image.payload.size());
    image.header = MakeImageHeader(params, image.payload);
    image.stored = EncipherImage(image.header, image.payload, boardKey);
    return image;
}

} // namespace fwgen
