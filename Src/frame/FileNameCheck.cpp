/*
 * Compares the last path component of the module's path with kPluginFileName, ignoring case. It
 * returns an empty string on a match and otherwise an explanatory text.
 */
#include "FileNameCheck.h"

#include <strings.h>

std::string CheckPluginFileName(const std::string& modulePath, bool firstTime) {
    std::string text;
    if (modulePath.empty()) {
        text = std::string("Could not verify plug-in file name ") + " (step #2).";
    } else {
        // Windows names the module with backslashes, other systems with slashes.
        size_t slash = modulePath.find_last_of("/\\");
        // A path with no separator is reported as unverifiable rather than compared.
        if (slash == std::string::npos) {
            text = std::string("Could not verify plug-in file name ") + " (step #3).";
        } else {
            std::string name = modulePath.substr(slash + 1);
            if (strcasecmp(name.c_str(), kPluginFileName) == 0)
                return {};
            text = std::string("Tried to load ") + kPluginName +
                   " plug-in from unexpected file name '" + name +
                   "'\nexpected file names is '" + kPluginFileName + "'.";
        }
    }
    // The halting note is appended in all three failure cases, including the unverifiable ones.
    if (firstTime)
        text += "\nHalting this plug-in instance.";
    return text;
}
