// The real plug-in module in the host stand-in: a host tree of links to the
// staged core and plug-in, the module loaded once per process through the
// platform loader (it must stay mapped once loaded), boxes recorded.
#pragma once

#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "BoardSim.h"
#include "DynamicLibrary.h"
#include "HostApi.h"
#include "PluginEntryPoints.h"
#include "SimCoreClient.h"

extern const std::string kModule;

std::string RunCommand(const std::string& command, int* status = nullptr);
// A host tree of links to the staged core and plug-in, as the host installs them.
std::string MakeHostTree(const char* profileText);
// Removes a tree made above, with everything in it.
void RemoveHostTree(const std::string& dir);

struct EntryPoints : PluginEntryPointTable {
    bool Resolve(const platform::DynamicLibrary& lib) {
        return ResolvePluginEntryPoints(*this, [&](const char* name) { return lib.Symbol(name); });
    }
};

// One host, one plug-in, for the whole process: the module stays mapped
// once loaded, as the toolkit inside it requires.
class PluginInHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new std::string(MakeHostTree("[VEXL-Zentrel-USB]\nDebug=4\nDebugDevice=2\n"));
        ASSERT_EQ(chdir(dir->c_str()), 0);
        // Boxes are recorded and answered, never shown.
        setenv("VEXL_BOX_ANSWERS", "ok", 1);
        setenv("VEXL_BOX_RECORD", (*dir + "/boxes.txt").c_str(), 1);
        core = new SimCoreClient;
        ASSERT_TRUE(core->Load(*dir)) << core->Error();
        core->Start();
        plugin = new platform::DynamicLibrary;
        ASSERT_TRUE(plugin->Open(*dir + "/Plugins/VEXL-Zentrel-USB.m4pw")) << plugin->LastError();
        ASSERT_TRUE(entry.Resolve(*plugin));
    }
    // The host and the module stay loaded; only the tree on disk goes.
    static void TearDownTestSuite() { RemoveHostTree(*dir); }

    bool LogHas(const std::string& text, int32_t from = 0) {
        for (int32_t i = from; i < core->sim.LogCount(); ++i) {
            int32_t inst;
            if (SimCoreLogText(core->sim, i, &inst).find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    static std::string* dir;
    static SimCoreClient* core;
    static platform::DynamicLibrary* plugin;
    static EntryPoints entry;
};

// Start-up with what the host and the ports hold: the boxes the user sees
// and the model the controller settles on.
class PluginStartup : public PluginInHost {
protected:
    void SetUp() override {
        std::remove(BoxFile().c_str());
        core->sim.SetBuild("4809");
        mark = core->sim.LogCount();
    }
    void TearDown() override { core->sim.SetBuild("4809"); }
    static std::string BoxFile() { return *dir + "/boxes.txt"; }
    static std::string Boxes() {
        std::ifstream in(BoxFile());
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Runs one instance through init and clean-up.
    void StartAndStop() {
        ASSERT_EQ(entry.load(7), 0);
        ASSERT_EQ(entry.init(0, 7), 0);
        EXPECT_EQ(entry.cleanup(0), 0);
        EXPECT_EQ(entry.unload(), 0);
    }
    int32_t LastDevice() {
        int32_t value = -99;
        core->api.mcProfileGetInt(0, "VEXL-Zentrel-USB", "LastDevice", &value, -99);
        return value;
    }
    int32_t mark = 0;
};


// Polls until done() holds, for at most timeoutMs; its last answer.
template <typename Done>
bool WaitFor(Done done, int timeoutMs = 5000) {
    for (int waited = 0; waited < timeoutMs && !done(); waited += 10)
        usleep(10000);
    return done();
}
