// The firmware block transfer against a recording sender: what goes on the
// wire (read back at the layout's byte offsets and deciphered with the
// cipher library directly), the key alternation and chaining, progress,
// errors and the stop request; the image table's choice; the key-table file.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "DidazIraDevice.h"
#include "FirmwareConstants.h"
#include "FirmwareKeys.h"
#include "FirmwareTransfer.h"
#include "KeyMarker.h"

namespace {

using Chunk = std::array<uint8_t, 256>;

// Little-endian, least significant byte first; the top byte is widened to uint32_t before the
// 24-bit shift so the shift is not done in int. {0x78,0x56,0x34,0x12} gives 0x12345678.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// The board's CRC written out bit by bit, apart from the code's.
uint32_t ReferenceCrc(const uint8_t* data, size_t len) {
    // Starts at all ones and takes one little-endian 32-bit word at a time, shifting out the top
    // bit 32 times and xoring in the polynomial when that bit was set. There is no final
    // inversion. Lengths here, 252 and 6160, are multiples of 4.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < len; i += 4) {
        crc ^= U32(data + i);
        for (int b = 0; b < 32; ++b)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// A CBC decipher chain of the cipher library, run on across chunks.
class ReferenceDecipher {
public:
    // Padding is off so each 256-byte chunk deciphers to exactly 256 bytes, and the one context is
    // kept so the CBC chain carries from one Apply to the next.
    ReferenceDecipher(const uint8_t* key, const uint8_t* iv) : ctx_(EVP_CIPHER_CTX_new()) {
        EVP_DecryptInit_ex(ctx_, EVP_aes_256_cbc(), nullptr, key, iv);
        EVP_CIPHER_CTX_set_padding(ctx_, 0);
    }
    ~ReferenceDecipher() { EVP_CIPHER_CTX_free(ctx_); }
    // 256 is a multiple of the 16-byte AES block, so with padding off one update fills the whole
    // output chunk.
    Chunk Apply(const Chunk& in) {
        Chunk out{};
        int len = 0;
        EVP_DecryptUpdate(ctx_, out.data(), &len, in.data(), int(in.size()));
        return out;
    }

private:
    EVP_CIPHER_CTX* ctx_;
};

// Every byte depends on table, entry and position, so deciphering with a wrong entry cannot pass
// by chance; for example, table 1, entry 2, key byte 0 is 101 + 14 = 115.
FirmwareKeyTable MakeKeys() {
    FirmwareKeyTable keys{};
    for (int t = 0; t < 2; ++t)
        for (int e = 0; e < 64; ++e) {
            for (int i = 0; i < 32; ++i)
                keys.tables[t][e].key[i] = uint8_t(t * 101 + e * 7 + i);
            for (int i = 0; i < 16; ++i)
                keys.tables[t][e].iv[i] = uint8_t(t * 31 + e * 3 + i * 5);
        }
    return keys;
}

// A 256-byte image header followed by `blocks` data blocks of 240 bytes; MakeImage(5) is 1456
// bytes. The i >> 8 term stops the pattern repeating every 256 bytes, since i * 13 alone would.
std::vector<uint8_t> MakeImage(size_t blocks) {
    std::vector<uint8_t> image(256 + 240 * blocks);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 13 + (i >> 8));
    return image;
}

struct Sent {
    int32_t block;
    Chunk data;
};

// Records each packet and answers the random, progress, stop and message calls from the public
// fields below.
class RecordingIo : public FirmwareTransferIo {
public:
    int SendProg(int32_t block, const uint8_t (&data)[256]) override {
        Sent s{block, {}};
        std::memcpy(s.data.data(), data, 256);
        sent.push_back(s);
        // Only the packet numbered failAt returns failStatus; the default -100 matches none, since
        // numbering starts at -1.
        return block == failAt ? failStatus : 0;
    }
    // Bytes counting up from a seed, so the choice of keys is known.
    void Random(uint8_t* out, size_t len) override {
        for (size_t i = 0; i < len; ++i)
            out[i] = randomBytes.empty() ? uint8_t(next++) : randomBytes[(randomUsed++) % randomBytes.size()];
    }
    void Progress(int percent) override { progress.push_back(percent); }
    // Compared with the number already sent, so stopAfter = 3 turns true only once four packets
    // are recorded.
    bool StopRequested() override { return int(sent.size()) > stopAfter; }
    void AddMessage(const std::string& text) override { messages += text; }

    std::vector<Sent> sent;
    std::vector<int> progress;
    std::string messages;
    int32_t failAt = -100;
    int failStatus = 7;
    int stopAfter = 1 << 30;
    uint8_t next = 1;
    std::vector<uint8_t> randomBytes;
    size_t randomUsed = 0;
};

// Points at the vector's bytes without copying, so the vector must outlive the image; only
// deviceType is set beyond the bytes.
FirmwareImage Row(const std::vector<uint8_t>& bytes) {
    FirmwareImage image;
    image.bytes = bytes.data();
    image.length = bytes.size();
    image.deviceType = 1;
    return image;
}

TEST(FirmwareTransfer, SendsKeyHeaderImageHeaderAndEveryBlockUnderAlternatingChainedKeys) {
    const auto image = MakeImage(5);
    const FirmwareKeyTable keys = MakeKeys();
    RecordingIo io;
    ASSERT_EQ(RunBlockTransfer(Row(image), keys, io), TransferResult::Done);

    // N + 2 packets numbered -1, 0, 1..N.
    ASSERT_EQ(io.sent.size(), 7u);
    for (size_t i = 0; i < io.sent.size(); ++i)
        EXPECT_EQ(io.sent[i].block, int32_t(i) - 1);

    // The key header in the clear: format byte 2 at 0, CRC at 252 over 0..251,
    // group 0 marked, the index marked.
    const Chunk& header = io.sent[0].data;
    EXPECT_EQ(header[0], 2);
    EXPECT_EQ(U32(header.data() + 252), ReferenceCrc(header.data(), 252));
    EXPECT_TRUE(HasKeyGroupMarker(header.data(), 256, 0));
    uint8_t index = 0;
    ASSERT_TRUE(ReadKeyIndex(header.data(), 256, &index));
    // High nibble picks the entry in table 0 (key #1), low nibble the entry in table 1 (key #2);
    // index 0x5C would select entries 5 and 12.
    const int key1 = index >> 4, key2 = index & 0x0F;

    ReferenceDecipher chain1(keys.tables[0][key1].key, keys.tables[0][key1].iv);
    ReferenceDecipher chain2(keys.tables[1][key2].key, keys.tables[1][key2].iv);
    // The image header goes under key #1, as the stored image has it.
    const Chunk clearHeader = chain1.Apply(io.sent[1].data);
    EXPECT_EQ(0, std::memcmp(clearHeader.data(), image.data(), 256));
    // Blocks: #2, #1, #2, ...; each chain runs on from its previous chunk.
    for (int n = 1; n <= 5; ++n) {
        // Odd blocks go through chain2, even blocks through chain1. chain1 has already taken the
        // image header, so block 2 deciphers only if the transfer chained on from it. Data sits at
        // offset 8 and the CRC at 252.
        const Chunk clear = (n % 2 == 1 ? chain2 : chain1).Apply(io.sent[n + 1].data);
        EXPECT_EQ(0, std::memcmp(clear.data() + 8, image.data() + 256 + (n - 1) * 240, 240))
            << "block " << n;
        EXPECT_EQ(U32(clear.data() + 252), ReferenceCrc(clear.data(), 252)) << "block " << n;
    }
    EXPECT_EQ(io.messages, "");
}

TEST(FirmwareTransfer, KeyHeaderMarksAtLiteralOffsets) {
    uint8_t random[256];
    std::memset(random, 0xFF, sizeof random);
    // Start 0x0B: bit 3 set (runs backwards from byte 107), bit position 3.
    const auto header = BuildKeyHeader(random, 0x5C, 0x0B);
    // The index is written after xoring with the scramble constant, so the expected bits come from
    // the scrambled value, most significant bit first.
    const uint8_t scrambled = uint8_t(0x5C ^ proto::kKeyIndexScramble);
    for (int bit = 0; bit < 8; ++bit) {
        // Index bit i goes to byte 107 - i, filling bytes 107 down to 100.
        const int byte = 107 - bit;
        const bool want = (scrambled >> (7 - bit)) & 1;
        EXPECT_EQ(bool(header[byte] & (1 << 3)), want) << "index bit " << bit;
        // With the random bytes all 0xFF, any other bit cleared in these bytes would show here.
        EXPECT_EQ(header[byte] | (1 << 3), 0xFF) << "only bit 3 of byte " << byte << " is used";
    }
    EXPECT_EQ(header[108], 0xFB);  // high nibble kept, low nibble the start value's
    EXPECT_EQ(header[0], 2);
    EXPECT_EQ(U32(header.data() + 252), ReferenceCrc(header.data(), 252));
}

// 256 indices times 16 start values make 4096 headers; the random bytes change with the index, so
// the marks are read among varied neighbours.
TEST(FirmwareTransfer, KeyIndexRoundTripsForEveryIndexAndStart) {
    for (int index = 0; index < 256; ++index)
        for (int start = 0; start < 16; ++start) {
            uint8_t random[256];
            for (int i = 0; i < 256; ++i)
                random[i] = uint8_t(i * 37 + index);
            const auto header = BuildKeyHeader(random, uint8_t(index), uint8_t(start));
            uint8_t read = 0;
            ASSERT_TRUE(ReadKeyIndex(header.data(), header.size(), &read));
            ASSERT_EQ(read, index) << "start " << start;
        }
}

// Block 3 of 392 gives 1, blocks 391 and 392 give 100, blocks -1 and 0 give 0, and a count of zero
// blocks yields 0.
TEST(FirmwareTransfer, ProgressCountsPacketsAndNeverPasses100) {
    struct Case {
        int32_t block;
        size_t blocks;
        int want;
    };
    for (const Case& c : {Case{-1, 392, 0}, Case{0, 392, 0}, Case{3, 392, 1}, Case{391, 392, 100},
                          Case{392, 392, 100}, Case{5, 5, 100}, Case{0, 1, 100}, Case{7, 0, 0}})
        EXPECT_EQ(TransferProgress(c.block, c.blocks), c.want) << c.block << "/" << c.blocks;
}

TEST(FirmwareTransfer, RefusesImagesThatDoNotFitTheForm) {
    // Each length breaks the form 256 + 240·N with N at least 1. 256 has no block, 0 has no
    // header, 256 + 239 is one byte short of a block, and 256 + 480 + 16 leaves 16 bytes over.
    for (size_t length : {size_t(256), size_t(0), size_t(256 + 239), size_t(256 + 480 + 16)}) {
        std::vector<uint8_t> image(length, 0);
        FirmwareImage row = Row(image);
        RecordingIo io;
        EXPECT_EQ(RunBlockTransfer(row, MakeKeys(), io), TransferResult::Failed) << length;
        EXPECT_TRUE(io.sent.empty()) << length;
        EXPECT_EQ(io.messages, "** INTERNAL ERROR: Invalid firmware image size **\n");
    }
}

TEST(FirmwareTransfer, AFailedPacketEndsTheTransferWithItsLine) {
    const auto image = MakeImage(4);
    RecordingIo io;
    io.failAt = 2;
    io.failStatus = 103;
    EXPECT_EQ(RunBlockTransfer(Row(image), MakeKeys(), io), TransferResult::Failed);
    ASSERT_EQ(io.sent.size(), 4u);  // -1, 0, 1, 2
    // The line gives the status number, its device-status text and the number of the failing
    // block.
    EXPECT_EQ(io.messages,
              "** ERROR 103 (Internal Device Error 103 (Could not read from device)) sending block #2 **\n");
}

TEST(FirmwareTransfer, AStopRequestEndsAfterThePacketInFlight) {
    const auto image = MakeImage(6);
    RecordingIo io;
    io.stopAfter = 3;
    EXPECT_EQ(RunBlockTransfer(Row(image), MakeKeys(), io), TransferResult::Aborted);
    // The fourth packet goes out before the stop takes effect, and nothing follows it.
    EXPECT_EQ(io.sent.size(), 4u);
}

TEST(FirmwareTransfer, EachDownloadChoosesItsOwnKeysAndChains) {
    // Three transfers in a row (more than the two a fixed set of key slots
    // would allow) each start fresh chains from their keys' IVs.
    const auto image = MakeImage(2);
    const FirmwareKeyTable keys = MakeKeys();
    for (int download = 0; download < 3; ++download) {
        RecordingIo io;
        // A different counting seed per download changes the random bytes each transfer draws.
        io.next = uint8_t(17 * download + 3);
        ASSERT_EQ(RunBlockTransfer(Row(image), keys, io), TransferResult::Done) << download;
        uint8_t index = 0;
        ASSERT_TRUE(ReadKeyIndex(io.sent[0].data.data(), 256, &index));
        // Only chain1 on the image header is checked. A fresh context from the chosen entry's IV
        // must decipher it, so no download may carry on a chain from the one before.
        ReferenceDecipher chain1(keys.tables[0][index >> 4].key, keys.tables[0][index >> 4].iv);
        EXPECT_EQ(0, std::memcmp(chain1.Apply(io.sent[1].data).data(), image.data(), 256))
            << download;
    }
}

// ---- the image table

std::vector<FirmwareImage> ImageTable() {
    // 496 = 256 + 240 is one header and one block, enough to fit the image form; only the table
    // fields matter to the choice.
    static const uint8_t bytes[496] = {};
    auto row = [](int type, int low, int id) {
        FirmwareImage image;
        image.bytes = bytes;
        image.length = sizeof bytes;
        image.deviceType = type;
        image.major = 0;
        image.minor = 60;
        image.build = id;  // which row answered
        image.pcbLowest = low;
        return image;
    };
    return {row(1, 0, 1), row(1, 1, 2), row(2, 0, 3), row(4, 0, 4),
            row(6, 0, 5), row(5, 0, 6), row(7, 0, 7), row(3, 0, 8)};
}

TEST(FirmwareImageChoice, FirstRowForTheTypeAndRevisionWins) {
    DidazIraDevice device;
    device.SetFirmwareImages(ImageTable());
    struct Case {
        int type;
        int pcb;
        int row;  // 0: none
    };
    // Boot-loader types find the row of their type minus 128 (129 and 128 the type-1 row, 131 the
    // type-3 row), and type 0 shares the type-1 row. Type 8, 200 and 255, a negative type and a
    // negative revision find none. Row 2 is never reached, because row 1 takes type 1 at any
    // revision.
    const Case cases[] = {
        {1, 0, 1},   {1, 3, 1},   {0, 0, 1},   {129, 1, 1},  {128, 0, 1}, {2, 0, 3},
        {4, 2, 4},   {6, 0, 5},   {5, 0, 6},   {7, 0, 7},    {3, 1, 8},   {131, 0, 8},
        {8, 0, 0},   {255, 0, 0}, {1, -1, 0},  {-1, 0, 0},   {200, 0, 0},
    };
    for (const Case& c : cases) {
        const FirmwareImage* image = device.FindFirmwareImage(c.type, c.pcb);
        EXPECT_EQ(image ? image->build : 0, c.row) << "type " << c.type << " PCB " << c.pcb;
    }
}

// ---- the key-table file

std::vector<uint8_t> KeyFile() {
    // 6164 bytes: a 16-byte head ("ZKEY" at 0, byte 4 set to 1, entry count 64 at 8), 6144 bytes
    // of entries (2 tables × 64 × 48), and the CRC of the first 6160 bytes little-endian in the
    // last 4.
    std::vector<uint8_t> file(6164, 0);
    std::memcpy(file.data(), "ZKEY", 4);
    file[4] = 1;
    file[8] = 64;
    for (size_t i = 16; i < 6160; ++i)
        file[i] = uint8_t(i * 7);
    const uint32_t crc = ReferenceCrc(file.data(), 6160);
    for (int b = 0; b < 4; ++b)
        file[6160 + b] = uint8_t(crc >> (8 * b));
    return file;
}

TEST(FirmwareKeyFile, ReadsBothTablesAtTheirOffsets) {
    const auto file = KeyFile();
    std::string error;
    auto table = ParseFirmwareKeyTable(file.data(), file.size(), &error);
    ASSERT_NE(table, nullptr) << error;
    // Entry e of table t starts at 16 + t·3072 + e·48, key bytes first and then the IV. Table 1,
    // entry 63, IV byte 15 lands at 16 + 3072 + 3024 + 47 = 6159, the last byte before the CRC.
    EXPECT_EQ(table->tables[0][0].key[0], uint8_t(16 * 7));
    EXPECT_EQ(table->tables[0][0].iv[0], uint8_t((16 + 32) * 7));
    EXPECT_EQ(table->tables[0][63].iv[15], uint8_t((16 + 63 * 48 + 47) * 7));
    EXPECT_EQ(table->tables[1][0].key[0], uint8_t((16 + 3072) * 7));
    EXPECT_EQ(table->tables[1][63].iv[15], uint8_t((16 + 3072 + 63 * 48 + 47) * 7));
}

TEST(FirmwareKeyFile, RefusesSpoiltFiles) {
    struct Case {
        const char* what;
        size_t at;      // byte changed (npos: none)
        long resize;    // bytes added or removed
    };
    // Flipping 0x40 at 2000 spoils only the CRC. Bytes 0, 4 and 8 spoil the CRC too, yet their own
    // message is expected, which fixes those checks ahead of the CRC. Any length but 6164, one
    // byte more or fewer, is a wrong size.
    const Case cases[] = {
        {"CRC mismatch", 2000, 0},
        {"not a key-table file", 0, 0},
        {"not a key-table file", 4, 0},
        {"wrong number of entries", 8, 0},
        {"wrong size", std::string::npos, -1},
        {"wrong size", std::string::npos, 1},
    };
    for (const Case& c : cases) {
        auto file = KeyFile();
        if (c.at != std::string::npos)
            file[c.at] ^= 0x40;
        file.resize(size_t(long(file.size()) + c.resize));
        std::string error;
        EXPECT_EQ(ParseFirmwareKeyTable(file.data(), file.size(), &error), nullptr) << c.what;
        EXPECT_EQ(error, c.what);
    }
}

// The key file sits in the folder named like the module beside it; without
// the module's folder there is no place to read it from (never the root or
// the current folder).
TEST(FirmwareKeyFile, ItsPathFollowsTheModulesFolderOrThereIsNone) {
    struct Case {
        const char* module;
        const char* path;
    };
    // The folder is the module path without its extension, with firmware-keys.bin added using the
    // module path's own separator. A dot in an earlier folder (mach.d) is left alone, and an empty
    // module, a bare file name or a trailing separator give an empty path.
    const Case cases[] = {
        {"/opt/mach/Plugins/VEXL-Zentrel-USB.m4pw",
         "/opt/mach/Plugins/VEXL-Zentrel-USB/firmware-keys.bin"},
        {"C:\\Mach4\\Plugins\\VEXL-Zentrel-USB.m4pw",
         "C:\\Mach4\\Plugins\\VEXL-Zentrel-USB\\firmware-keys.bin"},
        {"Plugins/VEXL-Zentrel-USB.m4pw", "Plugins/VEXL-Zentrel-USB/firmware-keys.bin"},
        {"/opt/mach.d/Plugins/plugin", "/opt/mach.d/Plugins/plugin/firmware-keys.bin"},
        {"", ""},
        {"VEXL-Zentrel-USB.m4pw", ""},
        {"/opt/mach/Plugins/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirmwareKeyPathFor(c.module), c.path) << c.module;
}

}  // namespace
