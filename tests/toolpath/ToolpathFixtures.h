// Small record files written by the tests: a planner recording and a board
// execution record built from XY points one millisecond apart, and the square
// pair the picture tests look at.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "RecordReaders.h"

namespace tptest {

struct Point {
    double x = 0;
    double y = 0;
};

inline const char* const kBoardHeader = "ms\tmoveId\tline\td0\td1\td2\td3\tp0\tp1\tp2\tp3\n";

inline std::string PlannerHeader(int motors) {
    std::string header = "time\texType\tmoveId\tline";
    for (int m = 0; m < motors; ++m)
        header += "\tm" + std::to_string(m);
    return header + "\tstop\n";
}

// One sample per point from firstMs on, motors past the second at 0; the
// first `idle` samples and the last `idleAfter` idle (execution type -1).
inline std::string PlannerText(const std::vector<Point>& points, int firstMs = 0, int idle = 1,
                               int motors = 4, int idleAfter = 0) {
    std::string text = PlannerHeader(motors);
    char line[256];
    for (size_t i = 0; i < points.size(); ++i) {
        std::snprintf(line, sizeof line, "%.3f\t%d\t1\t10\t%.4f\t%.4f",
                      (firstMs + double(i)) / 1000.0,
                      int(i) < idle || i + size_t(idleAfter) >= points.size() ? -1 : 1, points[i].x,
                      points[i].y);
        text += line;
        for (int m = 2; m < motors; ++m)
            text += "\t0.0000";
        text += "\t0\n";
    }
    return text;
}

// One entry per point from firstMs on, each delta from the point before
// (the first from `from`).
inline std::string BoardText(const std::vector<Point>& points, int64_t firstMs = 0,
                             Point from = {}) {
    std::string text = kBoardHeader;
    int64_t px = std::llround(from.x), py = std::llround(from.y);
    for (size_t i = 0; i < points.size(); ++i) {
        const int64_t x = std::llround(points[i].x), y = std::llround(points[i].y);
        text += std::to_string(firstMs + int64_t(i)) + "\t1\t10\t" + std::to_string(x - px) + "\t" +
                std::to_string(y - py) + "\t0\t0\t" + std::to_string(x) + "\t" + std::to_string(y) +
                "\t0\t0\n";
        px = x;
        py = y;
    }
    return text;
}

// From a to b in n steps of one millisecond, a itself left out.
inline void Segment(std::vector<Point>& points, Point a, Point b, int n) {
    for (int i = 1; i <= n; ++i)
        points.push_back({a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n});
}

// The square 0..1000 steps at 10 steps per millisecond: the planner starts
// moving at its sixth sample (t = 0.005 s); the board runs three still
// entries from 17 ms and starts moving at 20 ms.
// The board agrees except on the top side, where it runs at y = 900 from
// x = 800 down to x = 200, and at the very end, which it misses by (3, -2).
struct SquarePair {
    std::string plannerText;
    std::string boardText;
    toolpath::PlannerRecording planner;
    toolpath::BoardRecord board;
};

inline SquarePair MakeSquarePair() {
    std::vector<Point> path;
    const Point corners[] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
    for (int side = 0; side < 4; ++side)
        Segment(path, corners[side], corners[side + 1], 100);
    std::vector<Point> planner(5, Point{});
    planner.insert(planner.end(), path.begin(), path.end());
    planner.push_back(path.back()); // the first idle sample after motion
    std::vector<Point> board = path;
    for (size_t i = 220; i <= 280; ++i)
        board[i].y = 900;
    board.back() = {3, -2};

    SquarePair pair;
    pair.plannerText = PlannerText(planner, 0, 5, 8, 1);
    board.insert(board.begin(), 3, Point{});
    pair.boardText = "# board record\n" + BoardText(board, 17) + "# stop\n";
    std::istringstream plannerIn(pair.plannerText), boardIn(pair.boardText);
    std::string error;
    if (!toolpath::ReadPlannerRecording(plannerIn, "planner", pair.planner, error) ||
        !toolpath::ReadBoardRecord(boardIn, "board", pair.board, error))
        pair.plannerText = "fixture broken: " + error;
    return pair;
}

} // namespace tptest
