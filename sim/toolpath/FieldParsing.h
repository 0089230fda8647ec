// The fields of a tab-separated record line and their numbers, parsed
// strictly: the whole field must be the number, and only finite values pass.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace toolpath {

// Splits line at tabs. False when it has more than maxFields fields (fields
// then holds the first maxFields + 1, so a caller can say how many it saw).
bool SplitFields(std::string_view line, size_t maxFields, std::vector<std::string_view>& fields);

bool ParseInteger(std::string_view text, int64_t min, int64_t max, int64_t& value);
bool ParseFinite(std::string_view text, double min, double max, double& value);

// A comment line: its first byte is '#'.
inline bool IsComment(std::string_view line) {
    return !line.empty() && line[0] == '#';
}

} // namespace toolpath
