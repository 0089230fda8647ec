// The machine commands of a job: enable, the motion device, configuration,
// G-code lines and files (with progress lines), jogs, homing, spindle, device
// inputs, host signals, the operator's stop, cycle stop, feed hold and
// package, waiting, and the checks of positions, signals and home order.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>

#include "JobRunner.h"

namespace {

void Print(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Each home command gets 30 s.
constexpr int32_t kHomeTimeoutMs = 30000;
// RunGcodeFile sends no further line while the planner has this many queued entries or more.
constexpr int32_t kQueueHighWater = 400;
constexpr auto kProgressEvery = std::chrono::seconds(2);
// A G-code file is read up to this many lines, and each line is cut to 1024 characters.
constexpr size_t kMaxGcodeLines = 2000000;
// A line refused because the machine has not stopped yet is retried for at most this long.
constexpr auto kGcodeWaitLimit = std::chrono::seconds(60);

// Always four decimals: 1.5 prints as 1.5000.
std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

} // namespace

// Position, signal, home-order and spindle-speed checks go to CheckMachine. Every other verb marks
// its instance and runs one core or host API call. Its return code is stored for a following
// expect-result. A non-zero code is only printed, except for a signal, where a refusal counts as a
// failed check.
bool JobRunner::ExecuteMachine(const NumberedCommand& numbered) {
    const JobCommand& c = numbered.command;
    const int line = numbered.lineNumber;
    if (c.verb == JobVerb::ExpectPosition || c.verb == JobVerb::ExpectSignal ||
        c.verb == JobVerb::ExpectHomeOrder || c.verb == JobVerb::ExpectSpindleRpm) {
        CheckMachine(line, c);
        return true;
    }
    // Marked before the call, so ShutDown ends recording and the report lists this instance even
    // when the command fails.
    machineInstances_.insert(c.inst);
    lastWasMachine_ = true;
    const auto started = std::chrono::steady_clock::now();
    int32_t rc = 0;
    std::string note;
    char error[256] = "";
    switch (c.verb) {
    case JobVerb::Enable:
    case JobVerb::Disable:
        rc = core_.api.mcCntlEnable(c.inst, c.verb == JobVerb::Enable ? 1 : 0);
        break;
    case JobVerb::MotionStart:
        rc = core_.sim.StartMotionDevice(c.inst);
        // Only a successful start is remembered, so cleanup stops the motion device only for an
        // instance that started it.
        if (rc == 0)
            motionStarted_.insert(c.inst);
        break;
    case JobVerb::MotionStop:
        rc = core_.sim.StopMotionDevice(c.inst);
        // Forgotten whatever the stop returned.
        motionStarted_.erase(c.inst);
        break;
    case JobVerb::ConfigStart:
        rc = core_.api.mcCntlConfigStart(c.inst);
        break;
    case JobVerb::ConfigEnd:
        rc = core_.api.mcCntlConfigStop(c.inst);
        break;
    case JobVerb::Gcode:
        rc = GcodeWhenReady(c.inst, c.text, line, error, sizeof error);
        break;
    case JobVerb::GcodeFile:
        return RunGcodeFile(line, c);
    case JobVerb::Jog:
        rc = core_.sim.Jog(c.inst, c.axis, c.number, c.value, c.value2);
        break;
    case JobVerb::JogStop:
        rc = core_.sim.JogStop(c.inst, c.axis);
        break;
    case JobVerb::Home:
        rc = core_.sim.Home(c.inst, c.axis, kHomeTimeoutMs);
        break;
    case JobVerb::Spindle: {
        // Becomes M5 only when both number and value are 0 and the source says 'off'. Otherwise a
        // negative number selects M4 and anything else M3, with the speed from value: number 1 and
        // value 1200 give 'M3 S1200.0000'.
        const std::string text =
            c.number == 0 && c.value == 0.0 && c.source.find("off") != std::string::npos
                ? "M5"
                : std::string(c.number < 0 ? "M4 S" : "M3 S") + Number(c.value);
        rc = core_.sim.Gcode(c.inst, text.c_str(), line, error, sizeof error);
        break;
    }
    case JobVerb::Input:
        rc = core_.sim.SetIo(c.inst, c.text.c_str(), c.text2.c_str(), c.number);
        break;
    case JobVerb::Signal: {
        // As the host's own logic sets it: mapped outputs follow, plug-ins hear of it.
        HMCSIG handle = 0;
        rc = core_.api.mcSignalGetHandle(c.inst, c.axis, &handle);
        if (rc == 0)
            rc = core_.api.mcSignalSetState(handle, c.number);
        break;
    }
    case JobVerb::StopExecution:
        rc = core_.sim.StopExecution(c.inst);
        break;
    case JobVerb::CycleStop:
        rc = core_.api.mcCntlCycleStop(c.inst);
        break;
    case JobVerb::FeedHold:
        rc = core_.sim.FeedHold(c.inst, c.number);
        break;
    case JobVerb::Package:
        rc = core_.sim.Package(c.inst);
        break;
    case JobVerb::Record:
        rc = core_.sim.RecordSamples(c.inst, c.text.empty() ? nullptr : c.text.c_str());
        if (rc != 0)
            note = ": cannot write '" + c.text + "'";
        break;
    case JobVerb::Wait:
        rc = core_.sim.WaitIdle(c.inst, c.number);
        if (rc != 0)
            note = " (still busy)";
        break;
    default:
        JobError(line, "not a machine command");
        return false;
    }
    // Only the Gcode calls fill error. Its text goes into the printed note and into the G-code
    // error list in the report.
    if (error[0] != '\0') {
        note = ": " + std::string(error);
        gcodeErrors_.push_back("line " + std::to_string(line) + ": " + error);
    }
    // Only wait and home add to the motion time, measured as wall-clock time around the call.
    if (c.verb == JobVerb::Wait || c.verb == JobVerb::Home)
        motionSeconds_ +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    lastMachineResult_ = rc;
    if (c.verb == JobVerb::Signal && rc != 0) {
        ++checksFailed_;
        Print("CHECK FAILED: line " + std::to_string(line) + ": " + c.source +
              ": the host answered " + std::to_string(rc));
        return true;
    }
    Print("> " + c.source + " -> " + std::to_string(rc) + note);
    return true;
}

// A line waits, as the host's interpreter does, while the machine has not
// yet stopped where the plan's end will be known (a probe, a stop).
int32_t JobRunner::GcodeWhenReady(int32_t inst, const std::string& text, int32_t lineNumber,
                                  char* error, int32_t errorSize) {
    const auto deadline = std::chrono::steady_clock::now() + kGcodeWaitLimit;
    for (;;) {
        const int32_t rc = core_.sim.Gcode(inst, text.c_str(), lineNumber, error, errorSize);
        // Retries only while the result is kMcNotNow and the error says 'not stopped yet', every 5
        // ms. Success, any other refusal or the 60 s limit returns the latest rc and error.
        if (rc != kMcNotNow || std::string(error).find("not stopped yet") == std::string::npos ||
            std::chrono::steady_clock::now() >= deadline)
            return rc;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool JobRunner::RunGcodeFile(int lineNumber, const JobCommand& c) {
    // A relative path is resolved against the job directory, which is '.' unless SetJobDirectory
    // changed it.
    const std::string path = c.text.front() == '/' ? c.text : jobDirectory_ + "/" + c.text;
    std::ifstream in(path);
    if (!in) {
        JobError(lineNumber, "cannot read the G-code file '" + path + "'");
        return false;
    }
    std::vector<std::string> lines;
    std::string text;
    while (lines.size() < kMaxGcodeLines && std::getline(in, text))
        lines.push_back(text.size() > 1024 ? text.substr(0, 1024) : text);
    const auto started = std::chrono::steady_clock::now();
    auto lastReport = started;
    int lastPercent = 0;
    int errors = 0;
    auto progress = [&](size_t done, bool force) {
        const int percent = lines.empty() ? 100 : static_cast<int>(done * 100 / lines.size());
        const auto now = std::chrono::steady_clock::now();
        if (!force && percent < lastPercent + 5 && now - lastReport < kProgressEvery)
            return;
        int32_t moves = 0, samples = 0, queued = 0;
        core_.sim.PlannerStats(c.inst, &moves, &samples, &queued);
        Print("  progress: line " + std::to_string(done) + "/" + std::to_string(lines.size()) +
              " (" + std::to_string(percent) + "%), moves " + std::to_string(moves) + ", samples " +
              std::to_string(samples) + ", " +
              Number(std::chrono::duration<double>(now - started).count()) + " s");
        lastPercent = percent;
        lastReport = now;
    };
    machineInstances_.insert(c.inst);
    lastWasMachine_ = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Keep the planner's queue short, as the host reads ahead only so far.
        for (;;) {
            int32_t queued = 0;
            core_.sim.PlannerStats(c.inst, nullptr, nullptr, &queued);
            if (queued < kQueueHighWater)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // While the queue is full, progress still prints under the time rule.
            progress(i, false);
        }
        char error[256] = "";
        int32_t rc = kMcInvalidArg;
        // A line containing a NUL byte is not sent, since the core takes a C string and would see
        // it cut short. It counts as an error with kMcInvalidArg.
        if (lines[i].find('\0') != std::string::npos)
            std::snprintf(error, sizeof error, "a NUL byte in the line");
        else
            rc = GcodeWhenReady(c.inst, lines[i], static_cast<int32_t>(i + 1), error, sizeof error);
        if (rc != 0) {
            ++errors;
            // Lines are numbered from 1, the same number passed to GcodeWhenReady.
            gcodeErrors_.push_back(c.text + ":" + std::to_string(i + 1) + ": " + error);
            Print("  G-code error, " + c.text + " line " + std::to_string(i + 1) + ": " + error);
        }
        progress(i + 1, false);
    }
    // Waits for the planner to finish in 2 s slices and prints a forced progress line after each
    // slice that ends still busy.
    while (core_.sim.WaitIdle(c.inst, 2000) != 0)
        progress(lines.size(), true);
    progress(lines.size(), true);
    motionSeconds_ +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    Print("> " + c.source + " -> " + std::to_string(errors) + " errors");
    // The error count, not a status code, becomes what a following expect-result compares against.
    lastMachineResult_ = errors;
    return true;
}

void JobRunner::CheckMachine(int lineNumber, const JobCommand& c) {
    bool passed = false;
    std::string detail;
    if (c.verb == JobVerb::ExpectPosition) {
        double pos = 0.0;
        const int32_t rc = core_.api.mcAxisGetPos(c.inst, c.axis, &pos);
        // Passes when the position is within value2 of value: expecting 10 with tolerance 0.01, a
        // reading of 10.008 passes.
        passed = rc == 0 && std::fabs(pos - c.value) <= c.value2;
        detail = rc == 0 ? "at " + Number(pos) : "error " + std::to_string(rc);
    } else if (c.verb == JobVerb::ExpectSpindleRpm) {
        // The plug-in reports the spindle's RPM every 200 ms; the spindle
        // itself takes its time to reach the speed.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(c.withinMs);
        for (;;) {
            double rpm = 0.0;
            const int32_t rc = core_.api.mcSpindleGetSensorRPM(c.inst, &rpm);
            passed = rc == 0 && std::fabs(rpm - c.value) <= c.value2;
            detail = rc == 0 ? "the host shows " + Number(rpm) + " RPM"
                             : "error " + std::to_string(rc);
            // A read error ends the wait at once, since retrying would not change it.
            if (passed || rc != 0 || std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (passed)
            Print("  spindle: " + detail);
    } else if (c.verb == JobVerb::ExpectSignal) {
        // Inputs reach the host on the plug-in's polling tick: give it time.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(c.withinMs);
        for (;;) {
            HMCSIG handle = 0;
            int32_t state = -1;
            int32_t rc = core_.api.mcSignalGetHandle(c.inst, c.axis, &handle);
            if (rc == 0)
                rc = core_.api.mcSignalGetState(handle, &state);
            passed = rc == 0 && state == c.number;
            detail = rc == 0 ? "state " + std::to_string(state) : "error " + std::to_string(rc);
            // A signal that does not exist will not appear.
            if (passed || rc != 0 || std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    } else {
        // Reads up to 16 axis numbers, ending at the first negative entry, and writes one digit
        // per axis. Axes 2, 0, 1 give '201', which is compared with the expected text.
        int32_t axes[16];
        std::string order;
        if (core_.sim.HomedOrder(c.inst, axes, 16) == 0) {
            for (int i = 0; i < 16 && axes[i] >= 0; ++i)
                order += static_cast<char>('0' + axes[i]);
        }
        passed = order == c.text;
        detail = "homed in the order of axes";
        for (char a : order)
            detail += " " + std::to_string(a - '0');
    }
    Verdict(lineNumber, c, passed, detail);
}

void JobRunner::Verdict(int lineNumber, const JobCommand& c, bool passed,
                        const std::string& detail) {
    if (passed) {
        ++checksPassed_;
        Print("> " + c.source + ": ok");
    } else {
        ++checksFailed_;
        Print("CHECK FAILED: line " + std::to_string(lineNumber) + ": " + c.source + ": " + detail);
    }
}

// Lists every instance a machine command touched, including ones whose commands failed, and every
// G-code error in the order it occurred.
void JobRunner::PrintPlannerReport() const {
    Print("motion time: " + Number(motionSeconds_) + " s");
    for (int32_t inst : machineInstances_) {
        int32_t moves = 0, samples = 0, queued = 0;
        core_.sim.PlannerStats(inst, &moves, &samples, &queued);
        Print("  planner " + std::to_string(inst) + ": moves " + std::to_string(moves) +
              ", samples " + std::to_string(samples));
    }
    Print("G-code errors: " + std::to_string(gcodeErrors_.size()));
    for (const std::string& e : gcodeErrors_)
        Print("  " + e);
}
