// The board stand-in runs on Linux and serves its control lines on a Unix
// socket, which a Windows program under Wine cannot open. The Windows hostsim
// takes the board's control address as HOST:PORT instead, a TCP relay on the
// Linux side (tests/windows/board-relay.py) passing the lines through; the
// lines and replies are the same.
#include "BoardControlClient.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>
#include <chrono>

namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool StartWinsock() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// The socket lives in the client's int: Winsock's handles are small numbers.
SOCKET AsSocket(int fd) {
    return static_cast<SOCKET>(static_cast<unsigned>(fd));
}

// Waits until the socket is readable, up to the deadline: 0, ETIMEDOUT or EIO.
int WaitReadable(SOCKET s, int64_t deadline) {
    const int64_t left = deadline - NowMs();
    if (left <= 0)
        return ETIMEDOUT;
    fd_set read;
    FD_ZERO(&read);
    FD_SET(s, &read);
    timeval tv{static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
    const int n = select(0, &read, nullptr, nullptr, &tv);
    return n > 0 ? 0 : n == 0 ? ETIMEDOUT : EIO;
}

} // namespace

int BoardControlClient::Connect(const std::string& path) {
    Close();
    const size_t colon = path.rfind(':');
    if (path.empty() || colon == std::string::npos || colon == 0 || colon + 1 == path.size())
        return EINVAL;
    if (!StartWinsock())
        return EIO;
    const std::string host = path.substr(0, colon);
    const std::string port = path.substr(colon + 1);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr)
        return ENOENT;
    int rc = ECONNREFUSED;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET)
            continue;
        if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) {
            fd_ = static_cast<int>(s);
            rc = 0;
            break;
        }
        closesocket(s);
    }
    freeaddrinfo(found);
    return rc;
}

void BoardControlClient::Close() {
    if (fd_ >= 0)
        closesocket(AsSocket(fd_));
    fd_ = -1;
    buffer_.clear();
}

int BoardControlClient::Ask(const std::string& line, std::string* reply, int timeoutMs) {
    if (fd_ < 0)
        return ENOTCONN;
    const SOCKET s = AsSocket(fd_);
    const int64_t deadline = NowMs() + timeoutMs;
    const std::string text = line + "\n";
    int rc = 0;
    for (size_t sent = 0; rc == 0 && sent < text.size();) {
        const int n = send(s, text.data() + sent, static_cast<int>(text.size() - sent), 0);
        if (n > 0)
            sent += static_cast<size_t>(n);
        else
            rc = ECONNRESET;
    }
    while (rc == 0) {
        if (const size_t nl = buffer_.find('\n'); nl != std::string::npos) {
            *reply = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return 0;
        }
        if (buffer_.size() > kMaxReply) {
            rc = EMSGSIZE;
            break;
        }
        rc = WaitReadable(s, deadline);
        if (rc != 0)
            break;
        char chunk[4096];
        const int n = recv(s, chunk, sizeof chunk, 0);
        if (n > 0)
            buffer_.append(chunk, static_cast<size_t>(n));
        else
            rc = ECONNRESET;
    }
    Close();
    return rc;
}
