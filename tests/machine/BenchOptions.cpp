/*
 * Turns the bench's argument words into BenchOptions or an error message. ParseBenchOptions walks
 * the words once. The word after --reply-delay-ms goes through Milliseconds, and the first word
 * not starting with '-' goes through WholeNumber as SECONDS. Any other word, a second SECONDS or a
 * value out of range stops the walk at once through Refuse. Refuse returns a result whose ok stays
 * false and whose error holds the reason. Options not given keep their defaults.
 */
#include "BenchOptions.h"

#include <cerrno>
#include <cstdlib>

const char* const kBenchUsage = "usage: motion_bench [SECONDS] [--reply-delay-ms MS]";

namespace {

// A whole decimal number within [low, high], nothing else on the word.
bool WholeNumber(const std::string& word, long low, long high, int* out) {
    // Empty words are refused. Nine digits at most keeps the value below 10^9, so strtol cannot
    // overflow a long before the range check.
    if (word.empty() || word.size() > 9)
        return false;
    // Only digits pass, so signs, spaces and "+5", which strtol alone would accept, are refused
    // here.
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
    }
    // The word holds only digits at this point, so strtol reads all of it and needs no end pointer
    // or errno check.
    const long value = std::strtol(word.c_str(), nullptr, 10);
    if (value < low || value > high)
        return false;
    *out = int(value);
    return true;
}

// A fresh ParsedBenchOptions has ok false and default options, so the caller sees only a failure
// and its message.
ParsedBenchOptions Refuse(const std::string& why) {
    ParsedBenchOptions p;
    p.error = why;
    return p;
}

// Milliseconds as "D" or "D.D" (at most three decimals: microseconds),
// within [0, high].
bool Milliseconds(const std::string& word, long high, int64_t* micros) {
    // The word is split at the first '.': "1.5" gives whole "1" and part "5", and no dot gives an
    // empty part. A second dot lands in part and fails the digit check.
    const size_t dot = word.find('.');
    const std::string whole = word.substr(0, dot);
    const std::string part = dot == std::string::npos ? std::string() : word.substr(dot + 1);
    int w = 0;
    // An empty whole (".5") fails WholeNumber, and "2." is refused by the empty-part test.
    if (!WholeNumber(whole, 0, high, &w) || part.size() > 3 ||
        (dot != std::string::npos && part.empty()))
        return false;
    int64_t frac = 0;
    // The fraction is padded with zeros to three digits: "5" reads as 500 µs, "05" as 50 µs and
    // "123" as 123 µs.
    for (size_t i = 0; i < 3; ++i) {
        const char c = i < part.size() ? part[i] : '0';
        if (c < '0' || c > '9')
            return false;
        frac = frac * 10 + (c - '0');
    }
    *micros = int64_t(w) * 1000 + frac;
    // The whole part may equal high while the fraction pushes past it. "60000.5" gives 60000500
    // µs, above 60000000, and is refused; "60000" passes.
    return *micros <= int64_t(high) * 1000;
}

} // namespace

ParsedBenchOptions ParseBenchOptions(const std::vector<std::string>& args) {
    ParsedBenchOptions p;
    // Only the first non-dash word is taken as SECONDS; a later one falls to the
    // unexpected-argument branch.
    bool secondsGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--reply-delay-ms") {
            if (i + 1 >= args.size())
                return Refuse("--reply-delay-ms needs a number of milliseconds");
            // ++i consumes the value so the loop does not read it again as an argument. A repeated
            // flag overwrites replyDelayUs, and a value such as "-3" is taken here and refused by
            // Milliseconds.
            if (!Milliseconds(args[++i], 60000, &p.options.replyDelayUs))
                return Refuse("bad reply delay '" + args[i] + "' (0..60000 ms)");
        } else if (!secondsGiven && !word.empty() && word[0] != '-') {
            // Without a SECONDS word, seconds keeps its default of 60. An empty word reaches the
            // final else and is refused.
            if (!WholeNumber(word, 1, 86400, &p.options.seconds))
                return Refuse("bad SECONDS '" + word + "' (1..86400)");
            secondsGiven = true;
        } else {
            return Refuse("unexpected argument '" + word + "'");
        }
    }
    // Reached only when every word was accepted. An empty argument list gives ok with all
    // defaults.
    p.ok = true;
    return p;
}
