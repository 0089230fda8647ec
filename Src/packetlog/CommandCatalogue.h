// Every command of the link with the sizes its request and its reply can
// have, and the decoders of their fields. The sizes decide most directions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FieldList.h"

namespace packetlog {

using FieldDecoder = void (*)(const PacketView& packet, FieldList& fields);

struct CommandShape {
    uint32_t code;
    const char* name; // the four characters as on the wire
    // Request size; MOVE instead takes 8 + 40 x n for n = 1 to 12.
    size_t requestSize;
    // The response of a request/response exchange; 0 when an 8-byte ACK is
    // the only reply. An 8-byte ACK (a refusal) can always come instead.
    size_t responseSize;
    size_t olderResponseSize; // a shorter form older firmware sends, or 0
    FieldDecoder request;
    FieldDecoder response;
    bool boardMessage; // sent by the board unasked; any length
};

// Null for a code that is not in the catalogue.
const CommandShape* FindCommand(uint32_t code);
bool FitsRequest(const CommandShape& command, size_t length);
bool FitsReply(const CommandShape& command, size_t length);

} // namespace packetlog
