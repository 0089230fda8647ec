/*
 * Reads CPU time per thread and per process from /proc stat files, and splits the time used
 * between two readings by thread-name prefix. ReadSmallFile reads a stat or comm file.
 * ParseTaskStat takes the name and the user plus system ticks from a stat line, and TicksToSeconds
 * converts those ticks with the system clock-tick rate. ReadThreadCpu builds one ThreadCpu per
 * numeric entry of a task directory. SplitThreadCpu then matches two such readings by tid and sums
 * each side.
 */
#include "ThreadCpu.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <unistd.h>

namespace {

// A /proc file is a few hundred bytes; anything longer is not what we expect.
constexpr size_t kMaxProcFile = 4096;

// Reads at most kMaxProcFile bytes, then shrinks the buffer to what was read. A file that cannot
// be opened reads nothing and gives an empty string, which ParseTaskStat rejects because it has no
// '('.
std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(kMaxProcFile, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    return text;
}

double TicksToSeconds(uint64_t ticks) {
    // The tick rate is asked for once. If sysconf fails or returns 0, 100 per second is used, so
    // 250 ticks become 2.5 seconds.
    static const long perSecond = sysconf(_SC_CLK_TCK);
    return double(ticks) / double(perSecond > 0 ? perSecond : 100);
}

// Unsigned decimal word; false for anything else or an overflow.
bool Decimal(std::string_view word, uint64_t* out) {
    // Nineteen digits are at most 9999999999999999999, below 2^64, so the multiply below cannot
    // overflow. Any twentieth digit is refused outright.
    if (word.empty() || word.size() > 19)
        return false;
    uint64_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + uint64_t(c - '0');
    }
    *out = v;
    return true;
}

} // namespace

// The name is the text between the first '(' and the last ')', so "12 (a b) S ..." gives "a b".
// Words after the ')' are counted from field 3 until field 15 is read. A line with fewer words
// returns nothing.
std::optional<TaskStat> ParseTaskStat(std::string_view line) {
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    TaskStat stat;
    stat.name = std::string(line.substr(open + 1, close - open - 1));
    // After the name: field 3 (state) onwards; utime and stime are fields 14 and 15.
    std::string_view rest = line.substr(close + 1);
    uint64_t utime = 0, stime = 0;
    int field = 2;
    size_t i = 0;
    while (i < rest.size() && field < 15) {
        while (i < rest.size() && rest[i] == ' ')
            ++i;
        const size_t start = i;
        while (i < rest.size() && rest[i] != ' ' && rest[i] != '\n')
            ++i;
        // No word here means the line ended or hit its newline, so the loop stops and the check
        // below rejects the line.
        if (start == i)
            break;
        ++field;
        const std::string_view word = rest.substr(start, i - start);
        if (field == 14 && !Decimal(word, &utime))
            return std::nullopt;
        if (field == 15 && !Decimal(word, &stime))
            return std::nullopt;
    }
    if (field < 15)
        return std::nullopt;
    // User plus system, e.g. 120 + 30 = 150 ticks.
    stat.ticks = utime + stime;
    return stat;
}

// Entries "." and ".." fail Decimal and are skipped. Capping tid at 0x7FFFFFFF keeps the int cast
// exact. An unreadable directory gives an empty list.
std::vector<ThreadCpu> ReadThreadCpu(const std::string& taskDir) {
    std::vector<ThreadCpu> threads;
    DIR* dir = opendir(taskDir.c_str());
    if (dir == nullptr)
        return threads;
    while (dirent* entry = readdir(dir)) {
        uint64_t tid = 0;
        if (!Decimal(entry->d_name, &tid) || tid > 0x7FFFFFFF)
            continue;
        const std::string base = taskDir + "/" + entry->d_name;
        const std::optional<TaskStat> stat = ParseTaskStat(ReadSmallFile(base + "/stat"));
        if (!stat)
            continue; // ended while we looked
        // The comm name, stripped of its newline, is preferred; the stat name is used only when
        // comm reads empty.
        std::string name = ReadSmallFile(base + "/comm");
        while (!name.empty() && name.back() == '\n')
            name.pop_back();
        threads.push_back(
            {int(tid), name.empty() ? stat->name : name, TicksToSeconds(stat->ticks)});
    }
    closedir(dir);
    return threads;
}

std::optional<double> ProcessCpuSeconds(int pid) {
    const std::optional<TaskStat> stat =
        ParseTaskStat(ReadSmallFile("/proc/" + std::to_string(pid) + "/stat"));
    if (!stat)
        return std::nullopt;
    return TicksToSeconds(stat->ticks);
}

// Each thread's start time is kept by tid, and each matched entry is erased. What remains
// afterwards is the threads that vanished. A tid seen twice in after finds nothing the second time
// and counts whole. Example: before {7: 1.0}, after {7: 1.5, 9: 0.2} gives 0.5 and 0.2, with gone
// 0.
CpuSplit SplitThreadCpu(const std::vector<ThreadCpu>& before, const std::vector<ThreadCpu>& after,
                        std::string_view prefix) {
    std::map<int, double> start;
    for (const ThreadCpu& t : before)
        start[t.tid] = t.seconds;
    CpuSplit split;
    for (const ThreadCpu& t : after) {
        ThreadCpu used = t;
        const auto it = start.find(t.tid);
        if (it != start.end()) {
            used.seconds = t.seconds - it->second;
            start.erase(it);
        }
        // True only when the name starts with prefix; an empty prefix marks every thread owned.
        const bool owned = used.name.compare(0, prefix.size(), prefix) == 0;
        (owned ? split.owned : split.others).push_back(used);
        (owned ? split.ownedSeconds : split.otherSeconds) += used.seconds;
    }
    split.gone = int(start.size());
    return split;
}
