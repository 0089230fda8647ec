// The board's TCP side: a listener on 127.0.0.1 whose accepted connections
// the serving loop reads. TCP carries packets unframed, one per send.
#pragma once

#include <cstdint>

namespace boardsim {

class LoopbackListener {
public:
    LoopbackListener() = default;
    ~LoopbackListener() { Close(); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // Listens on 127.0.0.1:port (0: the system picks). 0 or an errno value.
    int Listen(uint16_t port);
    // Stops listening, keeping the port for Reopen.
    void Unplug();
    // Listens on the same port again.
    int Reopen();
    // Unplug and forget the port.
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    int ListenFd() const { return fd_; }
    uint16_t Port() const { return port_; }
    // The next waiting connection (non-blocking, close-on-exec), or -1.
    int Accept();

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

} // namespace boardsim
