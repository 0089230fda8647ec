// The screen of the X display ($DISPLAY): the root window read with XGetImage.
#include "ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kMaxSide = 16384;
// Only the display name shown in error messages is cut to this length; XOpenDisplay still reads
// the full value of DISPLAY.
constexpr size_t kMaxDisplayNameShown = 200;

// Xlib's default error handler ends the process. While the job thread captures,
// errors on its own connection are noted instead; any other connection's go on
// to the handler that was there before (a plug-in's toolkit may have one).
Display* g_captureDisplay = nullptr;
int g_captureError = 0;
XErrorHandler g_previousHandler = nullptr;

// Installed only around XGetImage and XSync below: an error on the capture's connection is stored
// in g_captureError, and any other connection's error goes to the handler that was there before.
int NoteCaptureError(Display* display, XErrorEvent* event) {
    if (display == g_captureDisplay) {
        g_captureError = event->error_code;
        return 0;
    }
    return g_previousHandler != nullptr ? g_previousHandler(display, event) : 0;
}

struct CloseDisplay {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
struct DestroyImage {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// One colour channel of a TrueColor pixel: where its bits are and how many.
struct Channel {
    unsigned long mask = 0;
    int shift = 0;
    int bits = 0;
};

// Finds a channel's shift and width from its visual mask. Example: 0xF800 gives shift 11 and 0x1F,
// which is contiguous because 0x1F & 0x20 is 0, so 5 bits. A mask like 0b101 fails, since 5 & 6 is
// 4. Widths above 16 are refused as well.
bool ChannelOf(unsigned long mask, Channel* channel) {
    if (mask == 0)
        return false;
    const int shift = std::countr_zero(mask);
    const unsigned long bits = mask >> shift;
    // The bits of a channel are contiguous.
    if ((bits & (bits + 1)) != 0)
        return false;
    *channel = {mask, shift, std::popcount(bits)};
    return channel->bits <= 16;
}

// Wide channels keep their top 8 bits; narrower ones are stretched to 0 to 255 with rounding.
// Example, 5 bits: top is 31, 31 gives (7905 + 15) / 31 = 255, and 16 gives (4080 + 15) / 31 =
// 132.
uint8_t Scaled(unsigned long pixel, const Channel& c) {
    const unsigned long value = (pixel & c.mask) >> c.shift;
    if (c.bits >= 8)
        return static_cast<uint8_t>(value >> (c.bits - 8));
    const unsigned long top = (1ul << c.bits) - 1;
    return static_cast<uint8_t>((value * 255 + top / 2) / top);
}

std::string DisplayName() {
    const char* name = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset, so CaptureScreen stops before trying to open a display.
    std::string text = name != nullptr ? name : "";
    if (text.size() > kMaxDisplayNameShown)
        text = text.substr(0, kMaxDisplayNameShown) + "...";
    return text;
}

} // namespace

bool CaptureScreen(RgbImage* image, std::string* error) {
    const std::string name = DisplayName();
    if (name.empty()) {
        *error = "no X display (DISPLAY is not set)";
        return false;
    }
    const std::unique_ptr<Display, CloseDisplay> display(XOpenDisplay(nullptr));
    if (!display) {
        *error = "cannot open the X display '" + name + "'";
        return false;
    }
    const Window root = DefaultRootWindow(display.get());
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display.get(), root, &attributes) == 0) {
        *error = "cannot read the root window of '" + name + "'";
        return false;
    }
    const int width = attributes.width;
    const int height = attributes.height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        uint64_t(width) * uint64_t(height) > kMaxPngPixels) {
        *error = "the screen's size " + std::to_string(width) + "x" + std::to_string(height) +
                 " is out of range";
        return false;
    }
    const Visual* visual = attributes.visual;
    Channel red, green, blue;
    // Only TrueColor visuals are read, because Scaled takes colours straight from the pixel bits
    // through the masks; a visual without colour masks would need a colormap.
    if (visual == nullptr || visual->c_class != TrueColor || !ChannelOf(visual->red_mask, &red) ||
        !ChannelOf(visual->green_mask, &green) || !ChannelOf(visual->blue_mask, &blue)) {
        *error = "the screen is not TrueColor (depth " + std::to_string(attributes.depth) + ")";
        return false;
    }

    g_captureDisplay = display.get();
    g_captureError = 0;
    // Xlib reports request errors through a process-wide handler, so the capture's own handler is
    // installed only for this one request.
    g_previousHandler = XSetErrorHandler(NoteCaptureError);
    const std::unique_ptr<XImage, DestroyImage> captured(
        XGetImage(display.get(), root, 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap));
    // XSync waits for the server's reply, so an error from XGetImage reaches NoteCaptureError
    // before the previous handler is restored.
    XSync(display.get(), False);
    XSetErrorHandler(g_previousHandler);
    g_captureDisplay = nullptr;
    if (!captured || g_captureError != 0) {
        *error = "the X server refused the screen's image (error " +
                 std::to_string(g_captureError) + ")";
        return false;
    }
    // Every pixel index below assumes the image is exactly width by height.
    if (captured->width != width || captured->height != height) {
        *error = "the X server sent an image of another size";
        return false;
    }

    image->width = static_cast<uint32_t>(width);
    image->height = static_cast<uint32_t>(height);
    image->pixels.resize(size_t(width) * size_t(height) * 3);
    uint8_t* out = image->pixels.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // XGetPixel reads each pixel whatever the image's byte order and bits per pixel, which
            // a direct walk over its data would have to handle itself.
            const unsigned long pixel = XGetPixel(captured.get(), x, y);
            *out++ = Scaled(pixel, red);
            *out++ = Scaled(pixel, green);
            *out++ = Scaled(pixel, blue);
        }
    }
    return true;
}
