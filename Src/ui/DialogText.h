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
