// A board fixture whose client is either the serial port or a TCP
// connection, for tests that must hold on both transports.
#pragma once

#include "BoardClient.h"

namespace boardtest {

enum class Transport { Serial, Tcp };

inline std::string TransportName(const ::testing::TestParamInfo<Transport>& info) {
    return info.param == Transport::Serial ? "Pty" : "Tcp";
}

class TransportFixture : public BoardFixture, public ::testing::WithParamInterface<Transport> {
protected:
    void StartOn(boardsim::BoardConfig config = {}) {
        StartBoard(config);
        if (GetParam() == Transport::Tcp) {
            uint16_t port = 0;
            ASSERT_EQ(0, board_->StartTcp(0, &port));
            ASSERT_NE(0, port);
            ASSERT_EQ(0, tcp_.Connect(port));
        }
    }
    Client& C() {
        if (GetParam() == Transport::Tcp)
            return tcp_;
        return client_;
    }
    // The reply to a request, failing the test when none comes.
    Bytes Ask(const Bytes& request) {
        auto reply = C().Exchange(request);
        EXPECT_TRUE(reply.has_value()) << "no reply to " << CodeText(request);
        return reply.value_or(Bytes{});
    }

    TcpClient tcp_;
};

} // namespace boardtest
