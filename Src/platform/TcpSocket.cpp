// The parts of the TCP classes that every system shares: ownership of the
// handle and the error record. Connect, Listen, Accept and the I/O are in the
// system's file.
#include "TcpSocket.h"

#include <utility>

namespace platform {

TcpSocket::~TcpSocket() {
    Close();
}

TcpSocket::TcpSocket(TcpSocket&& other) noexcept
    : handle_(other.handle_), lastError_(other.lastError_),
      lastErrorText_(std::move(other.lastErrorText_)) {
    other.handle_ = -1;
}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = other.handle_;
        lastError_ = other.lastError_;
        lastErrorText_ = std::move(other.lastErrorText_);
        other.handle_ = -1;
    }
    return *this;
}

int TcpSocket::Fail(int code) {
    if (code != lastError_ || lastErrorText_.empty())
        lastErrorText_ = SystemErrorText(code);
    return lastError_ = code;
}

TcpListener::~TcpListener() {
    Close();
}

int TcpListener::Fail(int code) {
    if (code != lastError_ || lastErrorText_.empty())
        lastErrorText_ = SystemErrorText(code);
    return lastError_ = code;
}

} // namespace platform
