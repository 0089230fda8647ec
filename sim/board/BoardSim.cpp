// The in-process API of the board stand-in: state setters and getters under
// the state lock, link changes handed to the serving thread.
#include "BoardSimImpl.h"

#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

#include "Clock.h"

namespace boardsim {

// The public calls that change links hand their work to a single serving thread. Call takes the
// API lock, and CallLocked starts the thread if needed, queues the task under taskLock, wakes the
// thread through an eventfd and waits on the task's future for its result. Getters skip the thread
// and read the link facts that each task republishes with PublishLinkFacts, under stateLock.
// StopThread queues a last task that closes every link and sets stopRequested, then joins the
// thread; both Stop and the Impl destructor call it.
BoardSim::Impl::Impl(BoardConfig config) : firmware(std::move(config)), startMs(NowMs()) {
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    machine.motion.record = &record;
}

BoardSim::Impl::~Impl() {
    StopThread();
    if (wakeFd >= 0)
        ::close(wakeFd);
}

int BoardSim::Impl::Call(std::function<int()> work) {
    std::lock_guard<std::mutex> api(apiLock);
    return CallLocked(std::move(work));
}

int BoardSim::Impl::CallLocked(std::function<int()> work) {
    // When eventfd failed in the constructor, wakeFd stays negative, so every call ends here with
    // EMFILE and no thread is ever started.
    if (wakeFd < 0)
        return EMFILE;
    // The thread starts at the first call, and again after StopThread joined it; stopRequested is
    // cleared first because the stop task left it set.
    if (!thread.joinable()) {
        stopRequested = false;
        thread = std::thread([this] { Serve(); });
    }
    std::future<int> done;
    {
        std::lock_guard<std::mutex> lock(taskLock);
        tasks.push_back(Task{std::move(work), {}});
        done = tasks.back().done.get_future();
    }
    const uint64_t one = 1;
    // A write interrupted by a signal is retried so the wake-up for the queued task is not lost.
    while (::write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    // Blocks until the serving thread has run the work and set the promise with its return value.
    return done.get();
}

// The API lock is held throughout, so no call can hand a task to a thread
// that is on its way out.
void BoardSim::Impl::StopThread() {
    std::lock_guard<std::mutex> api(apiLock);
    if (!thread.joinable())
        return;
    CallLocked([this] {
        CloseAllLinks();
        stopRequested = true;
        return 0;
    });
    // Joined only after the stop task returned, still under apiLock, so no task can be queued in
    // between.
    thread.join();
}

BoardSim::BoardSim(BoardConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

BoardSim::~BoardSim() {
    Stop();
}

int BoardSim::Validate(const BoardConfig& config) {
    if (config.deviceType < 0 || config.deviceType > 8)
        return EINVAL;
    if (config.pcbRevision < 0 || config.pcbRevision > 15)
        return EINVAL;
    if (config.bootDelayMs < 0 || config.bootDelayMs > kMaxBootDelayMs)
        return EINVAL;
    return 0;
}

const BoardConfig& BoardSim::Config() const {
    return impl_->firmware.Config();
}

int BoardSim::StartSerial(int comNumber) {
    // The config is checked on the caller's thread, before any task is queued, so an invalid
    // config never starts the serving thread.
    if (int rc = Validate(Config()); rc != 0)
        return rc;
    return impl_->Call([this, comNumber] {
        Impl& d = *impl_;
        if (d.pty.ComNumber() != 0)
            return EADDRINUSE;
        int rc = d.pty.Open(comNumber, Config().comDirectory, Config().deviceName);
        if (rc == 0)
            d.serial =
                std::make_unique<Link>(Link::Kind::Serial, d.pty.MasterFd(), LargestRequest());
        d.PublishLinkFacts();
        return rc;
    });
}

int BoardSim::StartTcp(uint16_t port, uint16_t* boundPort) {
    if (int rc = Validate(Config()); rc != 0)
        return rc;
    const int rc = impl_->Call([this, port] {
        Impl& d = *impl_;
        if (d.tcp.Port() != 0)
            return EADDRINUSE;
        const int result = d.tcp.Listen(port);
        d.PublishLinkFacts();
        return result;
    });
    if (boundPort != nullptr)
        *boundPort = rc == 0 ? TcpPort() : 0;
    return rc;
}

void BoardSim::Stop() {
    impl_->StopThread();
}

std::string BoardSim::ComLinkPath() const {
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    return impl_->comLinkPath;
}
std::string BoardSim::UsbDevicePath() const {
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    return impl_->usbPath;
}
std::string BoardSim::SlavePath() const {
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    return impl_->slavePath;
}
int BoardSim::ComNumber() const {
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    return impl_->comNumber;
}
uint16_t BoardSim::TcpPort() const {
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    return impl_->tcpPort;
}
bool BoardSim::PortOpen() const {
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    return impl_->portOpen;
}

int BoardSim::SendDeviceMessage(const std::string& text) {
    std::vector<uint8_t> packet = MakeDeviceMessage(text);
    return impl_->Call([this, packet] { return impl_->SendMessageToAll(packet); });
}

int BoardSim::ClosePort() {
    return impl_->Call([this] {
        Impl& d = *impl_;
        if (!d.pty.IsOpen() && !d.tcp.IsOpen())
            return ENOTCONN;
        d.DropLinks();
        return 0;
    });
}

int BoardSim::HangUp() {
    return impl_->Call([this] {
        Impl& d = *impl_;
        if (!d.tcp.IsOpen())
            return ENOTCONN;
        // Only the connections go; the listener stays open and takes the next client.
        d.clients.clear();
        return 0;
    });
}

int BoardSim::Reappear(int comNumber) {
    if (comNumber < 0 || comNumber > 99)
        return EINVAL;
    return impl_->Call([this, comNumber] { return impl_->ReopenLinks(comNumber); });
}

void BoardSim::Impl::DropLinks() {
    serial.reset();
    clients.clear();
    pty.Unplug();
    tcp.Unplug();
    PublishLinkFacts();
}

int BoardSim::Impl::ReopenLinks(int number) {
    // A board that never served either link has nothing to reopen, and a new COM number needs a
    // serial link to apply to.
    if (pty.ComNumber() == 0 && tcp.Port() == 0)
        return ENOTCONN;
    if (number != 0 && pty.ComNumber() == 0)
        return EINVAL;
    int rc = 0;
    if (pty.ComNumber() != 0) {
        // The serial Link built on the old master fd is destroyed before Renew replaces the pty.
        serial.reset();
        rc = pty.Renew(number);
        if (rc == 0)
            serial = std::make_unique<Link>(Link::Kind::Serial, pty.MasterFd(), LargestRequest());
    }
    // The TCP side is reopened only when the serial side succeeded or was never served; otherwise
    // rc keeps the pty's error.
    if (rc == 0 && tcp.Port() != 0) {
        clients.clear();
        rc = tcp.Reopen();
    }
    PublishLinkFacts();
    return rc;
}

} // namespace boardsim
