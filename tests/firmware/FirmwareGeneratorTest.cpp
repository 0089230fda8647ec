// The generator's images: reproducible from the seed, of the sizes the image
// table names, each a header of ours and a payload that decipher under the
// board's key with both CRCs right, and the plug-in's table pointing at them.
#include <gtest/gtest.h>

#include <cstring>

#include "ChunkCipher.h"
#include "CrcReference.h"
#include "FirmwareConstants.h"
#include "FirmwareImage.h"
#include "FirmwareSender.h"
#include "ShippedSet.h"

namespace {

using fwtest::GeneratedSecrets;
using fwtest::GeneratorSeed;

uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Builds shipped image n with the generator's board key and a seed derived from the generator seed
// and n, so repeated calls give the same bytes.
fwgen::BuiltImage Shipped(int n) {
    return fwgen::BuildImage(fwgen::ShippedImageParams(n), GeneratedSecrets().boardKey,
                             fwgen::ShippedImageSeed(GeneratorSeed(), n));
}

// Deciphers a copy of the whole image in one chain with the board's key and IV. Apply succeeds
// only on whole 16-byte blocks, and every image here is 256 + 240·k bytes, a multiple of 16
// because 240 is 15 blocks.
std::vector<uint8_t> Decipher(const std::vector<uint8_t>& stored) {
    std::vector<uint8_t> clear = stored;
    const fwgen::BoardKey& k = GeneratedSecrets().boardKey;
    CbcChain chain(CbcChain::Decrypt, &k.key[0], &k.iv[0]);
    EXPECT_TRUE(chain.Apply(clear.data(), clear.size()));
    return clear;
}

TEST(FirmwareGeneratorTest, TheSameSeedMakesTheSameBytes) {
    const fwgen::Secrets a = fwgen::MakeSecrets(GeneratorSeed());
    const fwgen::Secrets b = fwgen::MakeSecrets(GeneratorSeed());
    EXPECT_EQ(0, std::memcmp(&a.keyTables, &b.keyTables, sizeof a.keyTables));
    EXPECT_EQ(0, std::memcmp(&a.boardKey, &b.boardKey, sizeof a.boardKey));
    // Two separate builds of image 3 are compared byte for byte, not just the secrets they come
    // from.
    EXPECT_EQ(Shipped(3).stored, Shipped(3).stored);

    // A seed one step away must change both the key tables and the board key.
    const fwgen::Secrets other = fwgen::MakeSecrets(GeneratorSeed() + 1);
    EXPECT_NE(0, std::memcmp(&a.keyTables, &other.keyTables, sizeof a.keyTables));
    EXPECT_NE(0, std::memcmp(&a.boardKey, &other.boardKey, sizeof a.boardKey));
    // No two entries alike, nor the board's key among them.
    const FirmwareKeyTable& t = a.keyTables;
    EXPECT_NE(0, std::memcmp(t.tables[0][0].key, t.tables[0][1].key, 32));
    EXPECT_NE(0, std::memcmp(t.tables[0][5].key, t.tables[1][5].key, 32));
    EXPECT_NE(0, std::memcmp(t.tables[0][0].key, a.boardKey.key, 32));
}

TEST(FirmwareGeneratorTest, TheSharedConstantsAreTheSeeds) {
    EXPECT_EQ(GeneratedSecrets().bootEnterLoader, proto::kBootEnterLoader);
    EXPECT_EQ(GeneratedSecrets().keyIndexScramble, proto::kKeyIndexScramble);
    EXPECT_NE(0u, proto::kBootEnterLoader) << "0 starts the application";
    EXPECT_NE(0, proto::kKeyIndexScramble);
}

struct ImageFacts {
    int n;
    size_t size;
    uint32_t blocks;
    uint32_t types; // bit t: type t
    int32_t pcbLowest;
};

// Expected stored size, block count, target-type mask and lowest board revision per shipped image.
// The size is 256 header bytes plus 240 per block, for example 256 + 240·392 = 94336 for image 1.
const ImageFacts kImages[] = {
    {1, 94336, 392, 0x03, 0},
    {2, 99616, 414, 0x03, 1},
    {3, 101296, 421, 0x74, 0}, // types 2, 4, 5, 6
    {4, 103216, 429, 0x88, 0}, // types 3, 7
};

TEST(FirmwareGeneratorTest, ImagesDecipherToOurHeaderAndAPayloadWhoseCrcsHold) {
    for (const ImageFacts& f : kImages) {
        SCOPED_TRACE("image " + std::to_string(f.n));
        const fwgen::BuiltImage image = Shipped(f.n);
        ASSERT_EQ(f.size, image.stored.size());
        // Ties the size column to the block column, so a row with inconsistent numbers fails here
        // before the field checks.
        ASSERT_EQ(f.size, 256 + 240 * size_t(f.blocks));

        const std::vector<uint8_t> clear = Decipher(image.stored);
        const uint8_t* h = clear.data();
        EXPECT_EQ(0, std::memcmp(h, "ZFWI", 4));
        EXPECT_EQ(1u, U32(h + 4)) << "format";
        EXPECT_EQ(f.types, U32(h + 8)) << "target types";
        // Offsets 20, 24 and 28 hold major, minor and build, 0.60.208 for every shipped image,
        // matching the plug-in table rows below; offset 16 is the highest revision.
        EXPECT_EQ(uint32_t(f.pcbLowest), U32(h + 12));
        EXPECT_EQ(0x7FFFFFFFu, U32(h + 16));
        EXPECT_EQ(0u, U32(h + 20));
        EXPECT_EQ(60u, U32(h + 24));
        EXPECT_EQ(208u, U32(h + 28));
        EXPECT_EQ(f.blocks, U32(h + 32));
        EXPECT_EQ(240 * f.blocks, U32(h + 36));
        // The payload CRC at offset 40 covers the 240·blocks bytes after the header. The header
        // CRC at 252 covers the 252 bytes before it, payload CRC included, so it has to be
        // computed last.
        EXPECT_EQ(ReferenceWordCrc(h + 256, 240 * size_t(f.blocks)), U32(h + 40)) << "payload CRC";
        EXPECT_EQ(ReferenceWordCrc(h, 252), U32(h + 252)) << "header CRC";

        // The clear parts the builder hands the tests are these bytes.
        EXPECT_EQ(0, std::memcmp(h, image.header.data(), 256));
        // The builder's clear payload must equal everything after the 256-byte header of the
        // deciphered image.
        EXPECT_TRUE(std::equal(clear.begin() + 256, clear.end(), image.payload.begin(),
                               image.payload.end()));
        // Enciphered for real: the stored header is not the clear one.
        EXPECT_NE(0, std::memcmp(image.stored.data(), h, 256));
    }
    // Each image has its own payload.
    EXPECT_NE(0, std::memcmp(Shipped(1).payload.data(), Shipped(2).payload.data(), 240));
}

TEST(FirmwareGeneratorTest, ThePluginsTableCarriesTheGeneratedImagesInOrder) {
    struct Row {
        int type;
        int image;
        int32_t pcbLowest;
    };
    // Eight rows in the table's own order. Image 3 serves types 2, 4, 6 and 5, and image 4 serves
    // types 7 and 3.
    const Row rows[] = {{1, 1, 0}, {1, 2, 1}, {2, 3, 0}, {4, 3, 0},
                        {6, 3, 0}, {5, 3, 0}, {7, 4, 0}, {3, 4, 0}};
    const std::vector<FirmwareImage>& table = ShippedFirmwareImages();
    ASSERT_EQ(std::size(rows), table.size());
    std::vector<std::vector<uint8_t>> images;
    for (int n = 1; n <= 4; ++n)
        images.push_back(Shipped(n).stored);
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        const FirmwareImage& r = table[i];
        EXPECT_EQ(rows[i].type, r.deviceType);
        EXPECT_EQ(0, r.major);
        EXPECT_EQ(60, r.minor);
        EXPECT_EQ(208, r.build);
        EXPECT_EQ(rows[i].pcbLowest, r.pcbLowest);
        EXPECT_EQ(2147483647, r.pcbHighest);
        // Image numbers are 1-based: row 3 (type 2, image 3) is checked against images[2].
        const std::vector<uint8_t>& want = images[size_t(rows[i].image - 1)];
        ASSERT_EQ(want.size(), r.length);
        EXPECT_EQ(0, std::memcmp(want.data(), r.bytes, r.length));
    }
    // Rows of one image share its bytes.
    EXPECT_EQ(table[2].bytes, table[5].bytes);
}

TEST(FirmwareGeneratorTest, TestImagesTakeWhatTheyAreGiven) {
    fwgen::ImageParams p;
    // No blocks, so the image is the 256-byte header alone and the payload CRC is over zero bytes.
    p.blockCount = 0;
    p.targetTypes = 0x100;
    p.major = 1;
    p.minor = 2;
    p.build = 3;
    const fwgen::BuiltImage empty = fwgen::BuildImage(p, GeneratedSecrets().boardKey, 7);
    ASSERT_EQ(256u, empty.stored.size());
    const std::vector<uint8_t> clear = Decipher(empty.stored);
    EXPECT_EQ(0x100u, U32(clear.data() + 8));
    EXPECT_EQ(1u, U32(clear.data() + 20));
    EXPECT_EQ(0u, U32(clear.data() + 32));
    // With nothing fed, the CRC stays at its initial value of all ones.
    EXPECT_EQ(0xFFFFFFFFu, U32(clear.data() + 40)) << "the CRC of nothing";

    // A field changed on purpose and sealed again keeps a right header CRC.
    fwgen::ImageHeader h = empty.header;
    // Changing the build byte leaves the stored header CRC stale. SealImageHeader must recompute
    // it over bytes 0..251.
    h[28] = 9;
    fwgen::SealImageHeader(h);
    EXPECT_EQ(ReferenceWordCrc(h.data(), 252), U32(h.data() + 252));
}

} // namespace
