// Programs run through the planner as the motion device takes them, each
// checked sample by sample: ends exactly on target, every motor within its
// velocity and acceleration, and blended programs at their feed across
// segments far shorter than a cycle's travel.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "PlannerBench.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Chords of a curve need more decimals than 0.1 um: rounding that bends each
// 0.01 mm chord by 1e-4/1e-2 rad shakes the axes at every sample, and the
// planner rightly slows down for it.
std::string Fixed(double value, int decimals = 4) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A straight line from (0, 0) to (length, 0) in pieces of `step`.
std::vector<std::string> Pieces(double length, double step, const std::string& first) {
    std::vector<std::string> lines = {first};
    const int n = static_cast<int>(std::lround(length / step));
    for (int i = 1; i <= n; ++i)
        lines.push_back("G1 X" + Fixed(i * step));
    return lines;
}

// A quarter circle of radius r about (0, 0) from (r, 0) to (0, r), in chords of `step`.
std::vector<std::string> ArcPieces(double r, double step, const std::string& first) {
    std::vector<std::string> lines = {"G0 X" + Fixed(r) + " Y0", first};
    const int n = static_cast<int>(std::ceil(r * kPi / 2 / step));
    for (int i = 1; i <= n; ++i) {
        const double angle = kPi / 2 * i / n;
        lines.push_back("G1 X" + Fixed(r * std::cos(angle), 6) + " Y" +
                        Fixed(r * std::sin(angle), 6));
    }
    return lines;
}

// X forward in steps, Y stepping up and back down by `wiggle`.
std::vector<std::string> ZigZag(int count, double step, double wiggle) {
    std::vector<std::string> lines = {"G90 G64 F1200"};
    for (int i = 1; i <= count; ++i)
        lines.push_back("G1 X" + Fixed(i * step) + " Y" + Fixed(i % 2 == 0 ? 0.0 : wiggle));
    return lines;
}

struct Program {
    const char* name;
    std::vector<std::pair<std::string, std::string>> profile;
    std::vector<std::string> lines;
    double end[3];          // X Y Z, in counts
    double feed = 0.0;      // mm/s (or in/s) to keep over the middle half; 0: not checked
    double accelUsed = 0.0; // the least share of a motor's acceleration the program must use
};

std::vector<Program> Programs() {
    const std::vector<std::pair<std::string, std::string>> inch = {
        {"Preferences/Units", "200"},
        {"Motor0/CountsPerUnit", "25400"},
        {"Motor1/CountsPerUnit", "25400"},
        {"Motor2/CountsPerUnit", "25400"}};
    return {
        {"rapid in three axes", {}, {"G90 G0 X50 Y-20 Z5"}, {50000, -20000, 5000}, 0.0, 0.99},
        {"a line in 0.01 mm pieces at F1200",
         {},
         Pieces(20.0, 0.01, "G90 G64 F1200 G1 X0"),
         {20000, 0, 0},
         20.0,
         0.99},
        {"a 20 mm quarter circle in 0.01 mm chords at F1200",
         {},
         ArcPieces(20.0, 0.01, "G90 G64 F1200"),
         {0, 20000, 0},
         20.0,
         0.0},
        {"a zig-zag of 0.01 mm pieces", {}, ZigZag(400, 0.01, 0.01), {4000, 0, 0}, 0.0, 0.0},
        {"a square, corners blended",
         {},
         {"G90 G64 F1200", "G1 X10", "G1 Y10", "G1 X0", "G1 Y0"},
         {0, 0, 0},
         0.0,
         0.99},
        {"an octagon, corners blended",
         {},
         {"G90 G64 F1200", "G1 X10", "G1 X17.071 Y7.071", "G1 Y17.071", "G1 X10 Y24.142", "G1 X0",
          "G1 X-7.071 Y17.071", "G1 Y7.071", "G1 X0 Y0"},
         {0, 0, 0},
         0.0,
         0.7},
        // CAM output repeats points: nothing to run there, so nothing to stop for.
        {"a line through a repeated point",
         {},
         {"G90 G64 F1200", "G1 X10", "G1 X10", "G91 G1 X0", "G90 G1 X20"},
         {20000, 0, 0},
         20.0,
         0.99},
        {"an S through a repeated point",
         {},
         {"G90 F2400 G2 X100 Y0 I50 J0", "G1 X100 Y0", "G3 X200 Y0 I50 J0"},
         {200000, 0, 0},
         40.0,
         0.0},
        {"a square, exact stop",
         {},
         {"G90 G61 F1200", "G1 X10", "G1 Y10", "G1 X0", "G1 Y0"},
         {0, 0, 0},
         0.0,
         0.99},
        {"a small circle clockwise, faster than its radius allows",
         {},
         {"G90 F3000 G2 X0 Y0 I0.5 J0"},
         {0, 0, 0},
         0.0,
         0.75},
        {"a 5 mm circle counter-clockwise", {}, {"G90 F1200 G3 X0 Y0 I5 J0"}, {0, 0, 0}, 20.0, 0.0},
        {"an S of 50 mm half circles, clockwise then counter-clockwise",
         {},
         {"G90 F2400 G2 X100 Y0 I50 J0", "G3 X200 Y0 I50 J0"},
         {200000, 0, 0},
         40.0,
         0.0},
        {"a helix", {}, {"G90 F1200 G2 X0 Y0 Z-3 I5 J0"}, {0, 0, -3000}, 0.0, 0.0},
        {"dwells between lines",
         {},
         {"G90 G1 X5 F600", "G4 P0.2", "G1 X0", "G4 P0"},
         {0, 0, 0},
         0.0,
         0.0},
        {"feed changes on one line",
         {},
         {"G90 G64 G1 X10 F600", "G1 X30 F2400", "G1 X35 F300"},
         {35000, 0, 0},
         0.0,
         0.99},
        {"inches on a mm machine", {}, {"G20 G90 G1 X1 Y0.5 F40"}, {25400, 12700, 0}, 0.0, 0.0},
        {"an inch machine, a line and an arc",
         inch,
         {"G20 G90 G64 F20 G1 X1", "G2 X2 Y0 I0.5 J0", "G21 G1 X12.7"},
         {12700, 0, 0},
         0.0,
         0.0},
        {"an inch machine in 0.001 in pieces at F20",
         inch,
         Pieces(1.0, 0.001, "G20 G90 G64 F20 G1 X0"),
         {25400, 0, 0},
         20.0 / 60.0,
         0.0},
    };
}

TEST_F(PlannerBench, ProgramsEndOnTargetWithinEveryMotorsLimits) {
    for (const Program& p : Programs()) {
        SCOPED_TRACE(p.name);
        Profile(p.profile);
        StartMotionDevice();
        std::vector<McPlannerSample> samples = {Sample()};
        for (const std::string& line : p.lines) {
            std::string error;
            ASSERT_EQ(GcodeResult(line, &error), kMcOk) << line << ": " << error;
        }
        for (const McPlannerSample& s : RunToIdle())
            samples.push_back(s);
        const std::vector<MotorLimits> limits = Limits();
        const SampleReport report = CheckSamples(samples, limits);
        EXPECT_LE(report.velocityRatio, 1.01);
        EXPECT_LE(report.accelRatio, 1.01)
            << "motor " << report.worstAccelMotor << " at sample " << report.worstAccelSample;
        if (p.accelUsed > 0.0) {
            EXPECT_GE(report.accelRatio, p.accelUsed);
        }
        for (int m = 0; m < 3; ++m)
            EXPECT_NEAR(samples.back().position[m], p.end[m], 1e-6) << "motor " << m;
        // The middle half of the feed moves (a rapid to the start is not one).
        size_t first = 0, last = 0;
        for (size_t i = 1; i < samples.size(); ++i) {
            if (samples[i].exType == kExLine || samples[i].exType == kExArc) {
                first = first == 0 ? i : first;
                last = i;
            }
        }
        double slowest = 0.0, fastest = 0.0;
        if (last > first)
            slowest = 1e9;
        for (size_t i = first + (last - first) / 4; i < last - (last - first) / 4; ++i) {
            slowest = std::min(slowest, PathSpeed(samples, i, limits));
            fastest = std::max(fastest, PathSpeed(samples, i, limits));
        }
        if (p.feed > 0.0) {
            EXPECT_GE(slowest, 0.99 * p.feed) << "fastest " << fastest;
        }
        std::printf("  %-60s %6zu samples, speed %.3f..%.3f, peak v %.3f a %.3f\n", p.name,
                    samples.size(), slowest, fastest, report.velocityRatio, report.accelRatio);
        sim().StopMotionDevice(0);
    }
}

TEST_F(PlannerBench, ATolerancedCornerIsRoundedWithinItAndPassedFaster) {
    struct Case {
        const char* mode;
        double tolerance;   // mm
        double cornerSpeed; // the least speed at the corners, mm/s
    };
    // Without a tolerance a right angle could be passed only crawling: at rest instead.
    const Case cases[] = {{"G64", 0.0, 0.0}, {"G64 P0.05", 0.05, 5.0}, {"G64 P0.5", 0.5, 15.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Profile({});
        StartMotionDevice();
        std::vector<McPlannerSample> samples = {Sample()};
        const std::vector<std::string> square = {std::string("G90 F1200 ") + c.mode, "G1 X10",
                                                 "G1 Y10", "G1 X0", "G1 Y0"};
        for (const std::string& line : square)
            ASSERT_EQ(GcodeResult(line), kMcOk) << line;
        for (const McPlannerSample& s : RunToIdle())
            samples.push_back(s);
        const std::vector<MotorLimits> limits = Limits();
        const SampleReport report = CheckSamples(samples, limits);
        EXPECT_LE(report.accelRatio, 1.01) << "at sample " << report.worstAccelSample;
        double slowest = 1e9, farthest = 0.0;
        for (size_t i = 1; i < samples.size(); ++i) {
            const double x = samples[i].position[0] / 1000, y = samples[i].position[1] / 1000;
            // Off the square's sides: the nearest of the four.
            farthest = std::max(farthest, std::min({std::fabs(y), std::fabs(x - 10),
                                                    std::fabs(y - 10), std::fabs(x)}));
            // Through the three corners the path turns at (not where it starts and stops).
            for (const auto& [cx, cy] : {std::pair{10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}}) {
                if (std::hypot(x - cx, y - cy) < 1.0)
                    slowest = std::min(slowest, PathSpeed(samples, i, limits));
            }
        }
        EXPECT_LE(farthest, c.tolerance + 1e-9);
        EXPECT_GE(slowest, c.cornerSpeed);
        EXPECT_NEAR(samples.back().position[0], 0.0, 1e-6);
        std::printf("  %-10s corners at %.3f mm/s, %.4f mm off the square, peak a %.3f\n", c.mode,
                    slowest, farthest, report.accelRatio);
        sim().StopMotionDevice(0);
    }
}

} // namespace
