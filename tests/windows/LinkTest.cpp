// The link through the Windows serial layer, against the board stand-in on a
// COM port (under Wine: a dosdevices link to the stand-in's pseudo-terminal).
// Connects by COM name, reads the identity (INFO) and status (STAT), sends
// outputs (OUTP), enables and disables, then polls on the periodic timer at
// 15 ms like the plug-in's tick: first undisturbed, for the timer's
// statistics, then until a reply that the driving script has the board drop
// is recovered.
//   windows_link_test COMn [--poll-seconds N] [--recover-seconds N]
// Prints one PASS or FAIL line per check and "RESULT: N passed, N failed".
#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <wx/init.h>

#include "CheckLines.h"
#include "Clock.h"
#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "PeriodicTimer.h"

namespace {

constexpr uint32_t kPollMs = 15;
constexpr uint32_t kOutputBits = 0x81;

using checklines::Check;

// What the polling ticks saw, written by the timer thread only while it runs.
struct PollRecord {
    std::vector<int64_t> tickNs;
    int updates = 0;
    int okUpdates = 0;
    int failedUpdates = 0;
    int skipped = 0;            // ticks while the link was being recovered
    bool okAfterFailure = false; // an update went through after one failed
};

// One tick as the plug-in's: skip while the link is down, else OUTP and STAT.
void Tick(DidazIraDevice& device, PollRecord& record) {
    record.tickNs.push_back(platform::MonotonicNs());
    const int state = device.GetCommsStatus();
    if (state == CommsError || state == CommsLostSync || state == CommsNoDevice) {
        ++record.skipped;
        return;
    }
    ++record.updates;
    if (device.pgdUpdate()) {
        ++record.okUpdates;
        if (record.failedUpdates > 0)
            record.okAfterFailure = true;
    } else {
        ++record.failedUpdates;
    }
}

// Runs the tick on the timer until done() or the time is up; the overruns.
template <class Done>
uint64_t Poll(DidazIraDevice& device, PollRecord& record, int seconds, Done done) {
    platform::PeriodicTimer timer("link-tick");
    std::atomic<bool> finished{false};
    const bool started = timer.Start(kPollMs, [&] {
        Tick(device, record);
        if (done(record))
            finished = true;
    });
    if (!started)
        return 0;
    const int64_t endNs = platform::MonotonicNs() + int64_t(seconds) * 1000000000;
    while (!finished && platform::MonotonicNs() < endNs)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    timer.Stop();
    return timer.Overruns();
}

void PrintTimerStatistics(const PollRecord& record, uint64_t overruns) {
    if (record.tickNs.size() < 2) {
        std::printf("timer: fewer than two ticks\n");
        return;
    }
    std::vector<double> periods;
    for (size_t i = 1; i < record.tickNs.size(); ++i)
        periods.push_back(double(record.tickNs[i] - record.tickNs[i - 1]) / 1e6);
    double sum = 0;
    for (double p : periods)
        sum += p;
    std::sort(periods.begin(), periods.end());
    const double mean = sum / double(periods.size());
    const double p99 = periods[std::min(periods.size() - 1, size_t(double(periods.size()) * 0.99))];
    std::printf("timer: %zu ticks at %u ms: period mean %.3f ms, min %.3f, p99 %.3f, max %.3f, "
                "overruns %" PRIu64 "\n",
                record.tickNs.size(), kPollMs, mean, periods.front(), p99, periods.back(),
                overruns);
    std::printf("updates: %d (ok %d, failed %d), ticks skipped while recovering %d\n",
                record.updates, record.okUpdates, record.failedUpdates, record.skipped);
    std::fflush(stdout);
}

int ArgValue(int argc, char** argv, const char* name, int fallback) {
    for (int i = 2; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strncmp(argv[1], "COM", 3) != 0) {
        std::fprintf(stderr, "usage: %s COMn [--poll-seconds N] [--recover-seconds N]\n",
                     argv[0]);
        return 2;
    }
    const std::string port = argv[1];
    const int pollSeconds = std::clamp(ArgValue(argc, argv, "--poll-seconds", 3), 1, 60);
    const int recoverSeconds = std::clamp(ArgValue(argc, argv, "--recover-seconds", 15), 1, 120);

    // The device's threads are the toolkit's.
    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "cannot initialise the toolkit\n");
        return 2;
    }
    vexlLog::Open(LOG_DEBUG, LOGDEV_DEBUGAPI, -1);

    DidazIraDevice device;
    const int rc = device.connect(port);
    Check(rc == 0, "connect " + port + " (result " + std::to_string(rc) + ")");
    if (rc != 0) {
        return checklines::Finish();
    }
    int fw[3] = {};
    device.GetFirmwareVersion(fw);
    std::printf("INFO: type %d, S/N '%s', firmware %d.%d.%d, PCB rev %d\n", device.GetDeviceType(),
                device.GetSerialNumber().c_str(), fw[0], fw[1], fw[2], device.GetPcbRev());
    Check(device.GetDeviceType() >= 0 && !device.GetSerialNumber().empty(), "INFO identity read");

    Check(device.pgdGetStatus(), "STAT read");
    const StatusSnapshot status = device.GetStatus();
    std::printf("STAT: inputs 0x%08" PRIX32 ", positions %" PRId32 " %" PRId32 " %" PRId32
                " %" PRId32 "\n",
                status.inputs, status.positions[0], status.positions[1], status.positions[2],
                status.positions[3]);
    Check(status.valid, "STAT snapshot valid");

    device.SetOutputBits(kOutputBits);
    Check(device.pgdUpdate(), "OUTP 0x81 sent with the update");

    Check(device.SetMachineEnable(true, DidazIraDevice::EnabNoCmd) == 0, "enable");
    Check(device.SetMachineEnable(false, DidazIraDevice::EnabNoCmd) == 0, "disable");

    PollRecord steady;
    const uint64_t steadyOverruns = Poll(device, steady, pollSeconds, [](const PollRecord&) {
        return false;
    });
    PrintTimerStatistics(steady, steadyOverruns);
    Check(steady.failedUpdates == 0 && steady.okUpdates > 0, "polling at 15 ms, no failed update");

    // The script drops the board's next reply when it reads this line.
    std::printf("DROP-NOW\n");
    std::fflush(stdout);
    PollRecord faulty;
    const uint64_t faultyOverruns =
        Poll(device, faulty, recoverSeconds,
             [](const PollRecord& r) { return r.okAfterFailure && r.okUpdates >= 3; });
    PrintTimerStatistics(faulty, faultyOverruns);
    Check(faulty.failedUpdates >= 1, "a dropped reply failed an update");
    Check(faulty.okAfterFailure, "the link recovered and updates went through again");
    std::printf("link state after recovery: %d\n", device.GetCommsStatus());

    device.Disconnect();
    vexlLog::Close();
    return checklines::Finish();
}
