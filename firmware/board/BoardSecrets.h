// The board's own firmware data, written by the firmware generator: the key
// its stored images are enciphered with (no one else has it) and the two
// Level 2 key tables, entry by entry as the key file holds them (a 32-byte
// key, then a 16-byte IV).
#pragma once

#include <cstdint>

namespace boardsecrets {

extern const uint8_t kImageKey[32];
extern const uint8_t kImageIv[16];
// [0]: the table of key #1, [1]: that of key #2.
extern const uint8_t kKeyTables[2][64][48];

} // namespace boardsecrets
