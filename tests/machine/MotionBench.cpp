// The plug-in streaming a continuous job to the board stand-in: the plug-in
// in this process with the host stand-in's core, the boardsim program on a
// pseudo-terminal as a process of its own. Feeds the host's planner with
// rapids, feed moves and arcs at the motors' top speed for SECONDS, samples
// the board's queue, then reports the stream, the board's underruns and
// final step difference, the tick's timing, the CPU per thread, and how long
// a continuous jog takes to stop.
//   motion_bench [SECONDS] [--reply-delay-ms MS]   (default 60 s, delay 0)
// Exit status 0 only when the board never ran dry and ended where the
// planner said; 1 otherwise, 2 for a bad command line.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchOptions.h"
#include "BoardProcess.h"
#include "DidazIraDevice.h"
#include "HostTree.h"
#include "MotionJob.h"
#include "PluginEntryPoints.h"
#include "PluginState.h"
#include "ThreadCpu.h"
#include "vexlControl.h"
#include "vexlMotion.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

constexpr const char* kSection = "VEXL-Zentrel-USB";
// Lines the host's planner keeps queued: enough for its look-ahead never
// to brake for the end of the program, even on the 0.5 mm pieces.
constexpr int32_t kQueuedTarget = 10;
constexpr auto kSamplePeriod = Ms(20);
// The plug-in's queue for jogs and two of its 15 ms ticks.
constexpr double kJogLookaheadMs = 150.0;
constexpr double kTwoTicksMs = 30.0;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

template <typename Cond> bool WaitFor(Cond cond, Ms timeout) {
    const auto end = Clock::now() + timeout;
    while (!cond()) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(Ms(5));
    }
    return true;
}

int Fail(const char* what) {
    std::fprintf(stderr, "motion bench: %s\n", what);
    return 1;
}

std::array<int32_t, 4> PlannerSteps(SimCoreClient& core) {
    double counts[4] = {};
    core.sim.PlannerCounts(0, counts, 4);
    std::array<int32_t, 4> steps{};
    for (size_t m = 0; m < 4; ++m)
        steps[m] = int32_t(std::lround(counts[m]));
    return steps;
}

struct QueueStats {
    long samples = 0;
    int32_t min = 0;
    int32_t max = 0;
    double sum = 0;
    void Add(int32_t depth) {
        min = samples == 0 ? depth : std::min(min, depth);
        max = samples == 0 ? depth : std::max(max, depth);
        sum += depth;
        ++samples;
    }
};

// The stream's figures over the job.
struct JobResult {
    double feedSeconds = 0;
    double idleSeconds = 0; // from the start until the planner is idle and the board stopped
    bool wentIdle = false;
    long lines = 0;
    long refused = 0;
    std::string firstRefusal;
    QueueStats queue;
    int32_t plannerSamples = 0;
};

// Feeds the endless job for `seconds`, sampling the board every 20 ms from
// its first queued entry on; then waits for the planner and the board to stop.
JobResult RunJob(SimCoreClient& core, BoardProcess& board, int seconds) {
    JobResult r;
    MotionJob job;
    int32_t samplesBefore = 0;
    core.sim.PlannerStats(0, nullptr, &samplesBefore, nullptr);
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    auto nextSample = start;
    bool streaming = false;
    int32_t lineNumber = 0;
    while (Clock::now() < end) {
        int32_t queued = 0;
        core.sim.PlannerStats(0, nullptr, nullptr, &queued);
        for (; queued < kQueuedTarget; ++queued) {
            char error[256] = "";
            const std::string& line = job.Next();
            if (core.sim.Gcode(0, line.c_str(), ++lineNumber, error, sizeof error) != 0 &&
                r.refused++ == 0)
                r.firstRefusal = line + ": " + error;
        }
        if (Clock::now() >= nextSample) {
            nextSample += kSamplePeriod;
            if (const std::optional<BoardSample> s = board.Sample()) {
                streaming = streaming || s->queue > 0;
                if (streaming)
                    r.queue.Add(s->queue);
            }
        }
        std::this_thread::sleep_for(Ms(2));
    }
    r.feedSeconds = Seconds(Clock::now() - start);
    r.lines = job.LinesGiven();
    r.wentIdle = core.sim.WaitIdle(0, 60000) == 0 &&
                 WaitFor(
                     [&] {
                         const std::optional<BoardSample> s = board.Sample();
                         return s && s->stopped && s->queue == 0;
                     },
                     Ms(20000));
    r.idleSeconds = Seconds(Clock::now() - start);
    int32_t samplesAfter = 0;
    core.sim.PlannerStats(0, nullptr, &samplesAfter, nullptr);
    r.plannerSamples = samplesAfter - samplesBefore;
    return r;
}

struct JogResult {
    bool ran = false;
    bool moved = false;   // the board's X ran at all before the stop
    double stopMs = -1;   // from JogStop until the board's X last moved
    bool settled = false; // X stood still for half a second afterwards
    std::array<int32_t, 4> board{};
    std::array<int32_t, 4> planner{};
};

// A continuous jog of X at 100 %, stopped once at speed; the board polled
// every millisecond for the last change of X.
JogResult JogStop(SimCoreClient& core, BoardProcess& board) {
    JogResult r;
    std::optional<BoardSample> s = board.Sample();
    const int32_t start = s ? s->positions[0] : 0;
    if (core.sim.Jog(0, 0, 1, 0.0, 100.0) != 0)
        return r;
    r.ran = true;
    std::this_thread::sleep_for(Ms(1000));
    s = board.Sample();
    int32_t last = s ? s->positions[0] : start;
    r.moved = last != start;
    const auto stopCall = Clock::now();
    core.sim.JogStop(0, 0);
    auto lastChange = stopCall;
    while (Clock::now() - stopCall < Ms(5000)) {
        s = board.Sample();
        const auto now = Clock::now();
        if (s && s->positions[0] != last) {
            last = s->positions[0];
            lastChange = now;
        }
        if (s && s->stopped && now - lastChange > Ms(500)) {
            r.settled = true;
            break;
        }
        std::this_thread::sleep_for(Ms(1));
    }
    r.stopMs = Seconds(lastChange - stopCall) * 1000.0;
    core.sim.WaitIdle(0, 10000);
    if (s = board.Sample(); s)
        r.board = s->positions;
    r.planner = PlannerSteps(core);
    return r;
}

bool PrintDifference(const char* what, const std::array<int32_t, 4>& board,
                     const std::array<int32_t, 4>& planner) {
    bool same = true;
    std::printf("%s (board - planner, steps):", what);
    for (size_t m = 0; m < 4; ++m) {
        const long d = long(board[m]) - long(planner[m]);
        same = same && d == 0;
        std::printf(" motor%zu %ld", m, d);
    }
    std::printf("  [board %d,%d,%d,%d]\n", board[0], board[1], board[2], board[3]);
    return same;
}

void PrintThreads(const std::vector<ThreadCpu>& threads, double wall) {
    for (const ThreadCpu& t : threads)
        std::printf("    %-16s tid %-7d %7.2f s  %5.1f %%\n", t.name.c_str(), t.tid, t.seconds,
                    100.0 * t.seconds / wall);
}

} // namespace

// Enables the host machine and waits for the board to follow. An enable
// that meets the tail of a configuration is carried out once it is through.
bool EnableMachine(HostApiFunctions& api, BoardProcess& board) {
    if (api.mcCntlEnable(0, 1) != 0)
        return false;
    return WaitFor([&] {
        const std::optional<BoardSample> s = board.Sample();
        return s && s->enabled;
    }, Ms(5000));
}

int main(int argc, char** argv) {
    const ParsedBenchOptions parsed =
        ParseBenchOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok) {
        std::fprintf(stderr, "motion_bench: %s\n%s\n", parsed.error.c_str(), kBenchUsage);
        return 2;
    }
    const BenchOptions& options = parsed.options;
    HostTree& tree = HostTree::Get();
    SimCoreClient& core = tree.Core();
    auto& api = core.api;

    BoardProcess board;
    if (!board.Start(std::string(VEXL_STAGE_DIR) + "/boardsim", 3, tree.Dir() + "/ComPorts",
                     tree.Dir() + "/board.sock", tree.Dir() + "/boardsim.log"))
        return Fail("the boardsim program did not come up");
    if (options.replyDelayUs > 0) {
        // Every reply of the run exactly this late, as a USB link delays it.
        const std::optional<std::string> reply =
            board.Ask("latency " + std::to_string(options.replyDelayUs));
        if (!reply || reply->rfind("ok", 0) != 0)
            return Fail("the board refused the reply delay");
    }

    setenv("VEXL_BOX_ANSWERS", "ok", 1);
    // Warnings and worse to the host's log window: the long periods are counted there.
    api.mcProfileWriteInt(0, kSection, "Debug", 2);
    api.mcProfileWriteInt(0, kSection, "DebugDevice", 2);
    api.mcProfileWriteInt(0, "Signal164", "Enabled", 1);
    api.mcProfileWriteInt(0, "Signal164", "ActiveLow", 0);
    api.mcProfileWriteString(0, "Signal164", "Device", "ZentrelUSB");
    api.mcProfileWriteString(0, "Signal164", "Io", "EStop");
    api.mcProfileFlush(0);
    core.sim.ResetMachine();

    if (mcPluginLoad(1) != 0)
        return Fail("mcPluginLoad failed");
    core.sim.AddPlugin(1, kSection, mcPluginMsg, mcPluginAsyncMsg);
    int rc = 1;
    const char* setupError = nullptr;
    vexlControl* control = nullptr;
    if (mcPluginInit(0, 1) != 0) {
        setupError = "mcPluginInit failed";
    } else {
        mcPluginMsg(0, MSG_CONFIG_END, 0, 0);
        auto sampled = [&](auto pred) {
            return WaitFor(
                [&] {
                    const std::optional<BoardSample> s = board.Sample();
                    return s && pred(*s);
                },
                Ms(15000));
        };
        control = frame::Controller(0);
        uint64_t windows = 0;
        if (!sampled([&](const BoardSample& s) { return (windows = s.configWindows) > 0; }))
            setupError = "the configuration never reached the board";
        else if (core.sim.StartMotionDevice(0) != 0)
            setupError = "the plug-in did not start as the motion device";
        // The whole update, not just its CFG: the tick disables the board
        // once more at its end, and an enable in between can be lost.
        else if (!sampled([&](const BoardSample& s) {
                     return s.accel0 > 0 && s.configWindows > windows;
                 }))
            setupError = "the motors' configuration never reached the board";
        else if (!EnableMachine(api, board))
            setupError = "the machine did not enable";
        else if (control == nullptr || control->Device() == nullptr)
            setupError = "no controller or device for instance 0";
    }

    if (setupError != nullptr) {
        std::fprintf(stderr, "motion bench: %s\n", setupError);
        for (const std::string& line : tree.LogSince(0))
            std::fprintf(stderr, "  host log: %s\n", line.c_str());
    } else {
        DidazIraDevice& device = *control->Device();
        McMotorInfo motor0{};
        api.mcMotorGetInfoStruct(0, 0, &motor0);
        const size_t mark = tree.LogMark();
        const uint32_t reenterBefore = control->ReenterCount();
        const uint32_t packetsBefore = device.MovePacketsSent();
        const uint32_t segmentsBefore = device.MoveSegmentsQueued();
        const std::vector<ThreadCpu> threadsBefore = ReadThreadCpu();
        const double boardCpuBefore = ProcessCpuSeconds(board.Pid()).value_or(0.0);
        const std::optional<BoardSample> begin = board.Sample();
        const uint64_t ticksBefore = control->TickWorkTimes().Count();
        const auto cpuStart = Clock::now();

        const JobResult job = RunJob(core, board, options.seconds);

        const double cpuWall = Seconds(Clock::now() - cpuStart);
        const std::vector<ThreadCpu> threadsAfter = ReadThreadCpu();
        const double boardCpu = ProcessCpuSeconds(board.Pid()).value_or(0.0) - boardCpuBefore;
        const uint32_t packets = device.MovePacketsSent() - packetsBefore;
        const uint32_t segments = device.MoveSegmentsQueued() - segmentsBefore;
        const std::optional<BoardSample> end = board.Sample();
        const std::array<int32_t, 4> plannerEnd = PlannerSteps(core);
        int longPeriods = 0;
        const std::vector<std::string> logLines = tree.LogSince(mark);
        for (const std::string& line : logLines)
            longPeriods += line.find("UpdatePollingStats: long period") != std::string::npos;
        const uint32_t reentries = control->ReenterCount() - reenterBefore;
        const uint64_t ticks = control->TickWorkTimes().Count() - ticksBefore;

        const JogResult jog = JogStop(core, board);

        // The stream runs until the board stops, after the feeding ended.
        const double wall = job.idleSeconds;
        const double bytes = 8.0 * packets + 40.0 * segments;
        std::printf("==== motion bench: %d s, reply delay %.3f ms ====\n", options.seconds,
                    double(options.replyDelayUs) / 1000.0);
        std::printf("job: fed %.1f s, planner idle and board stopped after %.1f s%s; %ld G-code "
                    "lines, %ld refused\n",
                    job.feedSeconds, job.idleSeconds, job.wentIdle ? "" : " (NOT STOPPED)",
                    job.lines, job.refused);
        if (job.refused > 0)
            std::printf("  first refusal: %s\n", job.firstRefusal.c_str());
        if (!job.wentIdle) {
            // Where it hangs: the planner's queue, the plug-in's motion state.
            int32_t moves = 0, samples = 0, queued = 0;
            core.sim.PlannerStats(0, &moves, &samples, &queued);
            vexlMotion* motion = control->Motion();
            std::printf("  planner: %d moves done, %d samples, %d queued; host %s, device %s, "
                        "board %s; plug-in motion: last type %d, waiting for a sync %d; board "
                        "queue %d\n",
                        moves, samples, queued, control->HostEnabled() ? "enabled" : "disabled",
                        device.MachineEnabled() ? "enabled" : "disabled",
                        end && end->enabled ? "enabled" : "disabled",
                        motion ? motion->LastExType() : -99, motion ? int(motion->NeedSync()) : -1,
                        end ? end->queue : -1);
        }
        std::printf("stream: %d planner samples, %u segments sent (%.1f/s), %u MOVE packets "
                    "(%.1f/s), %.0f bytes (%.1f kB/s)\n",
                    job.plannerSamples, segments, segments / wall, packets, packets / wall, bytes,
                    bytes / wall / 1000.0);
        bool pass = end.has_value() && job.wentIdle && job.refused == 0;
        if (end) {
            std::printf(
                "board: underruns %llu (goal 0), MOVE refused %llu, fewest free entries %d\n",
                (unsigned long long)end->underruns, (unsigned long long)end->movesRefused,
                end->minFree);
            pass = pass && end->underruns == 0;
            pass = PrintDifference("final step difference", end->positions, plannerEnd) && pass;
        } else {
            std::printf("board: no status at the end\n");
        }
        if (begin && end && ticks > 0) {
            // The plug-in's requests alone: the bench asks on the control socket.
            const double perTick = 1.0 / double(ticks);
            const uint64_t all = end->requests - begin->requests;
            const uint64_t stat = end->statRequests - begin->statRequests;
            const uint64_t move = end->moveRequests - begin->moveRequests;
            const uint64_t outp = end->outpRequests - begin->outpRequests;
            std::printf("link: %llu requests over %llu ticks, %.2f a tick (STAT %.2f, MOVE %.2f, "
                        "OUTP %.2f, other %.2f)\n",
                        (unsigned long long)all, (unsigned long long)ticks, all * perTick,
                        stat * perTick, move * perTick, outp * perTick,
                        (all - stat - move - outp) * perTick);
        }
        std::printf("queue depth (entries, every %lld ms from the first queued): min %d, mean "
                    "%.1f, max %d over %ld samples\n",
                    (long long)kSamplePeriod.count(), job.queue.min,
                    job.queue.samples ? job.queue.sum / double(job.queue.samples) : 0.0,
                    job.queue.max, job.queue.samples);
        const TickTiming& work = control->TickWorkTimes();
        std::printf("tick work time (whole run): p50 %.3f ms, p99 %.3f ms, max %.3f ms; "
                    "re-entries %u, periods over 60 ms %d\n",
                    work.PercentileMicros(0.5) / 1000.0, work.PercentileMicros(0.99) / 1000.0,
                    work.MaxMicros() / 1000.0, reentries, longPeriods);
        // The plug-in's own link health, as its diagnostics window shows it.
        std::printf("link health (the plug-in's):\n");
        std::string health = control->LinkHealthText();
        for (size_t at = 0; at < health.size();) {
            const size_t lineEnd = std::min(health.find('\n', at), health.size());
            std::printf("  %s\n", health.substr(at, lineEnd - at).c_str());
            at = lineEnd + 1;
        }

        const CpuSplit split = SplitThreadCpu(threadsBefore, threadsAfter, "vexl-");
        std::printf("CPU over the job's %.1f s (%% of one core):\n", cpuWall);
        std::printf("  plug-in threads: %.2f s (%.1f %%)\n", split.ownedSeconds,
                    100.0 * split.ownedSeconds / cpuWall);
        PrintThreads(split.owned, cpuWall);
        std::printf("  host stand-in and benchmark: %.2f s (%.1f %%)\n", split.otherSeconds,
                    100.0 * split.otherSeconds / cpuWall);
        PrintThreads(split.others, cpuWall);
        if (split.gone > 0)
            std::printf("  (%d threads ended during the job, not counted)\n", split.gone);
        std::printf("  board stand-in (boardsim, another process): %.2f s (%.1f %%)\n", boardCpu,
                    100.0 * boardCpu / cpuWall);

        if (jog.ran) {
            const double decelMs = 1000.0 * motor0.maxVelocity / motor0.maxAccel;
            const double bound = decelMs + kJogLookaheadMs + kTwoTicksMs;
            std::printf("jog stop: X at 100 %% (%.0f steps/s), the board's X last moved %.1f ms "
                        "after JogStop%s%s; bound %.0f ms (deceleration %.0f + jog lookahead "
                        "%.0f + 2 ticks %.0f): %s\n",
                        motor0.maxVelocity, jog.stopMs, jog.settled ? "" : " (NOT SETTLED)",
                        jog.moved ? "" : " (X NEVER MOVED)", bound, decelMs, kJogLookaheadMs,
                        kTwoTicksMs, jog.stopMs <= bound ? "within" : "OVER");
            pass = PrintDifference("jog end difference", jog.board, jog.planner) && pass;
            pass = pass && jog.moved;
        } else {
            std::printf("jog stop: the jog was refused\n");
            pass = false;
        }
        const size_t shown = std::min<size_t>(logLines.size(), 10);
        std::printf("host log during the job: %zu lines%s\n", logLines.size(),
                    shown ? ", the first:" : "");
        for (size_t i = 0; i < shown; ++i)
            std::printf("  %s\n", logLines[i].c_str());
        std::printf("result: %s\n", pass ? "PASS" : "FAIL");
        rc = pass ? 0 : 1;
    }
    mcPluginCleanup(0);
    mcPluginUnload();
    board.Stop();
    return rc;
}
