/*
 * Builds the PROG packets of a firmware download and runs them through an exchange function.
 * ProgSequence keeps the image, the key tables and the key index. KeyHeader writes filler, the
 * format byte, the index marks, a group marker and a CRC. ImageHeader picks two key entries from
 * the index's nibbles and starts a fresh CBC chain for each. Each Block(k) then carries on one of
 * those chains, so the packets must be made in order: key header, image header, then blocks 1 to
 * N, which is what All() returns. SendAll stops at the first packet that is refused or gets no
 * answer.
 */
#include "FirmwareSender.h"

#include <algorithm>
#include <cstring>

#include "Crc32Stm32.h"
#include "FirmwareLayout.h"
#include "KeyMarker.h"
#include "Prng.h"
#include "Protocol.h"

namespace fwtest {

uint64_t GeneratorSeed() {
    return VEXL_FIRMWARE_SEED;
}

const fwgen::Secrets& GeneratedSecrets() {
    // A function-local static, so the secrets are derived once, on the first call, and every later
    // call returns that same object.
    static const fwgen::Secrets secrets = fwgen::MakeSecrets(GeneratorSeed());
    return secrets;
}

Bytes ProgPacket::Request() const {
    Bytes r(proto::prog::kSize, 0);
    proto::PutU32(r.data(), proto::kPROG);
    proto::PutI32(r.data() + proto::prog::kWord, block);
    std::memcpy(r.data() + proto::prog::kData, data.data(), data.size());
    return r;
}

ProgSequence::ProgSequence(const FirmwareKeyTable& keys, const Bytes& image, uint8_t keyIndex,
                           uint8_t start, uint64_t fillSeed)
    : keys_(keys), image_(image), keyIndex_(keyIndex), start_(start), fill_(fillSeed) {
    namespace im = proto::image;
    // Worked example, with the header's 256-byte header and 240-byte blocks: a 736-byte image
    // gives 2 blocks, while a 737-byte image gives -1, so All() sends only the two headers.
    const bool whole = image.size() >= im::kHeaderSize &&
                       (image.size() - im::kHeaderSize) % im::kBlockSize == 0;
    blockCount_ = whole ? int((image.size() - im::kHeaderSize) / im::kBlockSize) : -1;
}

ProgSequence::~ProgSequence() = default;

ProgPacket ProgSequence::KeyHeader() {
    namespace kh = proto::keyhdr;
    ProgPacket p;
    p.block = proto::prog::kKeyHeaderBlock;
    // The filler covers every byte that the fields written below leave alone.
    fwgen::SplitMix64(fill_ ^ 0x4B4559).Fill(p.data.data(), p.data.size());
    p.data[kh::kFormat] = kh::kFormatValue;
    WriteKeyIndex(p.data.data(), p.data.size(), keyIndex_, start_);
    WriteKeyGroupMarker(p.data.data(), p.data.size(), 0);
    // The CRC is written last, so it covers the bytes before kCrc, marks included.
    proto::PutU32(&p.data[kh::kCrc], Crc32Stm32(p.data.data(), kh::kCrc));
    return p;
}

ProgPacket ProgSequence::ImageHeader() {
    // With the default index 0x3A, key #1 is entry 3 of table 0 and key #2 is entry 10 of table 1.
    const FirmwareKeyEntry& k1 = keys_.tables[0][keyIndex_ >> 4];
    const FirmwareKeyEntry& k2 = keys_.tables[1][keyIndex_ & 0x0F];
    // Both chains are made anew on each call, so a second ImageHeader restarts them. Block relies
    // on these chains, so ImageHeader has to run before any block.
    key1_ = std::make_unique<CbcChain>(CbcChain::Encrypt, &k1.key[0], &k1.iv[0]);
    key2_ = std::make_unique<CbcChain>(CbcChain::Encrypt, &k2.key[0], &k2.iv[0]);
    ProgPacket p;
    p.block = proto::prog::kImageHeaderBlock;
    // At most 256 bytes are copied; if the image is shorter, the rest of the packet stays zero.
    std::memcpy(p.data.data(), image_.data(), std::min(image_.size(), p.data.size()));
    key1_->Apply(p.data.data(), p.data.size());
    return p;
}

ProgPacket ProgSequence::Block(int k) {
    namespace ch = proto::chunk;
    ProgPacket p;
    p.block = k;
    fwgen::SplitMix64(fill_ + uint64_t(k)).Fill(p.data.data(), p.data.size());
    // Block k's payload starts after the header plus k - 1 payloads; for example, block 2 starts
    // at 256 + 240 = 496.
    const size_t from = proto::image::kHeaderSize + size_t(k - 1) * ch::kPayloadSize;
    // When k is below 1, or the block would run past the image, the random filler stays where the
    // payload would be.
    if (k >= 1 && from + ch::kPayloadSize <= image_.size())
        std::memcpy(&p.data[ch::kPayload], &image_[from], ch::kPayloadSize);
    // The CRC is computed over the plaintext before the packet is enciphered.
    proto::PutU32(&p.data[ch::kCrc], Crc32Stm32(p.data.data(), ch::kCrc));
    // Odd blocks use key #2 and even blocks use key #1, and each chain carries its state over from
    // its previous packet.
    CbcChain& key = (k % 2 == 1) ? *key2_ : *key1_;
    key.Apply(p.data.data(), p.data.size());
    return p;
}

std::vector<ProgPacket> ProgSequence::All() {
    std::vector<ProgPacket> all;
    all.push_back(KeyHeader());
    all.push_back(ImageHeader());
    for (int k = 1; k <= blockCount_; ++k)
        all.push_back(Block(k));
    return all;
}

ProgReply ParseProgReply(const std::optional<Bytes>& reply) {
    ProgReply r;
    if (!reply)
        return r;
    r.received = true;
    r.size = reply->size();
    // A reply shorter than an ack leaves status at 0. Only a full-size reply yields text, and
    // strnlen caps the text at the data size when there is no NUL.
    if (reply->size() >= proto::kAckSize)
        r.status = proto::GetI32(reply->data() + proto::prog::kReplyStatus);
    if (reply->size() == proto::prog::kSize) {
        const char* text = reinterpret_cast<const char*>(reply->data() + proto::prog::kReplyText);
        r.text.assign(text, strnlen(text, proto::prog::kDataSize));
    }
    return r;
}

DownloadResult SendAll(const std::vector<ProgPacket>& packets,
                       const std::function<std::optional<Bytes>(const Bytes&)>& exchange) {
    DownloadResult result;
    for (const ProgPacket& p : packets) {
        // lastBlock is set before the exchange, so after a break it names the failing packet. With
        // no packets at all, the result stays at its defaults.
        result.lastBlock = p.block;
        result.lastReply = ParseProgReply(exchange(p.Request()));
        if (!result.lastReply.received || result.lastReply.status != 0)
            break;
        ++result.accepted;
    }
    return result;
}

} // namespace fwtest
