// The board commands of a job: one control line to a board stand-in, and
// checks of its status that wait for the plug-in's polling to catch up.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <cstdio>
#include <cstring>
#include <thread>

#include "BoardControlClient.h"
#include "BoardStatus.h"
#include "JobRunner.h"

namespace {

// Flushes after every line, so output appears in step with the commands.
void Print(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A board carries out a control line at once; this is for a loaded machine.
constexpr int kReplyWaitMs = 5000;
// A board just started may not listen yet.
constexpr auto kConnectWait = std::chrono::milliseconds(2000);
// The wait between connect retries and between status polls in the board checks.
constexpr auto kPollEvery = std::chrono::milliseconds(20);

using Clock = std::chrono::steady_clock;

// Connects, retrying while nobody listens there until the deadline.
int ConnectBy(BoardControlClient& client, const std::string& path, Clock::time_point deadline) {
    for (;;) {
        const int rc = client.Connect(path);
        // Only ENOENT and ECONNREFUSED mean nobody listens yet, and only those are retried.
        // Success, any other error or the deadline returns at once.
        const bool absent = rc == ENOENT || rc == ECONNREFUSED;
        if (rc == 0 || !absent || Clock::now() >= deadline)
            return rc;
        std::this_thread::sleep_for(kPollEvery);
    }
}

std::string Unreachable(const std::string& path, int rc) {
    // rc is read as an errno value.
    return "cannot reach the board at " + path + ": " + std::strerror(rc);
}

} // namespace

// Sends the control line in text2 to the board at path text and expects a reply starting with
// 'ok'. Any other outcome is a failed check, not a job error, so this always returns true.
bool JobRunner::ExecuteBoard(const NumberedCommand& numbered) {
    const JobCommand& c = numbered.command;
    if (c.verb == JobVerb::ExpectBoardAtPlanner) {
        CheckBoardAtPlanner(numbered.lineNumber, c);
        return true;
    }
    if (c.verb == JobVerb::MotionReport) {
        ReportMotion(numbered.lineNumber, c);
        return true;
    }
    if (c.verb != JobVerb::Board) {
        CheckBoard(numbered.lineNumber, c);
        return true;
    }
    BoardControlClient client;
    int rc = ConnectBy(client, c.text, Clock::now() + kConnectWait);
    std::string reply;
    if (rc == 0)
        rc = client.Ask(c.text2, &reply, kReplyWaitMs);
    // rfind from position 0 only tests whether the reply starts with 'ok'.
    if (rc == 0 && reply.rfind("ok", 0) == 0) {
        Print("> " + c.source + " -> " + reply);
        return true;
    }
    ++checksFailed_;
    Print("CHECK FAILED: line " + std::to_string(numbered.lineNumber) + ": " + c.source + ": " +
          (rc != 0 ? Unreachable(c.text, rc) : "the board answered '" + reply + "'"));
    return true;
}

// Polls the board's status until the check passes or withinMs runs out, keeping one connection
// across tries. expect-board compares a named value. The bit form masks a numeric value: with
// number 1 every mask bit must be set, otherwise every mask bit must be clear. For mask 0x6 and
// value 0x7, bits is 0x6, so 'set' passes and 'clear' fails.
void JobRunner::CheckBoard(int lineNumber, const JobCommand& c) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(c.withinMs);
    BoardControlClient client;
    bool passed = false;
    std::string detail;
    for (;;) {
        // A connection from an earlier try is reused. Otherwise it connects using the check's own
        // deadline, so connect retries count against withinMs.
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

namespace {

// The motors compared between planner and board, read from the status keys pos0 to pos3.
constexpr int kMotors = 4;

// The board's status words, or empty on a failure (detail says why).
std::optional<std::string> BoardStatusLine(BoardControlClient& client, const std::string& path,
                                           Clock::time_point deadline, std::string* detail) {
    int rc = client.Connected() ? 0 : ConnectBy(client, path, deadline);
    std::string reply;
    if (rc == 0)
        rc = client.Ask("status", &reply, kReplyWaitMs);
    if (rc != 0) {
        *detail = Unreachable(path, rc);
        return std::nullopt;
    }
    if (reply.rfind("ok", 0) != 0) {
        *detail = "the board answered '" + reply + "'";
        return std::nullopt;
    }
    return reply;
}

// Parses with base 0, so '0x10', '020' and '16' all read as 16. A missing key gives INT64_MIN,
// which cannot match the 1 and 0 that stopped and queue are compared with.
int64_t Word(const std::string& status, const std::string& key) {
    const std::optional<std::string> value = BoardStatusValue(status, key);
    return value ? std::strtoll(value->c_str(), nullptr, 0) : INT64_MIN;
}

// Joins the positions with commas, as in '10,0,-5,200'.
std::string Positions(const int64_t (&p)[kMotors]) {
    std::string text;
    for (int m = 0; m < kMotors; ++m)
        text += (m ? "," : "") + std::to_string(p[m]);
    return text;
}

} // namespace

// Passes once the board reports stopped 1 and queue 0, each pos word equals the planner's count
// rounded to the nearest integer, and the planner's busy figure is 0. Planner and board are
// re-read on every try until withinMs runs out. A count of 99.6 rounds to 100, so a board at 100
// matches.
void JobRunner::CheckBoardAtPlanner(int lineNumber, const JobCommand& c) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(c.withinMs);
    BoardControlClient client;
    bool passed = false;
    std::string detail;
    for (;;) {
        int32_t busy = 0;
        // busy is the fourth output of PlannerStats, the one RunGcodeFile reads as the queue
        // length.
        core_.sim.PlannerStats(c.inst, nullptr, nullptr, &busy);
        double counts[kMotors] = {};
        const bool planner = core_.sim.PlannerCounts(c.inst, counts, kMotors) == 0;
        const std::optional<std::string> status = BoardStatusLine(client, c.text, deadline, &detail);
        if (status && planner) {
            int64_t board[kMotors], want[kMotors];
            bool equal = Word(*status, "stopped") == 1 && Word(*status, "queue") == 0;
            for (int m = 0; m < kMotors; ++m) {
                board[m] = Word(*status, "pos" + std::to_string(m));
                want[m] = std::llround(counts[m]);
                equal = equal && board[m] == want[m];
            }
            // detail is rebuilt on every try, so a failure shows the last positions seen.
            detail = "board " + Positions(board) + ", planner " + Positions(want) +
                     (Word(*status, "stopped") == 1 ? "" : ", board still moving");
            passed = equal && busy == 0;
        } else if (!planner) {
            detail = "the planner of instance " + std::to_string(c.inst) + " cannot be read";
        }
        if (passed || Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(kPollEvery);
    }
    Verdict(lineNumber, c, passed, detail);
}

// Prints planner and board figures side by side once, without waiting. Only an unreachable board
// or a reply not starting with 'ok' counts as a failed check. A position mismatch is printed but
// not counted.
void JobRunner::ReportMotion(int lineNumber, const JobCommand& c) {
    BoardControlClient client;
    std::string detail;
    const std::optional<std::string> status =
        BoardStatusLine(client, c.text, Clock::now() + kConnectWait, &detail);
    int32_t moves = 0, samples = 0;
    core_.sim.PlannerStats(c.inst, &moves, &samples, nullptr);
    double counts[kMotors] = {};
    core_.sim.PlannerCounts(c.inst, counts, kMotors);
    if (!status) {
        ++checksFailed_;
        Print("CHECK FAILED: line " + std::to_string(lineNumber) + ": " + c.source + ": " + detail);
        return;
    }
    char line[200];
    Print("motion report (instance " + std::to_string(c.inst) + ", board " + c.text + "):");
    std::snprintf(line, sizeof line, "  planner: %d moves, %d samples", moves, samples);
    Print(line);
    std::snprintf(line, sizeof line,
                  "  board: %lld segments executed, %lld MOVE packets taken, %lld refused, "
                  "%lld underruns, fewest free entries %lld",
                  (long long)Word(*status, "executed"), (long long)Word(*status, "moves"),
                  (long long)Word(*status, "moverefused"), (long long)Word(*status, "underruns"),
                  (long long)Word(*status, "minfree"));
    Print(line);
    Print("  motor   planner      board   difference");
    bool equal = true;
    for (int m = 0; m < kMotors; ++m) {
        const long long want = std::llround(counts[m]);
        const long long board = Word(*status, "pos" + std::to_string(m));
        equal = equal && want == board;
        // The difference is board minus planner: a board at 98 against a planner at 100 shows -2.
        std::snprintf(line, sizeof line, "  %5d %9lld %10lld %12lld", m, want, board, board - want);
        Print(line);
    }
    Print(std::string("  the board is ") + (equal ? "exactly where the planner said" : "NOT where the planner said"));
}
