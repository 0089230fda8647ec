// The debug log. Writers share a lock that only open and close take
// exclusively, so a line is never written to a file being closed.
#include "DebugLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <shared_mutex>

#include "DebugOutput.h"
#include "LogRecorder.h"
#include "NameTables.h"
#include "ProfilePaths.h"

namespace vexlLog {
namespace {

constexpr size_t kBufSize = 1024;
// vsnprintf is given 1023 bytes, so it writes at most 1022 characters and puts a terminator at
// index 1022. MarkCut then puts '#' there and a new terminator at 1023. A text of 1022 characters
// or more thus shows 1022 characters plus '#'; a shorter one is unaffected because its own
// terminator comes earlier.
constexpr size_t kCutAt = 1022;

std::shared_mutex gLock;  // exclusive: open/close; shared: writing a line
std::atomic<bool> gOpen{false};
std::atomic<int> gLevel{LOG_ERROR};
std::atomic<int> gDevice{LOGDEV_DEBUGAPI};
std::atomic<MINSTANCE> gInstance{-1};
FILE* gFile = nullptr;  // guarded by gLock

// Cuts a formatted text at 1022 characters and marks the cut with '#'.
void MarkCut(char (&buf)[kBufSize]) {
    buf[kCutAt] = '#';
    buf[kCutAt + 1] = '\0';
}

void FormatInto(char (&buf)[kBufSize], const char* format, va_list args) {
    std::vsnprintf(buf, kCutAt + 1, format, args);
    MarkCut(buf);
}

void FormatLine(char (&buf)[kBufSize], const char* format, ...) __attribute__((format(printf, 2, 3)));
void FormatLine(char (&buf)[kBufSize], const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatInto(buf, format, args);
    va_end(args);
}

const char* LevelName(int level) {
    static const char* const names[] = {"SYSTEM", "ERROR",  "WARNING", "INFO",
                                        "DEBUG",  "MOTION", "PACKET",  "ALL"};
    return level >= 0 && level <= LOG_ALL ? names[level] : "UNKNOWN";
}

// asctime_r ends its text with a newline, which is dropped so the start note stays on one line
// with kVexlLogStarted.
std::string StartText() {
    time_t now = time(nullptr);
    struct tm tmv;
    char buf[64];
    if (localtime_r(&now, &tmv) == nullptr || asctime_r(&tmv, buf) == nullptr)
        return "**Date Not Available**";
    size_t len = std::strlen(buf);
    if (len > 0 && buf[len - 1] == '\n')
        buf[len - 1] = '\0';
    return buf;
}

// Outcome of the locked part of Open, acted on once the lock is released.
enum class OpenFallback { None, FileFailed, NoInstance, BadDevice };

// Runs under the exclusive lock. The level is set before the device is checked, so it holds even
// when a fallback follows; gDevice and gOpen change only on success. For a file, any earlier file
// is closed first, so a failed open leaves no file at all.
OpenFallback OpenLocked(int level, int device, MINSTANCE inst, std::string& path, int& result) {
    gLevel = level;
    std::string start = StartText();
    result = 0;
    switch (device) {
    case LOGDEV_DEBUGAPI: {
        char line[100];
        std::snprintf(line, sizeof line, "%s %s\n", start.c_str(), kVexlLogStarted);
        platform::DebugOutput(line);
        break;
    }
    case LOGDEV_FILE: {
        path = ProfileFilePath(inst, kVexlLogFileName);
        if (gFile != nullptr)
            std::fclose(gFile);
        gFile = std::fopen(path.c_str(), "a");
        if (gFile == nullptr)
            return OpenFallback::FileFailed;
        std::fprintf(gFile, "\n\n%s %s\n", start.c_str(), kVexlLogStarted);
        break;
    }
    case LOGDEV_MACHLOG: {
        if (inst == -1)
            return OpenFallback::NoInstance;
        gInstance = inst;
        std::string line = start + " " + kVexlLogStarted;
        // The host call's status becomes Open's result; the other devices report 0.
        result = mcCntlLog(inst, line.c_str(), nullptr, 0);
        break;
    }
    default:
        return OpenFallback::BadDevice;
    }
    gDevice = device;
    gOpen = true;
    return OpenFallback::None;
}

// Sends a finished line to the current destination. Called under the shared lock.
void Output(int device, const char* line) {
    switch (device) {
    case LOGDEV_DEBUGAPI:
        platform::DebugOutput(line);
        break;
    case LOGDEV_FILE:
        if (gFile != nullptr)
            std::fprintf(gFile, "%s\n", line);
        break;
    case LOGDEV_MACHLOG:
        mcCntlLog(gInstance, line, nullptr, 0);
        break;
    default:
        break;
    }
}

// Lines to the host's log window carry no time of day; the others start with HH:MM:SS.mmm. Only
// the debugger channel gets a '\n' here, because Output adds the newline itself for the file.
void WriteMessage(int level, const char* msg) {
    std::shared_lock lock(gLock);
    int device = gDevice;
    char line[kBufSize];
    if (device == LOGDEV_MACHLOG) {
        FormatLine(line, "VEXL [%s]: %s", LevelName(level), msg);
    } else {
        char hms[16];
        int ms = 0;
        LocalTimeOfDay(hms, ms);
        FormatLine(line, "%s.%03d [%s]: %s%s", hms, ms, LevelName(level), msg,
                   device == LOGDEV_DEBUGAPI ? "\n" : "");
    }
    if (device >= LOGDEV_DEBUGAPI && device <= LOGDEV_MACHLOG) {
        Output(device, line);
        return;
    }
    // The shared lock is released before Open, which takes the same lock exclusively and would
    // otherwise wait on this thread forever.
    lock.unlock();
    char head[kBufSize];
    FormatLine(head,
               "[%s]: ERROR: Invalid DebugDevice %d, re-init to DEBUGAPI, level %d, log "
               "message follows:\n",
               "SYSTEM", device, gLevel.load());
    platform::DebugOutput(head);
    platform::DebugOutput(line);
    Open(gLevel, LOGDEV_DEBUGAPI, -1);
}

}  // namespace

void LocalTimeOfDay(char (&hms)[16], int& ms) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tmv;
    time_t secs = ts.tv_sec;
    if (localtime_r(&secs, &tmv) == nullptr) {
        std::snprintf(hms, sizeof hms, "??:??:??");
    } else {
        std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
    }
    // Milliseconds are the truncated nanoseconds: 123456789 ns gives 123.
    ms = int(ts.tv_nsec / 1000000);
}

int Open(int level, int device, MINSTANCE inst) {
    std::string path;
    int result = 0;
    OpenFallback fallback;
    {
        std::unique_lock lock(gLock);
        fallback = OpenLocked(level, device, inst, path, result);
    }
    // Fallbacks are handled here, after the exclusive lock is released, because Open and Write
    // take that lock again. The retry on the debugger channel cannot fail, so the recursion is one
    // level deep, and the error note then goes through that channel when its level passes.
    switch (fallback) {
    case OpenFallback::None:
        return result;
    case OpenFallback::FileFailed:
        Open(level, LOGDEV_DEBUGAPI, -1);
        Write(LOG_ERROR, "ERROR: Could not open debug log file '%s'", path.c_str());
        return 0;
    case OpenFallback::NoInstance:
        Open(level, LOGDEV_DEBUGAPI, -1);
        Write(LOG_SYSTEM, "ERROR: Device MACHLOG given with missing/invald mInst %d", -1);
        return 0;
    case OpenFallback::BadDevice:
        Open(level, LOGDEV_DEBUGAPI, -1);
        Write(LOG_SYSTEM, "ERROR: Invalid debug device %d", device);
        return 0;
    }
    return 0;
}

// Taking the lock exclusively waits for any line being written, so no writer touches the file
// after it is closed.
void Close() {
    std::unique_lock lock(gLock);
    gOpen = false;
    if (gFile != nullptr) {
        std::fclose(gFile);
        gFile = nullptr;
    }
}

bool IsOpen() { return gOpen; }
int Level() { return gLevel; }
void SetLevel(int level) { gLevel = level; }
std::string LevelNameOf(int level) { return LevelName(level); }
int Device() { return gDevice; }

void Write(int level, const char* format, ...) {
    // Every level is recorded for incident reports while the log is open;
    // the level only chooses what reaches the destination.
    if (!gOpen || (level > gLevel && !vexlLogRecorder::Enabled()))
        return;
    va_list args;
    va_start(args, format);
    char msg[kBufSize];
    FormatInto(msg, format, args);
    va_end(args);
    vexlLogRecorder::Record(level, msg);
    // A higher level number is more detailed: a LOG_DEBUG (4) line is written when the level is 4
    // or above, but it is recorded at any level.
    if (level <= gLevel)
        WriteMessage(level, msg);
}

void WriteText(const std::string& text, int level) {
    if (!gOpen)
        return;
    Write(level, "%s", text.c_str());
}

void WriteStream(const std::ostringstream& stream, int level) { WriteText(stream.str(), level); }

void ReportHostStatus(const char* text, int status, int level) {
    if (status == kMcOk)
        return;
    Write(level, "%s, error %d (%s)", text, status, HostStatusName(status).c_str());
}

// Adopts only when the current value is a bare instance number equal to the handle's low 8 bits.
// With gInstance 0, handle 0x1200 is adopted; afterwards gInstance is 0x1200, which no low-8-bit
// value equals, so no later handle replaces it. The compare-exchange leaves a value changed
// meanwhile by Open untouched.
void AdoptInstanceHandle(MINSTANCE handle) {
    MINSTANCE current = gInstance;
    if (current >= 0 && current == (handle & 0xFF))
        gInstance.compare_exchange_strong(current, handle);
}

int StatusLine(MINSTANCE inst, const std::string& text) {
    std::string line = "VEXL: " + text;
    return mcCntlSetLastError(inst, line.c_str());
}

}  // namespace vexlLog
