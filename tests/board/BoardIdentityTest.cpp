// Who the board says it is: INFO per model, PCB revision and serial number,
// the boot loader's answers, and the identities a board refuses to take.
#include "BoardClient.h"

#include <cerrno>
#include <cstring>

namespace boardtest {
namespace {

using boardsim::BoardConfig;

// One INFO expectation per row. It holds the model, revision, serial and boot loader flag put into
// the board's config, and the type byte, revision byte and serial the reply must carry.
struct IdentityCase {
    const char* name;
    int type;
    int pcb;
    std::string serial;
    bool bootLoader;
    int typeByte;
    uint8_t pcbByte;
    std::string serialOnWire;
};

class BoardIdentityTest : public BoardFixture {};

TEST_F(BoardIdentityTest, InfoCarriesModelRevisionVersionsAndSerial) {
    // Revisions go into the high nibble of the revision byte, so revision 1 reads 0x10 and
    // revision 7 reads 0x70. A 25-character serial comes back as its first 19 characters. In the
    // boot loader row, type 5 is expected back as 133, which is 5 plus 128.
    const IdentityCase cases[] = {
        {"VEXL-168 rev B", 3, 1, "12345", false, 3, 0x10, "12345"},
        {"VEXL-150 rev A", 0, 0, "A", false, 0, 0x00, "A"},
        {"VEXL-170 rev D, longest serial", 8, 3, "1234567890123456789", false, 8, 0x30,
         "1234567890123456789"},
        {"serial cut to its field", 2, 2, std::string(25, 'S'), false, 2, 0x20,
         std::string(19, 'S')},
        {"rev H in the high nibble", 6, 7, "77", false, 6, 0x70, "77"},
        {"boot loader of VEXL-158", 5, 1, "B1", true, 133, 0x10, "B1"},
    };
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(c.name);
        BoardConfig config;
        config.deviceType = c.type;
        config.pcbRevision = c.pcb;
        config.serialNumber = c.serial;
        config.firmware = {0, 60, 208};
        config.bootLoader = {2, 1, 7};
        config.bootLoaderMode = c.bootLoader;
        // Each row needs a board built from its own config, so the previous client link and board
        // are dropped before StartBoard makes the next one.
        client_.Close();
        board_.reset();
        StartBoard(config);

        const auto reply = client_.Exchange(InfoRequest());
        ASSERT_TRUE(reply.has_value());
        const Bytes& r = *reply;
        ASSERT_EQ(proto::kInfoReplySize, r.size());
        EXPECT_EQ(0, StatusOf(r));
        namespace in = proto::info;
        // Version numbers are read as 4-byte integers. The boot loader's first and third numbers
        // sit at +0 and +8, and the firmware's three sit at +0, +4 and +8.
        EXPECT_EQ(2, proto::GetI32(r.data() + in::kBootVersion));
        EXPECT_EQ(7, proto::GetI32(r.data() + in::kBootVersion + 8));
        EXPECT_EQ(0, proto::GetI32(r.data() + in::kFirmwareVersion));
        EXPECT_EQ(60, proto::GetI32(r.data() + in::kFirmwareVersion + 4));
        EXPECT_EQ(208, proto::GetI32(r.data() + in::kFirmwareVersion + 8));
        EXPECT_EQ(c.typeByte, r[in::kDeviceType]);
        EXPECT_EQ(c.pcbByte, r[in::kPcbByte]);
        // Bits 4 and 5 must hold the revision's low two bits. For revision 7 the byte 0x70 gives
        // (0x70 >> 4) & 3 = 3, and 7 & 3 = 3.
        EXPECT_EQ(c.pcb & 3, (r[in::kPcbByte] >> 4) & 3) << "bits 4-5";
        const char* serial = reinterpret_cast<const char*>(r.data() + in::kSerial);
        // strnlen stops at the field size, so a serial without a terminator still yields at most
        // one field's worth of characters.
        EXPECT_EQ(c.serialOnWire, std::string(serial, strnlen(serial, in::kSerialSize)));
        EXPECT_EQ(0, r[in::kSerial + in::kSerialSize - 1]) << "terminated within its field";
    }
}

// Flipping one filler bit after the CRC was computed must have three effects: the board rejects
// the packet with a short acknowledgement, counts one CRC failure, and still answers the next
// well-formed INFO in full.
TEST_F(BoardIdentityTest, InfoWithABadCrcIsRefusedAndCounted) {
    StartBoard();
    Bytes request = InfoRequest();
    request[proto::info::kFiller + 5] ^= 0x01; // filler changed after the CRC was made
    const auto reply = client_.Exchange(request);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(proto::kAckSize, reply->size());
    EXPECT_EQ(proto::PKT_INVALID_PARAM, StatusOf(*reply));
    EXPECT_EQ(1u, board_->GetCounters().badCrc);
    EXPECT_EQ(proto::kInfoReplySize, client_.Exchange(InfoRequest())->size());
}

// A boot loader request with the reply length and status word it must get back.
struct BootCase {
    const char* name;
    Bytes request;
    size_t size;
    int32_t status;
};

// In boot loader mode the board answers status, identity and error text with their full replies.
// It refuses enable, echo, output, latch, homing, probe, spindle, encoder and map requests with a
// short acknowledgement marked boot loader running, and it still reports an unknown code as
// unknown.
TEST_F(BoardIdentityTest, BootLoaderAnswersOnlyWhatItKnows) {
    BoardConfig config;
    config.deviceType = 4;
    config.bootLoaderMode = true;
    StartBoard(config);
    const BootCase cases[] = {
        {"enable", Request(proto::kENAB, 1), proto::kAckSize, proto::PKT_BOOTLOADER_RUNNING},
        {"echo", EchoRequest(1, 2), proto::kAckSize, proto::PKT_BOOTLOADER_RUNNING},
        {"outputs", OutpRequest(1, 0), proto::kAckSize, proto::PKT_BOOTLOADER_RUNNING},
        {"latch", Request(proto::kPLAT, 0, 4), proto::kAckSize, proto::PKT_BOOTLOADER_RUNNING},
        {"homing", Request(proto::kHOME, 0, 52), proto::kAckSize, proto::PKT_BOOTLOADER_RUNNING},
        {"probe", Request(proto::kPROB, 1, 12), proto::kAckSize, proto::PKT_BOOTLOADER_RUNNING},
        {"spindle", Request(proto::kSPND, 0, 12), proto::kAckSize, proto::PKT_BOOTLOADER_RUNNING},
        {"encoder", Request(proto::kEPOS, 0, 8), proto::kAckSize, proto::PKT_BOOTLOADER_RUNNING},
        {"signal map", Request(proto::kMAP, 0, proto::kMapSize), proto::kAckSize,
         proto::PKT_BOOTLOADER_RUNNING},
        {"status", Request(proto::kSTAT), proto::kStatReplySize, 0},
        {"identity", InfoRequest(), proto::kInfoReplySize, proto::PKT_OK},
        {"error text", Request(proto::kEMSG, 0, 4), proto::kEmsgReplySize, proto::PKT_OK},
        {"unknown", Request(proto::Code("WXYZ")), proto::kAckSize, proto::PKT_UNKNOWN_COMMAND},
    };
    for (const BootCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = client_.Exchange(c.request);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(c.size, reply->size());
        EXPECT_EQ(c.status, StatusOf(*reply));
    }
    // These checks run after every row, showing that the refused ENAB, OUTP and MAP requests left
    // the board's state unchanged.
    EXPECT_FALSE(board_->Enabled()) << "the boot loader never enables the machine";
    EXPECT_EQ(0u, board_->Outputs());
    EXPECT_FALSE(board_->SignalMap().received);
}

// The rows bracket what Validate accepts. Types 0 and 8 with revisions 0, 7 and 15 pass, while
// type 9, type -1, revision -1 and revision 16 each return EINVAL.
TEST(BoardConfigTest, ImpossibleIdentitiesAreRefused) {
    struct Case {
        int type;
        int pcb;
        int rc;
    } cases[] = {{0, 0, 0},       {8, 7, 0},       {8, 15, 0},     {9, 0, EINVAL},
                 {-1, 0, EINVAL}, {3, -1, EINVAL}, {3, 16, EINVAL}};
    for (const Case& c : cases) {
        BoardConfig config;
        config.deviceType = c.type;
        config.pcbRevision = c.pcb;
        EXPECT_EQ(c.rc, boardsim::BoardSim::Validate(config)) << c.type << "/" << c.pcb;
    }
    // StartSerial applies the same check: a board built from an invalid config refuses to start
    // and publishes no COM device in the directory.
    TempDir dir;
    BoardConfig bad;
    bad.deviceType = 9;
    bad.comDirectory = dir.Path();
    boardsim::BoardSim board(bad);
    EXPECT_EQ(EINVAL, board.StartSerial(3));
    EXPECT_TRUE(ComDevicePath(dir.Path(), 3).empty()) << "nothing published";
}

} // namespace
} // namespace boardtest
