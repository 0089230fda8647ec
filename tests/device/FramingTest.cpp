// The serial framing without I/O: the stuffing of a frame and every row of
// the receive state machine.
#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "FrameCodec.h"

using devtest::Bytes;
using State = framing::Decoder::State;
using Event = framing::Decoder::Event;

TEST(Framing, DleIsDoubledAndTheFrameIsDelimited) {
    Bytes out = {0xAA}; // appends, keeps what was there
    const Bytes packet = {0x41, 0x10, 0x42};
    EXPECT_EQ(framing::Encode(packet.data(), packet.size(), out), 8u);
    EXPECT_EQ(out, (Bytes{0xAA, 0x10, 0x02, 0x41, 0x10, 0x10, 0x42, 0x10, 0x03}));

    out.clear();
    EXPECT_EQ(framing::Encode(nullptr, 0, out), 4u);
    EXPECT_EQ(out, (Bytes{0x10, 0x02, 0x10, 0x03}));
}

TEST(Framing, EveryStateAndByteClassHasItsRow) {
    struct Row {
        State from;
        uint8_t byte;
        State to;
        Event event;
        size_t lengthAfter; // collected bytes after the byte; 2 were collected before
    };
    constexpr uint8_t kOther = 0x41;
    const State kInvalid = State(7);
    const Row rows[] = {
        {State::Idle, 0x10, State::GotDle, Event::None, 2},
        {State::Idle, 0x02, State::Idle, Event::None, 2},
        {State::Idle, kOther, State::Idle, Event::None, 2},
        {State::GotDle, 0x02, State::InPacket, Event::None, 0},
        {State::GotDle, 0x10, State::Idle, Event::None, 2},
        {State::GotDle, 0x03, State::Idle, Event::None, 2},
        {State::GotDle, kOther, State::Idle, Event::None, 2},
        {State::InPacket, 0x10, State::DleInPacket, Event::None, 2},
        {State::InPacket, 0x02, State::InPacket, Event::None, 3},
        {State::InPacket, kOther, State::InPacket, Event::None, 3},
        {State::DleInPacket, 0x10, State::InPacket, Event::None, 3},
        {State::DleInPacket, 0x03, State::Idle, Event::Complete, 2},
        {State::DleInPacket, 0x02, State::InPacket, Event::Restarted, 0},
        {State::DleInPacket, kOther, State::Idle, Event::InvalidStuffing, 2},
        {kInvalid, 0x10, State::Idle, Event::InvalidState, 2},
        {kInvalid, kOther, State::Idle, Event::InvalidState, 2},
    };
    for (const Row& row : rows) {
        framing::Decoder decoder(16);
        // Two bytes collected, so each row shows whether it keeps, adds or drops.
        decoder.ForceState(State::InPacket);
        decoder.Feed('a');
        decoder.Feed('b');
        decoder.ForceState(row.from);
        SCOPED_TRACE(testing::Message()
                     << "state " << int(row.from) << " byte 0x" << std::hex << int(row.byte));
        EXPECT_EQ(decoder.Feed(row.byte), row.event);
        EXPECT_EQ(decoder.GetState(), row.to);
        EXPECT_EQ(decoder.Packet().size(), row.lengthAfter);
        if (row.lengthAfter == 3) {
            EXPECT_EQ(decoder.Packet().back(), row.byte);
        }
    }
}

TEST(Framing, BytesBeyondTheCapacityAreDroppedOneByOne) {
    framing::Decoder decoder(2);
    Bytes frame = devtest::Frame({'A', 0x10, 'C', 'D'});
    std::vector<Event> events;
    for (uint8_t b : frame)
        events.push_back(decoder.Feed(b));
    // 'C' and 'D' do not fit; the stuffed DLE did (second byte).
    EXPECT_EQ(std::count(events.begin(), events.end(), Event::Dropped), 2);
    EXPECT_EQ(events.back(), Event::Complete);
    EXPECT_EQ(decoder.Packet(), (Bytes{'A', 0x10}));

    // A stuffed DLE that does not fit is dropped as well.
    framing::Decoder full(1);
    std::vector<Event> stuffed;
    for (uint8_t b : devtest::Frame({'A', 0x10}))
        stuffed.push_back(full.Feed(b));
    EXPECT_EQ(std::count(stuffed.begin(), stuffed.end(), Event::Dropped), 1);
    EXPECT_EQ(full.Packet(), (Bytes{'A'}));
}
