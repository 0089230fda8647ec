// The motion bench's command line: motion_bench [SECONDS] [--reply-delay-ms N].
#pragma once

#include <string>
#include <vector>

struct BenchOptions {
    int seconds = 60;
    int replyDelayMs = 0; // 0: the board answers at once
};

struct ParsedBenchOptions {
    bool ok = false;
    BenchOptions options;
    std::string error;
};

// SECONDS 1..86400; N 0..60000 (the board's own bound on a reply delay).
ParsedBenchOptions ParseBenchOptions(const std::vector<std::string>& args);

extern const char* const kBenchUsage;
