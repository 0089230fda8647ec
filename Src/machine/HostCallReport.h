// A host call that failed, written as its label, the code and its name at
// ERROR; nothing for success.
#pragma once

#include <string>

#include "DebugLog.h"

inline void Report(const std::string& label, int sts) {
    vexlLog::ReportHostStatus(label.c_str(), sts, LOG_ERROR);
}
