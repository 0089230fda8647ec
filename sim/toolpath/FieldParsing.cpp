/*
 * Splits tab-separated lines into views of the line and parses fields as numbers, failing unless
 * the whole field is a number within the given bounds.
 */
#include "FieldParsing.h"

#include <charconv>
#include <cmath>

namespace toolpath {

bool SplitFields(std::string_view line, size_t maxFields, std::vector<std::string_view>& fields) {
    fields.clear();
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        // Adjacent tabs give empty fields, so "a\t\tb" has three fields and an empty line has one.
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (fields.size() > maxFields)
            return false;
        if (tab == std::string_view::npos)
            return true;
        start = tab + 1;
    }
}

bool ParseInteger(std::string_view text, int64_t min, int64_t max, int64_t& value) {
    int64_t parsed = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, parsed);
    // Testing at != end rejects trailing text such as "12x"; from_chars itself rejects a leading
    // space or '+'.
    if (text.empty() || ec != std::errc() || at != end || parsed < min || parsed > max)
        return false;
    value = parsed;
    return true;
}

bool ParseFinite(std::string_view text, double min, double max, double& value) {
    double parsed = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, parsed);
    // from_chars can parse "inf" and "nan", and isfinite rejects both.
    if (text.empty() || ec != std::errc() || at != end || !std::isfinite(parsed) || parsed < min ||
        parsed > max)
        return false;
    value = parsed;
    return true;
}

} // namespace toolpath
