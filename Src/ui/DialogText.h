// Small helpers the plug-in's dialogs share: the bold variant of the GUI
// font and a toolkit string as UTF-8.
#pragma once

#include <string>

#include <wx/font.h>
#include <wx/settings.h>
#include <wx/string.h>

// The normal GUI font's size, family and face, upright and bold.
inline wxFont BoldGuiFont() {
    const wxFont normal = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    return wxFont(normal.GetPointSize(), normal.GetFamily(), wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD,
                  false, normal.GetFaceName());
}

inline std::string Utf8(const wxString& text) { return std::string(text.utf8_str().data()); }

// The captions of the version report's seven values, in its order, as the
// diagnostics window and the configuration dialog's Device Info page show them.
constexpr const char* kVersionReportCaptions[7] = {
    "Mach4 Build #:",
    "Mach4 Screen Set Name:",
    "VEXL Zentrel-USB Device:",
    "VEXL Zentrel-USB Serial Number:",
    "VEXL Zentrel-USB Plug-In Version:",
    "VEXL Zentrel-USB Bootloader Version:",
    "VEXL Zentrel-USB Firmware Version:",
};
