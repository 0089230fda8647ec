// The outbox of a link: packets in order, each at or after its time.
#include "Link.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace boardsim {

Link::Link(Kind kind, int fd, size_t receiveCapacity)
    : decoder(receiveCapacity), kind_(kind), fd_(fd) {}

Link::~Link() {
    if (kind_ == Kind::Tcp && fd_ >= 0)
        ::close(fd_);
}

bool Link::Queue(const std::vector<uint8_t>& packet, int64_t dueNs) {
    std::vector<uint8_t> bytes;
    if (kind_ == Kind::Serial)
        framing::Encode(packet.data(), packet.size(), bytes);
    else
        bytes = packet;
    if (queuedBytes_ + bytes.size() > kMaxQueuedBytes)
        return false;
    // Packets still waiting keep their order; over TCP the one behind also
    // keeps its distance (a reply that follows an answer long sent does not).
    const int64_t gap = kind_ == Kind::Tcp ? kTcpPacketGapNs : 0;
    const int64_t due = outbox_.empty() ? dueNs : std::max(dueNs, lastDueNs_ + gap);
    lastDueNs_ = due;
    queuedBytes_ += bytes.size();
    outbox_.push_back(Pending{due, std::move(bytes), 0});
    return true;
}

int Link::Flush(int64_t nowNs) {
    waitingForRoom_ = false;
    while (!outbox_.empty() && outbox_.front().dueNs <= nowNs) {
        Pending& p = outbox_.front();
        const uint8_t* data = p.bytes.data() + p.sent;
        const size_t left = p.bytes.size() - p.sent;
        const ssize_t n = kind_ == Kind::Tcp ? ::send(fd_, data, left, MSG_NOSIGNAL | MSG_DONTWAIT)
                                             : ::write(fd_, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                waitingForRoom_ = true;
                return 0;
            }
            // Output that can never leave must not keep the loop awake.
            const int rc = errno;
            outbox_.clear();
            queuedBytes_ = 0;
            return rc;
        }
        p.sent += size_t(n);
        if (p.sent < p.bytes.size())
            continue;
        queuedBytes_ -= p.bytes.size();
        outbox_.pop_front();
        // Keep TCP packets apart: the next one waits for its own time.
        if (kind_ == Kind::Tcp && !outbox_.empty())
            outbox_.front().dueNs = std::max(outbox_.front().dueNs, nowNs + kTcpPacketGapNs);
    }
    return 0;
}

int64_t Link::NsUntilDue(int64_t nowNs) const {
    if (outbox_.empty())
        return -1;
    return std::max<int64_t>(0, outbox_.front().dueNs - nowNs);
}

} // namespace boardsim
