/*
 * Turns the keys of a press-key text into KeyChord values without touching X. ParseKeyChords
 * splits the text at whitespace, ParseChord peels known modifiers off each word at '+', and
 * KeyName checks what is left against a fixed list of X key names or takes any single printable
 * character. Modifier and key names match in any case, but the key comes back spelled as the list
 * spells it, e.g. "return" becomes "Return". The first bad word ends parsing with an error text,
 * leaving in *chords only the chords parsed before it.
 */
#include "KeyChords.h"

#include <cctype>
#include <strings.h>

namespace {

// The named keys a user presses on a dialog; single characters are taken as
// they are.
constexpr const char* kKeyNames[] = {
    "Escape", "Return", "KP_Enter", "Tab",     "space",     "BackSpace", "Delete",
    "Insert", "Home",   "End",      "Page_Up", "Page_Down", "Left",      "Right",
    "Up",     "Down",   "F1",       "F2",      "F3",        "F4",        "F5",
    "F6",     "F7",     "F8",       "F9",      "F10",       "F11",       "F12",
};

struct ModifierName {
    const char* name;
    uint32_t bit;
};

constexpr ModifierName kModifiers[] = {
    {"shift", kModShift},
    {"ctrl", kModControl},
    {"control", kModControl},
    {"alt", kModAlt},
};

bool EqualNoCase(std::string_view a, const char* b) {
    return strcasecmp(std::string(a).c_str(), b) == 0;
}

// The key's name as X spells it, or empty when it is none we know.
std::string KeyName(std::string_view word) {
    // A single printable character is its key as written, so "d" and "D" stay distinct keys; only
    // longer words go through the name list.
    if (word.size() == 1 && std::isgraph(static_cast<unsigned char>(word[0])))
        return std::string(word);
    for (const char* name : kKeyNames) {
        if (EqualNoCase(word, name))
            return name;
    }
    return {};
}

std::string ParseChord(std::string_view word, KeyChord* chord) {
    // A '+' at the end is the key itself ("ctrl++").
    while (true) {
        // Example: "ctrl+shift+Tab" takes "ctrl", then "shift", and leaves "Tab"; in "ctrl++" the
        // second '+' is the last character, so the loop stops and "+" is the key.
        const size_t plus = word.find('+');
        if (plus == std::string_view::npos || plus + 1 == word.size())
            break;
        const std::string_view modifier = word.substr(0, plus);
        bool known = false;
        // "ctrl" and "control" set the same bit, and naming a modifier twice just sets its bit
        // again.
        for (const ModifierName& m : kModifiers) {
            if (EqualNoCase(modifier, m.name)) {
                chord->modifiers |= m.bit;
                known = true;
            }
        }
        if (!known)
            return "unknown modifier '" + std::string(modifier) + "'";
        word.remove_prefix(plus + 1);
    }
    chord->key = KeyName(word);
    if (chord->key.empty())
        return "unknown key '" + std::string(word) + "'";
    return "";
}

} // namespace

std::string ParseKeyChords(std::string_view text, std::vector<KeyChord>* chords) {
    chords->clear();
    size_t i = 0;
    // Words are split at any whitespace (std::isspace), not only the blanks and tabs the job
    // parser trims.
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        const size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == start)
            break;
        // The limit is checked before the next word is parsed, so a 65th word fails even when it
        // is a valid chord.
        if (chords->size() == kMaxKeyChords)
            return "more than " + std::to_string(kMaxKeyChords) + " keys";
        KeyChord chord;
        const std::string error = ParseChord(text.substr(start, i - start), &chord);
        if (!error.empty())
            return error;
        chords->push_back(chord);
    }
    if (chords->empty())
        return "no keys";
    return "";
}
