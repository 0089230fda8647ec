// The hostsim job language on arbitrary text: a whole script, parsed as
// hostsim checks it before running any of it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzTarget.h"
#include "JobParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ParsedJob job = ParseJob(text);
    for (const NumberedCommand& c : job.commands) {
        FUZZ_CHECK(c.lineNumber >= 1);
        (void)IsEntryPointCall(c.command.verb);
    }
    return 0;
}
