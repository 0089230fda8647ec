// What the generator derives from its seed besides the images: the board's
// own key (the board's alone), the two Level 2 key tables (installed beside
// the plug-in as a file, compiled into the board), the key-index scrambling
// byte and the BOOT word that enters the boot loader.
#pragma once

#include <cstdint>
#include <vector>

#include "FirmwareImage.h"
#include "ImageBuilder.h"

namespace fwgen {

struct Secrets {
    BoardKey boardKey{};
    FirmwareKeyTable keyTables{};
    uint8_t keyIndexScramble = 0;
    uint32_t bootEnterLoader = 0;
};

Secrets MakeSecrets(uint64_t seed);

// The key-table file (proto::keyfile): head, table 1, table 2, CRC.
std::vector<uint8_t> KeyFileBytes(const FirmwareKeyTable& tables);

} // namespace fwgen
