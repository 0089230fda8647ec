/*
 * Pulls values out of board status replies and compares them. BoardStatusValue splits a reply on
 * whitespace and returns the part after the first '=' of the first word whose key matches.
 * BoardNumber parses unsigned decimal or 0x hex with an overflow check, and SignedBoardNumber adds
 * an optional minus on top of it. BoardValueMatches tries unsigned, then signed, then plain text
 * equality.
 */
#include "BoardStatus.h"

#include <cctype>
#include <cstdint>

namespace {

// Returns -1 for non-digits; BoardNumber also refuses a hex letter in base 10.
int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::string> BoardStatusValue(std::string_view reply, std::string_view key) {
    size_t i = 0;
    while (i < reply.size()) {
        while (i < reply.size() && std::isspace(static_cast<unsigned char>(reply[i])))
            ++i;
        const size_t start = i;
        while (i < reply.size() && !std::isspace(static_cast<unsigned char>(reply[i])))
            ++i;
        const std::string_view word = reply.substr(start, i - start);
        const size_t eq = word.find('=');
        // Words without '=' are skipped, and only the first match counts: in "ok pos=5 pos=7", key
        // pos gives "5". A value may itself contain '='.
        if (eq != std::string_view::npos && word.substr(0, eq) == key)
            return std::string(word.substr(eq + 1));
    }
    return std::nullopt;
}

std::optional<uint64_t> BoardNumber(std::string_view text) {
    uint64_t base = 10;
    // Needs at least one character after the prefix, so "0x" alone is read as decimal and fails on
    // 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        const int digit = DigitValue(c);
        if (digit < 0 || uint64_t(digit) >= base)
            return std::nullopt;
        // Keeps value * base + digit within UINT64_MAX before computing it.
        if (value > (UINT64_MAX - uint64_t(digit)) / base)
            return std::nullopt;
        value = value * base + uint64_t(digit);
    }
    return value;
}

std::optional<int64_t> SignedBoardNumber(std::string_view text) {
    // "-0x10" gives -16, while "-" alone fails because the rest is empty.
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        text.remove_prefix(1);
    const std::optional<uint64_t> magnitude = BoardNumber(text);
    // Limiting the magnitude to INT64_MAX keeps the negation in range, which leaves INT64_MIN
    // itself unparsed.
    if (!magnitude || *magnitude > uint64_t(INT64_MAX))
        return std::nullopt;
    return negative ? -int64_t(*magnitude) : int64_t(*magnitude);
}

bool BoardValueMatches(std::string_view actual, std::string_view expected) {
    // Unsigned comes first so hex values above INT64_MAX still compare. Signed handles negatives:
    // "-40" and "-040" fail unsigned, then both give -40.
    const std::optional<uint64_t> a = BoardNumber(actual);
    const std::optional<uint64_t> e = BoardNumber(expected);
    if (a && e)
        return *a == *e;
    const std::optional<int64_t> sa = SignedBoardNumber(actual);
    const std::optional<int64_t> se = SignedBoardNumber(expected);
    if (sa && se)
        return *sa == *se;
    return actual == expected;
}
