/*
 * Opens the X display, allocates the requested colour and shows an undecorated window filled with
 * it. Every later call checks window_, so each one does nothing when setup failed before the
 * window existed. The destructor destroys the window and then closes the display, in that order.
 */
#include "ColourWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

ColourWindow::ColourWindow(int x, int y, int width, int height, uint16_t red, uint16_t green,
                           uint16_t blue) {
    display_ = XOpenDisplay(nullptr);
    // With no display, display_ stays null and the destructor returns at once.
    if (display_ == nullptr)
        return;
    const int screen = DefaultScreen(display_);
    screenWidth_ = DisplayWidth(display_, screen);
    screenHeight_ = DisplayHeight(display_, screen);
    XColor colour{};
    colour.red = red;
    colour.green = green;
    colour.blue = blue;
    colour.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(display_, DefaultColormap(display_, screen), &colour) == 0)
        return;
    // XAllocColor may return a nearby colour, so the stored value comes from what the server gave.
    // The top byte of each 16-bit channel is kept: red 0xFFFF, green 0x8000 and blue 0 give
    // 0xFF8000.
    rgb_ = uint32_t(colour.red >> 8) << 16 | uint32_t(colour.green >> 8) << 8 | (colour.blue >> 8);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = colour.pixel;
    window_ =
        XCreateWindow(display_, RootWindow(display_, screen), x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, window_);
    // The server has painted it once this returns.
    XSync(display_, False);
}

ColourWindow::~ColourWindow() {
    if (display_ == nullptr)
        return;
    if (window_ != 0)
        XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

void ColourWindow::SetTitleAndListen(const char* title) {
    if (window_ == 0)
        return;
    XStoreName(display_, window_, title);
    XSelectInput(display_, window_, KeyPressMask);
    XSync(display_, False);
}

std::string ColourWindow::KeyPresses() {
    std::string keys;
    if (window_ == 0)
        return keys;
    XSync(display_, False);
    // The XSync above first gathers every event the server already has, so keys typed before this
    // call are all counted.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != KeyPress)
            continue;
        // Index 0 takes the keysym without Shift, so Shift+a is reported as "a".
        const char* name = XKeysymToString(XLookupKeysym(&event.xkey, 0));
        if (!keys.empty())
            keys += " ";
        if ((event.xkey.state & Mod1Mask) != 0)
            keys += "alt+";
        // A key with no keysym name shows as "?".
        keys += name != nullptr ? name : "?";
    }
    return keys;
}
