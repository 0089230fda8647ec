// Strings crossing the library boundary: caller buffers are filled bounded and
// always terminated, and strings from callers are read only up to a limit.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace boundedtext {

// The longest string taken from a caller; longer ones are cut.
constexpr size_t kMaxInput = 4096;

// Copies src into buf (size bytes), cut to fit and terminated. False when
// there is no room at all.
inline bool CopyOut(char* buf, int32_t size, std::string_view src) {
    if (buf == nullptr || size <= 0)
        return false;
    const size_t n =
        src.size() < static_cast<size_t>(size - 1) ? src.size() : static_cast<size_t>(size - 1);
    std::memcpy(buf, src.data(), n);
    buf[n] = '\0';
    return true;
}

// A caller's string, read no further than limit bytes.
inline std::string TakeIn(const char* s, size_t limit = kMaxInput) {
    return s != nullptr ? std::string(s, strnlen(s, limit)) : std::string();
}

} // namespace boundedtext
