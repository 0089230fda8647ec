#include "Secrets.h"

#include <algorithm>
#include <iterator>

#include "Crc32Stm32.h"
#include "Prng.h"
#include "Protocol.h"

namespace fwgen {

namespace {

// Streams of the seed, one per purpose, so that adding one never moves another.
enum Purpose : uint64_t { kBoardKeyStream = 1, kKeyTableStream = 2, kConstantStream = 3 };

} // namespace

Secrets MakeSecrets(uint64_t seed) {
    Secrets s;
    SplitMix64 board(SubSeed(seed, kBoardKeyStream));
    board.Fill(s.boardKey.key, sizeof s.boardKey.key);
    board.Fill(s.boardKey.iv, sizeof s.boardKey.iv);

    SplitMix64 tables(SubSeed(seed, kKeyTableStream));
    for (auto& table : s.keyTables.tables) {
        for (FirmwareKeyEntry& e : table) {
            tables.Fill(e.key, sizeof e.key);
            tables.Fill(e.iv, sizeof e.iv);
        }
    }

    SplitMix64 constants(SubSeed(seed, kConstantStream));
    // Neither may be 0: BOOT 0 starts the application, and a scramble of 0
    // would put the key index into the header as it is.
    do
        s.bootEnterLoader = uint32_t(constants.Next());
    while (s.bootEnterLoader == proto::boot::kStartApplication);
    do
        s.keyIndexScramble = uint8_t(constants.Next());
    while (s.keyIndexScramble == 0);
    return s;
}

std::vector<uint8_t> KeyFileBytes(const FirmwareKeyTable& tables) {
    namespace kf = proto::keyfile;
    std::vector<uint8_t> file(kf::kFileSize, 0);
    proto::PutU32(&file[kf::kMagic], kf::kMagicValue);
    proto::PutU32(&file[kf::kFormat], kf::kFormatValue);
    proto::PutU32(&file[kf::kEntries], uint32_t(kf::kEntryCount));
    for (size_t t = 0; t < 2; ++t) {
        for (size_t i = 0; i < size_t(kf::kEntryCount); ++i) {
            uint8_t* entry = &file[kf::kTables + t * kf::kTableSize + i * kf::kEntrySize];
            const FirmwareKeyEntry& e = tables.tables[t][i];
            std::copy(std::begin(e.key), std::end(e.key), entry);
            std::copy(std::begin(e.iv), std::end(e.iv), entry + kf::kKeySize);
        }
    }
    proto::PutU32(&file[kf::kCrc], Crc32Stm32(file.data(), kf::kCrc));
    return file;
}

} // namespace fwgen
