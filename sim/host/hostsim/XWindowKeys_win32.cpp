// The Windows hostsim has no X display to type into: the window commands say
// so instead of passing.
#include "XWindowKeys.h"

std::string WaitForWindow(const std::string& title, int32_t, bool) {
    return "window commands need the X display (Linux hostsim): \"" + title + "\"";
}

std::string PressKeys(const std::string& title, const std::vector<KeyChord>&, int32_t) {
    return "window commands need the X display (Linux hostsim): \"" + title + "\"";
}

std::string FindWindowPlace(const std::string& title, int32_t, WindowPlace*) {
    return "window commands need the X display (Linux hostsim): \"" + title + "\"";
}
