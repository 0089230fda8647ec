// The host stand-in's G-code interpreter on arbitrary programs, line by
// line, through its public entry only. Input: one byte for the machine's
// units, then the program's text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzTarget.h"
#include "GcodeInterpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    GcodeInterpreter interpreter;
    interpreter.Reset(AxisVector{}, (data[0] & 1) != 0);
    std::string_view program(reinterpret_cast<const char*>(data + 1), size - 1);
    int32_t lineNumber = 0;
    while (!program.empty()) {
        const size_t end = program.find('\n');
        const std::string_view line = program.substr(0, end);
        program = end == std::string_view::npos ? std::string_view() : program.substr(end + 1);
        std::vector<GcodeAction> actions;
        std::string error;
        const AxisVector before = interpreter.Position();
        if (!interpreter.Execute(line, ++lineNumber, &actions, &error))
            // An error changes nothing (bit for bit: a position may hold NaN).
            FUZZ_CHECK(std::memcmp(interpreter.Position().data(), before.data(), sizeof before) ==
                       0);
    }
    return 0;
}
