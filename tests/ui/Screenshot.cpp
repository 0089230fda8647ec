#include "Screenshot.h"

#include <chrono>
#include <dlfcn.h>
#include <sys/stat.h>
#include <thread>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/window.h>

void PumpEvents(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        wxTheApp->ProcessPendingEvents();
        while (wxEventLoopBase::GetActive() && wxEventLoopBase::GetActive()->Pending())
            wxEventLoopBase::GetActive()->Dispatch();
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

namespace {

// The screen capture reads the root window through cairo, which keeps a
// snapshot of that surface after the first read and hands it out again, as
// it cannot see the X server's changes: a second capture in a process would
// show the screen as it was at the first. Marking the surface dirty before
// and after our captures keeps them, and later ones, fresh. Looked up at run
// time so that the tests need no toolkit-port headers; a no-op elsewhere.
void ForgetScreenSnapshot() {
    using RootFn = void* (*)();
    using CreateFn = void* (*)(void*);
    using TargetFn = void* (*)(void*);
    using VoidFn = void (*)(void*);
    static auto root = reinterpret_cast<RootFn>(dlsym(RTLD_DEFAULT, "gdk_get_default_root_window"));
    static auto create = reinterpret_cast<CreateFn>(dlsym(RTLD_DEFAULT, "gdk_cairo_create"));
    static auto target = reinterpret_cast<TargetFn>(dlsym(RTLD_DEFAULT, "cairo_get_target"));
    static auto dirty = reinterpret_cast<VoidFn>(dlsym(RTLD_DEFAULT, "cairo_surface_mark_dirty"));
    static auto destroy = reinterpret_cast<VoidFn>(dlsym(RTLD_DEFAULT, "cairo_destroy"));
    if (!root || !create || !target || !dirty || !destroy)
        return;
    void* cr = create(root());
    dirty(target(cr));
    destroy(cr);
}

}  // namespace

std::string SaveScreenshot(wxWindow* window, const std::string& name) {
    window->Update();
    PumpEvents(200);
    mkdir(VEXL_SCREENSHOT_DIR, 0755);
    wxRect rect = window->GetScreenRect();
    wxBitmap bitmap(rect.width, rect.height);
    ForgetScreenSnapshot();
    {
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        if (!memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y))
            return {};
    }
    ForgetScreenSnapshot();
    std::string path = std::string(VEXL_SCREENSHOT_DIR) + "/" + name + ".png";
    if (!bitmap.SaveFile(path, wxBITMAP_TYPE_PNG))
        return {};
    return path;
}

size_t PixelsOf(const wxImage& image, const wxColour& colour) {
    size_t n = 0;
    const unsigned char* rgb = image.GetData();
    const size_t count = size_t(image.GetWidth()) * size_t(image.GetHeight());
    for (size_t i = 0; i < count; ++i, rgb += 3)
        n += rgb[0] == colour.Red() && rgb[1] == colour.Green() && rgb[2] == colour.Blue();
    return n;
}
