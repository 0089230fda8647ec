// A user at the keyboard of the Windows desktop: finds a visible top-level
// window by its title, brings it to the front and types keys into it with
// SendInput, as the X version does through XTest.
#include "XWindowKeys.h"

#include <windows.h>

#include <chrono>
#include <thread>

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);
constexpr size_t kMaxTitle = 512;

// Converts UTF-8 to UTF-16 in two calls: the first asks for the length, the second fills the
// string. An empty or unconvertible input gives an empty string.
std::wstring Wide(const std::string& text) {
    if (text.empty())
        return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

struct Search {
    std::wstring title;
    HWND found = nullptr;
};

// EnumWindows callback over top-level windows: returning FALSE ends the walk at the first visible
// window whose title matches exactly. Returning TRUE goes on to the next.
BOOL CALLBACK MatchTitle(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    if (!IsWindowVisible(hwnd))
        return TRUE;
    wchar_t text[kMaxTitle];
    const int n = GetWindowTextW(hwnd, text, static_cast<int>(kMaxTitle));
    // GetWindowTextW truncates at kMaxTitle-1 characters, so a longer title never matches. An
    // empty search title matches the first visible window with no title.
    if (n >= 0 && search->title == std::wstring(text, static_cast<size_t>(n))) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND FindTitled(const std::wstring& title) {
    Search search{title, nullptr};
    EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Polls every 50 ms until the window's presence matches `present` or withinMs passes, returning
// the last result either way.
HWND WaitFor(const std::wstring& title, int32_t withinMs, bool present) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
    for (;;) {
        HWND hwnd = FindTitled(title);
        if ((hwnd != nullptr) == present || std::chrono::steady_clock::now() >= deadline)
            return hwnd;
        std::this_thread::sleep_for(kPollInterval);
    }
}

struct NamedKey {
    const char* name;
    WORD vk;
};

// The names are those the X build resolves through XStringToKeysym, so one job's chords work on
// both; KP_Enter and Return share VK_RETURN.
constexpr NamedKey kNamedKeys[] = {
    {"Escape", VK_ESCAPE}, {"Return", VK_RETURN},  {"KP_Enter", VK_RETURN}, {"Tab", VK_TAB},
    {"space", VK_SPACE},   {"BackSpace", VK_BACK}, {"Delete", VK_DELETE},   {"Insert", VK_INSERT},
    {"Home", VK_HOME},     {"End", VK_END},        {"Page_Up", VK_PRIOR},   {"Page_Down", VK_NEXT},
    {"Left", VK_LEFT},     {"Right", VK_RIGHT},    {"Up", VK_UP},           {"Down", VK_DOWN},
    {"F1", VK_F1},         {"F2", VK_F2},          {"F3", VK_F3},           {"F4", VK_F4},
    {"F5", VK_F5},         {"F6", VK_F6},          {"F7", VK_F7},           {"F8", VK_F8},
    {"F9", VK_F9},         {"F10", VK_F10},        {"F11", VK_F11},         {"F12", VK_F12},
};

// The virtual key of a chord's key and the shift its character needs; 0 for
// a key this keyboard layout cannot type.
WORD VirtualKey(const std::string& key, uint32_t* extraModifiers) {
    for (const NamedKey& k : kNamedKeys)
        if (key == k.name)
            return k.vk;
    const std::wstring wide = Wide(key);
    // Only a key that is one UTF-16 unit can go through VkKeyScanW; any other unnamed key gives 0.
    if (wide.size() != 1)
        return 0;
    // VkKeyScanW puts the virtual key in the low byte and the shift state in the high byte, with 1
    // for Shift, 2 for Ctrl and 4 for Alt. For example 'A' on a US layout gives 0x0141, which is
    // VK 0x41 plus Shift. It returns -1 when the layout has no key for the character.
    const SHORT scan = VkKeyScanW(wide[0]);
    if (scan == -1)
        return 0;
    if ((scan & 0x100) != 0)
        *extraModifiers |= kModShift;
    if ((scan & 0x200) != 0)
        *extraModifiers |= kModControl;
    if ((scan & 0x400) != 0)
        *extraModifiers |= kModAlt;
    return static_cast<WORD>(scan & 0xFF);
}

INPUT KeyInput(WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    // The scan code is filled in beside the virtual key as well.
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

} // namespace

std::string WaitForWindow(const std::string& title, int32_t withinMs, bool present) {
    const HWND hwnd = WaitFor(Wide(title), withinMs, present);
    if ((hwnd != nullptr) == present)
        return "";
    return present ? "no window titled \"" + title + "\" appeared"
                   : "the window titled \"" + title + "\" is still there";
}

std::string PressKeys(const std::string& title, const std::vector<KeyChord>& chords,
                      int32_t withinMs) {
    const HWND hwnd = WaitFor(Wide(title), withinMs, true);
    if (hwnd == nullptr)
        return "no window titled \"" + title + "\" to type into";
    // The window's thread takes the keys once it is in front with the focus.
    SetForegroundWindow(hwnd);
    BringWindowToTop(hwnd);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const KeyChord& chord : chords) {
        uint32_t modifiers = chord.modifiers;
        const WORD vk = VirtualKey(chord.key, &modifiers);
        if (vk == 0)
            return "no key for '" + chord.key + "' on this keyboard";
        std::vector<INPUT> inputs;
        // Modifiers go down in this order and come up in reverse, around the key's own down and
        // up.
        const std::pair<uint32_t, WORD> mods[] = {
            {kModControl, VK_CONTROL}, {kModAlt, VK_MENU}, {kModShift, VK_SHIFT}};
        for (const auto& [bit, modVk] : mods)
            if ((modifiers & bit) != 0)
                inputs.push_back(KeyInput(modVk, false));
        inputs.push_back(KeyInput(vk, false));
        inputs.push_back(KeyInput(vk, true));
        for (auto it = std::rbegin(mods); it != std::rend(mods); ++it)
            if ((modifiers & it->first) != 0)
                inputs.push_back(KeyInput(it->second, true));
        // The whole chord goes in one SendInput batch so its events are not interleaved with other
        // keyboard input.
        const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
        // A short count means input was blocked; GetLastError is reported with the key.
        if (sent != inputs.size())
            return "the keys for '" + chord.key + "' were not sent (error " +
                   std::to_string(GetLastError()) + ")";
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return "";
}

// Always fails on this platform.
std::string FindWindowPlace(const std::string& title, int32_t, WindowPlace*) {
    return "window commands need the X display (Linux hostsim): \"" + title + "\"";
}
