/*
 * Talks line by line to a board's Unix-domain control socket. Connect opens a stream socket to the
 * path, and Ask must follow it. Ask writes the line plus a newline, then reads until a newline
 * under a single deadline that covers both sending and receiving. Bytes after that newline stay in
 * buffer_ for the next Ask. Any failure inside Ask closes the socket and clears buffer_, so the
 * caller must Connect again.
 */
#include "BoardControlClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

// Steady clock, so changes to the wall clock do not stretch or cut deadlines.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits for the events until the deadline; 0, ETIMEDOUT or an errno value.
int WaitFor(int fd, short events, int64_t deadline) {
    // Works out the remaining time again on each pass, so EINTR retries still end at the same
    // deadline.
    for (;;) {
        const int64_t left = deadline - NowMs();
        if (left <= 0)
            return ETIMEDOUT;
        pollfd pfd{fd, events, 0};
        const int n = ::poll(&pfd, 1, static_cast<int>(left));
        // Error and hang-up conditions also wake poll; the send or recv that follows reports them.
        if (n > 0)
            return 0;
        if (n < 0 && errno != EINTR)
            return errno;
    }
}

} // namespace

int BoardControlClient::Connect(const std::string& path) {
    Close();
    sockaddr_un addr{};
    // addr is zeroed and the copy leaves room for one byte, so sun_path always ends with a
    // terminator.
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return ENAMETOOLONG;
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, path.size());
    // SOCK_CLOEXEC keeps the descriptor out of programs started with exec.
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return errno;
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // errno is saved before Close, whose close() may change it.
        const int rc = errno;
        Close();
        return rc;
    }
    return 0;
}

void BoardControlClient::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    buffer_.clear();
}

int BoardControlClient::Ask(const std::string& line, std::string* reply, int timeoutMs) {
    if (fd_ < 0)
        return ENOTCONN;
    const int64_t deadline = NowMs() + timeoutMs;
    const std::string text = line + "\n";
    size_t sent = 0;
    int rc = 0;
    while (rc == 0 && sent < text.size()) {
        // MSG_NOSIGNAL turns a closed peer into EPIPE, which is reported as ECONNRESET, rather
        // than SIGPIPE. MSG_DONTWAIT lets a full send buffer wait in poll against the deadline.
        const ssize_t n =
            ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent += static_cast<size_t>(n);
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            rc = WaitFor(fd_, POLLOUT, deadline);
        else if (n < 0 && errno != EINTR)
            rc = errno == EPIPE ? ECONNRESET : errno;
    }
    while (rc == 0) {
        // Checks buffer_ first, because an earlier recv may already have brought this reply.
        if (const size_t nl = buffer_.find('\n'); nl != std::string::npos) {
            *reply = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return 0;
        }
        if (buffer_.size() > kMaxReply) {
            rc = EMSGSIZE;
            break;
        }
        rc = WaitFor(fd_, POLLIN, deadline);
        if (rc != 0)
            break;
        char chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0)
            buffer_.append(chunk, static_cast<size_t>(n));
        else if (n == 0)
            rc = ECONNRESET;
        else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            rc = errno;
    }
    Close();
    return rc;
}
