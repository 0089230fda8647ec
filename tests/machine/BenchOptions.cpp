#include "BenchOptions.h"

#include <cerrno>
#include <cstdlib>

const char* const kBenchUsage = "usage: motion_bench [SECONDS] [--reply-delay-ms N]";

namespace {

// A whole decimal number within [low, high], nothing else on the word.
bool WholeNumber(const std::string& word, long low, long high, int* out) {
    if (word.empty() || word.size() > 9)
        return false;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
    }
    const long value = std::strtol(word.c_str(), nullptr, 10);
    if (value < low || value > high)
        return false;
    *out = int(value);
    return true;
}

ParsedBenchOptions Refuse(const std::string& why) {
    ParsedBenchOptions p;
    p.error = why;
    return p;
}

} // namespace

ParsedBenchOptions ParseBenchOptions(const std::vector<std::string>& args) {
    ParsedBenchOptions p;
    bool secondsGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--reply-delay-ms") {
            if (i + 1 >= args.size())
                return Refuse("--reply-delay-ms needs a number of milliseconds");
            if (!WholeNumber(args[++i], 0, 60000, &p.options.replyDelayMs))
                return Refuse("bad reply delay '" + args[i] + "' (0..60000 ms)");
        } else if (!secondsGiven && !word.empty() && word[0] != '-') {
            if (!WholeNumber(word, 1, 86400, &p.options.seconds))
                return Refuse("bad SECONDS '" + word + "' (1..86400)");
            secondsGiven = true;
        } else {
            return Refuse("unexpected argument '" + word + "'");
        }
    }
    p.ok = true;
    return p;
}
