// hostsim's screenshot command end to end: the real program captures the X
// screen that the test runs on (Xvfb under the test runner) into a PNG file.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ColourWindow.h"
#include "HostsimFixture.h"
#include "PngReader.h"

namespace {

namespace fs = std::filesystem;
using hostsimtest::RunResult;

// Lets a test run hostsim under a chosen DISPLAY, or with none, while the test process keeps its
// own.
class HostsimScreenshotTest : public hostsimtest::HostsimFixture {
protected:
    // Runs the job with DISPLAY set to value (unset when null), then puts it back.
    RunResult RunWithDisplay(const char* value, const std::string& job) {
        const char* was = std::getenv("DISPLAY");
        // The value is copied into a string because the pointer from getenv may no longer be valid
        // once setenv or unsetenv changes the environment.
        const std::string saved = was != nullptr ? was : "";
        if (value != nullptr)
            setenv("DISPLAY", value, 1);
        else
            unsetenv("DISPLAY");
        RunResult result = Run(job);
        // Restores the test's own DISPLAY, or its absence, so later tests see the environment as
        // it was. The child has already inherited the changed one.
        if (was != nullptr)
            setenv("DISPLAY", saved.c_str(), 1);
        else
            unsetenv("DISPLAY");
        return result;
    }
};

TEST_F(HostsimScreenshotTest, TheWholeScreenIsSavedAsAPngWithItsColours) {
    // Skipping rather than failing keeps the test usable where no X server runs.
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (run the tests under xvfb-run)";
    // Red, green and blue all different, so a swapped channel shows.
    const ColourWindow window(40, 30, 20, 10, 0x1200, 0x9a00, 0xe400);
    // The window must be on the screen before hostsim captures it, or the colour checks below
    // would read whatever lies underneath.
    ASSERT_TRUE(window.Shown());

    fs::create_directory(dir_ / "shots");
    const RunResult run = Run("screenshot shots/screen.png\n"
                              "screenshot \"shots/with space.png\"\n"
                              "screenshot no-such-folder/screen.png\n"
                              "screenshot shots\n"
                              "sleep 0\n");
    const int width = window.ScreenWidth();
    const int height = window.ScreenHeight();
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string& out = run.output;
    EXPECT_EQ(run.status, 1) << out;
    EXPECT_TRUE(Contains(out, "> screenshot shots/screen.png -> " + size + "\n")) << out;
    EXPECT_TRUE(Contains(out, "CHECK FAILED: line 3: screenshot no-such-folder/screen.png: the "
                              "folder 'no-such-folder' does not exist\n"))
        << out;
    EXPECT_TRUE(Contains(out, "CHECK FAILED: line 4: screenshot shots: cannot write 'shots': "))
        << out;
    EXPECT_TRUE(Contains(out, "> sleep 0\n")) << "the job goes on: " << out;
    EXPECT_TRUE(Contains(out, "checks: 0 passed, 2 failed\n")) << out;
    // A failed screenshot does not create the missing folder.
    EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
    EXPECT_TRUE(fs::exists(dir_ / "shots/with space.png"));

    ReadPngImage image;
    // ReadPng reports success with an empty error text.
    ASSERT_EQ(ReadPng(ReadFile(dir_ / "shots/screen.png"), &image), "");
    EXPECT_EQ(image.width, static_cast<uint32_t>(width));
    EXPECT_EQ(image.height, static_cast<uint32_t>(height));
    // The window's colour as the server made it, in R, G, B order.
    const uint32_t expected = window.Rgb();
    // The window is 20 by 10 pixels at (40,30), so it covers x 40 to 59 and y 30 to 39. These
    // points are two corners and the middle, and (60,40) lies just past the far corner.
    for (const auto& [x, y] : {std::pair{40u, 30u}, {59u, 39u}, {50u, 35u}})
        EXPECT_EQ(PngPixel(image, x, y), expected) << x << "," << y;
    EXPECT_NE(PngPixel(image, 60, 40), expected) << "outside the window";
}

TEST_F(HostsimScreenshotTest, WithoutADisplayTheCheckFailsAndTheJobGoesOn) {
    const struct {
        const char* display;
        const char* message;
    } cases[] = {
        {nullptr, "no X display (DISPLAY is not set)"},
        {":4095", "cannot open the X display ':4095'"},
    };
    // DISPLAY unset and DISPLAY naming a server that cannot be opened each give their own failure
    // text, and in both the job continues and no file is written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const RunResult run = RunWithDisplay(c.display, "screenshot screen.png\nsleep 0\n");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(
            Contains(run.output, std::string("CHECK FAILED: line 1: screenshot screen.png: ") +
                                     c.message + "\n"))
            << run.output;
        EXPECT_TRUE(Contains(run.output, "> sleep 0\n")) << run.output;
        EXPECT_FALSE(fs::exists(dir_ / "screen.png"));
    }
}

} // namespace
