// The profile's device address as the start-up and the dialog read it: the
// forms taken (in any case, blanks around them ignored), what connect gets
// for each, and every text that is refused whole.
#include <gtest/gtest.h>

#include "DeviceAddress.h"

namespace {

using Kind = DeviceAddress::Kind;

struct Case {
    const char* text;
    Kind kind;
    const char* connectText; // for the kinds that connect
};

const Case kCases[] = {
    {"", Kind::Scan, ""},
    {"  \t ", Kind::Scan, ""},
    {"COM5", Kind::Com, "COM5"},
    {"com4", Kind::Com, "COM4"},
    {" cOm12 ", Kind::Com, "COM12"},
    {"COM1", Kind::Com, "COM1"},
    {"COM99", Kind::Com, "COM99"},
    {"TCP:127.0.0.1", Kind::Tcp, "TCP:127.0.0.1:22225"},
    {"tcp:board.local", Kind::Tcp, "TCP:board.local:22225"},
    {"Tcp:Zentrel-1:4000", Kind::Tcp, "TCP:Zentrel-1:4000"},
    {"TCP:10.0.0.5:1", Kind::Tcp, "TCP:10.0.0.5:1"},
    {"TCP:10.0.0.5:65535", Kind::Tcp, "TCP:10.0.0.5:65535"},
    {"TCP:my_board", Kind::Tcp, "TCP:my_board:22225"},

    {"COM0", Kind::Invalid, ""},
    {"COM100", Kind::Invalid, ""},
    {"COM04", Kind::Invalid, ""},
    {"COM", Kind::Invalid, ""},
    {"COM5x", Kind::Invalid, ""},
    {"COM 5", Kind::Invalid, ""},
    {"\\\\.\\COM5", Kind::Invalid, ""},
    {"/dev/ttyS0", Kind::Invalid, ""},
    {"USB", Kind::Invalid, ""},
    {"UDP:10.0.0.5", Kind::Invalid, ""},
    {"TCP", Kind::Invalid, ""},
    {"TCP:", Kind::Invalid, ""},
    {"TCP::22225", Kind::Invalid, ""},
    {"TCP:host:", Kind::Invalid, ""},
    {"TCP:host:0", Kind::Invalid, ""},
    {"TCP:host:65536", Kind::Invalid, ""},
    {"TCP:host:123456", Kind::Invalid, ""},
    {"TCP:host:-1", Kind::Invalid, ""},
    {"TCP:host:22x", Kind::Invalid, ""},
    {"TCP:host:1:2", Kind::Invalid, ""},
    {"TCP:ho st", Kind::Invalid, ""},
    {"TCP:host/path", Kind::Invalid, ""},
    {"TCP:-host", Kind::Invalid, ""},
    {"TCP:.host", Kind::Invalid, ""},
    {"TCP:[::1]:22225", Kind::Invalid, ""},
    {"TCPhost", Kind::Invalid, ""},
    {"scan", Kind::Invalid, ""},
};

TEST(DeviceAddress, EachFormIsTakenAndEverythingElseRefused) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        const DeviceAddress address = ParseDeviceAddress(c.text);
        EXPECT_EQ(address.kind, c.kind);
        EXPECT_EQ(address.connectText, c.connectText);
        EXPECT_EQ(address.Fixed(), c.kind == Kind::Com || c.kind == Kind::Tcp);
        // A refusal always says why; a taken address never has a problem.
        EXPECT_EQ(address.problem.empty(), c.kind != Kind::Invalid) << address.problem;
    }
}

TEST(DeviceAddress, AHostNameUpToTheLongestDnsNameIsTaken) {
    const std::string longest(253, 'a');
    EXPECT_EQ(ParseDeviceAddress("TCP:" + longest).kind, Kind::Tcp);
    EXPECT_EQ(ParseDeviceAddress("TCP:" + longest + "a").kind, Kind::Invalid);
    // A control character is no host name.
    EXPECT_EQ(ParseDeviceAddress(std::string("TCP:ho\nst")).kind, Kind::Invalid);
    EXPECT_EQ(ParseDeviceAddress(std::string("COM5\0", 5)).kind, Kind::Invalid);
}

TEST(DeviceAddress, TheSocketGetsTheDefaultServiceOnlyWhenNoPortIsGiven) {
    EXPECT_EQ(SocketAddress("TCP:10.0.0.5"), "10.0.0.5:22225");
    EXPECT_EQ(SocketAddress("tcp:board"), "board:22225");
    EXPECT_EQ(SocketAddress("TCP:board:4000"), "board:4000");
    // Every address the parser hands on reaches the socket unchanged.
    EXPECT_EQ(SocketAddress(ParseDeviceAddress("TCP:h").connectText), "h:22225");
}

TEST(DeviceAddress, TheUserIsToldHowTheBoardWasFound) {
    EXPECT_EQ(DescribeBoardAddress("COM3", false), "COM3 (found by scan)");
    EXPECT_EQ(DescribeBoardAddress("TCP:h:4000", true), "TCP:h:4000 (fixed address)");
}

} // namespace
