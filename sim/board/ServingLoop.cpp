// The serving thread: one poll() over the wake-up descriptor, the pty
// master, the TCP listener and its connections; requests go through the
// firmware, answers through the fault plan into the links' outboxes.
#include "BoardSimImpl.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Clock.h"
#include "MachineLoop.h"

namespace boardsim {

// Truncates: 2,999,999 ns gives 2 ms.
int64_t NowMs() {
    return platform::MonotonicNs() / 1000000;
}

namespace {

void SleepMs(int ms) {
    // nanosleep writes the remaining time back into ts, so an interrupted sleep resumes for the
    // rest only; tv_sec is 0, so ms must stay below 1000.
    timespec ts{0, long(ms) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

} // namespace

// Serve calls this with stateLock held.
void BoardSim::Impl::AdvanceLocked() {
    AdvanceMachine(machine, DeviceMs());
}

void BoardSim::Impl::Serve() {
    std::vector<pollfd> fds;
    while (!stopRequested) {
        bool motionRuns;
        {
            std::lock_guard<std::mutex> lock(stateLock);
            AdvanceLocked();
            // Only running motion makes the poll wake periodically; an idle machine waits for
            // descriptors, a reboot step or a due reply.
            motionRuns = !MachineIdle(machine);
        }
        const int64_t nowNs = platform::MonotonicNs();
        const int64_t now = nowNs / 1000000;
        fds.clear();
        fds.push_back({wakeFd, POLLIN, 0});
        // In nanoseconds, -1 meaning no timeout; idle with a reboot step 5 ms away, waitNs becomes
        // 5,000,000.
        int64_t waitNs = motionRuns ? kMotionWakeMs * 1000000 : -1;
        if (const int64_t step = MsUntilRebootStep(now); step >= 0)
            waitNs = waitNs < 0 ? step * 1000000 : std::min(waitNs, step * 1000000);
        auto consider = [&](const Link& link) {
            // A link blocked on a full pipe is woken by POLLOUT instead, so its due time must not
            // shorten the wait and spin the loop.
            const int64_t due = link.NsUntilDue(nowNs);
            if (due >= 0 && !link.WaitingForRoom())
                waitNs = waitNs < 0 ? due : std::min(waitNs, due);
        };
        // The positions are recorded so each link's revents can be found after ppoll; with a
        // serial link it sits at index 1.
        const size_t serialAt = fds.size();
        if (serial) {
            const short out = serial->WaitingForRoom() ? POLLOUT : 0;
            fds.push_back({serial->Fd(), short(POLLIN | out), 0});
            consider(*serial);
        }
        const size_t listenAt = fds.size();
        if (tcp.IsOpen())
            fds.push_back({tcp.ListenFd(), POLLIN, 0});
        const size_t clientsAt = fds.size();
        for (const auto& c : clients) {
            const short out = c->WaitingForRoom() ? POLLOUT : 0;
            fds.push_back({c->Fd(), short(POLLIN | out), 0});
            consider(*c);
        }

        // A reply due in a fraction of a millisecond is waited for exactly.
        const int64_t capped = std::min<int64_t>(waitNs, 60'000'000'000LL);
        // 1,500,000 ns gives {0, 1500000}.
        const timespec timeout{time_t(capped / 1000000000), long(capped % 1000000000)};
        if (::ppoll(fds.data(), fds.size(), waitNs < 0 ? nullptr : &timeout, nullptr) < 0 &&
            errno != EINTR)
            SleepMs(10); // nothing sensible to do but not spin

        // Reading the eventfd resets its counter; the loop restarts because tasks may have added
        // or removed links, so the other revents no longer line up with the clients.
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            while (::read(wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
            }
            RunTasks();
            continue; // the links may have changed: poll them afresh
        }
        if (serial) {
            const short ev = fds[serialAt].revents;
            if (ev & POLLIN)
                ReadSerial();
            else if (ev & (POLLHUP | POLLERR))
                SleepMs(20); // nobody holds the slave; wait for a new opener
        }
        if (tcp.IsOpen() && (fds[listenAt].revents & POLLIN))
            AcceptClients();
        // Connections accepted just now are polled next time round.
        const size_t polled = fds.size() - clientsAt;
        // k advances only when a connection is kept, so an erase keeps i and k aligned: with three
        // clients and the second closed, i=2 reads clients[1], the former third.
        for (size_t i = 0, k = 0; i < polled && k < clients.size(); ++i) {
            Link& c = *clients[k];
            const short ev = fds[clientsAt + i].revents;
            bool keep = true;
            if (ev & (POLLIN | POLLHUP | POLLERR))
                keep = ReadClient(c);
            if (keep)
                ++k;
            else
                clients.erase(clients.begin() + ptrdiff_t(k));
        }

        // Read afresh so that replies queued during this pass with no latency are already due and
        // flush now.
        const int64_t laterNs = platform::MonotonicNs();
        if (serial)
            serial->Flush(laterNs);
        // A connection whose Flush reports nonzero is dropped.
        std::erase_if(clients,
                      [&](const std::unique_ptr<Link>& c) { return c->Flush(laterNs) != 0; });
        AdvanceReboot(laterNs / 1000000);
    }
}

// Each task is popped under taskLock but run without it, so posters can queue more meanwhile;
// set_value hands the result to whoever waits on the promise.
void BoardSim::Impl::RunTasks() {
    for (;;) {
        Task task;
        {
            std::lock_guard<std::mutex> lock(taskLock);
            if (tasks.empty())
                return;
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        task.done.set_value(task.work());
    }
}

void BoardSim::Impl::ReadSerial() {
    uint8_t buf[4096];
    const ssize_t n = ::read(serial->Fd(), buf, sizeof buf);
    if (n <= 0) {
        // EIO: no slave is open at all; EAGAIN: nothing after all.
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            SleepMs(20);
        return;
    }
    Link& link = *serial;
    // Every byte goes through the decoder; a Dropped packet marks the link, so the next Complete
    // packet reaches the firmware flagged as cut.
    for (ssize_t i = 0; i < n; ++i) {
        using Event = framing::Decoder::Event;
        switch (link.decoder.Feed(buf[i])) {
        case Event::Complete: {
            const std::vector<uint8_t>& packet = link.decoder.Packet();
            const bool cut = link.packetCut;
            link.packetCut = false;
            OnPacket(link, packet.data(), packet.size(), cut);
            break;
        }
        case Event::Dropped:
            link.packetCut = true;
            break;
        case Event::Restarted:
        case Event::InvalidStuffing:
        case Event::InvalidState: {
            link.packetCut = false;
            std::lock_guard<std::mutex> lock(stateLock);
            ++framingErrors;
            break;
        }
        case Event::None:
            break;
        }
    }
}

void BoardSim::Impl::AcceptClients() {
    for (int fd = tcp.Accept(); fd >= 0; fd = tcp.Accept()) {
        // Accept is called until it returns a negative value, so the backlog drains; connections
        // beyond kMaxClients are closed at once.
        if (clients.size() >= kMaxClients) {
            ::close(fd);
            continue;
        }
        clients.push_back(std::make_unique<Link>(Link::Kind::Tcp, fd, LargestRequest()));
    }
}

// TCP has no framing: what one receive brings is one request.
bool BoardSim::Impl::ReadClient(Link& link) {
    uint8_t buf[4096];
    ssize_t n;
    do {
        n = ::recv(link.Fd(), buf, sizeof buf, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // 0 is an orderly close and drops the connection; EAGAIN keeps it, any other error drops it.
    if (n == 0)
        return false;
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK;
    // With a limit of 64 and 100 bytes received, the firmware gets 64 bytes, flagged as cut.
    const size_t limit = LargestRequest();
    const bool cut = size_t(n) > limit;
    OnPacket(link, buf, cut ? limit : size_t(n), cut);
    return true;
}

void BoardSim::Impl::OnPacket(Link& link, const uint8_t* data, size_t len, bool cut) {
    Answer answer;
    AppliedFaults f;
    bool reply = true;
    int64_t latency = 0;
    {
        std::lock_guard<std::mutex> lock(stateLock);
        if (cut)
            ++oversized;
        firmware.Handle(data, len, machine, DeviceMs(), answer, cut);
        if (answer.reboot != Reboot::None)
            rebooting = true;
        if (answer.reply.empty() || silent) {
            reply = false;
        } else {
            // The fault plan is keyed by the request's first word, or 0 for a request under 4
            // bytes.
            f = faults.Next(answer.isEcho, len >= 4 ? proto::GetU32(data) : 0);
            faultsApplied += uint64_t(f.count);
            reply = !f.drop;
        }
        latency = replyLatencyNs;
        if (reply) {
            ++replies;
            if (f.messageBefore)
                ++deviceMessages;
        }
    }
    // A reply leaves at once, so the bench measures the plug-in and not the
    // stand-in, unless the board plays a link's latency (exact, to the
    // nanosecond of the clock) or a delay fault holds it back.
    const int64_t nowNs = platform::MonotonicNs();
    // With a latency of 250,000 ns and a 3 ms delay fault, due is now + 3,250,000 ns.
    const int64_t due = nowNs + latency + int64_t(f.delayMs) * 1000000;
    // A BOOT reboots whether or not its reply goes out.
    if (answer.reboot != Reboot::None)
        ScheduleReboot(answer.reboot, (due + 999999) / 1000000);
    if (!reply)
        return;
    // Runt, device message and stale echo are queued ahead of the reply with the same due time, so
    // they reach the plug-in first.
    if (f.runtLength > 0)
        link.Queue(MakeRunt(answer.reply, f.runtLength), due);
    if (f.messageBefore)
        link.Queue(MakeDeviceMessage(f.messageText), due);
    if (f.staleEcho)
        link.Queue(answer.staleEcho, due);
    if (f.corrupt)
        CorruptReply(answer.reply);
    if (f.truncate)
        TruncateReply(answer.reply);
    link.Queue(answer.reply, due);
}

int BoardSim::Impl::SendMessageToAll(const std::vector<uint8_t>& packet) {
    // Queued as due now.
    const int64_t now = platform::MonotonicNs();
    int sent = 0;
    if (serial && serial->Queue(packet, now))
        ++sent;
    for (const auto& c : clients)
        sent += c->Queue(packet, now) ? 1 : 0;
    // ENOBUFS when a link exists but none took the packet, ENOTCONN when there is none.
    if (sent == 0)
        return serial || !clients.empty() ? ENOBUFS : ENOTCONN;
    std::lock_guard<std::mutex> lock(stateLock);
    ++deviceMessages;
    return 0;
}

// Copied under stateLock, so other threads read one consistent set of facts.
void BoardSim::Impl::PublishLinkFacts() {
    std::lock_guard<std::mutex> lock(stateLock);
    comNumber = pty.ComNumber();
    // A closed pty keeps its number after Unplug, but its paths read as empty.
    comLinkPath = pty.IsOpen() ? pty.ComLinkPath() : std::string();
    usbPath = pty.IsOpen() ? pty.UsbDevicePath() : std::string();
    slavePath = pty.SlavePath();
    tcpPort = tcp.Port();
    portOpen = pty.IsOpen() || tcp.IsOpen();
}

// The published facts are refreshed last, so readers see every link as closed.
void BoardSim::Impl::CloseAllLinks() {
    serial.reset();
    clients.clear();
    pty.Close();
    tcp.Close();
    PublishLinkFacts();
}

} // namespace boardsim
