// The pins of one controller against the host stand-in's core: our device
// registered with the host, a board on a pseudo-terminal when a test needs
// one, boxes answered and recorded.
#pragma once

#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "LinkFixture.h"
#include "Settings.h"
#include "vexlPinIO.h"

class PinTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        setenv("VEXL_BOX_ANSWERS", "ok", 1);
        boxFile = comDir + "/boxes.txt";
        setenv("VEXL_BOX_RECORD", boxFile.c_str(), 1);
        api().mcProfileFlush(0);
        tree->Core().sim.ResetMachine();
        ASSERT_EQ(api().mcDeviceRegister(0, 1, "ZentrelUSB", "VEXL-Zentrel-USB", 6203, &deviceHandle), 0);
        pins = std::make_unique<vexlPinIO>();
        pins->SetHost(0, 0);
        pins->SetDevice(deviceHandle, nullptr);
    }
    void TearDown() override {
        pins.reset();
        device.reset();
        unsetenv("VEXL_BOX_RECORD");
        LinkTest::TearDown();
    }

    HostApiFunctions& api() { return tree->Core().api; }

    // A board of the model on COM3, connected.
    boardsim::BoardSim& ConnectBoard(int type) {
        boardsim::BoardConfig config;
        config.deviceType = type;
        boardsim::BoardSim& board = AddBoard(3, config);
        device = std::make_unique<DidazIraDevice>();
        EXPECT_EQ(device->connect("COM3"), 0);
        pins->SetDevice(deviceHandle, device.get());
        return board;
    }

    // Maps a host signal to one of our pins by its name, as the user does in
    // the host's configuration.
    void MapSignal(int32_t signal, const std::string& pinName, bool activeLow = false) {
        vexlIOSig* pin = pins->Find(pinName);
        ASSERT_NE(pin, nullptr) << pinName;
        ASSERT_NE(pin->handle, 0) << pinName << " is not registered";
        HMCSIG sig = 0;
        ASSERT_EQ(api().mcSignalGetHandle(0, signal, &sig), 0);
        ASSERT_EQ(api().mcSignalMap(sig, pin->handle), 0);
        ASSERT_EQ(api().mcSignalEnable(sig, 1), 0);
        ASSERT_EQ(api().mcSignalSetActiveLow(sig, activeLow ? 1 : 0), 0);
    }

    std::string Boxes() {
        std::ifstream in(boxFile);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::vector<std::string> Registered() {
        std::vector<std::string> names;
        for (const auto& entry : pins->InputMap())
            names.push_back("in:" + entry.second);
        for (const auto& entry : pins->OutputMap())
            names.push_back("out:" + entry.second);
        std::sort(names.begin(), names.end());
        return names;
    }

    HMCDEV deviceHandle = 0;
    std::string boxFile;
    vexlSettings settings;
    std::unique_ptr<vexlPinIO> pins;
    std::unique_ptr<DidazIraDevice> device;
};
