// Helpers for tests at the board's end of a link: a real pseudo-terminal pair
// standing in for the board's end of a virtual COM port, a temporary
// directory, and timing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TempDir.h"

namespace testsupport {

using Bytes = std::vector<uint8_t>;

inline int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Every byte value once, in order.
inline Bytes AllByteValues() {
    Bytes b(256);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(i);
    return b;
}

// The master side of a pty; the port under test opens the slave by path.
class PtyPair {
public:
    PtyPair() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
            ptsname_r(master_, name, sizeof name) != 0) {
            CloseMaster();
            return;
        }
        slavePath_ = name;
    }
    ~PtyPair() { CloseMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return master_ >= 0; }
    int Master() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }

    void CloseMaster() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

    // Writes everything from the board's side.
    bool Write(const Bytes& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }

    // Reads on the board's side until n bytes came or timeoutMs passed.
    Bytes Read(size_t n, int timeoutMs) {
        Bytes got;
        const int64_t end = NowMs() + timeoutMs;
        while (got.size() < n) {
            int64_t left = end - NowMs();
            pollfd pfd{master_, POLLIN, 0};
            if (left <= 0 || ::poll(&pfd, 1, int(left)) <= 0)
                break;
            uint8_t buf[4096];
            ssize_t r = ::read(master_, buf, std::min(sizeof buf, n - got.size()));
            if (r <= 0)
                break;
            got.insert(got.end(), buf, buf + r);
        }
        return got;
    }

private:
    int master_ = -1;
    std::string slavePath_;
};

// The shared scratch folder.
using TempDir = ::TempDir;


} // namespace testsupport
