// Marks written into the random filler of INFO and firmware packets so that
// the boot loader can find which key (group) a packet is meant for. The
// positions come from other filler bytes through a masking descriptor, so the
// marks move from packet to packet.
#pragma once

#include <cstddef>
#include <cstdint>

// Marks key group `group` (0 here) by clearing two bits of the filler.
// The filler must hold at least 64 bytes.
void WriteKeyGroupMarker(uint8_t* filler, size_t size, int group);
// True when the filler carries the mark of key group `group`.
bool HasKeyGroupMarker(const uint8_t* filler, size_t size, int group);

// Marks a key index into a firmware key header (see FirmwareLayout.h,
// keyhdr): the index, scrambled, one bit per byte, most significant first,
// into the 8 index bytes at bit (start & 7), running forwards or (start bit
// 3 set) backwards; the start value's low nibble goes into the low half of
// the byte after them. The header must hold at least 109 bytes.
void WriteKeyIndex(uint8_t* header, size_t size, uint8_t index, uint8_t start);
// Reads the index back from the marks; false when the header is too short.
bool ReadKeyIndex(const uint8_t* header, size_t size, uint8_t* index);
