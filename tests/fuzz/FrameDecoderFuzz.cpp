// The framing decoder on arbitrary bytes, and the encoder's frames read back.
// Input: one byte choosing the capacity, then the bytes off the wire.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FrameCodec.h"
#include "FuzzTarget.h"
#include "Protocol.h"

namespace {

// Whatever arrives, a packet never grows beyond the capacity.
void DecodeStream(const uint8_t* data, size_t size, size_t capacity) {
    framing::Decoder decoder(capacity);
    for (size_t i = 0; i < size; ++i) {
        decoder.Feed(data[i]);
        FUZZ_CHECK(decoder.Packet().size() <= capacity);
    }
}

// A packet that fits comes back whole from its frame, with one Complete at
// the frame's last byte and no other event.
void RoundTrip(const uint8_t* data, size_t size) {
    std::vector<uint8_t> frame;
    const size_t frameLength = framing::Encode(data, size, frame);
    FUZZ_CHECK(frameLength == frame.size());
    framing::Decoder decoder(size);
    for (size_t i = 0; i < frame.size(); ++i) {
        const framing::Decoder::Event event = decoder.Feed(frame[i]);
        const bool last = i + 1 == frame.size();
        FUZZ_CHECK(event ==
                   (last ? framing::Decoder::Event::Complete : framing::Decoder::Event::None));
    }
    FUZZ_CHECK(decoder.Packet() == std::vector<uint8_t>(data, data + size));
    FUZZ_CHECK(decoder.GetState() == framing::Decoder::State::Idle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // Capacities around the host's largest packet, and tiny ones.
    const size_t capacity = data[0] < 0x80 ? data[0] % 16 : proto::kMaxPacket + data[0] - 0xC0;
    DecodeStream(data + 1, size - 1, capacity);
    RoundTrip(data + 1, size - 1);
    return 0;
}
