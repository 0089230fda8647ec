// CPU time per thread of this process, from /proc, split between the
// plug-in's threads (named "vexl-...") and everyone else's, over a window
// between two readings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TaskStat {
    std::string name;   // as the stat line has it, between its parentheses
    uint64_t ticks = 0; // user + system time, in clock ticks
};

// One /proc/<pid>/stat or /proc/<pid>/task/<tid>/stat line. The name may
// hold blanks and parentheses, so the fields are counted from its last ')'.
std::optional<TaskStat> ParseTaskStat(std::string_view line);

struct ThreadCpu {
    int tid = 0;
    std::string name; // from the thread's comm file
    double seconds = 0.0;
};

// Every thread of the process behind taskDir ("/proc/self/task") now.
std::vector<ThreadCpu> ReadThreadCpu(const std::string& taskDir = "/proc/self/task");
// The whole CPU time of a process, every thread of it; nothing when it is gone.
std::optional<double> ProcessCpuSeconds(int pid);

struct CpuSplit {
    std::vector<ThreadCpu> owned;  // the threads whose name has the prefix
    std::vector<ThreadCpu> others; // the rest
    double ownedSeconds = 0.0;
    double otherSeconds = 0.0;
    int gone = 0; // threads of the first reading missing from the second: not counted
};

// The CPU each thread used between two readings (a thread new in the second
// counts whole), by the name it carries in the second.
CpuSplit SplitThreadCpu(const std::vector<ThreadCpu>& before, const std::vector<ThreadCpu>& after,
                        std::string_view prefix);
