/*
 * Acts as a user at the X display, with each public call opening its own display connection. It
 * polls the window tree until a window with the given title appears or disappears. It then reads
 * that window's place, or raises and focuses it and sends key events through XTest. The search
 * takes viewable windows topmost first, to a depth of three, and compares _NET_WM_NAME before
 * falling back to WM_NAME. X errors from windows that vanish mid-query are swallowed by a handler
 * installed only for that scope.
 */
#include "XWindowKeys.h"

#include <chrono>
#include <cstring>
#include <thread>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

// Time for the window's toolkit to take in the focus and each key.
constexpr auto kFocusSettle = std::chrono::milliseconds(150);
constexpr auto kKeyGap = std::chrono::milliseconds(30);
constexpr auto kPollStep = std::chrono::milliseconds(25);
// Client windows sit below the root, or below a window manager's frame.
constexpr int kSearchDepth = 3;
// XGetWindowProperty counts length in 32-bit units, so 1024 / 4 = 256 units is 1024 bytes, the
// same bound strnlen puts on the WM_NAME fallback.
constexpr unsigned long kMaxTitleBytes = 1024;

int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

// A window may vanish between the tree query and the next request; Xlib's
// default handler would end the process for that. The handler is the
// process's, so it is swapped in only around our own requests.
class IgnoredErrors {
public:
    explicit IgnoredErrors(Display* display) : m_display(display) {
        // The previous handler is kept so the destructor can restore it for the rest of the
        // process.
        m_previous = XSetErrorHandler(IgnoreError);
    }
    ~IgnoredErrors() {
        // Syncing first makes errors from the requests made in this scope arrive while IgnoreError
        // is still installed, not after the process handler is back.
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }

private:
    Display* m_display;
    int (*m_previous)(Display*, XErrorEvent*);
};

class DisplayConnection {
public:
    DisplayConnection() : m_display(XOpenDisplay(nullptr)) {}
    ~DisplayConnection() {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    Display* get() const { return m_display; }

private:
    Display* m_display;
};

std::string TitleOf(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // Only a UTF8_STRING value in 8-bit format is taken; with format 8 the item count is the byte
    // count.
    if (XGetWindowProperty(display, window, netName, 0, kMaxTitleBytes / 4, False, utf8, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && type == utf8 && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr)
        XFree(data);
    // An empty or unreadable _NET_WM_NAME falls back to the legacy WM_NAME, so a window setting
    // only the old property is still found.
    if (!title.empty())
        return title;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        title.assign(name, strnlen(name, kMaxTitleBytes));
        XFree(name);
    }
    return title;
}

bool Viewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// The topmost viewable window under `parent` with this title, or None.
Window FindTitled(Display* display, Window parent, const std::string& title, int depth) {
    Window root = None;
    Window up = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return None;
    Window found = None;
    // The list runs from the bottom of the stack to the top.
    for (unsigned int i = count; i-- > 0 && found == None;) {
        if (!Viewable(display, children[i]))
            continue;
        if (TitleOf(display, children[i]) == title)
            found = children[i];
        else if (depth > 1)
            found = FindTitled(display, children[i], title, depth - 1);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

Window FindWindow(Display* display, const std::string& title) {
    // Errors are ignored for the whole search, since any child may be destroyed between XQueryTree
    // and the attribute or property reads.
    IgnoredErrors ignored(display);
    return FindTitled(display, DefaultRootWindow(display), title, kSearchDepth);
}

// Polls until the window's presence is as wanted or the time is up.
Window AwaitWindow(Display* display, const std::string& title, int32_t withinMs, bool present) {
    // A withinMs of 0 still makes one search before the deadline test.
    const auto deadline = Clock::now() + std::chrono::milliseconds(withinMs);
    while (true) {
        const Window window = FindWindow(display, title);
        // At the deadline the last result is returned as found, so the caller must compare it with
        // `present` again; for present false it is the window still there.
        if ((window != None) == present || Clock::now() >= deadline)
            return window;
        std::this_thread::sleep_for(kPollStep);
    }
}

KeyCode CodeOf(Display* display, KeySym sym, bool* needsShift) {
    const KeyCode code = XKeysymToKeycode(display, sym);
    *needsShift = code != 0 && XkbKeycodeToKeysym(display, code, 0, 0) != sym &&
                  XkbKeycodeToKeysym(display, code, 0, 1) == sym;
    return code;
}

KeySym SymOf(const std::string& key) {
    // Printable ASCII characters are their own key symbols.
    if (key.size() == 1)
        return static_cast<unsigned char>(key[0]);
    return XStringToKeysym(key.c_str());
}

void Press(Display* display, KeyCode code, bool down) {
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    XFlush(display);
}

std::string PressChord(Display* display, const KeyChord& chord) {
    bool shifted = false;
    const KeySym sym = SymOf(chord.key);
    // Both an unknown name (NoSymbol) and a keysym with no keycode on this keyboard give 0 and are
    // reported the same way.
    const KeyCode key = sym == NoSymbol ? 0 : CodeOf(display, sym, &shifted);
    if (key == 0)
        return "the display has no key '" + chord.key + "'";
    std::vector<KeyCode> modifiers;
    const struct {
        uint32_t bit;
        KeySym sym;
    } kModifierKeys[] = {{kModShift, XK_Shift_L}, {kModControl, XK_Control_L}, {kModAlt, XK_Alt_L}};
    for (const auto& m : kModifierKeys) {
        // Shift is added once, whether the chord asks for it, the character needs it, or both.
        if ((chord.modifiers & m.bit) != 0 || (m.bit == kModShift && shifted))
            modifiers.push_back(XKeysymToKeycode(display, m.sym));
    }
    for (KeyCode code : modifiers)
        Press(display, code, true);
    Press(display, key, true);
    Press(display, key, false);
    // Modifiers are released in the reverse of the order they were pressed.
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        Press(display, *it, false);
    // XSync waits until the server has handled the fake events; the gap then lets the window's
    // toolkit process this chord before the next.
    XSync(display, False);
    std::this_thread::sleep_for(kKeyGap);
    return "";
}

} // namespace

std::string WaitForWindow(const std::string& title, int32_t withinMs, bool present) {
    DisplayConnection display;
    if (display.get() == nullptr)
        return "no X display";
    const Window window = AwaitWindow(display.get(), title, withinMs, present);
    // Success is judged by whether the window's presence matches what was asked, not by whether
    // one was found.
    if ((window != None) == present)
        return "";
    return present ? "no window \"" + title + "\" within " + std::to_string(withinMs) + " ms"
                   : "the window \"" + title + "\" is still there after " +
                         std::to_string(withinMs) + " ms";
}

std::string FindWindowPlace(const std::string& title, int32_t withinMs, WindowPlace* place) {
    DisplayConnection display;
    if (display.get() == nullptr)
        return "no X display";
    const Window window = AwaitWindow(display.get(), title, withinMs, true);
    if (window == None)
        return "no window \"" + title + "\"";
    IgnoredErrors ignored(display.get());
    XWindowAttributes attributes;
    Window child = None;
    int x = 0, y = 0;
    // Translating the window's origin (0,0) to the root gives its on-screen corner even when a
    // window manager's frame is its parent.
    if (!XGetWindowAttributes(display.get(), window, &attributes) ||
        !XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), 0, 0, &x,
                               &y, &child))
        return "the window \"" + title + "\" went away";
    *place = {x, y, attributes.width, attributes.height};
    return "";
}

std::string PressKeys(const std::string& title, const std::vector<KeyChord>& chords,
                      int32_t withinMs) {
    DisplayConnection display;
    if (display.get() == nullptr)
        return "no X display";
    int event = 0, error = 0, major = 0, minor = 0;
    // XTest is checked before any waiting, so a display without it fails at once.
    if (!XTestQueryExtension(display.get(), &event, &error, &major, &minor))
        return "the display has no XTest extension";
    const Window window = AwaitWindow(display.get(), title, withinMs, true);
    if (window == None)
        return "no window \"" + title + "\"";
    {
        // Raise and focus go out with errors ignored, since the window may close right after it
        // was found.
        IgnoredErrors ignored(display.get());
        XRaiseWindow(display.get(), window);
        XSetInputFocus(display.get(), window, RevertToParent, CurrentTime);
    }
    // Without this pause, the first keys can arrive before the toolkit has taken in the focus
    // change.
    std::this_thread::sleep_for(kFocusSettle);
    for (const KeyChord& chord : chords) {
        // Stops at the first chord that has no key; the chords before it have already been typed.
        const std::string failure = PressChord(display.get(), chord);
        if (!failure.empty())
            return failure;
    }
    return "";
}
