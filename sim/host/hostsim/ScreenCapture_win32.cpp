// The Windows desktop's pixels: the screen DC copied into a 32-bit DIB.
// Under Wine that is the X display the Windows programs show on.
#include "ScreenCapture.h"

#include <windows.h>

namespace {

// Screens wider or taller than this are refused, and the job parser's largest pixel offset, 16383,
// stays inside this side.
constexpr int kMaxSide = 16384;

// Holds the screen DC for the length of a capture and releases it on every return path.
struct ScreenDc {
    HDC dc = GetDC(nullptr);
    ~ScreenDc() {
        if (dc != nullptr)
            ReleaseDC(nullptr, dc);
    }
};

} // namespace

bool CaptureScreen(RgbImage* image, std::string* error) {
    // Only the primary screen's size is read here, and the copy below starts at its top-left
    // corner.
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // Besides the side limit, the total pixel count must fit the PNG writer's kMaxPngPixels; the
    // product is done in 64 bits so it cannot overflow.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        uint64_t(width) * uint64_t(height) > kMaxPngPixels) {
        *error = "the screen's size " + std::to_string(width) + "x" + std::to_string(height) +
                 " is out of range";
        return false;
    }
    ScreenDc screen;
    if (screen.dc == nullptr) {
        *error = "no screen DC (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    HDC memory = CreateCompatibleDC(screen.dc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row 0 in memory is the screen's top row, as
    // RgbImage expects.
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    // At 32 bits per pixel every row is a whole number of DWORDs, so rows have no padding and the
    // loop below can walk the pixels as one run.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = memory != nullptr
                         ? CreateDIBSection(screen.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0)
                         : nullptr;
    bool copied = false;
    if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // CAPTUREBLT includes layered windows in the copy.
        copied = BitBlt(memory, 0, 0, width, height, screen.dc, 0, 0, SRCCOPY | CAPTUREBLT) != 0;
        // GdiFlush makes sure the copy has reached the DIB's memory before the bits are read.
        GdiFlush();
        SelectObject(memory, old);
    }
    if (copied) {
        image->width = static_cast<uint32_t>(width);
        image->height = static_cast<uint32_t>(height);
        image->pixels.resize(size_t(width) * size_t(height) * 3);
        const auto* in = static_cast<const uint8_t*>(bits);
        uint8_t* out = image->pixels.data();
        // Each DIB pixel is stored blue, green, red, unused; the loop writes red, green, blue and
        // skips the fourth byte.
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i, in += 4) {
            *out++ = in[2];
            *out++ = in[1];
            *out++ = in[0];
        }
    } else {
        *error = "the screen could not be copied (error " + std::to_string(GetLastError()) + ")";
    }
    // The bitmap was deselected above, so it can be deleted before the memory DC.
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    if (memory != nullptr)
        DeleteDC(memory);
    return copied;
}
