// The board commands of a job: one control line to a board stand-in, and
// checks of its status that wait for the plug-in's polling to catch up.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "BoardControlClient.h"
#include "BoardStatus.h"
#include "JobRunner.h"

namespace {

void Print(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A board carries out a control line at once; this is for a loaded machine.
constexpr int kReplyWaitMs = 5000;
// A board just started may not listen yet.
constexpr auto kConnectWait = std::chrono::milliseconds(2000);
constexpr auto kPollEvery = std::chrono::milliseconds(20);

using Clock = std::chrono::steady_clock;

// Connects, retrying while nobody listens there until the deadline.
int ConnectBy(BoardControlClient& client, const std::string& path, Clock::time_point deadline) {
    for (;;) {
        const int rc = client.Connect(path);
        const bool absent = rc == ENOENT || rc == ECONNREFUSED;
        if (rc == 0 || !absent || Clock::now() >= deadline)
            return rc;
        std::this_thread::sleep_for(kPollEvery);
    }
}

std::string Unreachable(const std::string& path, int rc) {
    return "cannot reach the board at " + path + ": " + std::strerror(rc);
}

} // namespace

bool JobRunner::ExecuteBoard(const NumberedCommand& numbered) {
    const JobCommand& c = numbered.command;
    if (c.verb != JobVerb::Board) {
        CheckBoard(numbered.lineNumber, c);
        return true;
    }
    BoardControlClient client;
    int rc = ConnectBy(client, c.text, Clock::now() + kConnectWait);
    std::string reply;
    if (rc == 0)
        rc = client.Ask(c.text2, &reply, kReplyWaitMs);
    if (rc == 0 && reply.rfind("ok", 0) == 0) {
        Print("> " + c.source + " -> " + reply);
        return true;
    }
    ++checksFailed_;
    Print("CHECK FAILED: line " + std::to_string(numbered.lineNumber) + ": " + c.source + ": " +
          (rc != 0 ? Unreachable(c.text, rc) : "the board answered '" + reply + "'"));
    return true;
}

void JobRunner::CheckBoard(int lineNumber, const JobCommand& c) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(c.withinMs);
    BoardControlClient client;
    bool passed = false;
    std::string detail;
    for (;;) {
        int rc = client.Connected() ? 0 : ConnectBy(client, c.text, deadline);
        std::string reply;
        if (rc == 0)
            rc = client.Ask("status", &reply, kReplyWaitMs);
        const std::optional<std::string> value =
            rc == 0 ? BoardStatusValue(reply, c.text2) : std::nullopt;
        if (rc != 0) {
            detail = Unreachable(c.text, rc);
        } else if (reply.rfind("ok", 0) != 0) {
            detail = "the board answered '" + reply + "'";
        } else if (!value) {
            detail = "the status has no '" + c.text2 + "'";
        } else if (c.verb == JobVerb::ExpectBoard) {
            passed = BoardValueMatches(*value, c.expected);
            detail = c.text2 + " is " + *value;
        } else if (const std::optional<uint64_t> number = BoardNumber(*value)) {
            const uint64_t bits = *number & c.mask;
            passed = c.number == 1 ? bits == c.mask : bits == 0;
            detail = c.text2 + " is " + *value;
        } else {
            detail = c.text2 + " is '" + *value + "', not a number";
        }
        if (passed || Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(kPollEvery);
    }
    Verdict(lineNumber, c, passed, detail);
}
