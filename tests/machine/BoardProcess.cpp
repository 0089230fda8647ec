/*
 * Runs the boardsim program as a child process and talks to it over its control socket. Start
 * forks and execs the program with its output sent to a log file. It then polls every 50 ms, up to
 * 200 times, until the COM port file and the socket both exist and a "status" query is answered,
 * or until the child has exited. Ask connects the BoardControlClient lazily to the saved socket
 * path and sends one command. Sample asks for "status" and passes the reply to ParseBoardSample,
 * which needs a leading "ok " and every listed key. Stop closes the client, then signals and reaps
 * the child; the destructor calls it.
 */
#include "BoardProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "BoardStatus.h"

namespace {

// Passed to every client Ask: a reply slower than 2 s counts as a failure, and Ask then returns
// nothing.
constexpr int kReplyTimeoutMs = 2000;

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Looks up key in the reply and reads its value as a signed board number converted to T. A missing
// key or a non-number returns false and leaves *out as it was.
template <typename T> bool Signed(std::string_view reply, const char* key, T* out) {
    const std::optional<std::string> text = BoardStatusValue(reply, key);
    const std::optional<int64_t> v = text ? SignedBoardNumber(*text) : std::nullopt;
    if (!v)
        return false;
    *out = T(*v);
    return true;
}

// Works like Signed for the counters and flags, keeping the full unsigned 64-bit value with no
// conversion.
bool Unsigned(std::string_view reply, const char* key, uint64_t* out) {
    const std::optional<std::string> text = BoardStatusValue(reply, key);
    const std::optional<uint64_t> v = text ? BoardNumber(*text) : std::nullopt;
    if (!v)
        return false;
    *out = *v;
    return true;
}

} // namespace

std::optional<BoardSample> ParseBoardSample(std::string_view reply) {
    // substr of a shorter view gives a shorter view, so an empty reply or a bare "ok" fails the
    // comparison without throwing.
    if (reply.substr(0, 3) != "ok ")
        return std::nullopt;
    BoardSample s;
    static const char* const kPositions[4] = {"pos0", "pos1", "pos2", "pos3"};
    // The four positions come first; a missing or malformed one rejects the whole sample.
    for (size_t m = 0; m < 4; ++m) {
        if (!Signed(reply, kPositions[m], &s.positions[m]))
            return std::nullopt;
    }
    uint64_t stopped = 0, enabled = 0;
    // The && chain stops at the first missing key. Fields already written then stay in s, but s is
    // thrown away.
    const bool ok =
        Signed(reply, "queue", &s.queue) && Unsigned(reply, "stopped", &stopped) &&
        Unsigned(reply, "enabled", &enabled) && Unsigned(reply, "underruns", &s.underruns) &&
        Unsigned(reply, "moverefused", &s.movesRefused) &&
        Unsigned(reply, "configwindows", &s.configWindows) && Signed(reply, "accel0", &s.accel0) &&
        Signed(reply, "minfree", &s.minFree) && Unsigned(reply, "requests", &s.requests) &&
        Unsigned(reply, "stat", &s.statRequests) && Unsigned(reply, "move", &s.moveRequests) &&
        Unsigned(reply, "outp", &s.outpRequests);
    if (!ok)
        return std::nullopt;
    // The board reports these flags as numbers; any non-zero value counts as true.
    s.stopped = stopped != 0;
    s.enabled = enabled != 0;
    return s;
}

bool BoardProcess::Start(const std::string& program, int comNumber, const std::string& comDir,
                         const std::string& socketPath, const std::string& logPath) {
    // The result of mkdir is ignored, so a directory that already exists is fine. The wait below
    // checks for the port file anyway.
    mkdir(comDir.c_str(), 0755);
    socketPath_ = socketPath;
    const std::string com = std::to_string(comNumber);
    // In the child, stdout and stderr go to the truncated log before exec. If the log cannot be
    // opened, the child keeps the parent's outputs.
    pid_ = fork();
    if (pid_ == 0) {
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        execl(program.c_str(), "boardsim", "--com", com.c_str(), "--com-dir", comDir.c_str(),
              "--control", socketPath.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl returns, that is, when the program could not be run. _exit keeps
        // the child from running the parent's exit handlers.
        _exit(127);
    }
    // fork failed, so there is no child to wait for and pid_ stays negative.
    if (pid_ < 0)
        return false;
    const std::string port = comDir + "/COM" + com;
    // Waits about 10 s in all. A successful Ask("status") here also leaves the client connected
    // for later calls.
    for (int i = 0; i < 200; ++i) {
        if (Exists(port) && Exists(socketPath) && Ask("status"))
            return true;
        // The child has already exited, for example with 127 after a failed exec. Reaping it and
        // clearing pid_ keeps Stop from signalling that pid later.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // On timeout pid_ still names the running child, and Stop or the destructor ends it.
    return false;
}

void BoardProcess::Stop() {
    // The client is closed first, even when no child was ever started.
    client_.Close();
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    // A blocking wait that reaps the terminated child before pid_ is cleared.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::optional<std::string> BoardProcess::Ask(const std::string& command) {
    // Connects only when no connection is open; a non-zero Connect result means failure.
    if (!client_.Connected() && client_.Connect(socketPath_) != 0)
        return std::nullopt;
    std::string reply;
    if (client_.Ask(command, &reply, kReplyTimeoutMs) != 0)
        return std::nullopt;
    return reply;
}

std::optional<BoardSample> BoardProcess::Sample() {
    // A failed Ask and an unparseable reply both come back as nothing.
    const std::optional<std::string> reply = Ask("status");
    return reply ? ParseBoardSample(*reply) : std::nullopt;
}
