// hostsim: the stand-in for the host program. Loads the core library and the
// plug-ins of a host tree and drives them through a job script.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "DynamicLibrary.h"
#include "Environment.h"
#include "JobParser.h"
#include "JobRunner.h"
#include "SimCoreClient.h"
#include "Watchdog.h"

namespace {

// A job larger than 1 MiB is refused rather than read.
constexpr std::streamsize kMaxJobSize = 1024 * 1024;

// An empty name or "-" reads from stdin. The data is read in 8 KiB chunks, and the gcount test
// keeps the last partial chunk, which read() reports as a failure. Reaching end of file is fine;
// only a bad stream or the size cap gives false.
bool ReadJob(const std::string& file, std::string* text) {
    std::ifstream fileStream;
    std::istream* in = &std::cin;
    if (!file.empty() && file != "-") {
        fileStream.open(file, std::ios::binary);
        if (!fileStream)
            return false;
        in = &fileStream;
    }
    text->clear();
    char chunk[8192];
    while (in->read(chunk, sizeof chunk) || in->gcount() > 0) {
        if (static_cast<std::streamsize>(text->size()) + in->gcount() > kMaxJobSize)
            return false;
        text->append(chunk, static_cast<size_t>(in->gcount()));
    }
    return !in->bad();
}

// The folder the plug-ins write their box record into, removed at the end.
class BoxRecordFolder {
public:
    // A new folder of our own in the system's temporary folder ($TMPDIR on
    // POSIX): creating it fails when the name is taken, so try another.
    bool Create() {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path base = fs::temp_directory_path(ec);
        if (ec)
            return false;
        // The clock count, reduced modulo 1000000007, plus an attempt suffix from 0 to 99 names
        // each candidate. create_directory returns false for a name that already exists, so the
        // next suffix is tried.
        const auto seed = std::chrono::steady_clock::now().time_since_epoch().count();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path folder =
                base / ("hostsim-" + std::to_string(seed % 1000000007) + "-" +
                        std::to_string(attempt));
            if (fs::create_directory(folder, ec)) {
                // The folder is limited to its owner; a failure to set this is ignored.
                fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
                folder_ = folder.string();
                return true;
            }
        }
        return false;
    }
    std::string File() const { return folder_ + "/boxes.txt"; }
    void Remove() {
        if (folder_.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        folder_.clear();
    }

private:
    std::string folder_;
};

// Global so the watchdog callback, which captures only the timeout, can still remove the folder
// before ending the process.
BoxRecordFolder g_boxFolder;

// The message goes both to stderr and, as a JOB ERROR line, to stdout, which is flushed so it is
// not lost on exit.
int Fail(const std::string& message) {
    std::fprintf(stderr, "hostsim: %s\n", message.c_str());
    std::printf("JOB ERROR: %s\n", message.c_str());
    std::fflush(stdout);
    return kExitJobError;
}

} // namespace

int main(int argc, char** argv) {
    HostOptions options;
    std::string error;
    if (!ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "hostsim: %s\n%s", error.c_str(), kHostsimUsage);
        return kExitJobError;
    }
    if (options.help) {
        std::fputs(kHostsimUsage, stdout);
        return kExitPassed;
    }

    // The job path is the user's, relative to where hostsim was started.
    std::string jobText;
    if (!ReadJob(options.jobFile, &jobText))
        return Fail("cannot read the job '" + options.jobFile + "'");
    const ParsedJob job = ParseJob(jobText);
    if (!job.errors.empty()) {
        for (const std::string& message : job.errors)
            std::printf("JOB ERROR: %s\n", message.c_str());
        std::fflush(stdout);
        return kExitJobError;
    }

    // G-code files named by the job are found beside it.
    std::string jobDirectory = platform::CurrentDirectory();
    if (!options.jobFile.empty() && options.jobFile != "-") {
        // The absolute path is taken before the directory change below, so a relative job path
        // stays relative to where hostsim started.
        const std::filesystem::path jobPath = std::filesystem::absolute(options.jobFile);
        jobDirectory = jobPath.parent_path().string();
    }

    if (!options.directory.empty() && !platform::ChangeDirectory(options.directory))
        return Fail("cannot change to '" + options.directory + "'");

    if (!g_boxFolder.Create())
        return Fail("cannot create a folder for the message box record");
    const int timeout = options.timeoutSeconds;
    // Armed after the folder exists and before the core loads, so a hang in loading counts too.
    // std::_Exit runs no destructors or atexit handlers, which is why the folder is removed by
    // hand first.
    Watchdog watchdog(timeout, [timeout] {
        std::printf("hostsim: the job did not finish within %d s, ending it\n", timeout);
        std::fflush(stdout);
        std::fprintf(stderr, "hostsim: the job did not finish within %d s\n", timeout);
        g_boxFolder.Remove();
        std::_Exit(kExitTimeout);
    });

    // The plug-ins read these while they load.
    platform::SetEnvironment("VEXL_BOX_RECORD", g_boxFolder.File(), true);
    platform::SetEnvironment("VEXL_BOX_ANSWERS", "ok", false);

    SimCoreClient core;
    const std::string here = platform::CurrentDirectory();
    // Loading happens after the directory change, so the core is taken from the chosen tree.
    if (!core.Load(here)) {
        g_boxFolder.Remove();
        return Fail("cannot load the core: " + core.Error());
    }
    core.Start();
    core.sim.SetEcho(options.quiet ? 0 : 1);
    if (!options.build.empty())
        core.sim.SetBuild(options.build.c_str());
    for (const auto& [inst, name] : options.profiles)
        core.sim.SetProfileName(inst, name.c_str());

    JobRunner runner(core, g_boxFolder.File());
    runner.SetJobDirectory(jobDirectory);
    const int status = runner.Run(job.commands);
    // The watchdog is declared before the core and runner, so it is destroyed after them: their
    // teardown is still under the timeout.
    g_boxFolder.Remove();
    return status;
}
