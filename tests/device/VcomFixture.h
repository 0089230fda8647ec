// A serial transport opened on COM5, which the COM-name registry (in a temp
// directory) maps to the slave of a real pseudo-terminal; the test plays the
// board on the master.
#pragma once

#include "ComNameRegistry.h"
#include "DeviceTestSupport.h"
#include "TransportLog.h"
#include "vexVCOM.h"

class VcomTest : public HostLogTest {
protected:
    void SetUp() override {
        HostLogTest::SetUp();
        ASSERT_TRUE(board_.Ok());
        ASSERT_FALSE(comDir_.Path().empty());
        platform::ComNameRegistry::SetDefaultDirectory(comDir_.Path());
        ASSERT_EQ(platform::ComNameRegistry().Publish("COM5", board_.SlavePath()), 0);
        ASSERT_EQ(vcom_.OpenComms("COM5:115200"), 0);
        MarkLog();
    }
    void TearDown() override {
        vcom_.Disconnect();
        platform::ComNameRegistry::SetDefaultDirectory("");
        HostLogTest::TearDown();
    }

    // A receive into a fresh buffer of the given capacity; the bytes it
    // delivered go to `packet`.
    int ReceiveInto(devtest::Bytes& packet, int capacity, double timeout) {
        devtest::Bytes buffer(size_t(capacity) + 16, 0xEE);
        int n = vcom_.Receive(buffer.data(), capacity, timeout);
        packet.assign(buffer.begin(), buffer.begin() + std::max(n, 0));
        // Nothing may land past the capacity.
        for (size_t i = size_t(capacity); i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], 0xEE) << "written past the capacity at " << i;
        return n;
    }

    devtest::TempDir comDir_;
    devtest::BoardPty board_;
    vexVCOM vcom_;
};
