/*
 * Sets up one host tree per process: a temporary folder with a link to the staged core library and
 * a default profile. The folder becomes the working directory, and then the core is loaded and
 * started. Any failure along the way aborts the process. The log helpers read the simulated core's
 * log by index, counted from a mark the caller took earlier. At destruction, the body flushes the
 * profile. Members are then destroyed in reverse order of declaration, so core_ goes before dir_
 * removes the folder.
 */
#include "HostTree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

HostTree& HostTree::Get() {
    static HostTree tree;
    return tree;
}

HostTree::HostTree() {
    char tmpl[] = "/tmp/vexl-hosttree-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (made == nullptr)
        std::abort();
    dir_.path = made;
    std::string core = std::string(VEXL_STAGE_DIR) + "/" + MC_CORE_LIBRARY_NAME;
    if (symlink(core.c_str(), (dir_.path + "/" + MC_CORE_LIBRARY_NAME).c_str()) != 0)
        std::abort();
    mkdir((dir_.path + "/Profiles").c_str(), 0755);
    mkdir((dir_.path + "/Profiles/Default").c_str(), 0755);
    std::ofstream(dir_.path + "/Profiles/Default/Machine.ini")
        << "[VEXL-Zentrel-USB]\nDebug=4\nDebugDevice=2\n";
    // The working directory is switched before the core is loaded.
    if (chdir(dir_.path.c_str()) != 0)
        std::abort();
    if (!core_.Load(dir_.path)) {
        std::fprintf(stderr, "cannot load the host core: %s\n", core_.Error().c_str());
        std::abort();
    }
    core_.Start();
}

// This body runs before any member is destroyed, so the core is still alive when the profile is
// flushed.
HostTree::~HostTree() { core_.api.mcProfileFlush(0); }

HostTree::RemovedLast::~RemovedLast() {
    std::error_code ec;
    // The error_code overload means a failed removal is ignored rather than throwing from a
    // destructor.
    std::filesystem::remove_all(path, ec);
}

size_t HostTree::LogMark() { return size_t(core_.sim.LogCount()); }

std::vector<std::string> HostTree::LogSince(size_t mark) {
    std::vector<std::string> lines;
    int32_t count = core_.sim.LogCount();
    // A mark at or past the current count yields an empty list.
    for (int32_t i = int32_t(mark); i < count; ++i) {
        int32_t inst = -1;
        lines.push_back(SimCoreLogText(core_.sim, i, &inst));
    }
    return lines;
}

int HostTree::FindLog(const std::string& text, size_t mark) {
    std::vector<std::string> lines = LogSince(mark);
    for (size_t i = 0; i < lines.size(); ++i) {
        // The index returned is relative to mark, not to the start of the log.
        if (lines[i].find(text) != std::string::npos)
            return int(i);
    }
    return -1;
}

bool HostTree::WaitForLog(const std::string& text, size_t mark,
                          std::chrono::milliseconds timeout) {
    // Polls every 5 ms, searching the whole range from mark each time.
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (FindLog(text, mark) >= 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Returns every last-error text the core holds; no mark applies here.
std::vector<std::string> HostTree::LastErrors() {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < core_.sim.LastErrorCount(); ++i) {
        int32_t inst = -1;
        texts.push_back(SimCoreLastErrorText(core_.sim, i, &inst));
    }
    return texts;
}

bool FileExists(const std::string& path) {
    struct stat st;
    // True for any path that exists, directories included.
    return stat(path.c_str(), &st) == 0;
}
