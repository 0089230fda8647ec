// What the serial transport costs: the processor time a receive uses while it
// waits for a board that says nothing, and the round trip of a 12-byte
// request and its 8-byte reply over a pseudo-terminal, with the board played
// by a thread that answers every request.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ComNameRegistry.h"
#include "FrameCodec.h"
#include "vexVCOM.h"

namespace {

// Reads the CPU time of the whole process, so work done on any of its threads during the measured
// span is counted, not only the calling thread's.
double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Monotonic clock, unaffected by changes to the system time; the difference of two readings gives
// elapsed seconds for the manual iteration time and the latency samples.
double WallSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A pseudo-terminal published as COM5 in a temp directory, and a transport
// opened on it.
class Link {
public:
    // Steps in order: a private temp directory, a master pseudo-terminal with its slave granted
    // and unlocked, the slave's path published as COM5, then the transport opened by that name.
    // Any failed step returns early with ok_ still false, which each benchmark turns into a skip.
    Link() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vexl-bench-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so pattern.data() is passed and dir_ is taken only
        // after it succeeds.
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        dir_ = pattern;
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
            ptsname_r(master_, name, sizeof name) != 0)
            return;
        // The registry's default directory is pointed at the temp directory before publishing and
        // opening; the destructor sets it back to empty.
        platform::ComNameRegistry::SetDefaultDirectory(dir_);
        if (platform::ComNameRegistry().Publish("COM5", name) != 0)
            return;
        // The port string is the name followed by the baud rate after the colon; only a return of
        // 0 counts as success.
        ok_ = vcom_.OpenComms("COM5:115200") == 0;
    }
    // The transport is disconnected before the master closes. remove_all takes an error_code, so a
    // failed delete does not throw out of the destructor.
    ~Link() {
        vcom_.Disconnect();
        if (master_ >= 0)
            ::close(master_);
        platform::ComNameRegistry::SetDefaultDirectory("");
        std::error_code ec;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ec);
    }

    bool Ok() const { return ok_; }
    // The board's end of the pseudo-terminal handed to EchoBoard; it is -1 when posix_openpt
    // failed.
    int Master() const { return master_; }
    vexVCOM& Vcom() { return vcom_; }

private:
    std::string dir_;
    int master_ = -1;
    bool ok_ = false;
    vexVCOM vcom_;
};

// Answers every complete request frame with the frame of an 8-byte reply.
void EchoBoard(int master, const std::atomic<bool>& stop) {
    // Collects up to 264 bytes per packet, the same size as the buffers the benchmarks receive
    // into.
    framing::Decoder decoder(264);
    std::vector<uint8_t> reply;
    const uint8_t ack[8] = {'E', 'C', 'H', 'O', 0, 0, 0, 0};
    // The reply frame is built once, so each complete request costs only a single write.
    framing::Encode(ack, sizeof ack, reply);
    uint8_t buf[512];
    while (!stop) {
        pollfd pfd{master, POLLIN, 0};
        // The 50 ms poll limit bounds how long the loop takes to see stop; a timeout or poll error
        // simply loops again.
        if (::poll(&pfd, 1, 50) <= 0)
            continue;
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i) {
            // Bytes are fed one at a time, so several requests in one read each get a reply, and a
            // request split across reads completes on a later read.
            if (decoder.Feed(buf[i]) == framing::Decoder::Event::Complete) {
                // A short or failed write ends the thread, and the benchmark's next receive fails
                // its length check.
                if (::write(master, reply.data(), reply.size()) != ssize_t(reply.size()))
                    return;
            }
        }
    }
}

// CPU seconds the process spends while Receive waits out its limit on a board that never writes. A
// wait that sleeps gives a ratio near 0; one that spins on a core gives about 1.
void BM_IdleReceiveCpu(benchmark::State& state) {
    Link link;
    if (!link.Ok()) {
        state.SkipWithError("cannot set up the pseudo-terminal link");
        return;
    }
    uint8_t buf[264];
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const double cpu0 = ProcessCpuSeconds();
        const double wall0 = WallSeconds();
        const int n = link.Vcom().Receive(buf, int(sizeof buf), 2.0);
        const double wallUsed = WallSeconds() - wall0;
        cpu += ProcessCpuSeconds() - cpu0;
        wall += wallUsed;
        // With UseManualTime the reported iteration time is this measured wait, not the
        // framework's own clock.
        state.SetIterationTime(wallUsed);
        // -1 is the only result accepted from a silent board.
        if (n != -1)
            state.SkipWithError("a silent board delivered a packet");
    }
    state.counters["wait_s"] = wall;
    state.counters["cpu_s"] = cpu;
    // The guard avoids dividing by zero when nothing was waited. Example: 0.003 CPU s over 6.0 s
    // waited gives 0.0005.
    state.counters["cpu_s_per_wait_s"] = wall > 0 ? cpu / wall : 0;
    std::printf("idle receive: %.6f CPU seconds per waiting second (%.3f s waited)\n",
                wall > 0 ? cpu / wall : 0, wall);
}
BENCHMARK(BM_IdleReceiveCpu)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Each iteration is one Send of the 12-byte request plus the Receive of EchoBoard's 8-byte reply.
// The samples give the median and the 99th percentile in microseconds.
void BM_RequestReplyRoundTrip(benchmark::State& state) {
    Link link;
    if (!link.Ok()) {
        state.SkipWithError("cannot set up the pseudo-terminal link");
        return;
    }
    std::atomic<bool> stop{false};
    // std::cref makes the thread share this flag; std::thread otherwise copies its arguments and
    // the thread would never see stop.
    std::thread board(EchoBoard, link.Master(), std::cref(stop));
    const uint8_t request[12] = {'E', 'C', 'H', 'O', 1, 0, 0, 0, 0x10, 0x20, 0x30, 0x40};
    uint8_t reply[264];
    std::vector<double> micros;
    // Reserving keeps vector growth out of the timed loop for up to 100000 samples.
    micros.reserve(100000);
    for (auto _ : state) {
        const double t0 = WallSeconds();
        if (link.Vcom().Send(request, int(sizeof request)) != 12 ||
            link.Vcom().Receive(reply, int(sizeof reply), 2.0) != 8) {
            state.SkipWithError("round trip failed");
            break;
        }
        micros.push_back((WallSeconds() - t0) * 1e6);
    }
    // The board is stopped and joined before Link's destructor closes the master it reads from.
    stop = true;
    board.join();
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    // For even counts this is the upper middle element: 4 samples give index 2.
    const double p50 = micros[micros.size() / 2];
    // The min keeps the index in range. With 100 samples the index is 99 and with 50 it is 49,
    // both the last element.
    const double p99 = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["p50_us"] = p50;
    state.counters["p99_us"] = p99;
}
BENCHMARK(BM_RequestReplyRoundTrip)->MinTime(2.0)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
