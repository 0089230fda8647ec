// The key-table file staged beside the plug-in: its layout at literal
// offsets, the generator's tables in it, and neither the tables nor the
// board's key inside the plug-in's binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "CrcReference.h"
#include "FirmwareSender.h"

namespace {

// Returns the file's bytes, or an empty vector if it cannot be opened, so a missing file fails the
// size checks that follow.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

const std::string kPluginDir = std::string(VEXL_STAGE_DIR) + "/Plugins";

TEST(KeyFileTest, LayoutAtItsOffsets) {
    const std::vector<uint8_t> file = ReadFile(kPluginDir + "/VEXL-Zentrel-USB/firmware-keys.bin");
    // 6164 = 16-byte header + 2 tables × 64 entries × 48 bytes (6144) + 4-byte CRC.
    ASSERT_EQ(6164u, file.size());
    EXPECT_EQ(0, std::memcmp(file.data(), "ZKEY", 4));
    EXPECT_EQ(1u, U32(&file[4])) << "format";
    EXPECT_EQ(64u, U32(&file[8])) << "entries";
    EXPECT_EQ(0u, U32(&file[12]));
    const FirmwareKeyTable& keys = fwtest::GeneratedSecrets().keyTables;
    for (int t = 0; t < 2; ++t) {
        for (int i : {0, 1, 15, 63}) {
            SCOPED_TRACE("table " + std::to_string(t + 1) + " entry " + std::to_string(i));
            // Each table is 64 × 48 = 3072 bytes, and each entry is a 32-byte key then a 16-byte
            // IV. For example, table 2 entry 15 starts at 16 + 3072 + 720 = 3808.
            const uint8_t* entry = &file[16 + size_t(t) * 3072 + size_t(i) * 48];
            EXPECT_EQ(0, std::memcmp(entry, keys.tables[t][i].key, 32));
            EXPECT_EQ(0, std::memcmp(entry + 32, keys.tables[t][i].iv, 16));
        }
    }
    // The CRC sits at 6160 and covers every byte before it.
    EXPECT_EQ(ReferenceWordCrc(file.data(), 6160), U32(&file[6160]));
    EXPECT_EQ(fwgen::KeyFileBytes(keys), file);
}

// Searches the whole binary for the exact run of len bytes.
bool Contains(const std::vector<uint8_t>& haystack, const uint8_t* needle, size_t len) {
    const std::boyer_moore_horspool_searcher search(needle, needle + len);
    return std::search(haystack.begin(), haystack.end(), search) != haystack.end();
}

TEST(KeyFileTest, ThePluginCarriesNoKey) {
    const std::vector<uint8_t> plugin = ReadFile(kPluginDir + "/VEXL-Zentrel-USB.m4pw");
    // A floor on size, so an empty or missing file cannot pass the absence checks below.
    ASSERT_GT(plugin.size(), 100000u);
    // The search finds what is there ...
    const char* name = "VEXL-Zentrel-USB";
    // A positive control: a string known to be in the binary is found, so the searches below
    // finding nothing means the keys are absent.
    ASSERT_TRUE(Contains(plugin, reinterpret_cast<const uint8_t*>(name), std::strlen(name)));
    // ... and no key of either table is, nor the board's own.
    const fwgen::Secrets& s = fwtest::GeneratedSecrets();
    for (int t = 0; t < 2; ++t) {
        for (int i = 0; i < 64; ++i)
            ASSERT_FALSE(Contains(plugin, s.keyTables.tables[t][i].key, 32))
                << "table " << t + 1 << " entry " << i;
    }
    // The board's key and IV are searched for separately.
    EXPECT_FALSE(Contains(plugin, s.boardKey.key, 32));
    EXPECT_FALSE(Contains(plugin, s.boardKey.iv, 16));
}

} // namespace
