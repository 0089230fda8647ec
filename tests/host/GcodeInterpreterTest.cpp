// The G-code interpreter on its own: what a line is allowed to say, the modal
// state it leaves behind, and what the error texts look like.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "GcodeInterpreter.h"

namespace {

// Collects what one Execute call gave back: its success flag, the error text it wrote and the
// actions it appended.
struct Result {
    bool ok = false;
    std::string error;
    std::vector<GcodeAction> actions;
};

class GcodeInterpreterTest : public ::testing::Test {
protected:
    // Each test starts from a freshly reset interpreter whose position is a default-constructed
    // AxisVector, so no modal word from another test carries over.
    void SetUp() override { gcode_.Reset(AxisVector{}, false); }
    Result Run(std::string_view line) {
        Result r;
        // The pre-increment numbers the lines of each test from 1 upward, because lineNumber_
        // starts at 0 in every new fixture.
        r.ok = gcode_.Execute(line, ++lineNumber_, &r.actions, &r.error);
        // Only the first action, and only when it is a Move, feeds its target back as the
        // position, so the next line starts where this move ended.
        if (r.ok && !r.actions.empty() && r.actions.front().kind == GcodeAction::Kind::Move)
            gcode_.SetPosition(r.actions.front().item.target);
        return r;
    }
    GcodeInterpreter gcode_;
    int32_t lineNumber_ = 0;
};

TEST_F(GcodeInterpreterTest, RefusesWhatItCannotRunWithATextThatSaysWhy) {
    struct Case {
        std::string_view line;
        const char* error; // a part of the text
    };
    using namespace std::string_view_literals;
    // The NUL case needs the sv literal: built from a plain char pointer, the line would stop at
    // the \0 and read as just "G1 X1", with no control byte to refuse.
    const Case cases[] = {
        {"G1.04 X1 F100", "G1.04"},
        {"G0 G1 X1 F100", "motion"},
        {"G1 X1 I2 F100", "I"},
        {"G1 X1 K2 F100", "K"},
        {"G2 X1 Y1 F100", "centre"},
        {"G1 X1 F0.00001", "F"},
        {"G18 G1 X1 F100", "XY plane"},
        {"G1 X1\0Y2 F100"sv, "control byte"},
        {"G1 X1 \x01 F100", "\\x01"},
        // Two words of one modal group: neither may silently win.
        {"G90 G91 G1 X1 F100", "(G90 G91)"},
        {"G91 G91 G1 X1 F100", "(G91 G91)"},
        {"G21 G20 G1 X1 F100", "(G21 G20)"},
        {"G61 G64 G1 X1 F100", "(G61 G64)"},
        {"G17 G17 G1 X1 F100", "(G17 G17)"},
        {"G31 G33 Z-1 K1 F100", "(G31 G33)"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.line);
        EXPECT_FALSE(r.ok) << c.line;
        // Each error must contain its fragment and no byte below 0x20. In the \x01 case, the
        // refused byte appears as the four printable characters "\x01" rather than raw.
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.line << ": " << r.error;
        for (char ch : r.error)
            EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << c.line << ": " << r.error;
    }
}

TEST_F(GcodeInterpreterTest, TheXyPlaneIsAcceptedAndItsLineMoves) {
    const Result r = Run("G17 G1 X1 F100");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.actions.size(), 1u);
    EXPECT_EQ(r.actions[0].item.target[0], 1.0);
}

// G20 and G91 are still in force before M30. Without the reset, X2 would be an incremental two
// inches; the expected 2.0 shows absolute millimetres again, and the bare X2 still comes out as a
// kExLine move.
TEST_F(GcodeInterpreterTest, ProgramEndResetsTheModalState) {
    ASSERT_TRUE(Run("G20 G91 G1 X1 F10").ok); // an inch, incremental, on a mm machine
    ASSERT_TRUE(Run("M30").ok);
    const Result r = Run("X2");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.actions.size(), 1u);
    EXPECT_EQ(r.actions[0].item.target[0], 2.0); // absolute, in mm
    EXPECT_EQ(r.actions[0].item.exType, kExLine);
}

TEST_F(GcodeInterpreterTest, PathModesTravelWithTheMoves) {
    struct Case {
        const char* line;
        bool exactStop;
        double tolerance;
    };
    // Trace: G61 sets exactStop with tolerance 0. G64 P0.05 clears exactStop and sets 0.05. The
    // plain G1 X4 keeps 0.05, and a G64 without P puts the tolerance back to 0.
    const Case cases[] = {
        {"G1 X1 F100", false, 0.0}, {"G61 G1 X2", true, 0.0},  {"G64 P0.05 G1 X3", false, 0.05},
        {"G1 X4", false, 0.05},     {"G64 G1 X5", false, 0.0},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.line);
        ASSERT_TRUE(r.ok) << c.line << ": " << r.error;
        EXPECT_EQ(r.actions[0].item.exactStop, c.exactStop) << c.line;
        EXPECT_EQ(r.actions[0].item.tolerance, c.tolerance) << c.line;
    }
}

} // namespace
