// The names of COM ports and the devices behind them. On this platform a
// directory of symlinks named COM1 ... COM99 plays the part of the system's
// DOS device names: each link names the device node of the port (a real
// /dev/ttyACM0, or the pty a board stand-in publishes under a device name
// containing "USBSER", as the USB CDC driver names its devices).
//
// Names are matched case-insensitively ("com4" is COM4); names outside
// COM1..COM99 are never valid. Safe to use from several threads.
#pragma once

#include <string>
#include <vector>

namespace platform {

class ComNameRegistry {
public:
    // Works on DefaultDirectory(), looked up at each call.
    ComNameRegistry() = default;
    // Works on the given directory.
    explicit ComNameRegistry(std::string directory) : directory_(std::move(directory)) {}

    // The directory in use.
    std::string Directory() const;

    // $VEXL_COM_DIR when set, else "<current directory>/ComPorts"; a path
    // given to SetDefaultDirectory overrides both.
    static std::string DefaultDirectory();
    // For tests: overrides the default for the whole process; empty restores.
    static void SetDefaultDirectory(const std::string& directory);

    // "COM<n>" for a valid name in any case, else an empty string.
    static std::string CanonicalName(const std::string& name);
    // True when the device target is a USB CDC port.
    static bool IsUsbCdc(const std::string& target);

    // The link's target as written, or empty when there is no such port.
    std::string QueryDevice(const std::string& name) const;
    // The path to open for the port, or empty when there is no such port.
    std::string DevicePath(const std::string& name) const;
    // Makes the name point at target, replacing any earlier link atomically;
    // creates the directory if needed. 0 or an OS error code.
    int Publish(const std::string& name, const std::string& target) const;
    // Removes the name: 0, ENOENT when it was not there, or an OS error code.
    int Unpublish(const std::string& name) const;
    // The names present, as "COM<n>", in order of their number.
    std::vector<std::string> ListPorts() const;

private:
    std::string directory_;
};

} // namespace platform
