// hostsim's window commands end to end: the real program finds a window on
// the X screen the test runs on by its title and types keys into it, which
// the window receives from the server as a user's keys.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ColourWindow.h"
#include "HostsimFixture.h"

namespace {

using hostsimtest::RunResult;
using HostsimWindowTest = hostsimtest::HostsimFixture;

TEST_F(HostsimWindowTest, FindsTheWindowAndTypesIntoIt) {
    // Without `DISPLAY` there is no X server for the window or for hostsim's window commands, so
    // the test is skipped rather than failed.
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (run the tests under xvfb-run)";
    ColourWindow window(100, 100, 80, 60, 0x8000, 0x8000, 0x8000);
    ASSERT_TRUE(window.Shown());
    window.SetTitleAndListen("Keys Window");

    const RunResult run = Run("expect-window \"Keys Window\" 2000\n"
                              "press-key \"Keys Window\" alt+d Escape shift+Tab space\n"
                              "expect-no-window \"Other Window\" 0\n"
                              "expect-window \"Other Window\" 100\n"
                              "expect-no-window \"Keys Window\" 100\n"
                              "press-key \"Other Window\" Return\n"
                              "sleep 0\n");
    const std::string& out = run.output;
    EXPECT_EQ(run.status, 1) << out;
    EXPECT_TRUE(Contains(out, "> expect-window \"Keys Window\" 2000: ok\n")) << out;
    EXPECT_TRUE(Contains(out, "> press-key \"Keys Window\" alt+d Escape shift+Tab space: ok\n"))
        << out;
    EXPECT_TRUE(Contains(out, "CHECK FAILED: line 4: expect-window \"Other Window\" 100: no "
                              "window \"Other Window\" within 100 ms\n"))
        << out;
    EXPECT_TRUE(Contains(out, "CHECK FAILED: line 5: expect-no-window \"Keys Window\" 100: the "
                              "window \"Keys Window\" is still there after 100 ms\n"))
        << out;
    EXPECT_TRUE(Contains(out, "CHECK FAILED: line 6: press-key \"Other Window\" Return: no "
                              "window \"Other Window\"\n"))
        << out;
    EXPECT_TRUE(Contains(out, "checks: 3 passed, 3 failed\n")) << out;
    EXPECT_EQ(window.KeyPresses(), "Alt_L alt+d Escape Shift_L Tab space");
}

TEST_F(HostsimWindowTest, ChecksAPixelOfAWindowAsTheScreenShowsIt) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (run the tests under xvfb-run)";
    ColourWindow window(140, 120, 60, 40, 0x1000, 0xE000, 0x2000);
    ASSERT_TRUE(window.Shown());
    window.SetTitleAndListen("Pixel Window");
    char colour[8];
    // `%06X` gives six uppercase hex digits with leading zeros, matching how expect-pixel prints
    // colours.
    std::snprintf(colour, sizeof colour, "%06X", unsigned(window.Rgb()));
    const std::string c = colour;

    const RunResult run = Run("expect-window \"Pixel Window\" 2000\n"
                              "expect-pixel \"Pixel Window\" 0 0 " +
                              c + "\n" + "expect-pixel \"Pixel Window\" 59 39 " + c + "\n" +
                              "expect-pixel \"Pixel Window\" 30 20 FF0000 200\n" +
                              "expect-pixel \"Pixel Window\" 60 20 " + c + "\n" +
                              "expect-pixel \"No Window\" 1 1 " + c + "\n");
    const std::string& out = run.output;
    EXPECT_EQ(run.status, 1) << out;
    EXPECT_TRUE(Contains(out, "> expect-pixel \"Pixel Window\" 59 39 " + c + ": ok\n")) << out;
    // Green is 0xE0 where red is wanted within 200 of 0x00: off.
    EXPECT_TRUE(Contains(out, "CHECK FAILED: line 4: expect-pixel \"Pixel Window\" 30 20 FF0000 "
                              "200: the pixel is " +
                                  c + " (at 170, 140 on the screen), not FF0000 within 200\n"))
        << out;
    // Valid x runs from 0 to width minus 1, so 60 in a 60-wide window is outside.
    EXPECT_TRUE(Contains(out, "line 5: expect-pixel \"Pixel Window\" 60 20 " + c +
                                  ": (60, 20) lies outside the window, which is 60x40\n"))
        << out;
    EXPECT_TRUE(Contains(out, "line 6: expect-pixel \"No Window\" 1 1 " + c +
                                  ": no window \"No Window\"\n"))
        << out;
    EXPECT_TRUE(Contains(out, "checks: 3 passed, 3 failed\n")) << out;
}

} // namespace
