// A profile for the settings tests: the instance's Machine.ini is replaced
// with a given section, the debug log goes to the host's log window at its
// most verbose, and a load returns the lines it wrote.
#pragma once

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "DebugLog.h"
#include "HostTree.h"
#include "Settings.h"

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        tree = &HostTree::Get();
        vexlLog::Open(LOG_ALL, LOGDEV_MACHLOG, 0);
    }
    void TearDown() override { vexlLog::Close(); }

    std::string IniPath() const { return tree->Dir() + "/Profiles/Default/Machine.ini"; }

    // The section holds exactly these lines ("Key=Value"). The file is
    // replaced by a rename, as an editor would. The host notices a change by
    // the file's size, time and inode, which two quick writes can share, so a
    // generation number in a section of its own proves the new file was read.
    void WriteSection(const std::vector<std::string>& lines) {
        static int generation = 0;
        tree->Core().api.mcProfileFlush(0);
        for (int attempt = 0; attempt < 100; ++attempt) {
            ++generation;
            const std::string temp = IniPath() + ".new";
            {
                std::ofstream out(temp, std::ios::trunc);
                out << "[VEXL-Zentrel-USB]\n";
                for (const std::string& line : lines)
                    out << line << "\n";
                out << "[SettingsTest]\nGeneration=" << generation << "\n";
            }
            ASSERT_EQ(std::rename(temp.c_str(), IniPath().c_str()), 0);
            int32_t seen = -1;
            tree->Core().api.mcProfileGetInt(0, "SettingsTest", "Generation", &seen, -1);
            if (seen == generation)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        FAIL() << "the host did not see the new profile";
    }

    // Loads into `settings` and returns the log lines the load wrote.
    std::vector<std::string> Load(vexlSettings& settings, int type, int pcbRevision) {
        const size_t mark = tree->LogMark();
        settings.Load(0, type, pcbRevision);
        return tree->LogSince(mark);
    }

    // The keys of the section in file order.
    std::vector<std::string> SectionKeys() {
        tree->Core().api.mcProfileFlush(0);
        std::ifstream in(IniPath());
        std::vector<std::string> keys;
        std::string line;
        bool inSection = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '[') {
                inSection = line == "[VEXL-Zentrel-USB]";
                continue;
            }
            const size_t eq = line.find('=');
            if (inSection && eq != std::string::npos)
                keys.push_back(line.substr(0, eq));
        }
        return keys;
    }

    std::string ReadText(const char* key) {
        char buf[64] = {};
        tree->Core().api.mcProfileGetString(0, "VEXL-Zentrel-USB", key, buf, sizeof buf,
                                            "<missing>");
        return buf;
    }

    int32_t ReadInt(const char* key) {
        int32_t value = -12345;
        tree->Core().api.mcProfileGetInt(0, "VEXL-Zentrel-USB", key, &value, -12345);
        return value;
    }

    HostTree* tree = nullptr;
};

// "VEXL [LEVEL]: text", as the log writes to the host's window.
inline std::string LogLine(const char* level, const std::string& text) {
    return std::string("VEXL [") + level + "]: " + text;
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines) {
        if (l == line)
            return true;
    }
    return false;
}

// Lines at ERROR or WARNING level.
inline std::vector<std::string> Complaints(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        if (l.starts_with("VEXL [ERROR]") || l.starts_with("VEXL [WARNING]"))
            out.push_back(l);
    }
    return out;
}

// Every value that Load sets, in one comparable list.
inline std::vector<int32_t> LoadedValues(const vexlSettings& s) {
    std::vector<int32_t> v = {
        s.enableMotionDebugLog,
        s.enablePositionDebugLog,
        s.enableIODebugLog,
        s.enablePacketDebugLog,
        s.logPacketsWhileDisabled,
        s.enableIndexToLog,
        s.enableTimingToLog,
        s.enableEncoderInputsToLog,
        s.enableClonedSteps,
        s.stepDirCom,
        s.expandedInputsMode,
        s.zoduderirMode,
        s.chargePumpFreq,
        s.chargePumpOnAlways,
        s.useIniThreadLimits,
        s.threadingRPMHigh,
        s.threadingRPMLow,
        s.spindleSpeedMode,
        s.spindlePin,
        s.pwmFreq,
        s.pwmMinDutyCycle,
        s.pwmPolarity,
        s.spindleMaxPulseFreq,
        s.spindleRPMMode,
        s.spindleReportTrueRPM,
        s.spindleDriveSpindleStatus,
        s.encoderCfg,
        s.encoderLineCnt,
        s.encoderReversed,
        s.encoderTachActiveLow,
        s.jogBufferLen,
        s.gCodeBufferLen,
        s.startupConfigDelay,
        s.packetTimeout,
        s.bumpTimeout,
        s.restartOutDelay,
        s.restartOutDuration,
    };
    for (int m = 0; m < vexlSettings::kMotorCount; ++m) {
        v.push_back(s.motorStepDirMode[m]);
        v.push_back(s.motorStepPolarity[m]);
        v.push_back(s.motorPulseWidth[m]);
    }
    return v;
}
