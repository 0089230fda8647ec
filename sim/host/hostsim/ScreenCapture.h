// Screenshots for jobs: the whole X screen ($DISPLAY's root window) as a PNG
// file, so a run leaves a picture of what the windows showed.
#pragma once

#include <cstdint>
#include <string>

#include "PngWriter.h"

// The root window's pixels; false with *error set without a display, for a
// screen that is not TrueColor or too large, or when the server refuses.
bool CaptureScreen(RgbImage* image, std::string* error);

// Captures the screen into a PNG file at path (relative to the working
// directory; its folder must exist). Empty on success, with the size in
// *width and *height; otherwise what went wrong.
std::string SaveScreenshot(const std::string& path, uint32_t* width, uint32_t* height);
