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
