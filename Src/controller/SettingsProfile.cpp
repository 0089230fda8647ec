// Profile access for the settings, bounded on every read.
#include "SettingsProfile.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Settings.h"

namespace settingsprofile {

int32_t ReadInt(MINSTANCE inst, const char* key, int32_t defaultValue) {
    int32_t value = defaultValue;
    if (mcProfileGetInt(inst, vexlSettings::kSection, key, &value, defaultValue) != kMcOk)
        value = defaultValue;
    return value;
}

std::string ReadText(MINSTANCE inst, const char* key, const char* defaultText) {
    return ReadText(inst, key, defaultText, kTextBufferSize);
}

std::string ReadText(MINSTANCE inst, const char* key, const char* defaultText, int32_t bufferSize) {
    std::vector<char> buf(size_t(bufferSize > 0 ? bufferSize : 1), '\0');
    if (mcProfileGetString(inst, vexlSettings::kSection, key, buf.data(), int32_t(buf.size()),
                           defaultText) != kMcOk)
        std::snprintf(buf.data(), buf.size(), "%s", defaultText);
    buf.back() = '\0';
    return std::string(buf.data(), strnlen(buf.data(), buf.size()));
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
