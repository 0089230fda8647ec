// Line-oriented control over stdin and a Unix-domain socket, with bounded
// line buffers: a line longer than the limit is answered with an error and
// skipped up to its end.
#include "ControlServer.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "ControlCommand.h"

namespace boardsim {

// The steps run in a fixed order: refuse a second start, make the stop pipe, set up the socket,
// add the stdin peer, and start the thread last. Each failure after the pipe calls Stop, which
// closes whatever was opened; no thread is running yet at that point.
int ControlServer::Start(bool readStdin, const std::string& socketPath) {
    if (thread_.joinable())
        return EALREADY;
    // Writing one byte to this pipe wakes the poll in Serve and ends it.
    if (pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return errno;
    if (!socketPath.empty()) {
        sockaddr_un addr{};
        // sun_path needs room for a terminating zero. addr is zero-filled, so copying without one
        // still leaves the path terminated.
        if (socketPath.size() >= sizeof addr.sun_path) {
            Stop();
            return ENAMETOOLONG;
        }
        addr.sun_family = AF_UNIX;
        socketPath.copy(addr.sun_path, socketPath.size());
        struct stat st {};
        // Only an existing socket file is removed. Any other file at the path stays, and bind then
        // fails.
        if (lstat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            unlink(socketPath.c_str());
        listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listenFd_ < 0 ||
            ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listenFd_, 4) != 0) {
            // errno is saved before Stop, whose close and unlink calls could overwrite it.
            const int rc = errno;
            Stop();
            return rc;
        }
        // The path is remembered only after bind and listen succeed, so Stop unlinks only a socket
        // this server created.
        socketPath_ = socketPath;
    }
    readStdin_ = readStdin;
    // The stdin peer is the only one whose reply descriptor differs from its input; replies go to
    // stdout.
    if (readStdin_)
        peers_.push_back(Peer{STDIN_FILENO, STDOUT_FILENO, {}, false});
    // Once the thread runs, Serve alone touches peers_ and listenFd_ until Stop joins it.
    thread_ = std::thread([this] { Serve(); });
    return 0;
}

void ControlServer::Stop() {
    // Joining before touching peers_ keeps Stop from racing the serving thread. Every descriptor
    // is closed only if it is open, so Stop also works after a failed Start.
    if (thread_.joinable()) {
        const char byte = 'x';
        while (::write(stopPipe_[1], &byte, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    for (Peer& p : peers_) {
        // Standard input is never closed.
        if (p.in != STDIN_FILENO)
            ::close(p.in);
    }
    peers_.clear();
    if (listenFd_ >= 0)
        ::close(listenFd_);
    listenFd_ = -1;
    if (!socketPath_.empty())
        unlink(socketPath_.c_str());
    socketPath_.clear();
    for (int& fd : stopPipe_) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

// The pollfd list is rebuilt on each pass because peers come and go. Slot 0 is the stop pipe, slot
// 1 is the listener when there is one, and then come the peers in peers_ order.
void ControlServer::Serve() {
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        fds.push_back({stopPipe_[0], POLLIN, 0});
        if (listenFd_ >= 0)
            fds.push_back({listenFd_, POLLIN, 0});
        const size_t peersAt = fds.size();
        for (const Peer& p : peers_)
            fds.push_back({p.in, POLLIN, 0});
        // An interrupted poll is not treated as a failure; any other poll error ends serving.
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            return;
        // Any event on the stop pipe, error included, ends the thread. The peers are left for Stop
        // to close.
        if (fds[0].revents != 0)
            return;
        if (listenFd_ >= 0 && (fds[1].revents & POLLIN)) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            // Capacity is kMaxClients socket peers plus stdin. A connection beyond that is
            // accepted and closed at once, so it does not wait in the backlog.
            if (fd >= 0 && peers_.size() < kMaxClients + (readStdin_ ? 1 : 0))
                peers_.push_back(Peer{fd, fd, {}, false});
            else if (fd >= 0)
                ::close(fd);
        }
        // Only peers that were polled are walked. A peer accepted in this pass sits at the end of
        // peers_ with no pollfd, so the loop stops before reaching it.
        const size_t polled = fds.size() - peersAt;
        // i walks the pollfds and k walks peers_. k advances only when a peer is kept, because
        // erase shifts the next peer into slot k. Example: with peers A, B, C, B closes at i=1,
        // k=1; then at i=2, k is still 1 and C lines up with its pollfd.
        for (size_t i = 0, k = 0; i < polled && k < peers_.size(); ++i) {
            if (fds[peersAt + i].revents == 0 || ReadPeer(peers_[k])) {
                ++k;
                continue;
            }
            if (peers_[k].in != STDIN_FILENO)
                ::close(peers_[k].in);
            peers_.erase(peers_.begin() + ptrdiff_t(k));
        }
    }
}

// Each wakeup does one read of up to 1024 bytes. A partial line stays in pending across calls;
// only '\n' ends a line, so a '\r' stays in it.
bool ControlServer::ReadPeer(Peer& peer) {
    char buf[1024];
    ssize_t n;
    do {
        n = ::read(peer.in, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    // No data on a nonblocking descriptor is not an end. Any other read error, or end of file,
    // drops the peer.
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK;
    if (n == 0)
        return false;
    for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] != '\n') {
            // An overlong line keeps only its first kMaxControlLine characters in pending. The
            // overflow flag then makes sure the handler never sees that cut text.
            if (peer.pending.size() < kMaxControlLine)
                peer.pending.push_back(buf[i]);
            else
                peer.overflow = true;
            continue;
        }
        bool quit = false;
        std::string reply = peer.overflow ? "error line longer than " +
                                                std::to_string(kMaxControlLine) + " characters"
                                          : handler_(peer.pending, &quit);
        peer.pending.clear();
        peer.overflow = false;
        // A failed reply drops the peer, along with any bytes still unread in buf.
        if (!Reply(peer, std::move(reply)))
            return false;
        // onQuit_ runs at most once in the server's life, on its thread, after the reply to the
        // quitting line went out.
        if (quit && !quitSeen_) {
            quitSeen_ = true;
            if (onQuit_)
                onQuit_();
        }
    }
    return true;
}

bool ControlServer::Reply(Peer& peer, std::string text) {
    // One line, whatever the text holds.
    for (char& c : text) {
        // Bytes below 0x20, such as newline, CR and tab, become '?', so a reply can never split
        // into several lines. Bytes 0x7f and up pass through unchanged.
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    }
    text += '\n';
    size_t done = 0;
    while (done < text.size()) {
        // Sockets use send with MSG_NOSIGNAL, so a closed peer shows up as an error return instead
        // of a SIGPIPE.
        const ssize_t n =
            peer.out == STDOUT_FILENO
                ? ::write(peer.out, text.data() + done, text.size() - done)
                : ::send(peer.out, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // Socket peers are nonblocking, so a full buffer means waiting up to 1000 ms for room each
        // time it stalls.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{peer.out, POLLOUT, 0};
            if (::poll(&pfd, 1, 1000) <= 0)
                return false; // a reader that never reads is let go
            continue;
        }
        // A zero-byte write counts as failure, so the loop cannot spin.
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace boardsim
