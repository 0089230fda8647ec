// A user at the keyboard of the X display ($DISPLAY): finds a mapped
// top-level window by its title (and where it is), gives it the input focus
// and types keys into it through the XTest extension. Without a window manager (bare Xvfb)
// nothing else would give a window the focus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KeyChords.h"

// Waits up to withinMs for a mapped window titled `title` (present) or for
// none to be left (not present). Empty when it came; otherwise why not.
std::string WaitForWindow(const std::string& title, int32_t withinMs, bool present);

// Where the window titled `title` lies on the screen (waiting up to withinMs
// for it): its top-left corner in root coordinates and its size. Empty on
// success; otherwise what went wrong.
struct WindowPlace {
    int32_t x = 0, y = 0, width = 0, height = 0;
};
std::string FindWindowPlace(const std::string& title, int32_t withinMs, WindowPlace* place);

// Focuses the window titled `title` (waiting up to withinMs for it) and
// presses the chords in turn, each key down and up with its modifiers around
// it. Empty on success; otherwise what went wrong.
std::string PressKeys(const std::string& title, const std::vector<KeyChord>& chords,
                      int32_t withinMs = 2000);
