// The INFO reply's decoding, at the literal offsets of the reply.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "InfoReply.h"

namespace {

// A 160-byte reply: "INFO", status 0, boot loader 1.0.3 at 8, firmware
// 1.2.4 at 20, type 3 at 32, PCB revision 2 in bits 4-5 of byte 49 (the
// other bits set), serial "12345" at 76.
std::vector<uint8_t> Reply() {
    std::vector<uint8_t> r(160, 0);
    std::memcpy(r.data(), "INFO", 4);
    const int32_t versions[6] = {1, 0, 3, 1, 2, 4};
    std::memcpy(r.data() + 8, versions, sizeof versions);
    r[32] = 3;
    r[49] = 0xEF; // 11 10 1111: revision 2
    std::memcpy(r.data() + 76, "12345", 5);
    return r;
}

TEST(InfoReply, DecodesEachFieldAtItsOffset) {
    const std::vector<uint8_t> r = Reply();
    const InfoReply info = DecodeInfoReply(r.data(), r.size());
    ASSERT_TRUE(info.valid);
    EXPECT_EQ(info.deviceType, 3);
    EXPECT_EQ(info.pcbRev, 2);
    EXPECT_EQ(info.serial, "12345");
    EXPECT_EQ(info.bootLoaderVersion, (std::array<int32_t, 3>{1, 0, 3}));
    EXPECT_EQ(info.firmwareVersion, (std::array<int32_t, 3>{1, 2, 4}));
}

TEST(InfoReply, SerialWithoutTerminatorEndsWithItsField) {
    std::vector<uint8_t> r = Reply();
    std::memset(r.data() + 76, 'S', 20);
    std::memset(r.data() + 96, 'X', 64); // what follows is not the serial's
    EXPECT_EQ(DecodeInfoReply(r.data(), r.size()).serial, std::string(20, 'S'));
}

TEST(InfoReply, ShorterReplyIsInvalid) {
    const std::vector<uint8_t> r = Reply();
    EXPECT_FALSE(DecodeInfoReply(r.data(), 159).valid);
    EXPECT_FALSE(DecodeInfoReply(nullptr, 160).valid);
}

} // namespace
