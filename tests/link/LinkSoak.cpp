// Soak and timing of the link against the board stand-in, outside the test
// suite: a loop polls like the 15 ms tick (OUTP then STAT) while the board
// spoils replies, and every failure must be recovered. Then an undisturbed
// run measures the exchange.
//   link_soak [--seconds N] [--bench-seconds N] [--one-in K]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "BoardSim.h"
#include "ComNameRegistry.h"
#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "HostTree.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// CPU time of the whole process in seconds, from CLOCK_PROCESS_CPUTIME_ID, so it can be set
// against wall time.
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Sorts a copy and takes the nearest rank, index round(p*(n-1)) capped at n-1. For 1000 values, p
// 0.99 gives 989.01 + 0.5, so index 989, and p 1.0 gives the maximum. No values give 0.
double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// Counts for one Poll run. latencyMs holds only the times of good updates.
struct PollStats {
    long ticks = 0, updates = 0, okUpdates = 0, failedUpdates = 0, skipped = 0;
    long lostSync = 0, noDevice = 0, syncd = 0;
    // The longest time from the end of one good update to the start of the next. The first gap
    // counts from the start of Poll.
    double longestOutageMs = 0;
    std::vector<double> latencyMs;
};

// Polls like the tick for `duration`; false if the link stayed down too long.
bool Poll(DidazIraDevice& device, std::chrono::seconds duration, PollStats& stats) {
    auto start = Clock::now();
    auto next = start;
    auto lastOk = start;
    while (Clock::now() - start < duration) {
        // Ticks follow a fixed 15 ms schedule from the start, so the time spent in updates does
        // not push later ticks back.
        next += 15ms;
        std::this_thread::sleep_until(next);
        // A tick more than 15 ms late moves the schedule to now. After a 50 ms stall, for example,
        // the missed ticks are dropped instead of run back to back.
        if (Clock::now() > next + 15ms)
            next = Clock::now();  // overran: skip, never burst
        ++stats.ticks;
        // Read once per tick, and that one value serves both the counts and the choice below.
        int state = device.GetCommsStatus();
        stats.lostSync += state == CommsLostSync;
        stats.noDevice += state == CommsNoDevice;
        stats.syncd += state == CommsSyncd;
        // In these three states no update is tried, as the real tick does.
        if (state == CommsError || state == CommsLostSync || state == CommsNoDevice) {
            ++stats.skipped;
        } else {
            auto t0 = Clock::now();
            bool ok = device.pgdUpdate();
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            ++stats.updates;
            if (ok) {
                ++stats.okUpdates;
                stats.latencyMs.push_back(ms);
                double gap = std::chrono::duration<double, std::milli>(t0 - lastOk).count();
                stats.longestOutageMs = std::max(stats.longestOutageMs, gap);
                lastOk = Clock::now();
            } else {
                ++stats.failedUpdates;
            }
        }
        // A link that stays down this long is a hang, not a recovery.
        if (Clock::now() - lastOk > 30s)
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int soakSeconds = 60, benchSeconds = 20, oneIn = 50;
    // Options are read in pairs, so a last option without a value is ignored, unknown names are
    // skipped, and atoi gives 0 for text that is not a number.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds"))
            soakSeconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--bench-seconds"))
            benchSeconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--one-in"))
            oneIn = std::atoi(argv[i + 1]);
    }
    HostTree& tree = HostTree::Get();
    std::string comDir = tree.Dir() + "/ComPorts";
    // The board and the device look up COM names in the same directory of the host tree.
    platform::ComNameRegistry::SetDefaultDirectory(comDir);
    vexlLog::Open(LOG_ERROR, LOGDEV_FILE, 0);

    boardsim::BoardConfig config;
    config.comDirectory = comDir;
    boardsim::BoardSim board(config);
    if (board.StartSerial(4) != 0) {
        std::fprintf(stderr, "cannot start the board\n");
        return 2;
    }
    DidazIraDevice device;
    if (device.connect("COM4") != 0) {
        std::fprintf(stderr, "cannot connect\n");
        return 2;
    }

    // Soak: one reply in `oneIn` cut short, one in ten times that dropped.
    boardsim::FaultSpec truncate;
    truncate.kind = boardsim::FaultKind::Truncate;
    truncate.oneIn = oneIn;
    boardsim::FaultSpec drop;
    drop.kind = boardsim::FaultKind::Drop;
    // With the default oneIn of 50, one reply in 50 is cut short and one in 500 is dropped.
    drop.oneIn = oneIn * 10;
    board.InjectFault(truncate);
    board.InjectFault(drop);
    PollStats soak;
    double cpu0 = CpuSeconds();
    auto t0 = Clock::now();
    bool alive = Poll(device, std::chrono::seconds(soakSeconds), soak);
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    double cpu = CpuSeconds() - cpu0;
    // Faults are cleared before the bench, so the bench measures an undisturbed link.
    board.ClearFaults();
    boardsim::Counters counters = board.GetCounters();
    std::printf("soak: %d s, faults one in %d (truncate) and one in %d (drop)\n", soakSeconds,
                oneIn, oneIn * 10);
    std::printf("  ticks %ld, updates %ld (ok %ld, failed %ld), ticks skipped in comm error %ld\n",
                soak.ticks, soak.updates, soak.okUpdates, soak.failedUpdates, soak.skipped);
    std::printf("  board: requests %llu, replies %llu, faults applied %llu\n",
                (unsigned long long)counters.requests, (unsigned long long)counters.replies,
                (unsigned long long)counters.faultsApplied);
    std::printf("  link states: lost sync %ld, no device %ld, sync'd (recovered) %ld; longest gap between good updates %.0f ms\n",
                soak.lostSync, soak.noDevice, soak.syncd, soak.longestOutageMs);
    // CPU as a share of wall time: 1.2 s of CPU over 60 s prints 2.0%.
    std::printf("  process CPU %.2f s over %.1f s wall (%.1f%%)\n", cpu, wall, 100 * cpu / wall);

    // Let the last recovery finish, then measure an undisturbed exchange.
    for (int i = 0; i < 400 && device.GetCommsStatus() != CommsOK; ++i)
        std::this_thread::sleep_for(15ms);
    PollStats bench;
    cpu0 = CpuSeconds();
    t0 = Clock::now();
    // Whether the bench run stayed alive is not kept; only the soak run's result counts.
    Poll(device, std::chrono::seconds(benchSeconds), bench);
    wall = std::chrono::duration<double>(Clock::now() - t0).count();
    cpu = CpuSeconds() - cpu0;
    std::printf("bench: %d s of OUTP+STAT every 15 ms: %ld updates, %ld failed\n", benchSeconds,
                bench.updates, bench.failedUpdates);
    std::printf("  OUTP+STAT exchange: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
                Percentile(bench.latencyMs, 0.50), Percentile(bench.latencyMs, 0.99),
                Percentile(bench.latencyMs, 1.0));
    std::printf("  process CPU %.2f s over %.1f s wall (%.1f%%)\n", cpu, wall, 100 * cpu / wall);

    bool recovered = device.GetCommsStatus() == CommsOK && !device.IsCommError();
    // The soak must have seen failed updates and at least one Sync'd state, so a run in which no
    // fault ever hit does not pass.
    bool failuresSeen = soak.failedUpdates > 0 && soak.syncd > 0;
    std::printf("result: %s\n", alive && recovered && failuresSeen ? "PASS" : "FAIL");
    // Returns 0 on PASS and 1 on FAIL; 2 is returned earlier when the board or the link cannot be
    // set up.
    return alive && recovered && failuresSeen ? 0 : 1;
}
