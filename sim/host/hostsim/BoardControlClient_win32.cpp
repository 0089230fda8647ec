// The board stand-in runs on Linux only and serves its control interface on
// a Unix socket, which the Windows hostsim cannot reach: every board verb of
// a job run by the Windows hostsim fails with "Operation not supported".
// Windows scenarios drive the board's faults from the Linux side instead.
#include "BoardControlClient.h"

#include <cerrno>

int BoardControlClient::Connect(const std::string& /*path*/) {
    Close();
    return EOPNOTSUPP;
}

int BoardControlClient::Ask(const std::string& /*line*/, std::string* reply, int /*timeoutMs*/) {
    if (reply != nullptr)
        reply->clear();
    return ENOTCONN;
}

void BoardControlClient::Close() {
    fd_ = -1;
    buffer_.clear();
}
