// The Windows platform layer alone, without the toolkit or the device layer:
// the COM name through QueryDosDevice, the serial port against the board
// stand-in (an exclusive open, raw framed requests, the wait's bound, a
// dropped reply and the next exchange), the error texts and the periodic
// timer at 15 ms (its period's p50, p99, max and overruns).
//   windows_serial_probe COMn [--timer-seconds N]
// Prints one PASS or FAIL line per check and "RESULT: N passed, N failed";
// prints "DROP-NOW" when the driving script is to drop the board's next reply.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CheckLines.h"
#include "Clock.h"
#include "ComNameRegistry.h"
#include "FrameCodec.h"
#include "PeriodicTimer.h"
#include "Protocol.h"
#include "SerialPort.h"
#include "SystemError.h"

namespace {

using checklines::Check;

double MsSince(int64_t startNs) {
    return double(platform::MonotonicNs() - startNs) / 1e6;
}

// Sends a bare request and waits up to waitMs for a whole reply frame:
// 1 with the packet, 0 when none came, -1 on a port failure.
int Exchange(platform::SerialPort& port, const char (&code)[5], int waitMs,
             std::vector<uint8_t>* reply) {
    uint8_t packet[proto::kHeaderSize] = {};
    std::memcpy(packet, code, 4);
    std::vector<uint8_t> frame;
    framing::Encode(packet, sizeof packet, frame);
    if (port.Write(frame.data(), frame.size(), nullptr) != 0)
        return -1;
    framing::Decoder decoder(proto::kMaxPacket);
    const int64_t endNs = platform::MonotonicNs() + int64_t(waitMs) * 1000000;
    for (;;) {
        const int64_t leftMs = (endNs - platform::MonotonicNs()) / 1000000;
        if (leftMs <= 0)
            return 0;
        const int ready = port.WaitReadable(int(leftMs));
        if (ready <= 0)
            return ready;
        uint8_t bytes[proto::kMaxPacket];
        size_t got = 0;
        if (port.Read(bytes, sizeof bytes, &got) != 0)
            return -1;
        for (size_t i = 0; i < got; ++i) {
            if (decoder.Feed(bytes[i]) == framing::Decoder::Event::Complete) {
                *reply = decoder.Packet();
                return 1;
            }
        }
    }
}

bool Replied(int result, const std::vector<uint8_t>& reply, const char (&code)[5]) {
    return result == 1 && reply.size() >= proto::kHeaderSize &&
           std::memcmp(reply.data(), code, 4) == 0;
}

void TimerStatistics(int seconds) {
    std::vector<int64_t> ticks;
    ticks.reserve(size_t(seconds) * 100);
    platform::PeriodicTimer timer("probe-tick");
    timer.Start(15, [&ticks] {
        if (ticks.size() < ticks.capacity())
            ticks.push_back(platform::MonotonicNs());
    });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    timer.Stop();
    std::vector<double> periods;
    for (size_t i = 1; i < ticks.size(); ++i)
        periods.push_back(double(ticks[i] - ticks[i - 1]) / 1e6);
    Check(periods.size() > size_t(seconds) * 50, "the timer ticked about every 15 ms");
    if (periods.empty())
        return;
    double sum = 0;
    for (double p : periods)
        sum += p;
    std::sort(periods.begin(), periods.end());
    std::printf("timer: %zu ticks: period mean %.3f ms, min %.3f, p50 %.3f, p99 %.3f, max %.3f, "
                "overruns %" PRIu64 "\n",
                ticks.size(), sum / double(periods.size()), periods.front(),
                periods[size_t(double(periods.size() - 1) * 0.5)],
                periods[size_t(double(periods.size() - 1) * 0.99)], periods.back(),
                timer.Overruns());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s COMn [--timer-seconds N]\n", argv[0]);
        return 2;
    }
    int timerSeconds = 3;
    if (argc >= 4 && std::strcmp(argv[2], "--timer-seconds") == 0)
        timerSeconds = std::clamp(std::atoi(argv[3]), 1, 600);
    const std::string name = argv[1];
    platform::ComNameRegistry registry;
    const std::string device = registry.QueryDevice(name);
    std::printf("%s is '%s', opened as '%s'\n", name.c_str(), device.c_str(),
                registry.DevicePath(name).c_str());
    Check(!device.empty(), "QueryDosDevice names a device");
    Check(registry.QueryDevice("COM98").empty(), "no device behind an unused name");

    platform::SerialPort port;
    int rc = port.Open(registry.DevicePath(name).c_str());
    Check(rc == 0, "open (" + platform::SystemErrorText(rc) + ")");
    rc = port.Configure(115200, 8, platform::Parity::None, 1);
    Check(rc == 0, "115200 8N1 (" + platform::SystemErrorText(rc) + ")");
    Check(port.Configure(12345, 8, platform::Parity::None, 1) != 0, "an odd baud rate refused");
    {
        // Windows opens a COM port for one handle at a time (access denied for
        // the second); Wine lets a second handle open it. Said, not checked.
        platform::SerialPort second;
        const int again = second.Open(registry.DevicePath(name).c_str());
        const std::string said =
            again == 0 ? "allowed (not exclusive: Wine)"
                       : "refused, exclusive (" + platform::SystemErrorText(again) + ")";
        std::printf("second open while open: %s\n", said.c_str());
    }

    int64_t start = platform::MonotonicNs();
    const int idle = port.WaitReadable(200);
    const double idleMs = MsSince(start);
    std::printf("idle wait: %d after %.1f ms\n", idle, idleMs);
    Check(idle == 0 && idleMs >= 195 && idleMs < 400,
          "a wait with nothing to read ends at its limit");
    uint8_t none[8];
    size_t got = 99;
    Check(port.Read(none, sizeof none, &got) == 0 && got == 0,
          "a read with nothing there returns at once");

    std::vector<uint8_t> reply;
    start = platform::MonotonicNs();
    Check(Replied(Exchange(port, "STAT", 1000, &reply), reply, "STAT"), "STAT answered");
    std::printf("STAT: %zu bytes in %.2f ms\n", reply.size(), MsSince(start));
    Check(Replied(Exchange(port, "OUTP", 1000, &reply), reply, "OUTP"), "OUTP answered");

    std::printf("DROP-NOW\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the script's turn
    start = platform::MonotonicNs();
    const int dropped = Exchange(port, "STAT", 300, &reply);
    Check(dropped == 0 && MsSince(start) < 600, "a dropped reply ends the wait at its limit");
    Check(Replied(Exchange(port, "STAT", 1000, &reply), reply, "STAT"),
          "the next exchange goes through");

    Check(port.Close() == 0, "close");
    std::printf("texts: ENOENT '%s', ETIMEDOUT '%s', resolver '%s'\n",
                platform::SystemErrorText(ENOENT).c_str(),
                platform::SystemErrorText(ETIMEDOUT).c_str(),
                platform::SystemErrorText(-11001).c_str());
    TimerStatistics(timerSeconds);
    return checklines::Finish();
}
