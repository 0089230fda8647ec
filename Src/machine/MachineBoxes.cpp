/*
 * Shows a machine box without waiting, converting the UTF-8 text to wxString.
 */
#include "MachineBoxes.h"

#include <wx/string.h>

#include "SafeMessage.h"

void ShowMachineBox(MINSTANCE inst, const std::string& text, const char* caption) {
    ShowBoxWithoutWaiting(int(inst), wxString::FromUTF8(text.c_str()), caption);
}
