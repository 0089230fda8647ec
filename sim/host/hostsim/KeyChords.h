// Keys as a job writes them for press-key: chords separated by blanks, each
// a key with optional modifiers joined by '+', e.g. "alt+d", "Tab space",
// "shift+Tab". Parsing is pure; the X side turns names into key codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum KeyModifier : uint32_t { kModShift = 1, kModControl = 2, kModAlt = 4 };

struct KeyChord {
    uint32_t modifiers = 0;
    std::string key; // an X key name ("Tab", "Return") or one character ("d")
};

constexpr size_t kMaxKeyChords = 64;

// The chords of `text`; an error text (empty on success) for an unknown key
// or modifier, an empty list or more than kMaxKeyChords chords.
std::string ParseKeyChords(std::string_view text, std::vector<KeyChord>* chords);
