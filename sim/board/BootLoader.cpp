/*
 * Simulates the board's boot loader for the firmware update. BOOT picks a reboot target, and PROG
 * carries a transfer in strict order: a key header, then the image header, then numbered data
 * blocks, each decrypted and checked by CRC. Decrypted payloads build up the flash, and the last
 * block's whole-payload CRC makes the application valid. Any refusal resets the transfer so it
 * must begin again at a key header. Test faults can silence the loader from a block on, corrupt
 * one block, refuse some BOOTs, delay one restart, or invert one restart mode; each fires once or
 * counts down.
 */
#include "BootLoader.h"

#include <cstring>

#include "BoardSecrets.h"
#include "Crc32Stm32.h"
#include "FirmwareConstants.h"
#include "FirmwareLayout.h"
#include "KeyMarker.h"
#include "Protocol.h"

namespace boardsim {

namespace {

// The flash's size bounds the blocks an image header may announce.
constexpr uint32_t kMaxBlocks = 8192;

std::string Text(const char* format, long a, long b = 0) {
    // Text formats up to two longs; snprintf truncates anything longer than the 128-byte buffer.
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

BootLoader::BootLoader(const BoardConfig& config)
    : appVersion_(config.firmware), bootDelayMs_(config.bootDelayMs) {}

void BootLoader::ClearFaults() {
    silentFrom_ = corruptBlock_ = kNoBlock;
    bootRefusals_ = lateOnceMs_ = 0;
    wrongModeOnce_ = false;
    // Also ends a hang already under way.
    silenced_ = false;
}

BootLoaderFaults BootLoader::Faults() const {
    return BootLoaderFaults{silentFrom_, corruptBlock_, bootRefusals_, lateOnceMs_, wrongModeOnce_};
}

void BootLoader::ResetTransfer() {
    // Flash, application validity and faults are left untouched.
    keyed_ = false;
    key1_.reset();
    key2_.reset();
    board_.reset();
    nextBlock_ = 0;
    blockCount_ = 0;
    accepted_ = 0;
    silenced_ = false;
}

int32_t BootLoader::Boot(uint32_t word, bool inBootLoader, Reboot* reboot) {
    *reboot = Reboot::None;
    // Refusals are counted down before the word is looked at, so a refused BOOT never reboots and
    // never resets a transfer.
    if (bootRefusals_ > 0) {
        --bootRefusals_;
        return proto::PKT_NOT_ALLOWED;
    }
    if (word == proto::kBootEnterLoader)
        *reboot = Reboot::BootLoader;
    else if (word == proto::boot::kStartApplication && inBootLoader)
        *reboot = Reboot::Application;
    else
        return proto::PKT_INVALID_PARAM;
    // A reboot ends any transfer, and the silence of one.
    ResetTransfer();
    return proto::PKT_OK;
}

bool BootLoader::ComesBackInBootLoader(Reboot requested) {
    // For example, a valid application asked for Application comes back as the application; with
    // wrongModeOnce set it comes back in the boot loader, just once.
    bool loader = requested == Reboot::BootLoader || !appValid_;
    if (wrongModeOnce_) {
        wrongModeOnce_ = false;
        loader = !loader;
    }
    return loader;
}

int BootLoader::TakeComeBackDelayMs() {
    // For example, a 500 ms delay plus a 2000 ms one-time lateness gives 2500 ms; the next reboot
    // takes 500 ms.
    const int ms = bootDelayMs_ + lateOnceMs_;
    lateOnceMs_ = 0;
    return ms;
}

bool BootLoader::Refuse(int32_t code, std::string text, int32_t* status, std::string* reason) {
    // The transfer must start again with a key header.
    ResetTransfer();
    *status = code;
    *reason = std::move(text);
    // Returns true, so the refusal is still answered with its status.
    return true;
}

bool BootLoader::Prog(int32_t block, const uint8_t* data, int deviceType, int pcbRevision,
                      int32_t* status, std::string* reason) {
    *status = proto::PKT_OK;
    reason->clear();
    // Only a key header ends a hang.
    if (block == proto::prog::kKeyHeaderBlock)
        silenced_ = false;
    else if (silenced_ || (silentFrom_ != kNoBlock && block >= silentFrom_)) {
        // Hung: nothing is answered, nothing taken, until a key header or BOOT.
        silentFrom_ = kNoBlock;
        silenced_ = true;
        return false;
    }
    if (block == proto::prog::kKeyHeaderBlock)
        return KeyHeader(data, status, reason);
    if (!keyed_)
        return Refuse(proto::PKT_NOT_ALLOWED, "no key header", status, reason);
    // For example, block 4 when 3 is expected is refused, and the transfer resets.
    if (block != nextBlock_)
        return Refuse(proto::PKT_NOT_ALLOWED,
                      Text("block %ld out of order, expected %ld", block, nextBlock_), status,
                      reason);
    if (block == proto::prog::kImageHeaderBlock)
        return ImageHeader(data, deviceType, pcbRevision, status, reason);
    return Block(block, data, status, reason);
}

bool BootLoader::KeyHeader(const uint8_t* data, int32_t* status, std::string* reason) {
    namespace kh = proto::keyhdr;
    // Resetting first means a refused key header leaves no keys behind.
    ResetTransfer();
    if (data[kh::kFormat] != kh::kFormatValue)
        return Refuse(proto::PKT_INVALID_PARAM, Text("key header format %ld", data[kh::kFormat]),
                      status, reason);
    if (proto::GetU32(data + kh::kCrc) != Crc32Stm32(data, kh::kCrc))
        return Refuse(proto::PKT_INVALID_PARAM, "key header CRC mismatch", status, reason);
    if (!HasKeyGroupMarker(data, proto::prog::kDataSize, 0))
        return Refuse(proto::PKT_INVALID_PARAM, "key group not marked", status, reason);
    uint8_t index = 0;
    ReadKeyIndex(data, proto::prog::kDataSize, &index);
    // The high nibble picks from the first table and the low nibble from the second: index 0x23
    // gives entry 2 and entry 3.
    const uint8_t* k1 = boardsecrets::kKeyTables[0][index >> 4];
    const uint8_t* k2 = boardsecrets::kKeyTables[1][index & 0x0F];
    // These chain objects are used for the rest of the transfer and are made anew only at the next
    // key header.
    key1_ = std::make_unique<CbcChain>(CbcChain::Decrypt, k1, k1 + proto::keyfile::kKeySize);
    key2_ = std::make_unique<CbcChain>(CbcChain::Decrypt, k2, k2 + proto::keyfile::kKeySize);
    board_ = std::make_unique<CbcChain>(CbcChain::Decrypt, &boardsecrets::kImageKey[0],
                                        &boardsecrets::kImageIv[0]);
    keyed_ = true;
    return true;
}

bool BootLoader::ImageHeader(const uint8_t* data, int deviceType, int pcbRevision,
                             int32_t* status, std::string* reason) {
    namespace im = proto::image;
    uint8_t h[im::kHeaderSize];
    // The header is decrypted in a copy, first under key 1 and then under the board key.
    std::memcpy(h, data, sizeof h);
    if (!key1_->Apply(h, sizeof h) || !board_->Apply(h, sizeof h))
        return Refuse(proto::PKT_INTERNAL_ERROR, "cipher failed", status, reason);
    if (corruptBlock_ == proto::prog::kImageHeaderBlock) {
        corruptBlock_ = kNoBlock;
        // The flipped byte comes before the CRC check, so an injected corruption is refused.
        h[im::kVersion] ^= 0xFF;
    }
    if (proto::GetU32(h + im::kMagic) != im::kMagicValue)
        return Refuse(proto::PKT_INVALID_PARAM, "image header magic mismatch", status, reason);
    if (proto::GetU32(h + im::kHeaderCrc) != Crc32Stm32(h, im::kHeaderCrc))
        return Refuse(proto::PKT_INVALID_PARAM, "image header CRC mismatch", status, reason);
    if (proto::GetU32(h + im::kFormat) != im::kFormatValue)
        return Refuse(proto::PKT_INVALID_PARAM,
                      Text("image format %ld", long(proto::GetU32(h + im::kFormat))), status,
                      reason);
    // Device type 2 needs bit 0x4 in the target mask.
    if ((proto::GetU32(h + im::kTargetTypes) & (1u << deviceType)) == 0)
        return Refuse(proto::PKT_INVALID_PARAM, Text("image not for device type %ld", deviceType),
                      status, reason);
    // The PCB range is inclusive at both ends.
    if (pcbRevision < proto::GetI32(h + im::kPcbLowest) ||
        pcbRevision > proto::GetI32(h + im::kPcbHighest))
        return Refuse(proto::PKT_INVALID_PARAM, Text("image not for PCB revision %ld", pcbRevision),
                      status, reason);
    const uint32_t blocks = proto::GetU32(h + im::kBlockCount);
    // A count of 0 is refused.
    if (blocks < 1 || blocks > kMaxBlocks)
        return Refuse(proto::PKT_INVALID_PARAM, Text("image block count %ld", long(blocks)),
                      status, reason);
    if (proto::GetU32(h + im::kPayloadLength) != blocks * im::kBlockSize)
        return Refuse(proto::PKT_INVALID_PARAM, "image payload length mismatch", status, reason);

    blockCount_ = int(blocks);
    payloadCrc_ = proto::GetU32(h + im::kPayloadCrc);
    imageVersion_ = Version3{proto::GetI32(h + im::kVersion), proto::GetI32(h + im::kVersion + 4),
                             proto::GetI32(h + im::kVersion + 8)};
    // The old application is gone from here on.
    flash_.clear();
    flash_.reserve(size_t(blocks) * im::kBlockSize);
    appValid_ = false;
    // Data blocks count from 1.
    nextBlock_ = 1;
    return true;
}

bool BootLoader::Block(int32_t block, const uint8_t* data, int32_t* status, std::string* reason) {
    namespace ch = proto::chunk;
    uint8_t c[ch::kSize];
    std::memcpy(c, data, sizeof c);
    // Block 1 came under key #2, block 2 under key #1, and so on.
    CbcChain& key = (block % 2 == 1) ? *key2_ : *key1_;
    if (!key.Apply(c, sizeof c))
        return Refuse(proto::PKT_INTERNAL_ERROR, "cipher failed", status, reason);
    if (block == corruptBlock_) {
        corruptBlock_ = kNoBlock;
        // The corruption comes before the chunk CRC check, so the block is refused.
        c[ch::kPayload] ^= 0xFF;
    }
    if (proto::GetU32(c + ch::kCrc) != Crc32Stm32(c, ch::kCrc))
        return Refuse(proto::PKT_INVALID_PARAM, Text("block %ld CRC mismatch", block), status,
                      reason);
    if (!board_->Apply(c + ch::kPayload, ch::kPayloadSize))
        return Refuse(proto::PKT_INTERNAL_ERROR, "cipher failed", status, reason);
    // Payloads are appended in block order.
    flash_.insert(flash_.end(), c + ch::kPayload, c + ch::kPayload + ch::kPayloadSize);
    ++accepted_;
    ++nextBlock_;
    // Only block number blockCount_ is the last one: with 3 blocks, blocks 1 and 2 return here and
    // block 3 checks the whole payload.
    if (block < blockCount_)
        return true;
    if (Crc32Stm32(flash_.data(), flash_.size()) != payloadCrc_)
        return Refuse(proto::PKT_INVALID_PARAM, "payload CRC mismatch", status, reason);
    appValid_ = true;
    appVersion_ = imageVersion_;
    // Done: another block needs a new key header.
    keyed_ = false;
    return true;
}

} // namespace boardsim
