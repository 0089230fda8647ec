/*
 * Answers message boxes without a user while either environment variable is set. Answer takes the
 * rule list from VEXL_BOX_ANSWERS, or "ok" without it, and lets MatchRule pick the answer word.
 * When VEXL_BOX_RECORD names a file, it appends an escaped, tab-separated record there, then logs
 * the result. The variables are read afresh on every call; the only state kept is AnnounceOnce's
 * flag.
 */
#include "BoxAutomation.h"

#include <atomic>
#include <cstdlib>

#include "DebugLog.h"
#include "FileAppend.h"
#include "HostApi.h"

namespace BoxAutomation {
namespace {

// An empty value counts as unset.
const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// One appending write, so records of boxes on different threads never interleave.
void AppendRecord(const char* path, const std::string& line) {
    platform::AppendToFile(path, line);
}

}  // namespace

bool Enabled() { return Env("VEXL_BOX_ANSWERS") != nullptr || Env("VEXL_BOX_RECORD") != nullptr; }

// exchange tests and sets in one step, so only the first caller on any thread logs; while the
// automation is off the flag stays clear.
bool AnnounceOnce(int inst) {
    static std::atomic<bool> announced{false};
    if (!Enabled() || announced.exchange(true))
        return false;
    mcCntlLog(inst,
              "VEXL-Zentrel-USB: message boxes are answered automatically (VEXL_BOX_ANSWERS or "
              "VEXL_BOX_RECORD is set); do not run a machine this way",
              nullptr, 0);
    return true;
}

// Each ';' piece is split at its last '='. With rules "Error=no;yes" and caption "Error 5" the
// first rule gives "no"; with caption "Info" the bare "yes" is returned. A later default replaces
// an earlier one, but a matching pattern wins wherever it stands.
std::string MatchRule(const std::string& rules, const std::string& caption,
                      const std::string& text) {
    std::string fallback = "ok";
    size_t pos = 0;
    while (pos <= rules.size()) {
        size_t end = rules.find(';', pos);
        if (end == std::string::npos)
            end = rules.size();
        std::string rule = rules.substr(pos, end - pos);
        pos = end + 1;
        size_t eq = rule.rfind('=');
        if (eq == std::string::npos) {
            if (!Trim(rule).empty())
                fallback = Trim(rule);
            continue;
        }
        std::string pattern = Trim(rule.substr(0, eq));
        std::string answer = Trim(rule.substr(eq + 1));
        if (pattern == "*" || pattern.empty()) {
            fallback = answer;
        } else if (caption.find(pattern) != std::string::npos ||
                   text.find(pattern) != std::string::npos) {
            return answer;
        }
    }
    return fallback;
}

// The backslash is doubled, so an escaped tab "\t" cannot be confused with a real backslash
// followed by t.
std::string EscapeField(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (char c : field) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string Answer(const std::string& caption, const std::string& text,
                   const std::string& buttons) {
    const char* rules = Env("VEXL_BOX_ANSWERS");
    std::string answer = MatchRule(rules != nullptr ? rules : "ok", caption, text);
    if (const char* record = Env("VEXL_BOX_RECORD")) {
        AppendRecord(record, EscapeField(caption) + "\t" + EscapeField(buttons) + "\t" +
                                 EscapeField(text) + "\t" + EscapeField(answer) + "\n");
    }
    vexlLog::Write(LOG_DEBUG, "Unattended box '%s' answered '%s'", caption.c_str(),
                   answer.c_str());
    return answer;
}

}  // namespace BoxAutomation
