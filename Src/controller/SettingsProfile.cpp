// Profile access for the settings, bounded on every read.
#include "SettingsProfile.h"

#include <cstdio>
#include <cstring>

#include "Settings.h"

namespace settingsprofile {

int32_t ReadInt(MINSTANCE inst, const char* key, int32_t defaultValue) {
    int32_t value = defaultValue;
    if (mcProfileGetInt(inst, vexlSettings::kSection, key, &value, defaultValue) != kMcOk)
        value = defaultValue;
    return value;
}

std::string ReadText(MINSTANCE inst, const char* key, const char* defaultText) {
    char buf[kTextBufferSize] = {};
    if (mcProfileGetString(inst, vexlSettings::kSection, key, buf, kTextBufferSize, defaultText) !=
        kMcOk)
        std::snprintf(buf, sizeof buf, "%s", defaultText);
    buf[sizeof buf - 1] = '\0';
    return std::string(buf, strnlen(buf, sizeof buf));
}

// Results are not examined: a setting that cannot be written keeps the old
// profile value, and the controller goes on shutting down.
void WriteInt(MINSTANCE inst, const char* key, int32_t value) {
    mcProfileWriteInt(inst, vexlSettings::kSection, key, value);
}

void WriteText(MINSTANCE inst, const char* key, const char* text) {
    mcProfileWriteString(inst, vexlSettings::kSection, key, text);
}

} // namespace settingsprofile
