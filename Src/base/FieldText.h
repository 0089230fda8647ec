// Text from a fixed-size character field of a host or board record, which
// may fill the field without a terminator.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

template <size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}
