// The polling tick measured over a long run: the plug-in in this process with
// the host stand-in's core, enabled, against the boardsim program on a
// pseudo-terminal whose inputs keep moving. Prints the tick's work time, the
// re-entries, the long periods and the CPU this process used.
//   tick_bench [SECONDS]   (default 60)
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "DidazIraDevice.h"
#include "HostTree.h"
#include "LogRecorder.h"
#include "PacketRecorder.h"
#include "PluginEntryPoints.h"
#include "PluginState.h"
#include "StatusRecorder.h"
#include "vexlControl.h"

namespace {

// Adds user and system CPU time, seconds plus microseconds over 1e6, into one double. The bench
// takes the difference of two calls, so only time spent between them counts.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One command to the board's control socket; its answer line.
std::string BoardCommand(const std::string& socketPath, const std::string& command) {
    // Any failure in connect or write gives an empty answer. The socket is closed on every path.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // snprintf cuts a path longer than sun_path and always ends it with a terminator.
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        std::string line = command + "\n";
        if (write(fd, line.data(), line.size()) == ssize_t(line.size())) {
            char c;
            // Reads one byte at a time up to the first newline or the end of the stream. The
            // newline is not kept.
            while (read(fd, &c, 1) == 1 && c != '\n')
                answer += c;
        }
    }
    close(fd);
    return answer;
}

// True when stat succeeds, whatever kind of file the path names.
bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// What recording costs on the tick, measured apart from the link's own
// waits (which dominate the tick's wall time on a busy machine): each
// recorder's call timed over many calls, times the calls a tick makes.
void PrintRecorderCost(double packetsPerTick) {
    // Each call is repeated 200000 times, so the clock's resolution disappears into the per-call
    // average.
    constexpr int kCalls = 200000;
    // Recording is forced on so the log line cost is measured even under --no-recorder. The
    // earlier state is restored at the end.
    const bool was = vexlLogRecorder::Enabled();
    vexlLogRecorder::SetEnabled(true);
    // Times kCalls calls of the given lambda and returns the mean nanoseconds per call. The loop
    // index is passed so calls can vary.
    auto perCall = [](auto&& call) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            call(i);
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                   .count() /
               kCalls;
    };
    auto packets = std::make_unique<PacketRecorder>();
    // An 88-byte packet beginning with STAT and zeros after it. The recorded direction alternates
    // with the parity of i.
    uint8_t stat[88] = {'S', 'T', 'A', 'T'};
    const double packetNs = perCall([&](int i) { packets->Record(stat, sizeof stat, i % 2 == 0); });
    StatusRecorder statuses;
    StatusSnapshot status;
    status.valid = true;
    const double statusNs = perCall([&](int) { statuses.Record(status); });
    char line[1024];
    const double lineNs = perCall([&](int i) {
        snprintf(line, sizeof line, "Packet received '%s', sts %d%s, len %d", "STAT", 0, "",
                 88 + i % 2);
        vexlLogRecorder::Record(6, line);
    });
    // Per tick: the packets both ways, one status, and about one log line
    // per packet (the PACKET level's) plus a few.
    const double tickNs = packetsPerTick * packetNs + statusNs + (packetsPerTick + 3) * lineNs;
    printf("recorder cost: packet %.0f ns, status %.0f ns, log line %.0f ns per call; "
           "%.1f packets a tick: %.4f ms per tick\n",
           packetNs, statusNs, lineNs, packetsPerTick, tickNs / 1e6);
    vexlLogRecorder::SetEnabled(was);
}

} // namespace

int main(int argc, char** argv) {
    // tick_bench [SECONDS] [--no-recorder]: the recorders of the incident
    // reports off, to see what they cost.
    int seconds = 60;
    bool recorder = true;
    // Any argument other than --no-recorder is read as the run length. A non-numeric or zero value
    // becomes 1 second through max.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--no-recorder")
            recorder = false;
        else
            seconds = std::max(1, atoi(argv[i]));
    }
    vexlLogRecorder::SetEnabled(recorder);
    HostTree& tree = HostTree::Get();
    const std::string comDir = tree.Dir() + "/ComPorts";
    const std::string control = tree.Dir() + "/board.sock";
    mkdir(comDir.c_str(), 0755);
    // The child replaces itself with the boardsim program, serving COM3 under comDir and a control
    // socket. If exec fails, it exits with 127.
    pid_t board = fork();
    if (board == 0) {
        std::string program = std::string(VEXL_STAGE_DIR) + "/boardsim";
        execl(program.c_str(), "boardsim", "--com", "3", "--com-dir", comDir.c_str(), "--control",
              control.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Waits at most 100 times 50 ms, about 5 s, for both the COM3 entry and the control socket.
    // The bench goes on even if they never appear.
    for (int i = 0; i < 100 && !(Exists(comDir + "/COM3") && Exists(control)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    setenv("VEXL_BOX_ANSWERS", "ok", 1);
    auto& api = tree.Core().api;
    // Warnings and worse to the host's log window: the long periods are counted there.
    api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "Debug", 2);
    api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "DebugDevice", 2);
    // Host signal 1 is enabled on the plug-in's Input2, so toggling input bit 0x2 on the board
    // changes an enabled host signal.
    api.mcProfileWriteInt(0, "Signal1", "Enabled", 1);
    api.mcProfileWriteString(0, "Signal1", "Device", "ZentrelUSB");
    api.mcProfileWriteString(0, "Signal1", "Io", "Input2");

    int rc = 1;
    // Only a successful load runs the bench. Otherwise rc stays 1.
    if (mcPluginLoad(1) == 0) {
        tree.Core().sim.AddPlugin(1, "VEXL-Zentrel-USB", mcPluginMsg, mcPluginAsyncMsg);
        mcPluginInit(0, 1);
        mcPluginMsg(0, MSG_CONFIG_END, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        api.mcCntlEnable(0, 1);
        vexlControl* control0 = frame::Controller(0);
        // The baselines are taken after enabling, so ticks, re-entries, CPU and log lines cover
        // only the measured loop.
        size_t mark = tree.LogMark();
        uint32_t reenterBefore = control0 ? control0->ReenterCount() : 0;
        uint64_t ticksBefore = control0 ? control0->TickWorkTimes().Count() : 0;
        double cpuBefore = CpuSeconds();
        auto start = std::chrono::steady_clock::now();
        int toggles = 0;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
            // The inputs alternate between 0x0 and 0x2 about every 100 ms, roughly 600 changes in
            // the default 60 s.
            BoardCommand(control, std::string("inputs ") + (toggles % 2 ? "0x2" : "0x0"));
            ++toggles;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double cpu = CpuSeconds() - cpuBefore;
        int longPeriods = 0;
        for (const std::string& line : tree.LogSince(mark))
            longPeriods += line.find("UpdatePollingStats: long period") != std::string::npos;
        if (control0 != nullptr) {
            const TickTiming& work = control0->TickWorkTimes();
            bool enabled = control0->HostEnabled();
            printf("tick bench: %.1f s, host %s, %llu ticks, %d input changes, recorder %s\n", wall,
                   enabled ? "enabled" : "NOT enabled",
                   (unsigned long long)(work.Count() - ticksBefore), toggles,
                   recorder ? "on" : "off");
            printf("tick work time: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
                   work.PercentileMicros(0.5) / 1000.0, work.PercentileMicros(0.99) / 1000.0,
                   work.MaxMicros() / 1000.0);
            printf("re-entries %u, periods over 60 ms %d, period mean %.2f ms, max %.2f ms\n",
                   control0->ReenterCount() - reenterBefore, longPeriods,
                   control0->AllPollStats().Mean(), control0->AllPollStats().Max());
            printf("host process CPU: %.2f s in %.1f s = %.2f %% of one core\n", cpu, wall,
                   100.0 * cpu / wall);
            if (DidazIraDevice* device = control0->Device()) {
                printf("recorder memory: log lines %zu bytes, packets %zu bytes, status %zu "
                       "bytes\n",
                       vexlLogRecorder::BytesHeld(), device->Recorder().BytesHeld(),
                       StatusRecorder::BytesHeld());
                const uint64_t ticks = work.Count() - ticksBefore;
                // Round trips per tick. PrintRecorderCost gets twice that, one packet each way per
                // exchange.
                const double exchanges =
                    double(device->Recorder().RoundTripsSinceStart().count) / double(ticks);
                PrintRecorderCost(2.0 * exchanges);
            }
            // The exit code is 0 only when the host reported the controller enabled.
            rc = enabled ? 0 : 1;
        }
        mcPluginCleanup(0);
        mcPluginUnload();
    }
    // The board process is stopped and reaped after a failed load as well as after a run.
    kill(board, SIGTERM);
    waitpid(board, nullptr, 0);
    return rc;
}
