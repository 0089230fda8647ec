// The repair of invalid communication timeouts: the user is asked whether
// the defaults should replace them.
#include "CommTimeoutsRepair.h"

#include <wx/msgdlg.h>

#include "DebugLog.h"
#include "SafeMessage.h"

namespace {

constexpr const char* kCaption = "VEXL-Zentrel-USB Plug-In";

// Builds the error box's text with both current values put in, so the user sees what is wrong
// before choosing.
wxString InvalidText(const CommTimeouts& t) {
    return wxString("ERROR: VEXL-Zentrel-USB communication timeout parameters are not valid.\n") +
           "\n" + "The current values are '" + wxString::Format("%d", t.bumpMs) + "' and '" +
           wxString::Format("%d", t.packetMs) + "'.\n" + "\n" +
           "Click on 'Fix This Automatically' to have the plug-in restore the default values.\n" +
           "Click on 'I Will Fix This Myself' to leave the current values.  You will have to\n" +
           "hand-edit the Machine.ini file to fix his, or contact VEXL support for help.\n" + "\n" +
           "NOTE: If you select the 'fix it myself' option, the plug-in will not allow\n" +
           "Mach4 to become enabled until the timeout parameters have been fixed.";
}

}  // namespace

// Returns false only when the timeouts end up valid, as read or after the defaults were put in;
// only then is `configured` overwritten, so a declined or failed repair leaves it as it was.
bool CheckCommTimeouts(int instance, CommTimeouts& settings, CommTimeouts& configured) {
    if (ValidateCommTimeouts(settings)) {
        vexlLog::Write(LOG_INFO, "Config_Timeouts bump %d, packet %d", settings.bumpMs,
                       settings.packetMs);
        configured = settings;
        return false;
    }
    safeWxMessageDialog question(instance, InvalidText(settings), kCaption,
                                 wxOK | wxCANCEL | wxICON_ERROR | wxSTAY_ON_TOP);
    // The relabelled OK means restore the defaults; any answer other than OK leaves the values as
    // they are and returns true, which keeps the machine from being enabled.
    question.SetOKCancelLabels("Fix This Automatically", "I Will Fix This Myself");
    if (question.Display() != wxID_OK)
        return true;
    settings = kDefaultCommTimeouts;
    // The defaults are checked like user values; if they fail, `settings` already holds them but
    // true is still returned.
    if (!ValidateCommTimeouts(settings)) {
        safeWxMessageBox box(instance,
                             "INTERNAL ERROR!\nDefault timeouts are not valid.\n\nContact VEXL "
                             "support for help",
                             kCaption);
        box.Display();
        return true;
    }
    vexlLog::Write(LOG_INFO, "Config_Timeouts bump %d, packet %d", settings.bumpMs,
                   settings.packetMs);
    configured = settings;
    return false;
}
