#include "MotionJob.h"

#include <cstdio>

std::vector<std::string> MotionJob::Preamble() {
    return {"G21 G90 G64 F2400", "G0 X20 Y0 Z0"};
}

std::vector<std::string> MotionJob::Cycle() {
    std::vector<std::string> lines = {
        // A rounded rectangle: lines tangent to quarter arcs (r 20 mm, fast
        // enough for the top feed), so the whole loop runs at speed; Z
        // rides along on the straights.
        "G1 X60 Y0 Z-4",
        "G3 X80 Y20 I0 J20",
        "G1 X80 Y60 Z0",
        "G3 X60 Y80 I-20 J0",
        "G0 X20 Y80 Z4",
        "G3 X0 Y60 I0 J-20",
        "G1 X0 Y20 Z0",
        "G3 X20 Y0 I20 J0",
        // Corners the planner must take slower or at rest, a clockwise
        // half circle, diagonal rapids.
        "G1 X40 Y20 Z-2",
        "G2 X60 Y40 I20 J0",
        "G2 X80 Y20 I0 J-20",
        "G0 X50 Y50 Z2",
        "G1 X50 Y30 Z0",
    };
    // Short pieces of one straight line (0.5 mm, 12.5 ms each at speed): the
    // host's queue must be fed far faster than by the long moves.
    for (int i = 1; i <= 20; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "G1 X%.1f Y30", 50.0 + 0.5 * i);
        lines.push_back(line);
    }
    lines.push_back("G0 X20 Y0 Z0");
    return lines;
}

const std::string& MotionJob::Next() {
    const size_t n = size_t(given_++);
    if (n < preamble_.size())
        return preamble_[n];
    return cycle_[(n - preamble_.size()) % cycle_.size()];
}
