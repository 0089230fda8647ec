// What the device object writes to the binary packet log.
#include "ExtraLog.h"
#include "LinkFixture.h"
#include "PacketLogReader.h"
#include "Protocol.h"

using namespace packetlog;

namespace {

// The first four bytes of a packet are its code as text, such as "ECHO". Shorter packets give an
// empty string.
std::string CodeOf(const std::vector<uint8_t>& packet) {
    return packet.size() >= 4 ? std::string(packet.begin(), packet.begin() + 4) : std::string();
}

TEST_F(LinkTest, PacketLogHoldsEveryRequestAndReplyButNothingWhileNotConnected) {
    std::string path = comDir + "/packets.bin";
    vexlExtraLog log(vexlExtraLog::Binary, "Debug Packet Log");
    ASSERT_TRUE(log.Open(path));
    AddBoard(4);
    DidazIraDevice device;
    device.SetPacketLog(&log);
    device.EnablePacketLogging(true);

    uint8_t outp[proto::kOutpSize] = {};
    proto::PutU32(outp, proto::kOUTP);
    // Refused with -3 before any connect, and this refused send must leave no record in the log.
    EXPECT_EQ(device.SendPacketWithAck(outp, sizeof outp), -3);

    ASSERT_EQ(device.connect("COM4"), 0);
    PacketLogContents before;
    // Closed before reading, so the reader sees the whole file.
    log.Close();
    ASSERT_EQ(ReadPacketLogFile(path, before), PacketLogParse::Ok);
    // Connect: ECHO, INFO and STAT, each request and reply; nothing from the refused OUTP.
    std::vector<std::string> codes;
    for (const PacketLogRecord& r : before.records)
        codes.push_back(CodeOf(r.packet));
    // Each request is followed by its reply, so every code appears twice, and records 3 and 5 are
    // the INFO and STAT replies.
    EXPECT_EQ(codes, (std::vector<std::string>{"ECHO", "ECHO", "INFO", "INFO", "STAT", "STAT"}));
    ASSERT_EQ(before.records.size(), 6u);
    EXPECT_EQ(before.records[3].packet.size(), proto::kInfoReplySize);
    EXPECT_EQ(before.records[5].packet.size(), proto::kStatReplySize);
    EXPECT_EQ(before.frequency, 1000000000);
}

}  // namespace
