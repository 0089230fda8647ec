// The board's identity as one INFO reply tells it, decoded once. Pure, so the
// device session and the tests read the same fields the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct InfoReply {
    bool valid = false; // false for a reply shorter than the current size
    int deviceType = 0; // boot loader types carry proto::kBootLoaderOffset
    std::string serial; // ends at its terminator or at the field's end
    int pcbRev = -1;
    std::array<int32_t, 3> firmwareVersion{};
    std::array<int32_t, 3> bootLoaderVersion{};
};

// Decodes a whole reply of the current size (160 bytes); a shorter buffer
// gives an invalid identity.
InfoReply DecodeInfoReply(const uint8_t* reply, size_t length);
