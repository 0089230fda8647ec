// PASS and FAIL lines for the programs that Wine runs, and the closing line
// the driving script looks for.
#pragma once

#include <cstdio>
#include <string>

namespace checklines {

inline int gPassed = 0;
inline int gFailed = 0;

inline void Check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "PASS" : "FAIL", what.c_str());
    std::fflush(stdout);
    ++(ok ? gPassed : gFailed);
}

// "RESULT: N passed, N failed"; the program's exit status.
inline int Finish() {
    std::printf("RESULT: %d passed, %d failed\n", gPassed, gFailed);
    std::fflush(stdout);
    return gFailed == 0 ? 0 : 1;
}

} // namespace checklines
