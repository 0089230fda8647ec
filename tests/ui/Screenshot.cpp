#include "Screenshot.h"

#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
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

std::string SaveScreenshot(wxWindow* window, const std::string& name) {
    window->Update();
    PumpEvents(200);
    mkdir(VEXL_SCREENSHOT_DIR, 0755);
    wxRect rect = window->GetScreenRect();
    wxBitmap bitmap(rect.width, rect.height);
    {
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        if (!memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y))
            return {};
    }
    std::string path = std::string(VEXL_SCREENSHOT_DIR) + "/" + name + ".png";
    if (!bitmap.SaveFile(path, wxBITMAP_TYPE_PNG))
        return {};
    return path;
}
