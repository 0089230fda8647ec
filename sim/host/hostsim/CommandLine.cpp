/*
 * Turns hostsim's argument list into HostOptions and reports the first argument it cannot accept
 * through *error. --quiet and --help/-h are set directly, and every other known flag takes the
 * next argument as its value. The values of --build and --profile are rewritten as the job lines
 * "build ..." and "profile INST NAME" and run through ParseJobLine, so the command line and job
 * scripts share one set of checks. --timeout is read by a local digits-only parser that is bounded
 * to one week of seconds.
 */
#include "CommandLine.h"

#include <cstdlib>

#include "JobParser.h"

const char* const kHostsimUsage =
    "usage: hostsim [--dir DIR] [--job FILE] [--build TEXT] [--profile INST=NAME]...\n"
    "               [--quiet] [--timeout SECONDS]\n"
    "  --dir DIR           run in DIR (the host tree: Mach4Core.so, Plugins/, Profiles/)\n"
    "  --job FILE          the job script (default: standard input)\n"
    "  --build TEXT        the build text the host reports\n"
    "  --profile INST=NAME the profile of instance INST (0 to 5)\n"
    "  --quiet             do not echo host log lines and last errors\n"
    "  --timeout SECONDS   end a hanging job after this long, exit 3 (default 300, 0: never)\n";

namespace {

// One week in seconds (604800), the largest --timeout accepted.
constexpr int32_t kMaxTimeoutSeconds = 7 * 24 * 3600;

// Accepts only plain decimal digits, with no sign or blanks, and at most 9 of them, so strtol
// cannot overflow and the range check sees the exact value. With min 0 and max 604800, "300"
// passes, while "-1" and "1e3" fail in the digit loop and "700000" fails the range check; *out is
// untouched on any refusal.
bool ParseSmallInt(const std::string& text, int32_t min, int32_t max, int32_t* out) {
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < min || value > max)
        return false;
    *out = static_cast<int32_t>(value);
    return true;
}

} // namespace

// Options are reset to their defaults first, so nothing from an earlier call survives. A repeated
// flag overwrites the earlier one, except --profile, which appends each pair in order. On the
// first error it returns false with options partly filled.
bool ParseCommandLine(const std::vector<std::string>& args, HostOptions* options,
                      std::string* error) {
    *options = HostOptions{};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--quiet") {
            options->quiet = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            options->help = true;
            continue;
        }
        if (arg != "--dir" && arg != "--job" && arg != "--build" && arg != "--profile" &&
            arg != "--timeout") {
            *error = "unknown argument '" + arg + "'";
            return false;
        }
        // A value-taking flag given as the last argument is refused instead of reading past the
        // end of args.
        if (i + 1 >= args.size()) {
            *error = arg + " needs a value";
            return false;
        }
        // Advancing i here keeps the loop from treating the value as a flag.
        const std::string& value = args[++i];
        // Only --timeout reaches the final else, since every other word was refused above.
        if (arg == "--dir") {
            options->directory = value;
        } else if (arg == "--job") {
            options->jobFile = value;
        } else if (arg == "--build") {
            // Same rules as the job's build command.
            const JobLine line = ParseJobLine("build " + value);
            if (line.kind != JobLine::Kind::Command) {
                *error = "--build: " + line.error;
                return false;
            }
            options->build = line.command.text;
        } else if (arg == "--profile") {
            // Without '=', an empty JobLine of kind Nothing triggers the shared error below.
            // Otherwise "2=Mill" becomes the job line "profile 2 Mill" and is pushed as (2,
            // "Mill").
            const size_t eq = value.find('=');
            const JobLine line =
                eq == std::string::npos
                    ? JobLine{}
                    : ParseJobLine("profile " + value.substr(0, eq) + " " + value.substr(eq + 1));
            if (line.kind != JobLine::Kind::Command) {
                *error = "--profile needs INST=NAME with INST 0 to 5 and a plain folder name";
                return false;
            }
            options->profiles.emplace_back(line.command.inst, line.command.text);
        } else if (!ParseSmallInt(value, 0, kMaxTimeoutSeconds, &options->timeoutSeconds)) {
            *error = "--timeout needs whole seconds, 0 to " + std::to_string(kMaxTimeoutSeconds);
            return false;
        }
    }
    return true;
}
