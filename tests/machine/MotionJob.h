// The motion bench's endless job: one closed cycle of rapids, feed moves
// and arcs at the default motors' top speed (40 mm/s, F2400), blended in
// G64, inside X 0..80, Y 0..80, Z -4..4 mm, repeated for as long as asked.
#pragma once

#include <string>
#include <vector>

class MotionJob {
public:
    // The modal set-up and the move to the cycle's start.
    static std::vector<std::string> Preamble();
    // One cycle: it ends where it starts.
    static std::vector<std::string> Cycle();
    // The cycle's start, X Y Z in mm.
    static constexpr double kStart[3] = {20.0, 0.0, 0.0};

    // The next line of the endless job: the preamble once, then cycles.
    const std::string& Next();
    long LinesGiven() const { return given_; }

private:
    std::vector<std::string> preamble_ = Preamble();
    std::vector<std::string> cycle_ = Cycle();
    long given_ = 0;
};
