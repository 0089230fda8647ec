// The polling thread records into both status windows while the GUI thread
// refreshes them, as the controller's tick and message 9998 do.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include "RealTimeStatus.h"
#include "Screenshot.h"

namespace {

constexpr uint32_t Bit(int n) {
    return uint32_t(1) << n;
}

TEST(RealTimeStatusConcurrency, PollingThreadRecordsWhileTheGuiThreadRefreshes) {
    RealTimeStatus generic;
    RealTimeStatusVEXL168 vexl168;
    generic.SetEncoderShown(true);
    vexl168.SetEncoderShown(true);
    generic.ShowAndRaise();
    vexl168.ShowAndRaise();

    constexpr int kTicks = 20000;
    std::atomic<bool> done{false};
    std::thread polling([&] {
        for (int tick = 0; tick < kTicks; ++tick) {
            uint32_t toggling = (tick & 1) ? Bit(0) : 0;
            for (RealTimeStatusBase* window : {static_cast<RealTimeStatusBase*>(&generic),
                                               static_cast<RealTimeStatusBase*>(&vexl168)}) {
                window->UpdateInputs(toggling | Bit(4));
                window->UpdateOutputs(toggling, Bit(1), (tick % 7 == 0) ? Bit(10) : 0);
                window->SetEncoderPosition(tick);
            }
            if (tick % 500 == 0) // let the refreshes interleave with a long run
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The last tick leaves input 0 low: an odd count of ticks would not.
        generic.UpdateInputs(Bit(4));
        vexl168.UpdateInputs(Bit(4));
        done = true;
    });
    int refreshes = 0;
    while (!done) {
        generic.RefreshLamps();
        vexl168.RefreshLamps();
        if (++refreshes % 10 == 0)
            PumpEvents(1);
    }
    polling.join();
    EXPECT_GT(refreshes, 0);

    // After the polling thread has stopped, the next refresh shows what is
    // left of its record, and the one after that the steady levels.
    generic.RefreshLamps();
    vexl168.RefreshLamps();
    generic.RefreshLamps();
    vexl168.RefreshLamps();
    EXPECT_EQ(generic.LampColour(9), RealTimeStatusBase::LowColour());   // input bit 0
    EXPECT_EQ(generic.LampColour(14), RealTimeStatusBase::HighColour()); // input bit 4
    EXPECT_EQ(vexl168.LampColour(21), RealTimeStatusBase::HighColour()); // input bit 4
    EXPECT_EQ(generic.EncoderText(), wxString::Format("%d", kTicks - 1));
    EXPECT_EQ(vexl168.RawText(), "RawIn 0x00000010");
}

} // namespace
