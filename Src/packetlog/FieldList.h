// The decoded part of a line: "name=value" fields separated by spaces, read
// from a packet whose length is not trusted. A read past the end yields 0 and
// marks the packet short instead of touching memory that is not there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace packetlog {

class PacketView {
public:
    PacketView(const uint8_t* data, size_t length) : m_data(data), m_length(length) {}

    size_t Length() const { return m_length; }
    const uint8_t* Data() const { return m_data; }
    uint8_t U8(size_t offset) const;
    uint16_t U16(size_t offset) const;
    uint32_t U32(size_t offset) const;
    int32_t I32(size_t offset) const { return int32_t(U32(offset)); }
    float F32(size_t offset) const;
    // True once a read went past the end.
    bool ReadPastEnd() const { return m_pastEnd; }

private:
    bool Has(size_t offset, size_t width) const;

    const uint8_t* m_data;
    size_t m_length;
    mutable bool m_pastEnd = false;
};

class FieldList {
public:
    void Int(const char* name, int64_t value);
    void Hex(const char* name, uint32_t value, int digits = 8);
    void Float(const char* name, float value);
    void Word(const char* name, const char* value);
    // Four i32 at offset, 4 bytes apart: name=[a,b,c,d].
    void I32Array(const char* name, const PacketView& packet, size_t offset);
    // Four bytes at offset, 1 byte apart.
    void U8Array(const char* name, const PacketView& packet, size_t offset);
    // Zero-terminated text in at most maxBytes from offset, printable or escaped,
    // quoted; text without its terminator is marked.
    void Text(const char* name, const PacketView& packet, size_t offset, size_t maxBytes);
    // A field or note as it is.
    void Raw(const std::string& text);
    // Text joined to the field before it, without a space.
    void Append(const std::string& text) { m_text += text; }

    const std::string& Str() const { return m_text; }

private:
    void Start(const char* name);

    std::string m_text;
};

// "0x" and at least digits hex digits.
std::string HexText(uint32_t value, int digits);

// Up to maxBytes bytes as "aa bb cc", with "... (+N)" for the rest.
std::string HexBytes(const uint8_t* data, size_t length, size_t maxBytes);

} // namespace packetlog
