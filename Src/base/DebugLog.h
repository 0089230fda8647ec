// The process-wide debug log: eight levels, three destinations (the
// debugger's output channel, a file in the profile folder, the host's log
// window). Every thread writes to it; lines never mix within a line.
#pragma once

#include <sstream>
#include <string>

#include "HostApi.h"

enum LogLevel {
    LOG_SYSTEM = 0,
    LOG_ERROR = 1,
    LOG_WARNING = 2,
    LOG_INFO = 3,
    LOG_DEBUG = 4,
    LOG_MOTION = 5,
    LOG_PACKET = 6,
    LOG_ALL = 7,
};

enum LogDevice {
    LOGDEV_DEBUGAPI = 0,
    LOGDEV_FILE = 1,
    LOGDEV_MACHLOG = 2,
};

constexpr const char* kVexlLogFileName = "VEXL-Zentrel-USB.log";
constexpr const char* kVexlLogStarted = "VEXL debug log started *RELEASE VERSION*";

namespace vexlLog {

// (Re)starts the log at a level and destination; inst is the host instance
// for the file's profile folder and for the host's log window (-1: none).
// Returns the host call's status for the log window, else 0.
int Open(int level, int device, MINSTANCE inst);
// The host handed out a handle for an instance: a log written to that
// instance's window uses it from now on.
void AdoptInstanceHandle(MINSTANCE handle);
void Close();
bool IsOpen();
int Level();
int Device();
// A new level for the open log, at once (the destination stays).
void SetLevel(int level);
// "SYSTEM" ... "ALL", or "UNKNOWN".
std::string LevelNameOf(int level);

void Write(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A ready-made text; a '%' in it reaches the output unchanged.
void WriteText(const std::string& text, int level);
void WriteStream(const std::ostringstream& stream, int level);
// "<text>, error <status> (<name>)" for a failed host call; nothing for 0.
void ReportHostStatus(const char* text, int status, int level);
// Hands "VEXL: <text>" to the host as the instance's last-error message.
int StatusLine(MINSTANCE inst, const std::string& text);

// The local time as "HH:MM:SS" and its milliseconds, as lines show it.
void LocalTimeOfDay(char (&hms)[16], int& ms);

}  // namespace vexlLog
