// A plain window of one colour on the X screen ($DISPLAY), put where no window
// manager moves it, so that a screenshot test knows what some pixels must be.
// Kept apart from the tests: Xlib's macros clash with GoogleTest's names.
#pragma once

#include <cstdint>
#include <string>

struct _XDisplay;

class ColourWindow {
public:
    // Opens the display and shows the window; Shown() tells whether it worked.
    ColourWindow(int x, int y, int width, int height, uint16_t red, uint16_t green, uint16_t blue);
    ~ColourWindow();
    ColourWindow(const ColourWindow&) = delete;
    ColourWindow& operator=(const ColourWindow&) = delete;

    bool Shown() const { return window_ != 0; }
    // Names the window (WM_NAME) and has the server report the keys typed
    // into it.
    void SetTitleAndListen(const char* title);
    // The key presses received so far, blank-separated X key names, a key
    // pressed with Alt held as "alt+NAME".
    std::string KeyPresses();
    // The colour the server gave it, as 0xRRGGBB.
    uint32_t Rgb() const { return rgb_; }
    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }

private:
    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    uint32_t rgb_ = 0;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
};
