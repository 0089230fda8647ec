// Binding the host core library: from the working directory, else its
// parent, with the progress written to coreinit.log (removed on success).
#include "HostBinding.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "DynamicLibrary.h"
#include "HostApi.h"

namespace HostBinding {
namespace {

// The same list of host functions builds this enum and kFunctionNames, so kFn_x is always the
// index of the name "x".
enum FunctionIndex {
#define MC_API_FN(name, params, args) kFn_##name,
#include "HostApiFunctions.inc"
#undef MC_API_FN
    kFunctionCount
};

const char* const kFunctionNames[kFunctionCount] = {
#define MC_API_FN(name, params, args) #name,
#include "HostApiFunctions.inc"
#undef MC_API_FN
};

std::mutex gBindLock;  // protects the binding steps
std::atomic<bool> gBound{false};
// Filled before gBound's release store; a forwarder reads it only after EnsureBound saw gBound set
// or bound the library itself, so every entry is visible.
void* gFunctions[kFunctionCount] = {};  // written once before gBound is set
platform::DynamicLibrary gCore;
std::string gInitLogPath;  // fixed at the first attempt

// The format takes up to two %s arguments, and unused ones default to empty strings. When the file
// cannot be opened, the line is dropped.
void InitLog(const char* format, const char* a = "", const char* b = "") {
    FILE* f = std::fopen(gInitLogPath.c_str(), "a");
    if (f == nullptr)
        return;
    std::fprintf(f, format, a, b);
    std::fclose(f);
}

bool LoadFrom(const std::string& dir, int step) {
    std::string path = dir + "/" + MC_CORE_LIBRARY_NAME;
    if (gCore.Open(path))
        return true;
    // %% survives snprintf as %, so the step number is fixed here and InitLog fills in the error
    // and the path; step 2 gives "(2) <error>: Handle in NULL! ...".
    char fmt[80];
    std::snprintf(fmt, sizeof fmt, "(%d) %%s: Handle in NULL! Failed to load core at '%%s'.\n",
                  step);
    InitLog(fmt, gCore.LastError().c_str(), path.c_str());
    return false;
}

int BindLocked() {
    // The log path comes from the first attempt's working directory and the file is emptied once;
    // later attempts append to it.
    if (gInitLogPath.empty()) {
        std::string cwd = platform::CurrentDirectory();
        gInitLogPath = (cwd.empty() ? std::string(".") : cwd) + "/coreinit.log";
        if (FILE* f = std::fopen(gInitLogPath.c_str(), "w"))
            std::fclose(f);
    }
    std::string first = platform::CurrentDirectory();
    if (first.empty() || !platform::ChangeDirectory(first)) {
        InitLog("(0) Can't change working directory.\n");
        return kMcApiInit;
    }
    if (!LoadFrom(first, 1)) {
        std::string parent = first + "/..";
        bool loaded = false;
        if (platform::ChangeDirectory(parent)) {
            std::string dir = platform::CurrentDirectory();
            InitLog("Retrying new path '%s'.\n", dir.c_str());
            loaded = LoadFrom(dir, 2);
        }
        // On failure the working directory is moved back to where it started.
        if (!loaded) {
            InitLog("(5) procs not loaded!\n");
            if (!platform::ChangeDirectory(first))
                InitLog("(6) Can't change working directory.\n");
            return kMcApiInit;
        }
    }
    // The working directory stays where the core was found.
    InitLog("(3) loading proc addresses...\n");
    auto start = reinterpret_cast<McCoreStartFn>(gCore.Symbol("core_start"));
    InitLog("(4) calling core_start().\n");
    // core_start runs before the symbols are looked up, and only if the library exports it.
    if (start != nullptr)
        start();
    InitLog("(5) calling core_start() completed.\n");
    for (int i = 0; i < kFunctionCount; ++i)
        gFunctions[i] = gCore.Symbol(kFunctionNames[i]);
    // The progress log is removed only on success; after a failure it stays.
    std::remove(gInitLogPath.c_str());
    return kMcOk;
}

void* Function(FunctionIndex index) { return gFunctions[index]; }

}  // namespace

// Double-checked: once bound, the fast path takes no lock. A failure is not remembered, so the
// next call, from any forwarder, tries again.
int EnsureBound() {
    if (gBound.load(std::memory_order_acquire))
        return kMcOk;
    std::lock_guard lock(gBindLock);
    if (gBound.load(std::memory_order_relaxed))
        return kMcOk;
    int sts = BindLocked();
    if (sts == kMcOk)
        gBound.store(true, std::memory_order_release);
    return sts;
}

bool IsBound() { return gBound.load(std::memory_order_acquire); }

// Locked because BindLocked sets the path.
std::string CoreInitLogPath() {
    std::lock_guard lock(gBindLock);
    return gInitLogPath;
}

}  // namespace HostBinding

// The forwarders: same name and signature as the host's functions.
#define MC_API_FN(name, params, args)                                              \
    extern "C" int32_t name params {                                               \
        if (HostBinding::EnsureBound() != kMcOk)                                   \
            return kMcApiInit;                                                     \
        using Fn = int32_t(*) params;                                              \
        auto fn = reinterpret_cast<Fn>(HostBinding::Function(HostBinding::kFn_##name)); \
        if (fn == nullptr)                                                         \
            return kMcNotImplemented;                                              \
        return fn args;                                                            \
    }
#include "HostApiFunctions.inc"
#undef MC_API_FN
