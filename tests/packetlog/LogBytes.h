// Test packets built byte by byte at the layout's offsets, and a temporary
// folder for log files.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace pltest {

using Bytes = std::vector<uint8_t>;

// A zeroed packet of the given size that starts with the 4-character code.
class Packet {
public:
    Packet(const char* code, size_t size) : m_bytes(size, 0) {
        for (size_t i = 0; i < 4 && i < size; ++i)
            m_bytes[i] = uint8_t(code[i]);
    }
    Packet& U8(size_t at, uint8_t v) {
        m_bytes.at(at) = v;
        return *this;
    }
    Packet& U16(size_t at, uint16_t v) {
        for (size_t i = 0; i < 2; ++i)
            m_bytes.at(at + i) = uint8_t(v >> (8 * i));
        return *this;
    }
    Packet& U32(size_t at, uint32_t v) {
        for (size_t i = 0; i < 4; ++i)
            m_bytes.at(at + i) = uint8_t(v >> (8 * i));
        return *this;
    }
    Packet& I32(size_t at, int32_t v) { return U32(at, uint32_t(v)); }
    Packet& F32(size_t at, float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return U32(at, bits);
    }
    Packet& Text(size_t at, const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i)
            m_bytes.at(at + i) = uint8_t(text[i]);
        return *this;
    }
    operator Bytes() const { return m_bytes; }
    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// A fresh folder, removed with its contents afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vexl-packetlog-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace pltest
