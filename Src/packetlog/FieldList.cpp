// Bounded reads and the "name=value" text of a decoded packet.
#include "FieldList.h"

#include <cstdio>
#include <cstring>

namespace packetlog {

// The test never computes offset + width, so a huge offset cannot wrap around. For example, with
// length 10, offset 8 and width 4, 2 < 4, so the read is past the end. Once set, the mark stays
// set, because the member is mutable and const reads can set it.
bool PacketView::Has(size_t offset, size_t width) const {
    if (offset > m_length || m_length - offset < width) {
        m_pastEnd = true;
        return false;
    }
    return true;
}

uint8_t PacketView::U8(size_t offset) const {
    return Has(offset, 1) ? m_data[offset] : 0;
}

// The value is little-endian: bytes 0x34 then 0x12 give 0x1234.
uint16_t PacketView::U16(size_t offset) const {
    if (!Has(offset, 2))
        return 0;
    return uint16_t(m_data[offset] | m_data[offset + 1] << 8);
}

uint32_t PacketView::U32(size_t offset) const {
    if (!Has(offset, 4))
        return 0;
    const uint8_t* p = m_data + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The bits are copied, not converted. A read past the end yields zero bits, which is 0.0f.
float PacketView::F32(size_t offset) const {
    const uint32_t bits = U32(offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The space goes only between fields, so the text never starts with a space.
void FieldList::Start(const char* name) {
    if (!m_text.empty())
        m_text += ' ';
    m_text += name;
    m_text += '=';
}

void FieldList::Int(const char* name, int64_t value) {
    Start(name);
    m_text += std::to_string(value);
}

void FieldList::Hex(const char* name, uint32_t value, int digits) {
    Start(name);
    m_text += HexText(value, digits);
}

void FieldList::Float(const char* name, float value) {
    char text[48];
    std::snprintf(text, sizeof text, "%g", double(value));
    Start(name);
    m_text += text;
}

void FieldList::Word(const char* name, const char* value) {
    Start(name);
    m_text += value;
}

// Each element is read separately, so on a short packet the missing values show as 0.
void FieldList::I32Array(const char* name, const PacketView& packet, size_t offset) {
    Start(name);
    m_text += '[';
    for (size_t i = 0; i < 4; ++i) {
        if (i > 0)
            m_text += ',';
        m_text += std::to_string(packet.I32(offset + 4 * i));
    }
    m_text += ']';
}

void FieldList::U8Array(const char* name, const PacketView& packet, size_t offset) {
    Start(name);
    m_text += '[';
    for (size_t i = 0; i < 4; ++i) {
        if (i > 0)
            m_text += ',';
        m_text += std::to_string(packet.U8(offset + i));
    }
    m_text += ']';
}

// The text stops at the terminator, at maxBytes or at the packet's end, whichever comes first. It
// checks Length() itself, so it never sets ReadPastEnd. Quotes, backslashes and non-printable
// bytes become \xNN, so 0x0A shows as \x0a and the quoting stays unambiguous.
void FieldList::Text(const char* name, const PacketView& packet, size_t offset, size_t maxBytes) {
    Start(name);
    m_text += '"';
    bool terminated = false;
    for (size_t i = 0; i < maxBytes && offset + i < packet.Length(); ++i) {
        const uint8_t c = packet.Data()[offset + i];
        if (c == 0) {
            terminated = true;
            break;
        }
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            m_text += char(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            m_text += escaped;
        }
    }
    m_text += '"';
    if (!terminated)
        m_text += "(unterminated)";
}

void FieldList::Raw(const std::string& text) {
    if (!m_text.empty())
        m_text += ' ';
    m_text += text;
}

// digits is a minimum width with zero padding: 0x1A with 1 digit gives "0x1a", and with 8 digits
// gives "0x0000001a".
std::string HexText(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*x", digits, value);
    return text;
}

// For example, 20 bytes with maxBytes 16 shows 16 bytes followed by " ... (+4)".
std::string HexBytes(const uint8_t* data, size_t length, size_t maxBytes) {
    std::string out;
    const size_t shown = length < maxBytes ? length : maxBytes;
    for (size_t i = 0; i < shown; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x", data[i]);
        if (i > 0)
            out += ' ';
        out += byte;
    }
    if (length > shown)
        out += " ... (+" + std::to_string(length - shown) + ")";
    return out;
}

} // namespace packetlog
