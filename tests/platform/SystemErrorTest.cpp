/*
 * Checks that SystemErrorText turns errno values, and the resolver code EAI_NONAME, into the
 * system's message strings. It also checks that a code with no message still gets text that
 * carries its number.
 */
#include "SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <netdb.h>

using platform::SystemErrorText;

TEST(SystemErrorText, GivesTheSystemTexts) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {0, "Success"},
        {ENOENT, "No such file or directory"},
        {EBUSY, "Device or resource busy"},
        {EIO, "Input/output error"},
        {ECONNREFUSED, "Connection refused"},
        {ETIMEDOUT, "Connection timed out"},
        {EAI_NONAME, "Name or service not known"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, SystemErrorText(c.code)) << "code " << c.code;
}

TEST(SystemErrorText, NamesUnknownCodes) {
    // 99999 is outside the cases above, so all that is required is that the number itself appears
    // somewhere in the text.
    EXPECT_NE(std::string::npos, SystemErrorText(99999).find("99999"));
}
