// Runs a parsed job against the core and the plug-ins the way the host drives
// them, prints one progress line per command, keeps the checks' tally and
// ends with the report.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "BoxRecord.h"
#include "JobParser.h"
#include "PluginHost.h"
#include "SimCoreClient.h"

enum HostExitStatus { kExitPassed = 0, kExitCheckFailed = 1, kExitJobError = 2, kExitTimeout = 3 };

class JobRunner {
public:
    JobRunner(SimCoreClient& core, std::string boxRecordPath);

    // Runs every command, then shuts down what the job left running and
    // prints the report. Returns a HostExitStatus.
    int Run(const std::vector<NumberedCommand>& commands);
    // Where a relative G-code file of the job is looked for.
    void SetJobDirectory(std::string directory) { jobDirectory_ = std::move(directory); }

private:
    struct CallRecord {
        int lineNumber = 0; // 0: the shutdown at the end of the job
        std::string source;
        std::vector<int32_t> results; // one per plug-in
    };

    // False on a job error (after printing it).
    bool Execute(const NumberedCommand& numbered);
    bool CallEntryPoint(int lineNumber, const JobCommand& command);
    int32_t CallOne(const LoadedPlugin& plugin, const JobCommand& command);
    void Check(int lineNumber, const JobCommand& command);
    void ShutDown();
    // A failed capture is a failed check; the job goes on.
    void TakeScreenshot(int lineNumber, const JobCommand& command);

    bool LogContains(const std::string& text) const;
    bool LastErrorContains(const std::string& text) const;
    bool BoxContains(const std::string& text) const;
    void ReadBoxes();
    void JobError(int lineNumber, const std::string& message);
    void PrintReport(int status) const;

    // The machine commands (JobRunnerMachine.cpp).
    bool ExecuteMachine(const NumberedCommand& numbered);
    bool RunGcodeFile(int lineNumber, const JobCommand& command);
    int32_t GcodeWhenReady(int32_t inst, const std::string& text, int32_t lineNumber, char* error,
                           int32_t errorSize);
    void CheckMachine(int lineNumber, const JobCommand& command);
    void Verdict(int lineNumber, const JobCommand& command, bool passed, const std::string& detail);
    void PrintPlannerReport() const;

    // The window commands (JobRunnerWindow.cpp).
    bool ExecuteWindow(const NumberedCommand& numbered);

    // The board commands (JobRunnerBoard.cpp).
    bool ExecuteBoard(const NumberedCommand& numbered);
    void CheckBoard(int lineNumber, const JobCommand& command);
    // The board stopped where the planner put every motor.
    void CheckBoardAtPlanner(int lineNumber, const JobCommand& command);
    void ReportMotion(int lineNumber, const JobCommand& command);

    SimCoreClient& core_;
    PluginHost plugins_;
    bool mapped_ = false; // plug-in libraries loaded (they stay mapped)
    bool loaded_ = false; // mcPluginLoad called and no mcPluginUnload since
    std::set<int32_t> initialised_;
    std::vector<CallRecord> calls_;
    int32_t logBase_ = 0;
    int32_t lastErrorBase_ = 0;
    BoxRecordReader boxReader_;
    std::vector<BoxEntry> boxes_;
    int checksPassed_ = 0;
    int checksFailed_ = 0;
    bool jobError_ = false;
    std::string jobDirectory_ = ".";
    std::set<int32_t> machineInstances_;
    std::set<int32_t> motionStarted_;
    std::vector<std::string> gcodeErrors_;
    double motionSeconds_ = 0.0;
    int32_t lastMachineResult_ = 0;
    bool lastWasMachine_ = false; // expect-result looks at the machine command's result
};
