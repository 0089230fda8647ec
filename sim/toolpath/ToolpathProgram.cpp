// The command line, the reading, and the writing of the picture.
#include "ToolpathProgram.h"

#include <fstream>

#include "FieldParsing.h"
#include "PathSummary.h"
#include "RecordReaders.h"
#include "ToolpathPicture.h"

namespace toolpath {

namespace {

// Printed after every command-line error and for --help.
constexpr const char* kUsage =
    "usage: toolpath --planner FILE --board FILE --out FILE.png [--title TEXT]\n"
    "                [--motors X,Y] [--scale STEPS_PER_UNIT]\n";
// Longer texts on the command line are mistakes, not titles or paths.
constexpr size_t kMaxArgument = 4096;

// Accepts "X,Y", split at the first comma, with both motors in 0 to kBoardMotors - 1. For example,
// "0,1" gives x 0 and y 1, while "0" or "1,4" fail and leave motors unchanged.
bool ParseMotors(const std::string& text, MotorPair& motors) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    int64_t x = 0, y = 0;
    const std::string_view all(text);
    if (!ParseInteger(all.substr(0, comma), 0, kBoardMotors - 1, x) ||
        !ParseInteger(all.substr(comma + 1), 0, kBoardMotors - 1, y))
        return false;
    motors = MotorPair{int(x), int(y)};
    return true;
}

// Only '/' separates directories here; for example, "logs/run1.tsv" gives "run1.tsv".
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Success is read from the stream state after close, so a failed open, write or flush each make
// this return false.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    return bool(file);
}

} // namespace

bool ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options,
                         std::string& error) {
    // Parsing starts from the defaults, so options that are left out keep them, and a repeated
    // option keeps its last value.
    options = ProgramOptions{};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        // Each option with a plain string value maps to the field it fills. --motors and --scale
        // also take values, but those are parsed below.
        std::string* text = arg == "--planner" ? &options.planner
                            : arg == "--board" ? &options.board
                            : arg == "--out"   ? &options.out
                            : arg == "--title" ? &options.title
                                               : nullptr;
        const bool takesValue = text != nullptr || arg == "--motors" || arg == "--scale";
        if (!takesValue) {
            // The echoed argument is cut to 64 bytes so the message stays short.
            error = "unknown argument " + arg.substr(0, 64);
            return false;
        }
        if (i + 1 == args.size()) {
            error = arg + " needs a value";
            return false;
        }
        // The value is consumed here, so it is never read as an option, even when it begins with
        // "--".
        const std::string& value = args[++i];
        if (value.size() > kMaxArgument) {
            error = arg + ": the value is longer than " + std::to_string(kMaxArgument) + " bytes";
            return false;
        }
        if (text != nullptr) {
            *text = value;
        } else if (arg == "--motors") {
            if (!ParseMotors(value, options.motors)) {
                error = "--motors takes two motors 0 to 3, such as 0,1";
                return false;
            }
        } else if (!ParseFinite(value, 1e-9, 1e12, options.stepsPerUnit)) {
            error = "--scale takes a number of steps per unit above 0";
            return false;
        }
    }
    // Help is honoured only after the whole line has parsed, so the other arguments must still be
    // valid, but the three files are then not required.
    if (options.help)
        return true;
    if (options.planner.empty() || options.board.empty() || options.out.empty()) {
        error = "--planner, --board and --out are needed";
        return false;
    }
    return true;
}

int RunToolpathProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ProgramOptions options;
    std::string error;
    if (!ParseProgramOptions(args, options, error)) {
        err << "toolpath: " << error << '\n' << kUsage;
        // Exit status 2, with the usage text on err.
        return 2;
    }
    if (options.help) {
        out << kUsage;
        return 0;
    }

    PlannerRecording planner;
    BoardRecord board;
    if (!ReadPlannerRecordingFile(options.planner, planner, error) ||
        !ReadBoardRecordFile(options.board, board, error)) {
        err << "toolpath: " << error << '\n';
        return 2;
    }
    // ParseMotors bounds motors only by the board's four, so they are checked here against the
    // recording's motor columns.
    const int highest = std::max(options.motors.x, options.motors.y);
    if (highest >= planner.motorCount) {
        err << "toolpath: " << options.planner << ": the recording has no motor m" << highest
            << " (it has " << planner.motorCount << ")\n";
        return 2;
    }

    const PathSummary summary = Summarize(planner, board, options.motors);
    PictureOptions pictureOptions;
    // The default title looks like "toolpath: plan.tsv vs board.tsv", using base names only.
    pictureOptions.title = options.title.empty() ? "toolpath: " + BaseName(options.planner) +
                                                       " vs " + BaseName(options.board)
                                                 : options.title;
    pictureOptions.stepsPerUnit = options.stepsPerUnit;
    const ToolpathPicture picture = DrawToolpath(planner, board, summary, pictureOptions);
    std::vector<uint8_t> png;
    // Exit status 1. When error holds no message, "cannot be written" is printed in its place.
    if (!EncodePng(picture.image, &png, &error) || !WriteFile(options.out, png)) {
        err << "toolpath: " << options.out << ": " << (error.empty() ? "cannot be written" : error)
            << '\n';
        return 1;
    }

    // The summary is printed only after the picture is written, and it uses the same unit as the
    // picture.
    const SummaryText text = SummaryLines(summary, SpeedUnitFor(options.stepsPerUnit));
    for (const std::string& line : text.head)
        out << line << '\n';
    for (const std::string& line : text.motors)
        out << line << '\n';
    out << AlignmentCaption(summary) << '\n';
    out << "picture: " << options.out << '\n';
    out.flush();
    return 0;
}

} // namespace toolpath
