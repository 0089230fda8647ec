/*
 * Tests the host's command-line parser. One test passes every option with its value, then checks
 * that an empty command line restores the defaults. The other passes argument lists the parser
 * must refuse, each with an error text.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, TakesEveryOption) {
    HostOptions options;
    std::string error;
    ASSERT_TRUE(
        ParseCommandLine({"--dir", "/tmp/x", "--job", "a.job", "--build", "3264", "--profile",
                          "1=Mill", "--profile", "0=Big Lathe", "--quiet", "--timeout", "0"},
                         &options, &error))
        << error;
    EXPECT_EQ(options.directory, "/tmp/x");
    EXPECT_EQ(options.jobFile, "a.job");
    EXPECT_EQ(options.build, "3264");
    ASSERT_EQ(options.profiles.size(), 2u);
    // Profiles keep their command-line order, each as an instance number and a name.
    EXPECT_EQ(options.profiles[0], std::make_pair(1, std::string("Mill")));
    EXPECT_EQ(options.profiles[1], std::make_pair(0, std::string("Big Lathe")));
    EXPECT_TRUE(options.quiet);
    EXPECT_EQ(options.timeoutSeconds, 0);

    // Parsing into the options already filled above brings timeout and quiet back to their
    // defaults (300 seconds, not quiet).
    ASSERT_TRUE(ParseCommandLine({}, &options, &error));
    EXPECT_EQ(options.timeoutSeconds, 300);
    EXPECT_FALSE(options.quiet);
}

TEST(CommandLine, RejectsWhatItCannotRunWith) {
    // Each case breaks one rule: an unknown option, a missing value, a timeout that is negative,
    // not a number or too large, a profile with no number, number 9 (while 0 and 1 pass), a name
    // containing "../", an empty build, and a bare argument.
    const std::vector<std::vector<std::string>> cases = {
        {"--jobs", "x"},           {"--job"},
        {"--timeout", "-1"},       {"--timeout", "1s"},
        {"--timeout", "99999999"}, {"--profile", "Mill"},
        {"--profile", "9=Mill"},   {"--profile", "0=../up"},
        {"--build", ""},           {"job.txt"},
    };
    for (const auto& args : cases) {
        HostOptions options;
        std::string error;
        // args[0] names the failing case in the test output.
        EXPECT_FALSE(ParseCommandLine(args, &options, &error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

} // namespace
