// Saving a screenshot as a PNG file: the capture itself is per system
// (ScreenCapture_x11.cpp, ScreenCapture_win32.cpp).
#include "ScreenCapture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

std::string SaveScreenshot(const std::string& path, uint32_t* width, uint32_t* height) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    // The folder is checked before capturing, so a bad path fails without the cost of reading and
    // encoding the screen.
    if (!folder.empty() && !fs::is_directory(folder, ec))
        return "the folder '" + folder.string() + "' does not exist";

    RgbImage image;
    std::string error;
    if (!CaptureScreen(&image, &error))
        return error;
    std::vector<uint8_t> png;
    if (!EncodePng(image, &png, &error))
        return error;

    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return "cannot write '" + path + "': " + std::strerror(errno);
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // errno is saved here because fclose may overwrite it; when the write itself succeeded, the
    // error reported is the one from fclose.
    const int writeErrno = errno;
    if (std::fclose(file) != 0 || !written) {
        const int reason = written ? errno : writeErrno;
        std::remove(path.c_str()); // no half a picture
        return "cannot write '" + path + "': " + std::strerror(reason);
    }
    *width = image.width;
    *height = image.height;
    // *width and *height are set only on success; on any failure they keep what the caller had in
    // them.
    return "";
}
