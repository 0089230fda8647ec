// The scan of the host's signal mapping: the pins' signal lists, the board's
// signal map (its masks and active levels), the boxes the user sees.
#include "PinFixture.h"
#include "Protocol.h"

namespace {

// Reads one role's 32-bit mask from the map's mask table. Each role takes four bytes from
// kRoleMasks on, so role 4 starts 16 bytes into that table.
uint32_t RoleMask(const std::array<uint8_t, proto::kMapSize>& map, int role) {
    return proto::GetU32(map.data() + proto::map::kRoleMasks + 4 * role);
}
// Uses the same four-byte stride as RoleMask, but reads the active-high table that starts at
// kActiveHigh. A role mapped active low keeps its mask bit but gets no bit here.
uint32_t RoleActiveHigh(const std::array<uint8_t, proto::kMapSize>& map, int role) {
    return proto::GetU32(map.data() + proto::map::kActiveHigh + 4 * role);
}

class SignalScan : public PinTest {
protected:
    // Connects a board as COM3 and registers the pin list for model 3, revision 1, before each
    // test, so every Scan call works on pins that are already registered.
    void SetUp() override {
        PinTest::SetUp();
        board = &ConnectBoard(3);
        pins->RegisterForModel(3, 1, settings);
    }
    // The tests read a true result as a configuration error found by the scan, and false as a scan
    // without one.
    bool Scan() { return pins->ScanIOSignalMapping(3, 1, settings); }
    boardsim::BoardSim* board = nullptr;
};

TEST_F(SignalScan, FillsTheBoardsMapWithMasksAndActiveLevels) {
    MapSignal(97, "Input1");                   // Motor 0 ++
    MapSignal(130, "Input2", true);            // Motor 1 --, active low
    MapSignal(67, "Input3");                   // Motor 2 Home
    MapSignal(164, "EStop", true);             // E-Stop, active low
    MapSignal(161, "Input6");                  // Probe
    MapSignal(1138, "Output1");                // Charge Pump #1
    // Six valid mappings, two of them active low, still give no configuration error.
    EXPECT_FALSE(Scan());
    auto map = device->IOSignalMap();
    // The map starts with the kMAP tag. The role and charge pump tables follow at their fixed
    // offsets.
    EXPECT_EQ(proto::GetU32(map.data()), proto::kMAP);
    EXPECT_EQ(RoleMask(map, 0), 0x1u);
    EXPECT_EQ(RoleActiveHigh(map, 0), 0x1u);
    EXPECT_EQ(RoleMask(map, 4), 0x2u);
    EXPECT_EQ(RoleActiveHigh(map, 4), 0u) << "active low: no active-high bits";
    EXPECT_EQ(RoleMask(map, 8), 0x4u);
    EXPECT_EQ(RoleMask(map, proto::map::kRoleProbe), 0x100u);
    EXPECT_EQ(RoleMask(map, proto::map::kRoleEStop), 0x800u);
    EXPECT_EQ(RoleActiveHigh(map, proto::map::kRoleEStop), 0u);
    // The charge pump output's bit appears in both its mask and its active-high word, and the pins
    // keep the same 0x200 for later use.
    EXPECT_EQ(proto::GetU32(map.data() + proto::map::kChargePumpMasks), 0x200u);
    EXPECT_EQ(proto::GetU32(map.data() + proto::map::kChargePumpActiveHigh), 0x200u);
    EXPECT_EQ(pins->ChargePumpOutputMask(), 0x200u);
    // Roles left unmapped must stay zero, so no signal's bit lands in the wrong role.
    for (int role : {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 16, 17, 18, 19})
        EXPECT_EQ(RoleMask(map, role), 0u) << role;
    EXPECT_TRUE(pins->Find("EStop")->Carries(164));
    EXPECT_TRUE(Logged("ScanIOSignalMapping: saving charge pump output mask 0x200 for 'Output1', LED index 1"));
    // Sending the map is counted on the board side: one kMAP request for one scan.
    EXPECT_EQ(board->RequestCount(proto::kMAP), 1u) << "the map is sent once per scan";
}

// The second scan rebuilds the map from the current mapping, so the e-stop bit moves from 0x800 to
// 0x400, and EStop no longer lists signal 164.
TEST_F(SignalScan, EveryScanStartsAfresh) {
    MapSignal(164, "EStop");
    Scan();
    // The user moves e-stop to another input.
    MapSignal(164, "Input8");
    Scan();
    auto map = device->IOSignalMap();
    EXPECT_EQ(RoleMask(map, proto::map::kRoleEStop), 0x400u);
    EXPECT_FALSE(pins->Find("EStop")->Carries(164));
    EXPECT_TRUE(pins->Find("Input8")->Carries(164));
}

TEST_F(SignalScan, SignalsOfOtherDevicesAreLoggedAsUnknown) {
    HMCSIG sig = 0;
    // Signal 65 is enabled on the host with no IO of this plug-in behind it. The scan logs it as
    // unknown with count -999 and mask 0, and role 2 stays empty.
    ASSERT_EQ(api().mcSignalGetHandle(0, 65, &sig), 0);
    ASSERT_EQ(api().mcSignalEnable(sig, 1), 0);
    Scan();
    EXPECT_TRUE(Logged("ScanIOSignalMapping: sig 65 (Motor 0 Home) enabled, ActiveLow=0, IOhandle=0 "
                       "(UNKNOWN), sigcnt -999, mask 0x0"));
    EXPECT_EQ(RoleMask(device->IOSignalMap(), 2), 0u);
}

// A Probe2 signal stays on the pin's list but is kept out of the probe role. The scan still
// returns false and only adds a warning box.
TEST_F(SignalScan, AProbe2InputWarnsAndIsStillListed) {
    MapSignal(184, "Input4");
    EXPECT_FALSE(Scan());
    EXPECT_TRUE(pins->Find("Input4")->Carries(184));
    EXPECT_TRUE(Logged("ScanIOSignalMapping: sig 184 (Probe2) assigned to Input4, ignored for PROBE functions"));
    EXPECT_NE(Boxes().find("VEXL-Zentrel-USB Configuration Scan\tOK\tWARNING:\\nMach4 signal "
                           "\"Probe2\" is assigned to VEXL-Zentrel-USB input \"Input4\"."),
              std::string::npos)
        << Boxes();
}

TEST_F(SignalScan, AFifthOutputSignalOnAPinIsAConfigurationError) {
    // Five output signals on one pin make the scan return true and show the internal error box.
    for (int32_t signal : {1141, 1142, 1143, 1144, 1145})
        MapSignal(signal, "Relay");
    EXPECT_TRUE(Scan());
    EXPECT_NE(Boxes().find("INTERNAL ERROR:\\n\\nUnknown internal error mapping output signals to "
                           "the VEXL-Zentrel-USB"),
              std::string::npos)
        << Boxes();
}

TEST_F(SignalScan, RemembersTheIndexPinAndQuietensTheEncoderChannels) {
    // With encoderCfg set, the encoder's channel A input is left out of the log. The index pin is
    // left out unless enableIndexToLog is set.
    settings.encoderCfg = 1;
    MapSignal(162, "InputC");
    MapSignal(1, "InputA");   // Input #0 on the encoder's channel A
    MapSignal(2, "Input5");
    Scan();
    EXPECT_EQ(pins->IndexPin(), pins->Find("InputC"));
    EXPECT_FALSE(pins->SignalLogged(162)) << "index pulses stay out of the log by default";
    EXPECT_FALSE(pins->SignalLogged(1)) << "encoder channel A is quiet while an encoder runs";
    EXPECT_TRUE(pins->SignalLogged(2));
    EXPECT_TRUE(Logged("ScanIOSignalMapping: disabling debug log msgs for ISIG 1 (Input #0) mask 0x20"));
    // The second scan runs with the encoder off and index logging on. Both signals are logged
    // again, so these flags are worked out anew on each scan.
    settings.encoderCfg = 0;
    settings.enableIndexToLog = 1;
    Scan();
    EXPECT_TRUE(pins->SignalLogged(162));
    EXPECT_TRUE(pins->SignalLogged(1));
}

TEST_F(SignalScan, NothingIsSentToABoardThatIsGone) {
    MapSignal(164, "EStop");
    // With the device gone, the pin list is still rebuilt, but no kMAP request reaches the board.
    device->Disconnect();
    Scan();
    EXPECT_EQ(board->RequestCount(proto::kMAP), 0u);
    EXPECT_TRUE(pins->Find("EStop")->Carries(164));
}

TEST_F(SignalScan, UnmappingAPinTakesItsSignalsAwayFromTheHost) {
    MapSignal(1141, "Output3");
    MapSignal(1144, "Output3");
    Scan();
    // UnMapPin returns true when it took signals off the pin. The host's signal 1141 then has
    // mappedIo 0 and is disabled.
    EXPECT_TRUE(pins->UnMapPin(*pins->Find("Output3")));
    HMCSIG sig = 0;
    ASSERT_EQ(api().mcSignalGetHandle(0, 1141, &sig), 0);
    McSignalInfo info{};
    ASSERT_EQ(api().mcSignalGetInfoStruct(sig, &info), 0);
    EXPECT_EQ(info.mappedIo, 0);
    EXPECT_EQ(info.enabled, 0);
    EXPECT_TRUE(pins->Find("Output3")->signals.empty());
    EXPECT_NE(Boxes().find("VEXL-Zentrel-USB PlugIn\tOK\tRemoved Output3 from the following Mach "
                           "signals:\\n   - Spindle On\\n   - Coolant On\\n"),
              std::string::npos)
        << Boxes();
    // Unmapping the now empty pin again returns false, and the box says that no signals were
    // mapped to it.
    EXPECT_FALSE(pins->UnMapPin(*pins->Find("Output3")));
    EXPECT_NE(Boxes().find("Removed Output3 from the following Mach signals:\\nOops, no Mach4 "
                           "signals mapped to this pin\\n"),
              std::string::npos);
}

}  // namespace
