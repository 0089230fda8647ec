// Inputs from the board to the host and the host's outputs to the board.
#include <chrono>
#include <thread>

#include "PinFixture.h"

namespace {

class PinTransfer : public PinTest {
protected:
    void SetUp() override {
        PinTest::SetUp();
        // Each test runs a type 3 board at revision 1, so the pins are Input1 to Input8, EStop,
        // Relay and Output1 to Output3.
        board = &ConnectBoard(3);
        pins->RegisterForModel(3, 1, settings);
    }
    // The board's inputs as the next status reports them.
    void BoardInputs(uint32_t bits) {
        // The new bits reach GetStatus only after a status is fetched, so a failed fetch fails the
        // test here.
        board->SetInputs(bits);
        ASSERT_TRUE(device->pgdGetStatus());
    }
    int32_t HostState(const char* pin) {
        // Starting at -1 makes a failed read visible as a state no pin has.
        int32_t state = -1;
        EXPECT_EQ(api().mcIoGetState(pins->Find(pin)->handle, &state), 0);
        return state;
    }
    void SetHostState(const char* pin, int32_t state) {
        ASSERT_EQ(api().mcIoSetState(pins->Find(pin)->handle, state), 0);
    }
    boardsim::BoardSim* board = nullptr;
};

TEST_F(PinTransfer, AForcedPassReportsEveryInputThenOnlyChangesFollow) {
    BoardInputs(0x1 | 0x800);  // Input1 and EStop high
    // A forced pass writes every input, including Input2, which stays low.
    pins->UpdateInputsToMach(device->GetStatus(), true);
    EXPECT_EQ(HostState("Input1"), 1);
    EXPECT_EQ(HostState("EStop"), 1);
    EXPECT_EQ(HostState("Input2"), 0);
    EXPECT_TRUE(Logged("UpdateInputsToMach: updating input 'Input2' (0x2) to 0 (force=1)"));

    // Something else moves the host's view of Input2; an unchanged board
    // input is not reported again and leaves it alone.
    SetHostState("Input2", 1);
    // Unchanged bits without force leave the host's Input2 at the 1 set above.
    pins->UpdateInputsToMach(device->GetStatus(), false);
    EXPECT_EQ(HostState("Input2"), 1);

    // Only bit 0x1 changes, so exactly one "updating input" line may appear since the mark.
    BoardInputs(0x800);  // Input1 falls
    size_t before = tree->LogMark();
    pins->UpdateInputsToMach(device->GetStatus(), false);
    EXPECT_EQ(HostState("Input1"), 0);
    auto lines = tree->LogSince(before);
    int reports = 0;
    for (const auto& line : lines)
        reports += line.find("UpdateInputsToMach: updating input") != std::string::npos;
    EXPECT_EQ(reports, 1) << "only the input that changed";
}

// No earlier pass exists, so even without force each input is written once.
TEST_F(PinTransfer, TheFirstPassReportsEvenWithoutForce) {
    BoardInputs(0);
    pins->UpdateInputsToMach(device->GetStatus(), false);
    EXPECT_TRUE(Logged("UpdateInputsToMach: updating input 'Input1' (0x1) to 0 (force=0)"));
}

TEST_F(PinTransfer, InputsReadLowOnceTheBoardIsGone) {
    BoardInputs(0x1);
    pins->UpdateInputsToMach(device->GetStatus(), true);
    EXPECT_EQ(HostState("Input1"), 1);
    // With the board gone the status carries no input bits, and Input1 falls to 0.
    device->Disconnect();
    pins->UpdateInputsToMach(device->GetStatus(), false);
    EXPECT_EQ(HostState("Input1"), 0);
}

TEST_F(PinTransfer, HostOutputsMakeTheBoardsOutputWord) {
    // Outputs follow the host's output signals mapped to them.
    MapSignal(1141, "Relay");
    MapSignal(1144, "Output3");
    auto setSignal = [&](int32_t signal, int32_t state) {
        HMCSIG sig = 0;
        ASSERT_EQ(api().mcSignalGetHandle(0, signal, &sig), 0);
        ASSERT_EQ(api().mcSignalSetState(sig, state), 0);
    };
    setSignal(1141, 1);
    setSignal(1144, 1);
    // Relay maps to bit 0x1 and Output3 to 0x800; the word comes out as exactly 0x801 despite the
    // preset upper bits, so it is rebuilt, not merged.
    device->SetOutputBits(0xFFFF0000);  // stale bits must not survive
    pins->UpdateOutputsFromMach();
    EXPECT_EQ(device->OutputBits(), 0x1u | 0x800u);
    device->SendOutputs();
    EXPECT_EQ(board->Outputs(), 0x801u);
    setSignal(1141, 0);
    pins->UpdateOutputsFromMach();
    EXPECT_EQ(device->OutputBits(), 0x800u);
}

TEST_F(PinTransfer, AnInputMappedToESTopReachesTheHostsSignal) {
    MapSignal(164, "EStop");
    // The rescan follows the new mapping; the next two passes raise EStop from 0 to 0x800, and
    // host signal 164 must then read 1.
    pins->ScanIOSignalMapping(3, 1, settings);
    BoardInputs(0);
    pins->UpdateInputsToMach(device->GetStatus(), true);
    BoardInputs(0x800);
    pins->UpdateInputsToMach(device->GetStatus(), false);
    HMCSIG sig = 0;
    ASSERT_EQ(api().mcSignalGetHandle(0, 164, &sig), 0);
    int32_t state = -1;
    ASSERT_EQ(api().mcSignalGetState(sig, &state), 0);
    EXPECT_EQ(state, 1);
}

}  // namespace
