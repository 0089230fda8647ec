// Screenshots are taken of the X display the Linux bench runs on; the Windows
// hostsim (under Wine or on Windows) says so instead of taking one.
#include "ScreenCapture.h"

namespace {

constexpr const char* kNoCapture = "screenshots are taken by the Linux hostsim only";

} // namespace

bool CaptureScreen(RgbImage* /*image*/, std::string* error) {
    if (error != nullptr)
        *error = kNoCapture;
    return false;
}

std::string SaveScreenshot(const std::string& /*path*/, uint32_t* width, uint32_t* height) {
    if (width != nullptr)
        *width = 0;
    if (height != nullptr)
        *height = 0;
    return kNoCapture;
}
