// The boardsim program as a separate process on a pseudo-terminal published
// as a COM port, and its control socket: started, asked, read, ended.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "BoardControlClient.h"

// What the bench reads of the board's `status` words.
struct BoardSample {
    std::array<int32_t, 4> positions{};
    int32_t queue = 0; // entries queued, markers included
    bool stopped = false;
    bool enabled = false;
    uint64_t underruns = 0;
    uint64_t movesRefused = 0;
    uint64_t configWindows = 0;
    int64_t accel0 = 0; // motor 0's acceleration from the last CFG (0: none)
    int32_t minFree = 0;
    uint64_t requests = 0; // every request the board handled
    uint64_t statRequests = 0;
    uint64_t moveRequests = 0;
    uint64_t outpRequests = 0;
};

// Nothing when a word is missing or not a number: a board that answers
// something else is not one to measure.
std::optional<BoardSample> ParseBoardSample(std::string_view statusReply);

class BoardProcess {
public:
    BoardProcess() = default;
    ~BoardProcess() { Stop(); }
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;

    // Runs `program --com N --com-dir DIR --control SOCKET`, its output to
    // logPath, and waits until the port and the socket are there.
    bool Start(const std::string& program, int comNumber, const std::string& comDir,
               const std::string& socketPath, const std::string& logPath);
    // SIGTERM, then waits for it.
    void Stop();
    pid_t Pid() const { return pid_; }

    // One control command; its reply line, or nothing on a failure (the
    // next call connects again).
    std::optional<std::string> Ask(const std::string& command);
    std::optional<BoardSample> Sample();

private:
    pid_t pid_ = -1;
    std::string socketPath_;
    BoardControlClient client_;
};
