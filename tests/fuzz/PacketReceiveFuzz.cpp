// The device session's packet exchanges on arbitrary replies: a session
// connects to the board stand-in's firmware, then each step of the input
// calls one session operation whose receives the input answers (see
// FuzzTransport for the receive records). The ECHO synchronisation belongs
// to the recovery thread, which the firmware answers; calling it from here
// would race with that thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "ByteCursor.h"
#include "DidazIraDevice.h"
#include "FuzzTarget.h"
#include "FuzzTransport.h"

namespace {

// A failed exchange hands the link to the recovery thread, which resyncs
// with the firmware; waiting for it keeps each step's outcome independent of
// thread timing.
void WaitForRecovery(DidazIraDevice& device) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (device.IsCommError() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    FUZZ_CHECK(!device.IsCommError());
}

void Step(DidazIraDevice& device, uint8_t op) {
    switch (op % 8) {
    case 0:
        device.pgdGetStatus();
        break;
    case 1:
        device.DeviceInfo();
        break;
    case 2:
        device.SendOutputs();
        break;
    case 3:
        (void)device.GetDevSysErrMsg();
        break;
    case 4:
        device.SetMachineEnable((op & 0x10) != 0, (op >> 5) & 3);
        break;
    case 5:
        device.pgdUpdate();
        break;
    case 6:
        device.IOSignalMap_Update();
        break;
    case 7: // a probe armed again reads its latches on the next triggered status
        device.ArmProbeFlags();
        device.pgdGetStatus();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteCursor input(data, size);
    FuzzTransport* transport = nullptr;
    DidazIraDevice device([&](int) {
        auto made = std::make_unique<FuzzTransport>(input);
        transport = made.get();
        return made;
    });
    FUZZ_CHECK(device.connect("COM7") == proto::DEV_OK);
    transport->Script();
    while (!input.Empty()) {
        Step(device, input.Byte());
        WaitForRecovery(device);
        // Whatever came, the last status stays a whole decoded reply or none.
        const StatusSnapshot status = device.GetStatus();
        FUZZ_CHECK(status.valid);
        FUZZ_CHECK(device.GetSerialNumber().size() <= proto::info::kSerialSize);
    }
    transport->Unscript();
    return 0;
}
