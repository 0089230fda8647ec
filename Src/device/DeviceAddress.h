// Where the board is, as the profile's "DeviceAddress" names it: empty for
// the scan of the USB serial ports, "COMn" for one serial port opened as it
// is (whatever its driver), "TCP:host" or "TCP:host:port" for a board on the
// network. Read without regard to case; anything else is refused whole.
#pragma once

#include <string>

struct DeviceAddress {
    enum class Kind { Scan, Com, Tcp, Invalid };
    Kind kind = Kind::Scan;
    // What connect takes: "COM5" or "TCP:host:port" (the port filled in);
    // empty for the scan and for a refused text.
    std::string connectText;
    // Why a text was refused, for the log and the user.
    std::string problem;

    bool Fixed() const { return kind == Kind::Com || kind == Kind::Tcp; }
};

// Blanks around the text are ignored.
DeviceAddress ParseDeviceAddress(const std::string& text);

// The socket's "host:service" for a connect address "TCP:host" (the board's
// default service) or "TCP:host:port".
std::string SocketAddress(const std::string& connectAddress);

// For the user: "COM5 (found by scan)", "TCP:host:22225 (fixed address)".
std::string DescribeBoardAddress(const std::string& address, bool fixed);
