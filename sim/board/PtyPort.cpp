// Pseudo-terminal creation and the COM links that name it.
#include "PtyPort.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <termios.h>
#include <unistd.h>

#include "ComNameRegistry.h"

namespace boardsim {

namespace {

// COM numbers have no padding, so 7 gives "COM7", while the device node in Name pads to three
// digits.
std::string ComName(int number) {
    return "COM" + std::to_string(number);
}

std::string ReadLinkText(const std::string& path) {
    char buf[4096];
    // readlink writes no terminator and returns -1 on failure; a result that fills the whole
    // buffer may be cut short, so that case also yields an empty string.
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n > 0 && size_t(n) < sizeof buf ? std::string(buf, size_t(n)) : std::string();
}

// Points `link` at `target`, replacing an old link without a gap.
int ReplaceLink(const std::string& link, const std::string& target) {
    // The process id keeps two processes from sharing one temporary name, and rename replaces the
    // link in one step, so a reader sees the old target or the new one and never no link; a stale
    // temporary from this same pid is removed first.
    const std::string temp = link + "." + std::to_string(getpid()) + ".tmp";
    unlink(temp.c_str());
    if (symlink(target.c_str(), temp.c_str()) != 0)
        return errno;
    if (rename(temp.c_str(), link.c_str()) != 0) {
        const int rc = errno;
        unlink(temp.c_str());
        return rc;
    }
    return 0;
}

// Always 0; the descriptor is reset to -1, so a second call does nothing.
int CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    return 0;
}

} // namespace

int PtyPort::Open(int comNumber, const std::string& comDirectory, const std::string& deviceName) {
    // After Unplug the number is kept, so Close is needed before Open accepts again.
    if (IsOpen() || comNumber_ != 0)
        return EALREADY;
    // The device name must be a single path component, so its link stays inside "devices/".
    if (comNumber < 1 || comNumber > 99 || deviceName.find('/') != std::string::npos ||
        deviceName == "." || deviceName == "..")
        return EINVAL;
    deviceName_ = deviceName;
    const platform::ComNameRegistry registry(comDirectory);
    std::error_code ec;
    // Unplug compares the registry's entry with usbPath_ as strings, so the directory is fixed
    // once in absolute, normal form.
    std::filesystem::path dir = std::filesystem::absolute(registry.Directory(), ec);
    if (ec)
        return ec.value();
    directory_ = dir.lexically_normal().string();
    // Renew refuses while comNumber_ is 0 and builds on the paths set here.
    Name(comNumber);
    const int rc = Renew();
    // Close clears the number, so a failed Open can be retried.
    if (rc != 0)
        Close();
    return rc;
}

void PtyPort::Name(int comNumber) {
    comNumber_ = comNumber;
    char name[32];
    // %03d pads: COM 7 gives "USBSER007".
    std::snprintf(name, sizeof name, "USBSER%03d", comNumber);
    usbPath_ = directory_ + "/devices/" + (deviceName_.empty() ? std::string(name) : deviceName_);
    comLinkPath_ = directory_ + "/" + ComName(comNumber);
}

int PtyPort::Renew(int comNumber) {
    // Only after a successful Open; comNumber 0 keeps the present number.
    if (comNumber_ == 0 || comNumber < 0 || comNumber > 99)
        return EINVAL;
    // Unplug runs before Name so the old links are removed under the old names.
    Unplug();
    if (comNumber != 0)
        Name(comNumber);
    std::error_code ec;
    std::filesystem::create_directories(directory_ + "/devices", ec);
    if (ec)
        return ec.value();
    if (int rc = CreatePty(); rc != 0)
        return rc;
    // The device link comes first, because the COM name is published as pointing at it; on any
    // failure Unplug removes only those links that still point at this pty.
    int rc = ReplaceLink(usbPath_, slavePath_);
    if (rc == 0)
        rc = platform::ComNameRegistry(directory_).Publish(ComName(comNumber_), usbPath_);
    if (rc != 0)
        Unplug();
    return rc;
}

void PtyPort::Unplug() {
    if (comNumber_ == 0)
        return;
    // Only our own links go: another board may have taken the name since.
    const platform::ComNameRegistry registry(directory_);
    if (registry.QueryDevice(ComName(comNumber_)) == usbPath_)
        registry.Unpublish(ComName(comNumber_));
    // With no pty the slave path is empty, and an unreadable link also reads as empty; the guard
    // keeps that match from unlinking the path.
    if (!slavePath_.empty() && ReadLinkText(usbPath_) == slavePath_)
        unlink(usbPath_.c_str());
    ClosePty();
}

void PtyPort::Close() {
    Unplug();
    // Clearing the number lets Open accept this object again.
    comNumber_ = 0;
    directory_.clear();
    deviceName_.clear();
    usbPath_.clear();
    comLinkPath_.clear();
}

int PtyPort::CreatePty() {
    // Non-blocking, so reads in the serving loop return EAGAIN instead of blocking.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0)
        return errno;
    char name[128] = {};
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
        // Falls back to EIO when errno holds 0, so a failure is never reported as success.
        const int rc = errno != 0 ? errno : EIO;
        ClosePty();
        return rc;
    }
    slavePath_ = name;
    heldSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (heldSlave_ < 0) {
        const int rc = errno;
        ClosePty();
        return rc;
    }
    // Raw from the start: until the plug-in sets its own mode, the line
    // discipline must neither echo requests back nor translate bytes.
    termios tio{};
    if (tcgetattr(heldSlave_, &tio) != 0) {
        const int rc = errno;
        ClosePty();
        return rc;
    }
    cfmakeraw(&tio);
    // CLOCAL ignores modem-control lines and CREAD enables the receiver; the speed is set
    // explicitly so the slave reports a definite rate.
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    if (tcsetattr(heldSlave_, TCSANOW, &tio) != 0) {
        const int rc = errno;
        ClosePty();
        return rc;
    }
    return 0;
}

void PtyPort::ClosePty() {
    // Both descriptors end at -1 and the slave path is cleared, which makes IsOpen false.
    CloseFd(heldSlave_);
    CloseFd(master_);
    slavePath_.clear();
}

} // namespace boardsim
