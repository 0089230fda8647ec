// One connection to a board stand-in's control socket: a line out, its one
// reply line back, within a time limit and with a bound on the reply.
#pragma once

#include <string>

class BoardControlClient {
public:
    // Replies longer than this are refused (EMSGSIZE).
    static constexpr size_t kMaxReply = 64 * 1024;

    BoardControlClient() = default;
    ~BoardControlClient() { Close(); }
    BoardControlClient(const BoardControlClient&) = delete;
    BoardControlClient& operator=(const BoardControlClient&) = delete;

    // 0 or an errno value (ENOENT or ECONNREFUSED while no board listens).
    int Connect(const std::string& path);
    bool Connected() const { return fd_ >= 0; }
    // Sends the line and reads one reply line (without its newline). 0, or an
    // errno value: ETIMEDOUT, ECONNRESET when the board closed, EMSGSIZE.
    // After an error the connection is closed.
    int Ask(const std::string& line, std::string* reply, int timeoutMs);
    void Close();

private:
    int fd_ = -1;
    std::string buffer_;
};
