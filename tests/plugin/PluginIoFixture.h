// The plug-in in the host stand-in with a board on COM3 (a VEXL-168) and the
// host's signals mapped in the profile: start, configure, read the log and
// the host's signals.
#pragma once

#include <cstdlib>
#include <regex>

#include "PluginHost.h"
#include "Protocol.h"

class PluginIo : public PluginStartup {
protected:
    void SetUp() override {
        PluginStartup::SetUp();
        firstError = core->sim.LastErrorCount();
        boardsim::BoardConfig config;
        config.comDirectory = *dir + "/ComPorts";
        config.deviceType = 3;  // VEXL-168
        board = std::make_unique<boardsim::BoardSim>(config);
        ASSERT_EQ(board->StartSerial(3), 0);
    }
    void TearDown() override {
        if (started) {
            EXPECT_EQ(entry.cleanup(0), 0);
            core->sim.RemovePlugins();
            EXPECT_EQ(entry.unload(), 0);
        }
        // The profile outlives the test when the tests share a process.
        for (int32_t signal : mapped)
            core->api.mcProfileWriteInt(0, ("Signal" + std::to_string(signal)).c_str(), "Enabled", 0);
        core->sim.ResetMachine();
        board.reset();
        PluginStartup::TearDown();
    }

    // The host's mapping of a signal to one of our pins, as its profile holds it.
    void MapInProfile(int32_t signal, const char* pin, bool activeLow = false) {
        mapped.push_back(signal);
        std::string section = "Signal" + std::to_string(signal);
        core->api.mcProfileWriteInt(0, section.c_str(), "Enabled", 1);
        core->api.mcProfileWriteInt(0, section.c_str(), "ActiveLow", activeLow ? 1 : 0);
        core->api.mcProfileWriteString(0, section.c_str(), "Device", "ZentrelUSB");
        core->api.mcProfileWriteString(0, section.c_str(), "Io", pin);
    }
    void Start() {
        // The host reads its signal mapping when it starts.
        core->api.mcProfileFlush(0);
        core->sim.ResetMachine();
        ASSERT_EQ(entry.load(7), 0);
        core->sim.AddPlugin(7, "VEXL-Zentrel-USB", entry.msg, entry.asyncMsg);
        ASSERT_EQ(entry.init(0, 7), 0);
        started = true;
    }
    // The host ends its configuration; the plug-in applies it after its delay.
    // The board's packet timeouts come back on once the configuration is through.
    void Configure() {
        uint32_t before = board->ConfigWindows();
        ASSERT_EQ(entry.msg(0, MSG_CONFIG_END, 0, 0), 0);
        ASSERT_TRUE(WaitFor([&] { return board->ConfigWindows() > before; }));
    }
    std::string LogSince(int32_t from) {
        std::string text;
        for (int32_t i = from; i < core->sim.LogCount(); ++i) {
            int32_t inst;
            text += SimCoreLogText(core->sim, i, &inst) + "\n";
        }
        return text;
    }
    int Count(const std::string& text) {
        int n = 0;
        for (int32_t i = mark; i < core->sim.LogCount(); ++i) {
            int32_t inst;
            n += SimCoreLogText(core->sim, i, &inst).find(text) != std::string::npos;
        }
        return n;
    }
    // Last errors the host got since the test began: equal to text, or
    // containing part.
    int LastErrors(const std::string& text) {
        return CountLastErrors([&](const std::string& e) { return e == text; });
    }
    int LastErrorsWith(const std::string& part) {
        return CountLastErrors([&](const std::string& e) { return e.find(part) != std::string::npos; });
    }
    template <typename Match> int CountLastErrors(Match match) {
        int n = 0;
        for (int32_t i = firstError; i < core->sim.LastErrorCount(); ++i) {
            int32_t inst;
            n += match(SimCoreLastErrorText(core->sim, i, &inst)) ? 1 : 0;
        }
        return n;
    }
    int32_t Signal(int32_t number) {
        HMCSIG sig = 0;
        int32_t state = -1;
        core->api.mcSignalGetHandle(0, number, &sig);
        core->api.mcSignalGetState(sig, &state);
        return state;
    }
    void SetSignal(int32_t number, int32_t state) {
        HMCSIG sig = 0;
        ASSERT_EQ(core->api.mcSignalGetHandle(0, number, &sig), 0);
        ASSERT_EQ(core->api.mcSignalSetState(sig, state), 0);
    }
    // The delay the plug-in logged between the end of the host's
    // configuration and its completion, the n-th time.
    long ConfigDelay(int n) {
        std::regex line("End of config delay, start ([0-9]+), end ([0-9]+) delta ([0-9]+)");
        int seen = 0;
        for (int32_t i = mark; i < core->sim.LogCount(); ++i) {
            int32_t inst;
            std::string text = SimCoreLogText(core->sim, i, &inst);
            std::smatch m;
            if (std::regex_search(text, m, line) && seen++ == n)
                return std::stol(m[3]);
        }
        return -1;
    }

    std::unique_ptr<boardsim::BoardSim> board;
    bool started = false;
    int32_t firstError = 0;
    std::vector<int32_t> mapped;
};
