// The window commands: what a user at the keyboard does with the plug-in's
// windows on the X display, and what it sees of them. A failure is a failed
// check; the job goes on.
#include <cstdio>
#include <cstdlib>

#include "JobRunner.h"
#include "KeyChords.h"
#include "ScreenCapture.h"
#include "XWindowKeys.h"

namespace {

constexpr int32_t kPixelWindowWaitMs = 2000;

std::string ColourText(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", unsigned(rgb & 0xFFFFFF));
    return text;
}

// The pixel at (x, y) of the window as the screen shows it now: a colour
// check of what the user sees, with each channel within the tolerance.
std::string CheckPixel(const JobCommand& command) {
    WindowPlace place;
    std::string failure = FindWindowPlace(command.text, kPixelWindowWaitMs, &place);
    if (!failure.empty())
        return failure;
    if (command.p1 >= place.width || command.p2 >= place.height)
        return "(" + std::to_string(command.p1) + ", " + std::to_string(command.p2) +
               ") lies outside the window, which is " + std::to_string(place.width) + "x" +
               std::to_string(place.height);
    RgbImage screen;
    if (!CaptureScreen(&screen, &failure))
        return failure;
    const int64_t x = int64_t(place.x) + command.p1, y = int64_t(place.y) + command.p2;
    if (x < 0 || y < 0 || x >= int64_t(screen.width) || y >= int64_t(screen.height))
        return "that part of the window is off the screen";
    const uint8_t* pixel = &screen.pixels[(size_t(y) * screen.width + size_t(x)) * 3];
    const uint32_t seen = uint32_t(pixel[0]) << 16 | uint32_t(pixel[1]) << 8 | pixel[2];
    const uint32_t wanted = uint32_t(command.mask);
    for (int shift : {16, 8, 0}) {
        const int difference = int((seen >> shift) & 0xFF) - int((wanted >> shift) & 0xFF);
        if (std::abs(difference) > command.number)
            return "the pixel is " + ColourText(seen) + " (at " + std::to_string(x) + ", " +
                   std::to_string(y) + " on the screen), not " + ColourText(wanted) + " within " +
                   std::to_string(command.number);
    }
    return "";
}

} // namespace

bool JobRunner::ExecuteWindow(const NumberedCommand& numbered) {
    const JobCommand& command = numbered.command;
    std::string failure;
    if (command.verb == JobVerb::ExpectPixel) {
        failure = CheckPixel(command);
    } else if (command.verb == JobVerb::PressKey) {
        std::vector<KeyChord> chords;
        failure = ParseKeyChords(command.text2, &chords);
        if (failure.empty())
            failure = PressKeys(command.text, chords);
    } else {
        failure =
            WaitForWindow(command.text, command.withinMs, command.verb == JobVerb::ExpectWindow);
    }
    Verdict(numbered.lineNumber, command, failure.empty(), failure);
    return true;
}
