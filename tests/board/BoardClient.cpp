// Test-side clients of the board: framing, waiting and request building.
#include "BoardClient.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "ComNameRegistry.h"
#include "Crc32Stm32.h"

namespace boardtest {

namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The buffer is zero-filled to size. The code is written only if size is at least 4 and the word
// only if it is at least 8. For example, size 4 carries just the code, and sizes below 4 stay all
// zeros.
Bytes Request(uint32_t code, uint32_t word, size_t size) {
    Bytes b(size, 0);
    if (size >= 4)
        proto::PutU32(b.data(), code);
    if (size >= 8)
        proto::PutU32(b.data() + 4, word);
    return b;
}

Bytes InfoRequest(bool goodCrc) {
    Bytes b = Request(proto::kINFO, 1, proto::kInfoRequestSize);
    // A fixed seed gives the same filler on every call, so INFO requests are identical from run to
    // run.
    std::mt19937 random(12345);
    for (size_t i = 0; i < proto::info::kFillerSize; ++i)
        b[proto::info::kFiller + i] = uint8_t(random());
    // The CRC covers everything from offset 4 up to the CRC field, so the 4-byte code is not part
    // of it.
    uint32_t crc = Crc32Stm32(b.data() + 4, proto::info::kCrc - 4);
    // A wrong CRC differs from the right one in exactly one bit, bit 16.
    proto::PutU32(b.data() + proto::info::kCrc, goodCrc ? crc : crc ^ 0x00010000u);
    return b;
}

Bytes EchoRequest(uint32_t sequence, uint32_t time) {
    Bytes b = Request(proto::kECHO, sequence, proto::kEchoRequestSize);
    proto::PutU32(b.data() + 8, time);
    return b;
}

Bytes OutpRequest(uint32_t bits, uint32_t mask) {
    Bytes b = Request(proto::kOUTP, bits, proto::kOutpSize);
    proto::PutU32(b.data() + 8, mask);
    return b;
}

// The code sits in the first 4 bytes and the word at offset 4 is 0; the map fields follow at their
// protocol offsets.
Bytes MapRequest(const boardsim::SignalMapView& map) {
    namespace mp = proto::map;
    Bytes b = Request(proto::kMAP, 0, proto::kMapSize);
    // activeHigh is indexed with roleMasks' indexes, and chargePumpActiveHigh with
    // chargePumpMasks' indexes.
    for (size_t i = 0; i < map.roleMasks.size(); ++i) {
        proto::PutU32(b.data() + mp::kRoleMasks + 4 * i, map.roleMasks[i]);
        proto::PutU32(b.data() + mp::kActiveHigh + 4 * i, map.activeHigh[i]);
    }
    for (size_t i = 0; i < map.chargePumpMasks.size(); ++i) {
        proto::PutU32(b.data() + mp::kChargePumpMasks + 4 * i, map.chargePumpMasks[i]);
        proto::PutU32(b.data() + mp::kChargePumpActiveHigh + 4 * i, map.chargePumpActiveHigh[i]);
    }
    return b;
}

std::string CodeText(const Bytes& packet) {
    // At most 4 bytes; a shorter packet gives shorter text rather than reading past its end.
    return std::string(packet.begin(), packet.begin() + std::min<size_t>(4, packet.size()));
}

int32_t StatusOf(const Bytes& packet) {
    // -9999 stands for a packet too short to hold a status word, so it never matches a status the
    // board sent.
    return packet.size() >= 8 ? proto::GetI32(packet.data() + 4) : -9999;
}

std::vector<Bytes> Client::ReceiveUntilQuiet(int firstWaitMs) {
    std::vector<Bytes> got;
    // The first wait can be long for a reply that is due; every later wait is only kQuietMs. A
    // firstWaitMs of 0 returns only packets already decoded and queued.
    int wait = firstWaitMs;
    while (auto p = Receive(wait)) {
        got.push_back(std::move(*p));
        wait = kQuietMs;
    }
    return got;
}

int SerialClient::Open(const std::string& path) {
    int rc = port_.Open(path.c_str());
    if (rc == 0)
        rc = port_.Configure(115200, 8, platform::Parity::None, 1);
    // A fresh decoder and an empty queue drop any half-received frame and any queued packets from
    // the previous port. badFrames_ is kept.
    decoder_ = framing::Decoder(4096);
    ready_.clear();
    return rc;
}

bool SerialClient::Send(const Bytes& packet) {
    Bytes frame;
    framing::Encode(packet.data(), packet.size(), frame);
    return SendRaw(frame);
}

bool SerialClient::SendRaw(const Bytes& bytes) {
    size_t written = 0;
    return port_.Write(bytes.data(), bytes.size(), &written) == 0 && written == bytes.size();
}

std::optional<Bytes> SerialClient::Receive(int timeoutMs) {
    // The deadline is fixed once, so several short reads together never wait longer than
    // timeoutMs.
    const int64_t end = NowMs() + timeoutMs;
    while (ready_.empty()) {
        const int64_t left = end - NowMs();
        // Anything other than 1 from WaitReadable (timeout or error) ends the wait with nothing.
        if (left <= 0 || port_.WaitReadable(int(left)) != 1)
            return std::nullopt;
        uint8_t buf[512];
        size_t n = 0;
        if (port_.Read(buf, sizeof buf, &n) != 0)
            return std::nullopt;
        // One read may complete several packets. All of them are queued in ready_, and later calls
        // hand them out without touching the port.
        for (size_t i = 0; i < n; ++i) {
            using Event = framing::Decoder::Event;
            const Event e = decoder_.Feed(buf[i]);
            if (e == Event::Complete)
                ready_.push_back(decoder_.Packet());
            else if (e == Event::InvalidStuffing || e == Event::Restarted)
                ++badFrames_;
        }
    }
    Bytes p = std::move(ready_.front());
    ready_.pop_front();
    return p;
}

int TcpClient::Connect(uint16_t port) {
    return socket_.Connect("127.0.0.1", std::to_string(port));
}

bool TcpClient::Send(const Bytes& packet) {
    return socket_.Send(packet.data(), packet.size()) == int(packet.size());
}

std::optional<Bytes> TcpClient::Receive(int timeoutMs) {
    if (socket_.WaitReadable(timeoutMs) != 1)
        return std::nullopt;
    // TCP keeps no packet boundaries, so a single receive of up to 4096 bytes is taken as one
    // packet.
    Bytes buf(4096);
    const int n = socket_.Receive(buf.data(), buf.size());
    // 0 (peer closed) and negative (error) both mean no packet.
    if (n <= 0)
        return std::nullopt;
    buf.resize(size_t(n));
    return buf;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexl-board-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place. If it fails, path_ stays empty, which StartBoard
    // asserts against.
    if (mkdtemp(pattern.data()) != nullptr)
        path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty())
        std::filesystem::remove_all(path_, ec);
}

std::string ComDevicePath(const std::string& comDir, int comNumber) {
    return platform::ComNameRegistry(comDir).DevicePath("COM" + std::to_string(comNumber));
}

void BoardFixture::StartBoard(boardsim::BoardConfig config) {
    // A gtest ASSERT in a void function returns from it, so nothing below runs without a
    // directory.
    ASSERT_FALSE(dir_.Path().empty());
    // The config's COM directory is overwritten, so every board publishes its link inside this
    // fixture's private directory.
    config.comDirectory = dir_.Path();
    board_ = std::make_unique<boardsim::BoardSim>(config);
    ASSERT_EQ(0, board_->StartSerial(kCom));
    ReopenClient();
}

void BoardFixture::ReopenClient() {
    // Closing first lets this be called again after the board has republished its link.
    client_.Close();
    const std::string path = ComDevicePath(dir_.Path(), kCom);
    ASSERT_FALSE(path.empty()) << "COM" << kCom << " is not published";
    ASSERT_EQ(0, client_.Open(path));
}

} // namespace boardtest
