// The TCP transport: packets travel as they are, without framing. A receive
// takes what one read of the socket gives, waiting at most the timeout.
#pragma once

#include <cstdint>
#include <string>

#include "TcpSocket.h"
#include "vexCommsDevice.h"

class vexSocket : public vexCommsDevice {
public:
    vexSocket();
    ~vexSocket() override;

    // "<host>:<service>".
    std::string GetAddress() const override;
    // Address "<host>:<service>": 0, 101 (no ':'), 100 (already connected),
    // 102 (cannot resolve or connect).
    int OpenComms(const std::string& address) override;
    void Disconnect() override;
    // One read of up to capacity bytes within the timeout (seconds; 0 or
    // less: 2 s): the count, 0 when the peer closed, -1 with device error 105
    // (timeout) or 103 (failure).
    int Receive(uint8_t* buffer, int capacity, double timeoutSeconds) override;
    // One send: the count sent, or -1 with device error 104.
    int Send(const uint8_t* data, int length) override;

    bool IsConnected() const { return m_socket.IsOpen(); }

private:
    platform::TcpSocket m_socket;
    std::string m_host = "InvalidIP";
    std::string m_service = "InvalidSocket";
};
