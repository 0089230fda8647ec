// The firmware pieces of the wire: the CRC against published and
// independently computed values, the CBC chain against the published
// AES-256-CBC vectors, and the key marks at their byte offsets.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ChunkCipher.h"
#include "CrcReference.h"
#include "Crc32Stm32.h"
#include "FirmwareConstants.h"
#include "KeyMarker.h"

namespace {

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(Crc32Stm32Test, KnownValues) {
    const uint8_t zeros[4] = {0, 0, 0, 0};
    EXPECT_EQ(0xC704DD7Bu, Crc32Stm32(zeros, 4));
    // The reference is the published CRC-32/MPEG-2, whose check value is this.
    const char* check = "123456789";
    ASSERT_EQ(0x0376E6E7u, Mpeg2Crc(reinterpret_cast<const uint8_t*>(check), 9));

    const std::vector<std::vector<uint8_t>> inputs = {
        {0x01, 0x02, 0x03, 0x04},
        {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80},
        FromHex("31323334353637383930616263646566"),
    };
    for (const auto& in : inputs)
        EXPECT_EQ(ReferenceWordCrc(in.data(), in.size()), Crc32Stm32(in.data(), in.size()));
    // Nothing fed: the initial value.
    EXPECT_EQ(0xFFFFFFFFu, Crc32Stm32(zeros, 0));
}

TEST(Crc32Stm32Test, AgreesWithTheReferenceOverLongData) {
    std::vector<uint8_t> data(1024);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 37 + 11);
    EXPECT_EQ(ReferenceWordCrc(data.data(), data.size()), Crc32Stm32(data.data(), data.size()));
    // The CRC runs on from a value: two halves give the whole.
    const uint32_t first = Crc32Stm32(data.data(), 512);
    EXPECT_EQ(Crc32Stm32(data.data(), data.size()), Crc32Stm32(data.data() + 512, 512, first));
}

// NIST SP 800-38A, F.2.5 (CBC-AES256.Encrypt) and F.2.6 (.Decrypt).
struct Aes256CbcVector {
    std::vector<uint8_t> key = FromHex(
        "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    std::vector<uint8_t> iv = FromHex("000102030405060708090a0b0c0d0e0f");
    std::vector<uint8_t> plain = FromHex(
        "6bc1bee22e409f96e93d7e117393172a"
        "ae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52ef"
        "f69f2445df4f9b17ad2b417be66c3710");
    std::vector<uint8_t> cipher = FromHex(
        "f58c4c04d6e5f1ba779eabfb5f7bfbd6"
        "9cfc4e967edb808d679f777bc6702c7d"
        "39f23369a9d9bacfa530e26304231461"
        "b2eb05e2c39be9fcda6c19078c6a9d1b");
};

TEST(CbcChainTest, PublishedVectorsEncipherAndDecipher) {
    const Aes256CbcVector v;
    std::vector<uint8_t> data = v.plain;
    CbcChain enc(CbcChain::Encrypt, v.key.data(), v.iv.data());
    ASSERT_TRUE(enc.Apply(data.data(), data.size()));
    EXPECT_EQ(v.cipher, data);

    CbcChain dec(CbcChain::Decrypt, v.key.data(), v.iv.data());
    ASSERT_TRUE(dec.Apply(data.data(), data.size()));
    EXPECT_EQ(v.plain, data);
}

TEST(CbcChainTest, TheChainRunsOnAcrossCalls) {
    const Aes256CbcVector v;
    for (auto direction : {CbcChain::Encrypt, CbcChain::Decrypt}) {
        SCOPED_TRACE(direction == CbcChain::Encrypt ? "encrypt" : "decrypt");
        const std::vector<uint8_t>& in = direction == CbcChain::Encrypt ? v.plain : v.cipher;
        const std::vector<uint8_t>& out = direction == CbcChain::Encrypt ? v.cipher : v.plain;
        // Block by block, and one block then three: each the same as one call.
        for (size_t first : {size_t(16), size_t(48)}) {
            std::vector<uint8_t> data = in;
            CbcChain chain(direction, v.key.data(), v.iv.data());
            size_t at = 0;
            for (size_t len = first; at < data.size(); len = std::min<size_t>(16, data.size() - at)) {
                ASSERT_TRUE(chain.Apply(data.data() + at, len));
                at += len;
            }
            EXPECT_EQ(out, data) << "first call of " << first << " bytes";
        }
    }
}

TEST(CbcChainTest, PartialBlocksAreRefusedAndLeftAlone) {
    const Aes256CbcVector v;
    std::vector<uint8_t> data = v.plain;
    CbcChain chain(CbcChain::Encrypt, v.key.data(), v.iv.data());
    EXPECT_FALSE(chain.Apply(data.data(), 15));
    EXPECT_FALSE(chain.Apply(data.data(), 17));
    EXPECT_EQ(v.plain, data);
    // The refused calls did not move the chain.
    ASSERT_TRUE(chain.Apply(data.data(), data.size()));
    EXPECT_EQ(v.cipher, data);
}

TEST(KeyIndexTest, EveryIndexAndStartReadsBack) {
    for (int start = 0; start < 16; ++start) {
        for (int index = 0; index < 256; ++index) {
            std::array<uint8_t, 256> header{};
            for (size_t i = 0; i < header.size(); ++i)
                header[i] = uint8_t(i * 73 + start);
            WriteKeyIndex(header.data(), header.size(), uint8_t(index), uint8_t(start));
            uint8_t read = 0;
            ASSERT_TRUE(ReadKeyIndex(header.data(), header.size(), &read));
            ASSERT_EQ(index, read) << "start " << start;
        }
    }
}

// The marks on a zero header: the scrambled index one bit per byte in bytes
// 100..107, forwards (start bit 3 clear) or backwards, at bit (start & 7);
// the start's low nibble in byte 108; nothing else touched.
TEST(KeyIndexTest, MarksSitAtTheirByteOffsets) {
    const uint8_t index = 0x5C;
    const uint8_t scrambled = uint8_t(index ^ proto::kKeyIndexScramble);
    for (uint8_t start : {uint8_t(0x02), uint8_t(0x0B), uint8_t(0xF7)}) {
        SCOPED_TRACE(int(start));
        std::array<uint8_t, 256> header{};
        WriteKeyIndex(header.data(), header.size(), index, start);
        const bool backwards = (start & 0x08) != 0;
        for (int bit = 0; bit < 8; ++bit) {
            const size_t at = backwards ? 107 - bit : 100 + bit;
            const uint8_t want = ((scrambled >> (7 - bit)) & 1) << (start & 7);
            EXPECT_EQ(want, header[at]) << "byte " << at;
        }
        EXPECT_EQ(start & 0x0F, header[108]);
        for (size_t i = 0; i < header.size(); ++i) {
            if (i < 100 || i > 108) {
                ASSERT_EQ(0, header[i]) << "byte " << i;
            }
        }
    }
}

TEST(KeyGroupMarkerTest, ClearsOneBitInEachRegionChosenByTheDescriptors) {
    std::array<uint8_t, 256> filler;
    filler.fill(0xFF);
    EXPECT_FALSE(HasKeyGroupMarker(filler.data(), filler.size(), 0));
    WriteKeyGroupMarker(filler.data(), filler.size(), 0);
    EXPECT_TRUE(HasKeyGroupMarker(filler.data(), filler.size(), 0));
    int clearedA = 0, clearedB = 0, elsewhere = 0;
    for (size_t i = 0; i < filler.size(); ++i) {
        const int zeros = __builtin_popcount(uint8_t(~filler[i]));
        if (i >= 32 && i <= 47)
            clearedA += zeros;
        else if (i >= 48 && i <= 63)
            clearedB += zeros;
        else
            elsewhere += zeros;
    }
    EXPECT_EQ(1, clearedA);
    EXPECT_EQ(1, clearedB);
    EXPECT_EQ(0, elsewhere);

    // Other descriptor bytes (3 and 17) put the marks elsewhere: the old
    // marks no longer count.
    filler[3] ^= 0x5A;
    filler[17] ^= 0x21;
    EXPECT_FALSE(HasKeyGroupMarker(filler.data(), filler.size(), 0));
    // Too short a filler is never marked.
    EXPECT_FALSE(HasKeyGroupMarker(filler.data(), 63, 0));
}

} // namespace
