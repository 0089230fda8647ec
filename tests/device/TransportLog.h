// A test base that opens the debug log on the host's log window at the most
// detailed level, so a test can read the lines a transport wrote.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DebugLog.h"
#include "HostTree.h"

class HostLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree_ = &HostTree::Get();
        vexlLog::Open(LOG_ALL, LOGDEV_MACHLOG, 0);
        MarkLog();
    }
    void TearDown() override { vexlLog::Close(); }

    // Later reads see only the lines written after this.
    void MarkLog() { mark_ = tree_->LogMark(); }

    // The messages written at a level ("ERROR", "PACKET" ...) since the mark.
    std::vector<std::string> Logged(const std::string& level) const {
        const std::string prefix = "VEXL [" + level + "]: ";
        std::vector<std::string> messages;
        for (const std::string& line : tree_->LogSince(mark_)) {
            if (line.rfind(prefix, 0) == 0)
                messages.push_back(line.substr(prefix.size()));
        }
        return messages;
    }

    HostTree* tree_ = nullptr;
    size_t mark_ = 0;
};
