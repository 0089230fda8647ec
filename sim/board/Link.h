// One connection the board answers on: the pty master (framed packets) or an
// accepted TCP connection (packets as they are). It keeps the receive state
// and an outbox of packets waiting for their time, so that a delayed reply
// never holds up the serving loop and later packets never overtake it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "FrameCodec.h"

namespace boardsim {

class Link {
public:
    enum class Kind { Serial, Tcp };

    // Over TCP, where nothing marks where a packet ends, packets of one
    // answer leave this far apart so that each arrives in a receive of its own.
    static constexpr int64_t kTcpPacketGapNs = 20'000'000;
    // Output that nobody reads is dropped beyond this.
    static constexpr size_t kMaxQueuedBytes = 256 * 1024;

    // fd is the link's; a TCP link closes it when destroyed.
    Link(Kind kind, int fd, size_t receiveCapacity);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    Kind GetKind() const { return kind_; }
    int Fd() const { return fd_; }

    // Times are nanoseconds of the monotonic clock, so that a reply can be
    // late by a fraction of a millisecond as on a USB link.
    // Queues a packet to leave no earlier than dueNs. False when the outbox
    // is full and the packet was dropped.
    bool Queue(const std::vector<uint8_t>& packet, int64_t dueNs);
    // Writes what is due. 0, or the errno of a write that failed for good
    // (the outbox is then emptied).
    int Flush(int64_t nowNs);
    // Nanoseconds until the next packet is due: -1 when none waits, 0 now.
    int64_t NsUntilDue(int64_t nowNs) const;
    // True when due output is waiting for room in the link.
    bool WaitingForRoom() const { return waitingForRoom_; }

    // Receive state of the serial link.
    framing::Decoder decoder;
    bool packetCut = false; // bytes of the packet being collected were dropped

private:
    struct Pending {
        int64_t dueNs;
        std::vector<uint8_t> bytes;
        size_t sent;
    };

    Kind kind_;
    int fd_;
    std::deque<Pending> outbox_;
    size_t queuedBytes_ = 0;
    int64_t lastDueNs_ = 0;
    bool waitingForRoom_ = false;
};

} // namespace boardsim
