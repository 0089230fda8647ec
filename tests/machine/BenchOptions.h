// The motion bench's command line: motion_bench [SECONDS] [--reply-delay-ms N].
#pragma once

#include <cstdint>

#include <string>
#include <vector>

struct BenchOptions {
    int seconds = 60;
    // Every reply this late (microseconds, given in milliseconds with up to
    // three decimals); 0: the board answers at once.
    int64_t replyDelayUs = 0;
};

struct ParsedBenchOptions {
    bool ok = false;
    BenchOptions options;
    std::string error;
};

// SECONDS 1..86400; N 0..60000 (the board's own bound on a reply delay).
ParsedBenchOptions ParseBenchOptions(const std::vector<std::string>& args);

extern const char* const kBenchUsage;
