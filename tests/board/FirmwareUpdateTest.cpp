// The boot loader over the real links: BOOT drops the port and brings the
// board back under the same COM name in the other mode; a whole generated
// image sent by the reference sender lands in the flash and BOOT 0 starts
// it; every refusal leaves the board in its boot loader until a new key
// header; the update's faults and the control channel's words.
#include "BoardTransport.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "ControlExecutor.h"
#include "Crc32Stm32.h"
#include "FirmwareConstants.h"
#include "FirmwareSender.h"
#include "ShippedSet.h"

namespace boardtest {
namespace {

using boardsim::BoardConfig;
using boardsim::BootLoaderView;
using fwtest::ProgPacket;
using fwtest::ProgSequence;

// BOOT reboots are given 150 ms away from the port. AwaitComeBack and the late-boot checks add
// their margins to this.
constexpr int kBootDelayMs = 150;

// Polls done every 5 ms. It returns true as soon as done holds, which may be on the first call,
// and returns false once the deadline has passed with done still false.
bool WaitFor(const std::function<bool()>& done, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The key tables come from the generated secrets. Images are enciphered under the board key from
// the same generated secrets, so their keys match.
const FirmwareKeyTable& Keys() {
    return fwtest::GeneratedSecrets().keyTables;
}

// Builds shipped image number n with its own seed, so the image is the same on every run.
fwgen::BuiltImage ShippedImage(int n) {
    return fwgen::BuildImage(fwgen::ShippedImageParams(n), fwtest::GeneratedSecrets().boardKey,
                             fwgen::ShippedImageSeed(fwtest::GeneratorSeed(), n));
}

// A small image for a VEXL-168 (type 3), PCB 0 and newer.
fwgen::BuiltImage TestImage(uint32_t blocks, uint32_t types = 1u << 3, int32_t major = 0) {
    // Only the block count, the target-type bitmask and the major version are set; the other
    // header fields come from ImageParams' defaults. The seed follows the block count, so every
    // image of a given size is the same.
    fwgen::ImageParams p;
    p.blockCount = blocks;
    p.targetTypes = types;
    p.major = major;
    return fwgen::BuildImage(p, fwtest::GeneratedSecrets().boardKey, 99 + blocks);
}

// Runs a board over a serial pty or over TCP, and sends updates to it the way the plug-in does.
class UpdateTest : public TransportFixture {
protected:
    // The board starts at firmware 0.59.1 with the short boot delay. With bootLoader set it starts
    // in the boot loader instead of the application.
    void Start(bool bootLoader, int type = 3, int pcb = 1) {
        BoardConfig config;
        config.deviceType = type;
        config.pcbRevision = pcb;
        config.firmware = {0, 59, 1};
        config.bootLoaderMode = bootLoader;
        config.bootDelayMs = kBootDelayMs;
        StartOn(config);
    }

    // The board acknowledged a BOOT: the port goes, comes back under the same
    // name, and the client opens it again.
    void AwaitComeBack(uint64_t rebootsBefore, int withinMs = 3000) {
        // The link path is kept so the test can check that the board comes back under the same COM
        // name.
        const std::string com = board_->ComLinkPath();
        // A missed drop only marks the test as failed and the wait goes on. The reboot counter,
        // not the drop, decides that the board is back.
        EXPECT_TRUE(WaitFor([&] { return !board_->PortOpen(); }, 1000)) << "the port never dropped";
        // The port must be open again and the reboot counter must have risen past the value read
        // before BOOT, so a port that never went away does not count.
        ASSERT_TRUE(WaitFor(
            [&] { return board_->BootLoaderState().reboots > rebootsBefore && board_->PortOpen(); },
            withinMs))
            << "the board did not come back";
        EXPECT_EQ(com, board_->ComLinkPath());
        // The old connection died with the reboot. A TCP client connects again, and a serial
        // client reopens the pty.
        if (GetParam() == Transport::Tcp) {
            tcp_.Close();
            ASSERT_EQ(0, tcp_.Connect(board_->TcpPort()));
        } else {
            ReopenClient();
        }
    }

    // The reboot count is read before BOOT is sent, so AwaitComeBack can recognise the next
    // reboot.
    void Reboot(uint32_t word) {
        const uint64_t before = board_->BootLoaderState().reboots;
        const Bytes ack = Ask(Request(proto::kBOOT, word));
        // The acknowledgment must be a plain ack of the exact ack size, with status 0.
        ASSERT_EQ(proto::kAckSize, ack.size());
        ASSERT_EQ(0, StatusOf(ack));
        AwaitComeBack(before);
    }

    Bytes Info() { return Ask(InfoRequest()); }
    // Returns -1 when the reply is not a full INFO reply, so a refusal or a short read cannot pass
    // for a device type.
    int InfoType() {
        const Bytes r = Info();
        return r.size() == proto::kInfoReplySize ? r[proto::info::kDeviceType] : -1;
    }
    // Reads firmware part 0, 1 or 2 as four-byte integers placed one after another from the
    // version offset. It returns -1 when the reply is not a full INFO reply.
    int32_t InfoFirmware(int part) {
        const Bytes r = Info();
        return r.size() == proto::kInfoReplySize
                   ? proto::GetI32(r.data() + proto::info::kFirmwareVersion + 4 * part)
                   : -1;
    }

    // Sends the packets through SendAll over the current client.
    fwtest::DownloadResult Send(const std::vector<ProgPacket>& packets) {
        return fwtest::SendAll(packets, [this](const Bytes& r) { return C().Exchange(r); });
    }
    // Sends one packet and parses its reply. A shorter wait lets a test show that the board stays
    // silent.
    fwtest::ProgReply SendOne(const ProgPacket& p, int waitMs = kReplyWaitMs) {
        return fwtest::ParseProgReply(C().Exchange(p.Request(), waitMs));
    }
};

// The whole update as the plug-in runs it, with a shipped image.
TEST_P(UpdateTest, BootTransferAndRestartWithTheNewVersion) {
    // 429 blocks plus the key header and the image header make 431 accepted packets.
    Start(false);
    ASSERT_EQ(3, InfoType());
    Reboot(proto::kBootEnterLoader);
    EXPECT_EQ(131, InfoType());
    EXPECT_TRUE(board_->BootLoaderState().bootLoaderRunning);

    const fwgen::BuiltImage image = ShippedImage(4);
    ProgSequence seq(Keys(), image.stored, 0xE7, 0x0C, 5);
    ASSERT_EQ(429, seq.BlockCount());
    const fwtest::DownloadResult r = Send(seq.All());
    EXPECT_EQ(431, r.accepted) << "refused at block " << r.lastBlock << ": " << r.lastReply.text;
    EXPECT_EQ(proto::prog::kSize, r.lastReply.size);

    const BootLoaderView v = board_->BootLoaderState();
    EXPECT_EQ(429, v.blocksAccepted);
    // Each block fills 240 bytes of flash, so 429 blocks give 102960 bytes.
    EXPECT_EQ(429u * 240u, v.flashLength);
    EXPECT_EQ(Crc32Stm32(image.payload.data(), image.payload.size()), v.flashCrc);
    EXPECT_EQ(image.payload, board_->Flash());
    EXPECT_TRUE(v.applicationValid);
    // The new image sits in flash, but the version reported stays the old one until BOOT 0 starts
    // the new application.
    EXPECT_EQ(59, v.firmware.minor) << "the old version until the restart";

    Reboot(proto::boot::kStartApplication);
    EXPECT_EQ(3, InfoType());
    EXPECT_EQ(0, InfoFirmware(0));
    EXPECT_EQ(60, InfoFirmware(1));
    EXPECT_EQ(208, InfoFirmware(2));
}

// In the boot loader INFO and STAT are answered, PROG too; in the
// application PROG is an unknown command and BOOT takes the magic word only.
TEST_P(UpdateTest, WhatEachModeAnswers) {
    Start(false);
    // In the application PROG is unknown, and BOOT refuses any word other than the loader magic.
    // Neither refusal may reboot the board or drop the port.
    EXPECT_EQ(proto::PKT_UNKNOWN_COMMAND, StatusOf(Ask(Request(proto::kPROG, 1, 264))));
    EXPECT_EQ(proto::PKT_INVALID_PARAM, StatusOf(Ask(Request(proto::kBOOT, 0))));
    EXPECT_EQ(proto::PKT_INVALID_PARAM, StatusOf(Ask(Request(proto::kBOOT, 0x12345678))));
    EXPECT_EQ(0u, board_->BootLoaderState().reboots);
    EXPECT_TRUE(board_->PortOpen());

    Reboot(proto::kBootEnterLoader);
    // STAT is answered in the boot loader with a full-size reply, while ENAB is refused with
    // PKT_BOOTLOADER_RUNNING.
    EXPECT_EQ(proto::kStatReplySize, Ask(Request(proto::kSTAT, 0, proto::kStatRequestSize)).size());
    EXPECT_EQ(proto::PKT_BOOTLOADER_RUNNING, StatusOf(Ask(Request(proto::kENAB, 1))));
    EXPECT_EQ(proto::PKT_INVALID_PARAM, StatusOf(Ask(Request(proto::kBOOT, 0x12345678))));
    // The magic again restarts the boot loader.
    Reboot(proto::kBootEnterLoader);
    EXPECT_EQ(131, InfoType());
}

INSTANTIATE_TEST_SUITE_P(Links, UpdateTest, ::testing::Values(Transport::Serial, Transport::Tcp),
                         TransportName);

// The rest runs over the pty alone.
class BootLoaderTest : public UpdateTest {};

// One way a download is refused: the packets that lead to the refusal, the block it must name (-1
// for the key header), the status returned and a piece of the reply's text.
struct Refusal {
    const char* name;
    // The packets to send (the first refused one among them).
    std::function<std::vector<ProgPacket>()> packets;
    int32_t refusedBlock;
    int32_t status;
    const char* reason; // part of the reply's text
};

// Packet 0 is the key header, packet 1 the image header (block 0), and packet k+1 block k.
// Resizing to upTo + 2 keeps the key header and blocks 0 to upTo. For example, Take(good, 6) gives
// 8 packets.
std::vector<ProgPacket> Take(const fwgen::BuiltImage& image, int upTo) {
    ProgSequence seq(Keys(), image.stored);
    std::vector<ProgPacket> all = seq.All();
    all.resize(size_t(upTo + 2));
    return all;
}

// Re-enciphers the payload under a changed header and sends all of its blocks. The payload length
// counts in 240-byte blocks, 6 for the image used here.
std::vector<ProgPacket> WithHeader(fwgen::ImageHeader header, const fwgen::BuiltImage& image) {
    fwgen::BuiltImage changed = image;
    changed.stored = fwgen::EncipherImage(header, image.payload, fwtest::GeneratedSecrets().boardKey);
    return Take(changed, int(image.payload.size() / 240));
}

TEST_P(BootLoaderTest, RefusalsLeaveTheBoardInItsBootLoaderUntilANewKeyHeader) {
    // All refusals here run one after another on one board, so each case also checks that the one
    // before it left nothing behind.
    const fwgen::BuiltImage good = TestImage(6);
    const Refusal cases[] = {
        {"bad chunk CRC",
         [&] {
             auto p = Take(good, 6);
             p[1 + 3].data[100] ^= 0x01; // block 3, enciphered: its CRC no longer holds
             return p;
         },
         3, proto::PKT_INVALID_PARAM, "block 3 CRC"},
        {"out of order",
         [&] {
             auto p = Take(good, 6);
             // With block 2 gone, block 3 arrives next and is refused while block 2 is still
             // expected.
             p.erase(p.begin() + 1 + 2); // block 2 left out
             return p;
         },
         3, proto::PKT_NOT_ALLOWED, "out of order, expected 2"},
        {"block repeated",
         [&] {
             auto p = Take(good, 2);
             // Block 2 is sent twice, and the second copy is refused because block 3 is expected.
             p.push_back(p.back());
             return p;
         },
         2, proto::PKT_NOT_ALLOWED, "out of order, expected 3"},
        {"wrong target type",
         [&] { return Take(TestImage(6, (1u << 2) | (1u << 7)), 6); }, 0,
         proto::PKT_INVALID_PARAM, "device type 3"},
        {"zero blocks", [&] { return Take(TestImage(0), 0); }, 0, proto::PKT_INVALID_PARAM,
         "block count 0"},
        {"header CRC",
         [&] {
             fwgen::ImageHeader h = good.header;
             h[24] ^= 0x01; // minor version changed, the CRC left as it was
             return WithHeader(h, good);
         },
         0, proto::PKT_INVALID_PARAM, "header CRC"},
        {"payload length that is not 240 N",
         [&] {
             fwgen::ImageHeader h = good.header;
             // SealImageHeader recomputes the header CRC after the edit, so the header CRC still
             // holds and only the field under test is wrong.
             h[36] += 1;
             fwgen::SealImageHeader(h);
             return WithHeader(h, good);
         },
         0, proto::PKT_INVALID_PARAM, "payload length"},
        {"PCB revision below the image's",
         [&] {
             fwgen::ImageHeader h = good.header;
             h[12] = 2; // from Rev C on; the board is Rev B
             fwgen::SealImageHeader(h);
             return WithHeader(h, good);
         },
         0, proto::PKT_INVALID_PARAM, "PCB revision 1"},
        {"payload CRC",
         [&] {
             fwgen::ImageHeader h = good.header;
             // The header still checks out, so every block is accepted until the last one, block
             // 6, where the payload CRC over the whole image is compared.
             h[40] ^= 0xFF;
             fwgen::SealImageHeader(h);
             return WithHeader(h, good);
         },
         6, proto::PKT_INVALID_PARAM, "payload CRC"},
        {"no key header",
         [&] {
             auto p = Take(good, 6);
             // Without the key header the image header, block 0, is the first packet, and it is
             // refused.
             p.erase(p.begin());
             return p;
         },
         0, proto::PKT_NOT_ALLOWED, "no key header"},
        {"key header CRC",
         [&] {
             auto p = Take(good, 1);
             p[0].data[200] ^= 0x01;
             return p;
         },
         -1, proto::PKT_INVALID_PARAM, "key header CRC"},
        {"key header format",
         [&] {
             auto p = Take(good, 1);
             p[0].data[0] = 3;
             // The key header's CRC over its first 252 bytes is recomputed, so only the format
             // byte is wrong.
             proto::PutU32(&p[0].data[252], Crc32Stm32(p[0].data.data(), 252));
             return p;
         },
         -1, proto::PKT_INVALID_PARAM, "format 3"},
        {"key group not marked",
         [&] {
             auto p = Take(good, 1);
             // Bytes 32 to 63 are all set to 0xFF, and the CRC is resealed, so the refusal comes
             // from the key group check.
             std::fill(p[0].data.begin() + 32, p[0].data.begin() + 64, 0xFF);
             proto::PutU32(&p[0].data[252], Crc32Stm32(p[0].data.data(), 252));
             return p;
         },
         -1, proto::PKT_INVALID_PARAM, "key group"},
        {"image header under the wrong key",
         [&] {
             auto p = Take(good, 1);
             // A second sequence with other key choices supplies an image header enciphered for a
             // key header the board never received. KeyHeader is called first, before ImageHeader,
             // and its packet is not sent.
             ProgSequence other(Keys(), good.stored, 0x12);
             other.KeyHeader();
             p[1] = other.ImageHeader();
             return p;
         },
         0, proto::PKT_INVALID_PARAM, "image header"},
    };
    Start(true);
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const fwtest::DownloadResult r = Send(c.packets());
        // The refused packet must have an answer of full PROG size, since a refusal is a reply and
        // not silence.
        ASSERT_TRUE(r.lastReply.received);
        EXPECT_EQ(c.refusedBlock, r.lastBlock);
        EXPECT_EQ(proto::prog::kSize, r.lastReply.size);
        EXPECT_EQ(c.status, r.lastReply.status);
        EXPECT_NE(std::string::npos, r.lastReply.text.find(c.reason)) << r.lastReply.text;

        const BootLoaderView v = board_->BootLoaderState();
        EXPECT_TRUE(v.bootLoaderRunning);
        EXPECT_FALSE(v.keyHeaderAccepted);
        EXPECT_EQ(0, v.blocksAccepted);
        // The transfer must start again with a key header.
        const fwtest::ProgReply next = SendOne(Take(good, 1)[2]);
        EXPECT_EQ(proto::PKT_NOT_ALLOWED, next.status);
        EXPECT_EQ("no key header", next.text);
    }
    // After all that a good transfer goes through.
    EXPECT_EQ(8, Send(Take(good, 6)).accepted);
    EXPECT_TRUE(board_->BootLoaderState().applicationValid);
}

TEST_P(BootLoaderTest, ARefusedImageLeavesNoValidApplication) {
    Start(false);
    Reboot(proto::kBootEnterLoader);
    const fwgen::BuiltImage good = TestImage(4);
    fwgen::ImageHeader h = good.header;
    h[40] ^= 0xFF;
    fwgen::SealImageHeader(h);
    // Of 6 packets only block 4, the last, fails, on the payload CRC, so the application is left
    // marked invalid.
    EXPECT_EQ(5, Send(WithHeader(h, good)).accepted) << "all but the last block";
    EXPECT_FALSE(board_->BootLoaderState().applicationValid);
    // BOOT 0 comes back in the boot loader.
    Reboot(proto::boot::kStartApplication);
    EXPECT_EQ(131, InfoType());
}

TEST_P(BootLoaderTest, AProgOfTheWrongSizeGetsAnAck) {
    Start(true);
    // A PROG must be 264 bytes. A request one byte short or one byte long, or a bare 8 bytes, gets
    // a short ack with PKT_BAD_SIZE instead of a PROG reply.
    for (size_t size : {size_t(8), size_t(263), size_t(265)}) {
        const Bytes reply = Ask(Request(proto::kPROG, 0, size));
        EXPECT_EQ(proto::kAckSize, reply.size()) << size;
        EXPECT_EQ(proto::PKT_BAD_SIZE, StatusOf(reply)) << size;
    }
}

TEST_P(BootLoaderTest, ANewKeyHeaderRestartsTheTransfer) {
    Start(true);
    const fwgen::BuiltImage image = TestImage(5, 1u << 3, 2);
    ProgSequence first(Keys(), image.stored, 0x41);
    auto part = first.All();
    // Keeps the key header, block 0, block 1 and block 2, so 2 data blocks are accepted.
    part.resize(4); // through block 2
    EXPECT_EQ(4, Send(part).accepted);
    EXPECT_EQ(2, board_->BootLoaderState().blocksAccepted);
    // Another download with other keys, from the start.
    ProgSequence second(Keys(), image.stored, 0xBF, 0x09, 77);
    // The second key header throws away the partial transfer. Then 5 blocks, the image header and
    // the key header make 7 accepted packets.
    EXPECT_EQ(7, Send(second.All()).accepted);
    const BootLoaderView v = board_->BootLoaderState();
    EXPECT_EQ(5, v.blocksAccepted);
    EXPECT_TRUE(v.applicationValid);
    EXPECT_EQ(image.payload, board_->Flash());
}

// The update's faults, set through the control channel.
TEST_P(BootLoaderTest, SilentFromABlockUntilTheNextKeyHeader) {
    Start(true);
    bool quit = false;
    EXPECT_EQ("ok prog silent from 3", boardsim::HandleControlLine(*board_, "prog-silent-from 3", &quit));
    const fwgen::BuiltImage image = TestImage(5);
    ProgSequence seq(Keys(), image.stored);
    auto all = seq.All();
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(0, SendOne(all[i]).status) << i;
    // Packets 0 to 3 reach block 2. From block 3 on the board gives no answer, so blocks 1 and 2
    // are the only ones accepted.
    EXPECT_FALSE(SendOne(all[4], kQuietMs).received) << "block 3";
    EXPECT_FALSE(SendOne(all[5], kQuietMs).received) << "block 4";
    EXPECT_EQ(2, board_->BootLoaderState().blocksAccepted);
    // The fault is spent: a new transfer goes through.
    EXPECT_EQ(7, Send(ProgSequence(Keys(), image.stored, 0x22).All()).accepted);
    EXPECT_EQ(image.payload, board_->Flash());
}

TEST_P(BootLoaderTest, ACorruptBlockIsACrcError) {
    Start(true);
    bool quit = false;
    EXPECT_EQ("ok prog corrupt 2", boardsim::HandleControlLine(*board_, "prog-corrupt 2", &quit));
    const fwgen::BuiltImage image = TestImage(3);
    const fwtest::DownloadResult r = Send(ProgSequence(Keys(), image.stored).All());
    // TestImage(3) gives 5 packets. Block 2 is corrupted once and refused with a CRC error.
    EXPECT_EQ(2, r.lastBlock);
    EXPECT_EQ(proto::PKT_INVALID_PARAM, r.lastReply.status);
    EXPECT_EQ("block 2 CRC mismatch", r.lastReply.text);
    // The fault was used up by the first transfer, so a repeat goes through with all 5 packets.
    EXPECT_EQ(5, Send(ProgSequence(Keys(), image.stored).All()).accepted) << "once only";
}

TEST_P(BootLoaderTest, BootRefused) {
    Start(false);
    bool quit = false;
    EXPECT_EQ("ok boot refuse 1", boardsim::HandleControlLine(*board_, "boot-refuse 1", &quit));
    const Bytes refused = Ask(Request(proto::kBOOT, proto::kBootEnterLoader));
    EXPECT_EQ(proto::PKT_NOT_ALLOWED, StatusOf(refused));
    // Waits past the time a reboot would take. The port must still be open, since a refused BOOT
    // does not restart the board.
    std::this_thread::sleep_for(std::chrono::milliseconds(kBootDelayMs + 200));
    EXPECT_TRUE(board_->PortOpen());
    EXPECT_EQ(3, InfoType()) << "still the application, on the same port";
    Reboot(proto::kBootEnterLoader);
    EXPECT_EQ(131, InfoType());
}

TEST_P(BootLoaderTest, ComingBackLateOnce) {
    Start(false);
    bool quit = false;
    EXPECT_EQ("ok boot late 700", boardsim::HandleControlLine(*board_, "boot-late 700", &quit));
    const auto sent = std::chrono::steady_clock::now();
    Reboot(proto::kBootEnterLoader);
    const auto away = std::chrono::steady_clock::now() - sent;
    // The first reboot takes at least the boot delay plus 700 ms.
    EXPECT_GE(away, std::chrono::milliseconds(kBootDelayMs + 700));
    EXPECT_EQ(131, InfoType());
    // The next reboot is on time again.
    const auto again = std::chrono::steady_clock::now();
    Reboot(proto::boot::kStartApplication);
    // The 650 ms margin is below the 700 ms lateness, so a second late return would fail this
    // check. This shows the fault applied once only.
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(kBootDelayMs + 650));
}

TEST_P(BootLoaderTest, ComingBackInTheWrongModeOnce) {
    Start(false);
    bool quit = false;
    EXPECT_EQ("ok boot wrong mode 1", boardsim::HandleControlLine(*board_, "boot-wrong-mode 1", &quit));
    Reboot(proto::kBootEnterLoader);
    // Each boot-wrong-mode fault covers one reboot. The first one lands in the application
    // although the loader was asked for.
    EXPECT_EQ(3, InfoType()) << "the application, not the boot loader asked for";
    Reboot(proto::kBootEnterLoader);
    EXPECT_EQ(131, InfoType());
    EXPECT_EQ("ok boot wrong mode 1", boardsim::HandleControlLine(*board_, "boot-wrong-mode 1", &quit));
    Reboot(proto::boot::kStartApplication);
    // Armed again, the fault sends BOOT 0 back into the boot loader.
    EXPECT_EQ(131, InfoType()) << "the boot loader, not the application asked for";
}

TEST_P(BootLoaderTest, TheControlChannelReadsTheUpdate) {
    Start(true, 3, 1);
    bool quit = false;
    // Reads one status word by searching for " key=". The value runs from after the "=" to the
    // next space, or to the end of the text when no space follows. The leading space keeps "
    // bootloader=" from matching inside "mode=bootloader", and the "=" tells " prog=" apart from "
    // progtotal=".
    auto word = [&](const std::string& key) {
        const std::string s = boardsim::HandleControlLine(*board_, "status", &quit);
        const size_t at = s.find(" " + key + "=");
        return at == std::string::npos ? std::string("?")
                                       : s.substr(at + key.size() + 2,
                                                  s.find(' ', at + 1) - at - key.size() - 2);
    };
    EXPECT_EQ("bootloader", word("mode"));
    EXPECT_EQ("1", word("bootloader"));
    EXPECT_EQ("0.59.1", word("fw"));
    EXPECT_EQ("1", word("appvalid"));
    EXPECT_EQ("0", word("flashlen"));
    EXPECT_EQ(std::to_string(kBootDelayMs), word("bootdelay"));

    const fwgen::BuiltImage image = TestImage(3, 1u << 3, 1);
    ProgSequence seq(Keys(), image.stored);
    auto all = seq.All();
    // The key header, the image header and block 1 give one block and 240 bytes of flash. The
    // image header has already erased the old application, so appvalid reads 0.
    EXPECT_EQ(3, Send({all[0], all[1], all[2]}).accepted);
    EXPECT_EQ("1", word("keyheader"));
    EXPECT_EQ("3", word("progtotal"));
    EXPECT_EQ("1", word("progblocks"));
    EXPECT_EQ("0", word("appvalid")) << "erased by the image header";
    EXPECT_EQ("240", word("flashlen"));
    EXPECT_EQ(2, Send({all[3], all[4]}).accepted);
    char crc[16];
    // Three blocks of 240 bytes: the flash CRC covers the 720 payload bytes, printed as 0x
    // followed by eight uppercase hex digits.
    std::snprintf(crc, sizeof crc, "0x%08X", unsigned(Crc32Stm32(image.payload.data(), 720)));
    EXPECT_EQ(crc, word("flashcrc"));
    EXPECT_EQ("720", word("flashlen"));
    EXPECT_EQ("3", word("progblocks"));
    EXPECT_EQ("1", word("appvalid"));
    // prog counts all 5 PROG packets sent, including both headers.
    EXPECT_EQ("5", word("prog"));

    EXPECT_EQ("ok boot delay 50", boardsim::HandleControlLine(*board_, "boot-delay 50", &quit));
    // boot-delay changes the board's delay straight away, and Reboot then waits within its own
    // limit.
    EXPECT_EQ(50, board_->BootLoaderState().bootDelayMs);
    Reboot(proto::boot::kStartApplication);
    EXPECT_EQ("application", word("mode"));
    EXPECT_EQ("1.60.208", word("fw"));
    // Exactly one reboot has happened since Start, and it brought up the new application with
    // major version 1.
    EXPECT_EQ("1", word("reboots"));
    EXPECT_EQ(1, InfoFirmware(0));
}

// The boot-loader tests run over the serial pty only.
INSTANTIATE_TEST_SUITE_P(Pty, BootLoaderTest, ::testing::Values(Transport::Serial), TransportName);

} // namespace
} // namespace boardtest
