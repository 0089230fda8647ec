// hostsim's window commands end to end: the real program finds a window on
// the X screen the test runs on by its title and types keys into it, which
// the window receives from the server as a user's keys.
#include <cstdlib>
#include <string>

#include "ColourWindow.h"
#include "HostsimFixture.h"

namespace {

using hostsimtest::RunResult;
using HostsimWindowTest = hostsimtest::HostsimFixture;

TEST_F(HostsimWindowTest, FindsTheWindowAndTypesIntoIt) {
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

} // namespace
