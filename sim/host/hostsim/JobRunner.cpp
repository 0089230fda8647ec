/*
 * Runs a job's commands in order against the core and the loaded plug-ins. Entry-point verbs go to
 * every plug-in, checks go to Check, and board, window and machine verbs go to their own handlers.
 * Run first records the log and last-error counts, so searches and the report cover only what this
 * job produced. It reads new message boxes after each command and stops at the first job error.
 * ShutDown then cleans up initialised instances and unloads, as a closing host would, before
 * PrintReport prints the tally. The flags loaded_ and mapped_ and the set initialised_ keep the
 * order load, init, calls, cleanup, unload.
 */
#include "JobRunner.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "MessageNames.h"
#include "ScreenCapture.h"

namespace {

// Plug-ins log and raise boxes from their own threads; a check for something
// that should have appeared gives it this long to arrive.
constexpr auto kSettleTime = std::chrono::milliseconds(2000);
// Checks sleep this long between tries, so the 2000 ms settle window allows about 100 tries before
// a check gives up.
constexpr auto kSettlePoll = std::chrono::milliseconds(20);

// Flushes after every line, so each progress line is out before the next command runs, even when
// stdout is a pipe or a file.
void Print(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// With exactly one result, only the bare number is returned. Otherwise each result is labelled
// with its plug-in's path, paired by index and stopping at the shorter vector. Results {0, -5}
// from plug-ins a and b give 'a: 0, b: -5'. No results give an empty string.
std::string ResultsText(const std::vector<std::unique_ptr<LoadedPlugin>>& plugins,
                        const std::vector<int32_t>& results) {
    if (results.size() == 1)
        return std::to_string(results[0]);
    std::string text;
    for (size_t i = 0; i < results.size() && i < plugins.size(); ++i) {
        // The separator goes before every entry but the first.
        if (!text.empty())
            text += ", ";
        text += plugins[i]->path + ": " + std::to_string(results[i]);
    }
    return text;
}

} // namespace

JobRunner::JobRunner(SimCoreClient& core, std::string boxRecordPath)
    : core_(core), boxReader_(std::move(boxRecordPath)) {}

int JobRunner::Run(const std::vector<NumberedCommand>& commands) {
    // Later log and last-error searches start at these bases, so anything the core logged before
    // the job began can neither satisfy nor fail a check.
    logBase_ = core_.sim.LogCount();
    lastErrorBase_ = core_.sim.LastErrorCount();
    for (const NumberedCommand& command : commands) {
        const bool ok = Execute(command);
        // Boxes are read after every command, including the one that failed, so a box raised by it
        // is printed next to its line.
        ReadBoxes();
        if (!ok)
            break;
    }
    // ShutDown runs even after a job error, so initialised instances are still cleaned up and the
    // plug-ins unloaded. Boxes are then read once more for anything raised during shutdown.
    ShutDown();
    ReadBoxes();
    // A job error outranks failed checks: a job with both exits with kExitJobError.
    const int status = jobError_           ? kExitJobError
                       : checksFailed_ > 0 ? kExitCheckFailed
                                           : kExitPassed;
    PrintReport(status);
    return status;
}

// Marks the whole run as a job error. The caller must still return false so that Run stops.
void JobRunner::JobError(int lineNumber, const std::string& message) {
    jobError_ = true;
    Print("JOB ERROR: line " + std::to_string(lineNumber) + ": " + message);
}

bool JobRunner::Execute(const NumberedCommand& numbered) {
    const JobCommand& command = numbered.command;
    switch (command.verb) {
    case JobVerb::Build:
    case JobVerb::Profile:
        // Build and profile settings are taken only while no plug-in is loaded. Unload clears
        // loaded_, so they are accepted again after it.
        if (loaded_) {
            JobError(numbered.lineNumber, "host set-up must come before load (or after unload)");
            return false;
        }
        if (command.verb == JobVerb::Build)
            core_.sim.SetBuild(command.text.c_str());
        else
            core_.sim.SetProfileName(command.inst, command.text.c_str());
        Print("> " + command.source);
        return true;
    case JobVerb::Sleep:
        std::this_thread::sleep_for(std::chrono::milliseconds(command.number));
        Print("> " + command.source);
        return true;
    // Checks never stop the job; a failure only adds to checksFailed_.
    case JobVerb::ExpectResult:
    case JobVerb::ExpectLog:
    case JobVerb::ExpectNoLog:
    case JobVerb::ExpectLastError:
    case JobVerb::ExpectBox:
        Check(numbered.lineNumber, command);
        return true;
    case JobVerb::Screenshot:
        TakeScreenshot(numbered.lineNumber, command);
        return true;
    case JobVerb::Board:
    case JobVerb::ExpectBoard:
    case JobVerb::ExpectBoardBit:
    case JobVerb::ExpectBoardAtPlanner:
    case JobVerb::MotionReport:
        return ExecuteBoard(numbered);
    case JobVerb::ExpectWindow:
    case JobVerb::ExpectNoWindow:
    case JobVerb::PressKey:
    case JobVerb::ExpectPixel:
        return ExecuteWindow(numbered);
    default:
        // Any other verb is an entry-point call or else a machine command; ExecuteMachine turns a
        // verb that is neither into a job error.
        if (!IsEntryPointCall(command.verb))
            return ExecuteMachine(numbered);
        return CallEntryPoint(numbered.lineNumber, command);
    }
}

// Calls one entry point on every plug-in in load order and keeps one result per plug-in. The first
// load maps the libraries, which stay mapped after unload. Each load then registers every plug-in
// with the core. Every other verb needs the plug-ins loaded. The results update initialised_ and
// loaded_, which ShutDown relies on.
bool JobRunner::CallEntryPoint(int lineNumber, const JobCommand& command) {
    if (command.verb == JobVerb::Load) {
        if (loaded_) {
            JobError(lineNumber, "load: the plug-ins are loaded already");
            return false;
        }
        if (!mapped_) {
            std::string error;
            if (!plugins_.LoadAll(core_.Directory(), &error)) {
                JobError(lineNumber, error);
                return false;
            }
            mapped_ = true;
            for (const auto& plugin : plugins_.Plugins())
                Print("  plug-in " + plugin->path + " id " + std::to_string(plugin->id));
        }
        // The core delivers its messages to the loaded plug-ins.
        for (const auto& plugin : plugins_.Plugins()) {
            // The core gets the file name without directory or last extension, so 'lib/foo.so'
            // registers as 'foo'. With no '/', rfind gives npos, which wraps to 0 when 1 is added,
            // so the whole path is kept.
            std::string name = plugin->path.substr(plugin->path.rfind('/') + 1);
            name = name.substr(0, name.rfind('.'));
            core_.sim.AddPlugin(plugin->id, name.c_str(), plugin->entry.msg,
                                plugin->entry.asyncMsg);
        }
        loaded_ = true;
    } else if (!loaded_) {
        JobError(lineNumber, command.source + ": the plug-ins are not loaded");
        return false;
    }

    // A closing instance stops being the motion device first, as the host does.
    if (command.verb == JobVerb::Cleanup && motionStarted_.erase(command.inst) != 0)
        Print("  stop motion device " + std::to_string(command.inst) + " -> " +
              std::to_string(core_.sim.StopMotionDevice(command.inst)));

    // Cleared so that a following expect-result compares this call's per-plug-in results instead
    // of the last machine command's code.
    lastWasMachine_ = false;
    CallRecord record{lineNumber, command.source, {}};
    for (const auto& plugin : plugins_.Plugins())
        record.results.push_back(CallOne(*plugin, command));

    // An instance counts as initialised if at least one plug-in's init returned kMcOk. Cleanup
    // removes the instance whatever the plug-ins returned.
    bool anySucceeded = false;
    for (int32_t result : record.results)
        anySucceeded |= result == kMcOk;
    if (command.verb == JobVerb::Init && anySucceeded)
        initialised_.insert(command.inst);
    else if (command.verb == JobVerb::Cleanup)
        initialised_.erase(command.inst);
    else if (command.verb == JobVerb::Unload) {
        // Unload clears loaded_ and drops the core's plug-in registrations whatever the plug-ins
        // returned.
        loaded_ = false;
        core_.sim.RemovePlugins();
    }

    std::string line = "> " + command.source;
    // A message's known name is appended only when the source line does not already spell it out.
    if (command.verb == JobVerb::Msg || command.verb == JobVerb::AsyncMsg) {
        const char* name = MessageNameOf(command.msg);
        if (name != nullptr && command.source.find(name) == std::string::npos)
            line += " (" + std::string(name) + ")";
    }
    Print(line + " -> " + ResultsText(plugins_.Plugins(), record.results));
    calls_.push_back(std::move(record));
    return true;
}

// Maps the verb to the matching function in the plug-in's entry table. A verb with no entry point
// yields kMcNotImplemented without calling anything.
int32_t JobRunner::CallOne(const LoadedPlugin& plugin, const JobCommand& command) {
    const PluginEntryPoints& e = plugin.entry;
    switch (command.verb) {
    case JobVerb::Load:
        return e.load(plugin.id);
    case JobVerb::Unload:
        return e.unload();
    case JobVerb::Init:
        return e.init(command.inst, plugin.id);
    case JobVerb::Cleanup:
        return e.cleanup(command.inst);
    case JobVerb::Msg:
        return e.msg(command.inst, command.msg, command.p1, command.p2);
    case JobVerb::AsyncMsg:
        return e.asyncMsg(command.inst, command.msg, command.p1, command.p2);
    case JobVerb::Config:
        return e.config(command.inst);
    case JobVerb::Diag:
        return e.diag(command.inst);
    case JobVerb::Probe:
        return e.probe(command.inst);
    default:
        return kMcNotImplemented;
    }
}

// Result and no-log checks are decided once. Log, last-error and box checks retry until found or
// until kSettleTime has passed, because plug-ins produce those from their own threads.
void JobRunner::Check(int lineNumber, const JobCommand& command) {
    bool passed = false;
    std::string detail;
    switch (command.verb) {
    case JobVerb::ExpectResult:
        // After a machine command, its single return code is compared. After an entry-point call,
        // every plug-in's result must equal the number: expecting 0, results {0, 0} pass and {0,
        // 3} fail.
        if (lastWasMachine_) {
            passed = lastMachineResult_ == command.number;
            detail = "got " + std::to_string(lastMachineResult_);
        } else if (calls_.empty()) {
            detail = "there was no entry-point call before";
        } else {
            passed = true;
            for (int32_t result : calls_.back().results)
                passed &= result == command.number;
            detail = "got " + ResultsText(plugins_.Plugins(), calls_.back().results);
        }
        break;
    case JobVerb::ExpectNoLog:
        // Decided at once with no settle wait, over this job's log lines only.
        passed = !LogContains(command.text);
        detail = "a host log line contains it";
        break;
    default: {
        const auto deadline = std::chrono::steady_clock::now() + kSettleTime;
        for (;;) {
            // Boxes are read inside the loop, so a box that arrives during the wait can satisfy
            // the check.
            ReadBoxes();
            passed = command.verb == JobVerb::ExpectLog         ? LogContains(command.text)
                     : command.verb == JobVerb::ExpectLastError ? LastErrorContains(command.text)
                                                                : BoxContains(command.text);
            if (passed || std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(kSettlePoll);
        }
        detail = "not found";
        break;
    }
    }
    if (passed) {
        ++checksPassed_;
        Print("> " + command.source + ": ok");
    } else {
        ++checksFailed_;
        Print("CHECK FAILED: line " + std::to_string(lineNumber) + ": " + command.source + ": " +
              detail);
    }
}

void JobRunner::TakeScreenshot(int lineNumber, const JobCommand& command) {
    uint32_t width = 0;
    uint32_t height = 0;
    // An empty string means success and fills width and height, which are printed as WxH.
    const std::string failure = SaveScreenshot(command.text, &width, &height);
    if (failure.empty()) {
        Print("> " + command.source + " -> " + std::to_string(width) + "x" +
              std::to_string(height));
        return;
    }
    ++checksFailed_;
    Print("CHECK FAILED: line " + std::to_string(lineNumber) + ": " + command.source + ": " +
          failure);
}

void JobRunner::ShutDown() {
    // What a host does when it closes: clean up the live instances, then unload.
    for (int32_t inst : machineInstances_)
        core_.sim.RecordSamples(inst, nullptr); // the recordings end complete
    if (!loaded_)
        return;
    // A copy is iterated because each cleanup call erases its instance from initialised_, which
    // would break a loop over the set itself.
    const std::set<int32_t> live = initialised_;
    for (int32_t inst : live) {
        JobCommand cleanup;
        cleanup.verb = JobVerb::Cleanup;
        cleanup.inst = inst;
        cleanup.source = "cleanup " + std::to_string(inst) + " (end of job)";
        // Line number 0 marks these as end-of-job calls; the report prints 'end' for them.
        CallEntryPoint(0, cleanup);
    }
    JobCommand unload;
    unload.verb = JobVerb::Unload;
    unload.source = "unload (end of job)";
    CallEntryPoint(0, unload);
}

bool JobRunner::LogContains(const std::string& text) const {
    const int32_t count = core_.sim.LogCount();
    // Only entries from logBase_ on are searched, by substring.
    for (int32_t i = logBase_; i < count; ++i) {
        if (SimCoreLogText(core_.sim, i, nullptr).find(text) != std::string::npos)
            return true;
    }
    return false;
}

bool JobRunner::LastErrorContains(const std::string& text) const {
    const int32_t count = core_.sim.LastErrorCount();
    for (int32_t i = lastErrorBase_; i < count; ++i) {
        if (SimCoreLastErrorText(core_.sim, i, nullptr).find(text) != std::string::npos)
            return true;
    }
    return false;
}

// Matches either the caption or the body. boxes_ keeps every box of the job, so a box raised
// earlier can satisfy a later check.
bool JobRunner::BoxContains(const std::string& text) const {
    for (const BoxEntry& box : boxes_) {
        if (box.caption.find(text) != std::string::npos || box.text.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// ReadNew hands back only records not read before, so each box is printed and stored once.
void JobRunner::ReadBoxes() {
    for (BoxEntry& box : boxReader_.ReadNew()) {
        Print("  box: " + FormatBox(box));
        boxes_.push_back(std::move(box));
    }
}

// Prints the plug-ins, the core's registrations, every entry-point call, this job's last errors,
// the boxes, the planner summary, the host log count and the tally, then the verdict for status.
void JobRunner::PrintReport(int status) const {
    Print("==== hostsim report ====");
    Print("plug-ins loaded: " + std::to_string(plugins_.Plugins().size()));
    for (const auto& plugin : plugins_.Plugins())
        Print("  id " + std::to_string(plugin->id) + "  " + plugin->path);

    const int32_t registrations = core_.sim.RegistrationCount();
    Print("registrations: " + std::to_string(registrations));
    for (int32_t i = 0; i < registrations; ++i) {
        char text[1024];
        int32_t id = 0;
        int32_t type = 0;
        // A registration is printed only when GetRegistration returns 0.
        if (core_.sim.GetRegistration(i, &id, &type, text, sizeof text) == 0)
            Print("  id " + std::to_string(id) + " type " + std::to_string(type) + "  " + text);
    }

    Print("entry-point calls: " + std::to_string(calls_.size()));
    for (const CallRecord& call : calls_) {
        const std::string where =
            call.lineNumber > 0 ? "line " + std::to_string(call.lineNumber) : "end";
        Print("  " + where + ": " + call.source + " -> " +
              ResultsText(plugins_.Plugins(), call.results));
    }

    const int32_t lastErrors = core_.sim.LastErrorCount();
    // Counts and lists only the last errors raised since Run began.
    Print("last errors: " + std::to_string(lastErrors - lastErrorBase_));
    for (int32_t i = lastErrorBase_; i < lastErrors; ++i) {
        int32_t inst = 0;
        const std::string text = SimCoreLastErrorText(core_.sim, i, &inst);
        Print("  [" + std::to_string(inst) + "] " + text);
    }

    Print("message boxes: " + std::to_string(boxes_.size()));
    for (const BoxEntry& box : boxes_)
        Print("  " + FormatBox(box));
    if (boxReader_.Malformed() > 0)
        Print("  (" + std::to_string(boxReader_.Malformed()) + " unreadable box record lines)");

    PrintPlannerReport();
    Print("host log lines: " + std::to_string(core_.sim.LogCount() - logBase_));
    Print("checks: " + std::to_string(checksPassed_) + " passed, " + std::to_string(checksFailed_) +
          " failed");
    // Any status other than passed or check-failed prints as JOB ERROR.
    const char* verdict = status == kExitPassed        ? "PASS"
                          : status == kExitCheckFailed ? "FAIL (a check failed)"
                                                       : "JOB ERROR";
    Print("result: " + std::string(verdict) + ", exit " + std::to_string(status));
}
