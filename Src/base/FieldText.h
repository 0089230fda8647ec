// Text from host and board records and the profile, made safe to keep and
// to show.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

// Text from a fixed-size character field of a host or board record, which
// may fill the field without a terminator.
template <size_t N> std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Outside text in a log line, a status line, a box or a report line: a line
// break or other control character inside it would break the layout, so it
// is shown as '?'.
inline std::string PrintableText(std::string text) {
    for (char& c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            c = '?';
    }
    return text;
}
