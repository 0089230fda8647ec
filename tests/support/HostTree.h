// A host install tree for tests that go through the host binding: a temp
// folder holding a link to the staged Mach4Core.so and a profile, made the
// working directory of the process (the binding keeps it there).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "SimCoreClient.h"
#include "TempDir.h"  // ReadFile

class HostTree {
public:
    // The one tree of this process, created on first use.
    static HostTree& Get();

    const std::string& Dir() const { return dir_.path; }
    SimCoreClient& Core() { return core_; }

    // The host log window's lines so far, and from a mark onwards.
    size_t LogMark();
    std::vector<std::string> LogSince(size_t mark);
    // Polls the host log until a line from `mark` on contains `text`.
    bool WaitForLog(const std::string& text, size_t mark,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Index of the first line from `mark` containing text, or -1.
    int FindLog(const std::string& text, size_t mark);
    std::vector<std::string> LastErrors();

private:
    struct RemovedLast {
        std::string path;
        ~RemovedLast();
    };
    HostTree();
    // Writes what the core still holds of the profile before the tree goes;
    // the core would write it into a removed tree later.
    ~HostTree();
    RemovedLast dir_;
    SimCoreClient core_;
};

bool FileExists(const std::string& path);
