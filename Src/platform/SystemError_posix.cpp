#include "SystemError.h"

#include <cstring>
#include <netdb.h>

namespace platform {

namespace {

// glibc's resolver codes are negative, errno values positive, so one int
// carries either without ambiguity. A platform where that does not hold
// needs its own mapping here.
static_assert(EAI_NONAME < 0 && EAI_AGAIN < 0 && EAI_FAIL < 0,
              "resolver codes must not overlap errno values");

// strerror_r comes in two shapes: the GNU one returns the text (which may or
// may not be in buf), the XSI one returns 0 and fills buf. Overloads pick
// whichever the C library declared.
[[maybe_unused]] const char* TextOf(const char* gnuResult, const char* /*buf*/) {
    return gnuResult;
}
[[maybe_unused]] const char* TextOf(int xsiResult, const char* buf) {
    return xsiResult == 0 ? buf : nullptr;
}

} // namespace

std::string SystemErrorText(int code) {
    if (code < 0) {
        const char* text = gai_strerror(code);
        return text != nullptr ? text : "Unknown resolver error " + std::to_string(code);
    }
    char buf[256] = {};
    const char* text = TextOf(strerror_r(code, buf, sizeof buf), buf);
    if (text == nullptr || text[0] == '\0')
        return "Unknown error " + std::to_string(code);
    return text;
}

} // namespace platform
