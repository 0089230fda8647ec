// The plug-in's end of the link, as small as the board tests need: requests
// built by hand, sent framed over a real pty (opened through the published
// COM name) or unframed over loopback TCP, and replies collected with a
// limit on the wait. Plus a temporary COM directory and a board fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BoardSim.h"
#include "FrameCodec.h"
#include "Protocol.h"
#include "SerialPort.h"
#include "TcpSocket.h"

namespace boardtest {

using Bytes = std::vector<uint8_t>;

// Generous: a loaded machine may be slow, but a reply that is due comes.
constexpr int kReplyWaitMs = 3000;
// How long silence must last before "nothing came" is believed.
constexpr int kQuietMs = 300;

// A request of `size` bytes: code, word (when size allows), zeros after.
Bytes Request(uint32_t code, uint32_t word = 0, size_t size = proto::kHeaderSize);
// An INFO request with random filler and its CRC (or a wrong one).
Bytes InfoRequest(bool goodCrc = true);
Bytes EchoRequest(uint32_t sequence, uint32_t time);
Bytes OutpRequest(uint32_t bits, uint32_t mask);
// A MAP request carrying the map (its received flag is not sent).
Bytes MapRequest(const boardsim::SignalMapView& map);
// The code as text, for messages.
std::string CodeText(const Bytes& packet);
int32_t StatusOf(const Bytes& packet);

class Client {
public:
    virtual ~Client() = default;
    virtual bool Send(const Bytes& packet) = 0;
    // The next packet within timeoutMs, or nothing.
    virtual std::optional<Bytes> Receive(int timeoutMs) = 0;

    std::optional<Bytes> Exchange(const Bytes& request, int timeoutMs = kReplyWaitMs) {
        return Send(request) ? Receive(timeoutMs) : std::nullopt;
    }
    // Every packet that comes until kQuietMs pass without one.
    std::vector<Bytes> ReceiveUntilQuiet(int firstWaitMs = kReplyWaitMs);
};

class SerialClient : public Client {
public:
    // Opens the port behind a COM link (or any tty path).
    int Open(const std::string& path);
    void Close() { port_.Close(); }
    bool Send(const Bytes& packet) override;
    bool SendRaw(const Bytes& bytes);
    std::optional<Bytes> Receive(int timeoutMs) override;
    // Framing errors seen while receiving.
    int BadFrames() const { return badFrames_; }

private:
    platform::SerialPort port_;
    framing::Decoder decoder_{4096};
    std::deque<Bytes> ready_;
    int badFrames_ = 0;
};

// TCP carries no framing: one receive is one packet.
class TcpClient : public Client {
public:
    int Connect(uint16_t port);
    void Close() { socket_.Close(); }
    bool Send(const Bytes& packet) override;
    std::optional<Bytes> Receive(int timeoutMs) override;

private:
    platform::TcpSocket socket_;
};

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The path the plug-in would open for COM<n> in the directory.
std::string ComDevicePath(const std::string& comDir, int comNumber);

// A board on COM3 of a private COM directory, and a client on its port.
class BoardFixture : public ::testing::Test {
protected:
    static constexpr int kCom = 3;

    // Starts the board with this config (its COM directory is set here) and
    // opens a serial client on it.
    void StartBoard(boardsim::BoardConfig config = {});
    // Re-opens the serial client on the COM link as it is now.
    void ReopenClient();

    TempDir dir_;
    std::unique_ptr<boardsim::BoardSim> board_;
    SerialClient client_;
};

} // namespace boardtest
