// The planner's bench: the machine fixture with the test plug-in as the
// motion device taking every sample, profile values set for one test and put
// back after it, and programs run to the end with the stop requests answered
// as a device answers them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "MachineFixture.h"
#include "SampleChecker.h"

class PlannerBench : public MachineModelConcurrencyTest {
protected:
    void TearDown() override {
        MachineModelConcurrencyTest::TearDown();
        if (saved_.empty())
            return;
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            api().mcProfileWriteString(0, it->section.c_str(), it->key.c_str(), it->value.c_str());
        saved_.clear();
        sim().ResetMachine();
    }

    // Sets profile values for this test (restored after it), then starts the
    // machine afresh with them: enabled, the plug-in the motion device.
    void Profile(const std::vector<std::pair<std::string, std::string>>& entries) {
        for (const auto& [path, value] : entries) {
            const size_t slash = path.find('/');
            const std::string section = path.substr(0, slash), key = path.substr(slash + 1);
            char old[256] = "";
            api().mcProfileGetString(0, section.c_str(), key.c_str(), old, sizeof old, "");
            saved_.push_back({section, key, old[0] != '\0' ? old : DefaultOf(key)});
            ASSERT_EQ(api().mcProfileWriteString(0, section.c_str(), key.c_str(), value.c_str()),
                      kMcOk);
        }
        sim().ResetMachine();
        ASSERT_EQ(init_(0, kPluginId), kMcOk);
        ASSERT_EQ(api().mcCntlEnable(0, 1), kMcOk);
    }

    // The limits of motors 0..3 as the profile has them now.
    std::vector<MotorLimits> Limits() {
        std::vector<MotorLimits> out;
        for (int32_t m = 0; m < 4; ++m) {
            McMotorInfo info{};
            EXPECT_EQ(api().mcMotorGetInfoStruct(0, m, &info), kMcOk);
            out.push_back({info.countsPerUnit, info.maxVelocity, info.maxAccel});
        }
        return out;
    }

    int32_t GcodeResult(const std::string& line, std::string* error = nullptr) {
        char text[256] = "";
        const int32_t rc = sim().Gcode(0, line.c_str(), ++lineNumber_, text, sizeof text);
        if (error != nullptr)
            *error = text;
        return rc;
    }

    // Samples until the planner is idle, answering every stop request.
    std::vector<McPlannerSample> RunToIdle(size_t limit = 400000) {
        std::vector<McPlannerSample> out;
        int idle = 0;
        while (out.size() < limit) {
            out.push_back(Sample());
            const McPlannerSample& s = out.back();
            if (s.exType == kExStopRequest) {
                for (int32_t m = 0; m < kMcMaxMotors; ++m) {
                    if (s.stopRequest[m] != 0)
                        api().mcMotionSetStill(0, m);
                }
            }
            int32_t queued = 0;
            sim().PlannerStats(0, nullptr, nullptr, &queued);
            idle = s.exType == kExNone && queued == 0 ? idle + 1 : 0;
            if (idle >= 3)
                return out;
        }
        ADD_FAILURE() << "still busy after " << limit << " samples";
        return out;
    }

private:
    struct Saved {
        std::string section, key, value;
    };
    static std::string DefaultOf(const std::string& key) {
        if (key == "Units")
            return "210";
        if (key == "MaxAccel")
            return "400000";
        if (key == "MaxVelocity")
            return "40000";
        if (key == "CountsPerUnit")
            return "1000";
        if (key == "SoftMin")
            return "-100000";
        if (key == "SoftMax")
            return "100000";
        return "0";
    }
    std::vector<Saved> saved_;
    int32_t lineNumber_ = 0;
};
