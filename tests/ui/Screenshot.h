// Captures a shown top-level window as a PNG under the build's screenshot
// folder, after letting the toolkit paint it.
#pragma once

#include <cstddef>
#include <string>

class wxColour;
class wxImage;
class wxWindow;

// Runs the toolkit's pending events for about `ms` milliseconds.
void PumpEvents(int ms = 100);
// The window's on-screen pixels saved as <screenshot dir>/<name>.png; the
// path, or empty when the capture failed.
std::string SaveScreenshot(wxWindow* window, const std::string& name);
// Pixels of exactly this colour in a picture, to check what a capture shows.
size_t PixelsOf(const wxImage& image, const wxColour& colour);
