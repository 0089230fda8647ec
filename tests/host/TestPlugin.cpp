// A small plug-in for testing the host stand-in. It reaches the core the way
// a plug-in does (by name, in the library the host has already loaded) and
// gives each entry point a result of its own, so a test can tell which one the
// host called. It also records every host message it gets (read back with
// testPlugin_Messages), registers a device "TestDevice" with two inputs
// ("In0", "In1") and an output ("Out0") on init, logs "TestPlugin Out0 N" when
// a signal change has turned Out0 to N (where a board plug-in would pass it
// on), and answers MSG_HOME_AXIS as a motion device does.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "HostApi.h"

#define TEST_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

decltype(&mcPluginRegister) g_register = nullptr;
decltype(&mcCntlLog) g_log = nullptr;
decltype(&mcCntlSetLastError) g_lastError = nullptr;
decltype(&mcProfileGetInt) g_getInt = nullptr;
decltype(&mcProfileWriteInt) g_writeInt = nullptr;
decltype(&mcDeviceRegister) g_deviceRegister = nullptr;
decltype(&mcIoRegister) g_ioRegister = nullptr;
decltype(&mcIoGetHandle) g_ioGetHandle = nullptr;
decltype(&mcIoGetState) g_ioGetState = nullptr;
decltype(&mcAxisHomeCompleteWithStatus) g_homeComplete = nullptr;

std::mutex g_recordLock;
std::vector<std::string> g_messages;
int32_t g_out0[6] = {}; // the last state of each instance's Out0

void RecordMessage(const char* entry, MINSTANCE inst, int32_t msg, int32_t p1, int32_t p2) {
    std::lock_guard lock(g_recordLock);
    if (g_messages.size() < 100000)
        g_messages.push_back(std::string(entry) + " " + std::to_string(inst) + " " +
                             std::to_string(msg) + " " + std::to_string(p1) + " " +
                             std::to_string(p2));
}

bool BindCore() {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr)
        return false;
    // A test that loaded the core from elsewhere names it.
    const char* named = std::getenv("VEXL_TEST_CORE");
    const std::string path =
        named != nullptr ? std::string(named) : std::string(cwd) + "/" + MC_CORE_LIBRARY_NAME;
    // Only the copy the host loaded: a second copy would be a second host.
    void* core = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (core == nullptr)
        return false;
    g_register = reinterpret_cast<decltype(g_register)>(dlsym(core, "mcPluginRegister"));
    g_log = reinterpret_cast<decltype(g_log)>(dlsym(core, "mcCntlLog"));
    g_lastError = reinterpret_cast<decltype(g_lastError)>(dlsym(core, "mcCntlSetLastError"));
    g_getInt = reinterpret_cast<decltype(g_getInt)>(dlsym(core, "mcProfileGetInt"));
    g_writeInt = reinterpret_cast<decltype(g_writeInt)>(dlsym(core, "mcProfileWriteInt"));
    g_deviceRegister =
        reinterpret_cast<decltype(g_deviceRegister)>(dlsym(core, "mcDeviceRegister"));
    g_ioRegister = reinterpret_cast<decltype(g_ioRegister)>(dlsym(core, "mcIoRegister"));
    g_ioGetHandle = reinterpret_cast<decltype(g_ioGetHandle)>(dlsym(core, "mcIoGetHandle"));
    g_ioGetState = reinterpret_cast<decltype(g_ioGetState)>(dlsym(core, "mcIoGetState"));
    g_homeComplete =
        reinterpret_cast<decltype(g_homeComplete)>(dlsym(core, "mcAxisHomeCompleteWithStatus"));
    return g_register && g_log && g_lastError && g_getInt && g_writeInt && g_deviceRegister &&
           g_ioRegister && g_ioGetHandle && g_ioGetState && g_homeComplete;
}

void Log(MINSTANCE inst, const std::string& text) {
    g_log(inst, text.c_str(), __FILE__, __LINE__);
}

bool ValidInstance(MINSTANCE inst) {
    return inst >= 0 && inst <= 5;
}

// Reads Out0 back from the host after a signal change, as a board plug-in
// reads the outputs it drives, and logs a change.
void ReportOut0(MINSTANCE inst) {
    HMCIO io = 0;
    int32_t state = 0;
    if (g_ioGetHandle(inst, "TestDevice/Out0", &io) != kMcOk || g_ioGetState(io, &state) != kMcOk)
        return;
    {
        std::lock_guard lock(g_recordLock);
        if (g_out0[inst] == state)
            return;
        g_out0[inst] = state;
    }
    Log(inst, "TestPlugin Out0 " + std::to_string(state));
}

// Raises a "box" through the automation seam: one escaped record line.
void RecordBox(const char* caption, const char* buttons, const char* text) {
    const char* path = std::getenv("VEXL_BOX_RECORD");
    const char* answer = std::getenv("VEXL_BOX_ANSWERS");
    if (path == nullptr)
        return;
    auto escape = [](const char* s) {
        std::string out;
        for (; *s != '\0'; ++s) {
            if (*s == '\n')
                out += "\\n";
            else if (*s == '\t')
                out += "\\t";
            else if (*s == '\\')
                out += "\\\\";
            else
                out += *s;
        }
        return out;
    };
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\t%s\t%s\t%s\n", escape(caption).c_str(), escape(buttons).c_str(),
                     escape(text).c_str(), answer != nullptr ? answer : "");
        std::fclose(f);
    }
}

} // namespace

TEST_PLUGIN_EXPORT int32_t mcPluginLoad(HMCPLUG id) {
    if (!BindCore())
        return kMcApiInit;
    g_register(id, "Test", "Test plug-in", "1.2.3", kMcPluginTypeMotionDevice);
    Log(0, "TestPlugin loaded, id " + std::to_string(id));
    return kMcOk;
}

TEST_PLUGIN_EXPORT int32_t mcPluginInit(MINSTANCE inst, HMCPLUG id) {
    if (!ValidInstance(inst))
        return kMcInvalidInstance;
    // Counts its starts in the profile, so a test sees the profile survive.
    int32_t runs = 0;
    g_getInt(inst, "TestPlugin", "Runs", &runs, 0);
    g_writeInt(inst, "TestPlugin", "Runs", runs + 1);
    Log(inst, "TestPlugin init " + std::to_string(inst) + " runs=" + std::to_string(runs + 1));
    HMCDEV device = 0;
    if (g_deviceRegister(inst, id, "TestDevice", "Test device", 1, &device) == kMcOk) {
        HMCIO io = 0;
        g_ioRegister(device, "In0", "Input 0", kMcIoInput, &io);
        g_ioRegister(device, "In1", "Input 1", kMcIoInput, &io);
        g_ioRegister(device, "Out0", "Output 0", kMcIoOutput, &io);
    }
    return kMcOk;
}

TEST_PLUGIN_EXPORT int32_t mcPluginCleanup(MINSTANCE inst) {
    if (!ValidInstance(inst))
        return kMcInvalidInstance;
    Log(inst, "TestPlugin cleanup " + std::to_string(inst));
    return kMcOk;
}

TEST_PLUGIN_EXPORT int32_t mcPluginMsg(MINSTANCE inst, int32_t msg, int32_t p1, int32_t p2) {
    if (!ValidInstance(inst))
        return kMcInvalidInstance;
    RecordMessage("sync", inst, msg, p1, p2);
    Log(inst, "TestPlugin msg " + std::to_string(msg));
    return p1 + p2;
}

TEST_PLUGIN_EXPORT int32_t mcPluginAsyncMsg(MINSTANCE inst, int32_t msg, int32_t p1, int32_t p2) {
    if (!ValidInstance(inst))
        return kMcInvalidInstance;
    RecordMessage("async", inst, msg, p1, p2);
    Log(inst, "TestPlugin asyncmsg " + std::to_string(msg));
    if (msg == MSG_HOME_AXIS) {
        // Homed at once; axis 5 is a switch that never trips.
        g_homeComplete(inst, p1, p1 == 5 ? 0 : 1);
        return kMcOk;
    }
    if (msg == MSG_SIG_CHANGED)
        ReportOut0(inst);
    return p1 - p2;
}

TEST_PLUGIN_EXPORT int32_t mcPluginConfig(MINSTANCE inst) {
    if (!ValidInstance(inst))
        return kMcInvalidInstance;
    RecordBox("TestPlugin Config", "OK", "first line\nsecond\tline \\ end");
    return 21;
}

TEST_PLUGIN_EXPORT int32_t mcPluginDiag(MINSTANCE inst) {
    if (!ValidInstance(inst))
        return kMcInvalidInstance;
    g_lastError(inst, "TestPlugin: diag called");
    return 22;
}

TEST_PLUGIN_EXPORT int32_t mcPluginProbe(MINSTANCE inst) {
    return ValidInstance(inst) ? 23 : kMcNotImplemented;
}

TEST_PLUGIN_EXPORT int32_t mcPluginUnload(void) {
    Log(0, "TestPlugin unloaded");
    return kMcOk;
}

// Every message so far, one line each ("sync|async INST MSG P1 P2"), copied
// bounded into buf; clears the record when clear is set.
TEST_PLUGIN_EXPORT int32_t testPlugin_Messages(char* buf, int32_t size, int32_t clear) {
    std::lock_guard lock(g_recordLock);
    std::string all;
    for (const std::string& line : g_messages)
        all += line + "\n";
    if (clear != 0)
        g_messages.clear();
    if (buf == nullptr || size <= 0)
        return static_cast<int32_t>(all.size());
    const size_t n = all.size() < static_cast<size_t>(size - 1) ? all.size() : size - 1;
    all.copy(buf, n);
    buf[n] = '\0';
    return static_cast<int32_t>(n);
}
