// The board's USB virtual COM port: a pseudo-terminal whose slave is linked
// as "<COM dir>/devices/USBSER<nnn>" and published as "COM<n>" -> that link,
// so the plug-in's USB check sees "USBSER" in the device path.
//
// The board keeps a descriptor of the slave open itself: without one, the
// master reports a hang-up whenever the plug-in has the port closed, and
// poll() would return at once for as long as that lasts. With it the master
// simply waits for the plug-in to open the port again.
#pragma once

#include <string>

namespace boardsim {

class PtyPort {
public:
    PtyPort() = default;
    ~PtyPort() { Close(); }
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    // Creates the pty and publishes it as COM<comNumber> (1..99) in the
    // directory (empty: the registry's default). 0 or an errno value.
    // deviceName names the device node under "devices/" (empty: USBSER<nnn>).
    int Open(int comNumber, const std::string& comDirectory, const std::string& deviceName = {});
    // Closes the pty and removes the links, keeping the number and directory
    // for Renew.
    void Unplug();
    // A new pty under the same names (unplugging the old one first), or,
    // with comNumber 1..99, under that COM number from now on (as a board
    // that re-enumerates may get another name).
    int Renew(int comNumber = 0);
    // Unplug and forget the number.
    void Close();

    bool IsOpen() const { return master_ >= 0; }
    int MasterFd() const { return master_; }
    int ComNumber() const { return comNumber_; }
    const std::string& SlavePath() const { return slavePath_; }
    const std::string& UsbDevicePath() const { return usbPath_; }
    const std::string& ComLinkPath() const { return comLinkPath_; }

private:
    void Name(int comNumber);
    int CreatePty();
    void ClosePty();

    int master_ = -1;
    int heldSlave_ = -1;
    int comNumber_ = 0;
    std::string directory_;
    std::string deviceName_;
    std::string slavePath_;
    std::string usbPath_;
    std::string comLinkPath_;
};

} // namespace boardsim
