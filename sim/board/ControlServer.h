// The control channels of the boardsim program: lines on standard input
// (replies on standard output) and, when asked for, a Unix-domain stream
// socket at a path, any number of lines per connection. Each line gets one
// reply line. Served by a thread of its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace boardsim {

class ControlServer {
public:
    // Called on the server's thread for each line; sets *quit to end.
    using LineHandler = std::function<std::string(std::string_view line, bool* quit)>;

    static constexpr size_t kMaxClients = 8;

    explicit ControlServer(LineHandler handler) : handler_(std::move(handler)) {}
    ~ControlServer() { Stop(); }
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Starts serving stdin (when readStdin) and the socket (when the path is
    // not empty; a stale socket file there is replaced). 0 or an errno value.
    int Start(bool readStdin, const std::string& socketPath);
    // Ends the thread, closes the socket and removes its file.
    void Stop();
    // Called (on the server's thread) once a line asked to quit.
    void OnQuit(std::function<void()> callback) { onQuit_ = std::move(callback); }

private:
    struct Peer {
        int in;
        int out;
        std::string pending;
        bool overflow = false; // the line being collected is too long
    };
    void Serve();
    // Reads what the peer has; false when it is gone.
    bool ReadPeer(Peer& peer);
    bool Reply(Peer& peer, std::string text);

    LineHandler handler_;
    std::function<void()> onQuit_;
    std::string socketPath_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    bool readStdin_ = false;
    std::vector<Peer> peers_;
    std::thread thread_;
    bool quitSeen_ = false;
};

} // namespace boardsim
