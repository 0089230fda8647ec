// The fixture of the machine model's tests: the staged core and the test
// plug-in, both loaded through the loader, the plug-in acting as the motion
// device and recording every message the host sends it. The core's delivery
// thread and clock run under every test, hence the suite's name.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DynamicLibrary.h"
#include "HostApi.h"
#include "SimCoreClient.h"
#include "TempDir.h"

namespace machinefixture {

using MessagesFn = int32_t (*)(char*, int32_t, int32_t);

// Defaults of a fresh profile: 1000 counts per unit, 40000 counts/s, 400000 counts/s^2.
constexpr double kCounts = 1000.0;
constexpr double kMaxVel = 40000.0;
constexpr double kMaxAcc = 400000.0;

class MachineModelConcurrencyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        previousDir_ = platform::CurrentDirectory();
        dir_ = std::make_unique<TempDir>();
        ASSERT_TRUE(platform::ChangeDirectory(dir_->Path()));
        const std::string corePath = std::string(VEXL_STAGE_DIR) + "/" + MC_CORE_LIBRARY_NAME;
        setenv("VEXL_TEST_CORE", corePath.c_str(), 1);
        core_ = std::make_unique<SimCoreClient>();
        ASSERT_TRUE(core_->Load(VEXL_STAGE_DIR)) << core_->Error();
        ASSERT_EQ(core_->Start(), kMcOk);
        plugin_ = std::make_unique<platform::DynamicLibrary>();
        ASSERT_TRUE(plugin_->Open(VEXL_TEST_PLUGIN_PATH)) << plugin_->LastError();
        auto load = reinterpret_cast<McPluginLoadFn>(plugin_->Symbol("mcPluginLoad"));
        init_ = reinterpret_cast<McPluginInitFn>(plugin_->Symbol("mcPluginInit"));
        messages_ = reinterpret_cast<MessagesFn>(plugin_->Symbol("testPlugin_Messages"));
        ASSERT_TRUE(load && init_ && messages_);
        ASSERT_EQ(load(kPluginId), kMcOk);
        core_->sim.AddPlugin(kPluginId, "TestPlugin",
                             reinterpret_cast<McPluginMsgFn>(plugin_->Symbol("mcPluginMsg")),
                             reinterpret_cast<McPluginMsgFn>(plugin_->Symbol("mcPluginAsyncMsg")));
    }
    static void TearDownTestSuite() {
        core_->sim.RemovePlugins();
        platform::ChangeDirectory(previousDir_);
    }

    void SetUp() override {
        sim().ResetMachine();
        ASSERT_EQ(init_(0, kPluginId), kMcOk); // registers TestDevice again
        ASSERT_EQ(api().mcCntlEnable(0, 1), kMcOk);
        Messages(true);
    }
    void TearDown() override {
        sim().StopMotionDevice(0);
        api().mcCntlEnable(0, 0);
        sim().WaitIdle(0, 2000);
    }

    static const HostApiFunctions& api() { return core_->api; }
    static const SimCoreFunctions& sim() { return core_->sim; }

    static std::string Messages(bool clear = false) {
        std::vector<char> buf(1 << 20);
        messages_(buf.data(), static_cast<int32_t>(buf.size()), clear ? 1 : 0);
        return buf.data();
    }
    // Waits up to 2 s for a recorded message line.
    static bool WaitForMessage(const std::string& line) {
        for (int i = 0; i < 200; ++i) {
            if (Messages().find(line + "\n") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void Gcode(const std::string& line) {
        char error[128] = "";
        ASSERT_EQ(sim().Gcode(0, line.c_str(), 1, error, sizeof error), kMcOk) << error;
    }
    McPlannerSample Sample() {
        McPlannerSample s{};
        EXPECT_EQ(api().mcMotionCyclePlannerEx(0, &s), kMcOk);
        return s;
    }
    // Samples up to and including the stop request that ends the motion.
    std::vector<McPlannerSample> SamplesUntilStopRequest(int limit = 20000) {
        std::vector<McPlannerSample> out;
        for (int i = 0; i < limit; ++i) {
            out.push_back(Sample());
            if (out.back().exType == kExStopRequest)
                return out;
        }
        ADD_FAILURE() << "no stop request within " << limit << " samples";
        return out;
    }
    void StartMotionDevice() {
        ASSERT_EQ(sim().StartMotionDevice(0), kMcOk);
        ASSERT_NE(Messages().find("sync 0 1019 0 0\n"), std::string::npos) << Messages();
    }

    static constexpr HMCPLUG kPluginId = 1;
    static inline std::string previousDir_;
    static inline std::unique_ptr<TempDir> dir_;
    static inline std::unique_ptr<SimCoreClient> core_;
    static inline std::unique_ptr<platform::DynamicLibrary> plugin_;
    static inline McPluginInitFn init_ = nullptr;
    static inline MessagesFn messages_ = nullptr;
};

} // namespace machinefixture

using machinefixture::MachineModelConcurrencyTest;
