// Reading the command line and printing a log.
#include "PacketLogProgram.h"

#include <algorithm>
#include <cctype>

#include "Direction.h"
#include "PacketLogReader.h"
#include "Protocol.h"
#include "RecordLine.h"

namespace packetlog {

namespace {

// Shown on stdout for --help with exit 0, and on stderr after a command-line error with exit 2.
constexpr const char* kUsage = "usage: packetlog [--hex] [--only CODE[,CODE...]] FILE\n";

// "cfg" -> the code of "CFG ": upper case, padded with spaces to 4.
bool ParseCode(const std::string& text, uint32_t& code) {
    // Accepts one to four letters or digits, upper-cased and space-padded before becoming a code;
    // "st" becomes "ST  ", while "" and "stats" are refused before any byte is looked at.
    if (text.empty() || text.size() > 4)
        return false;
    char name[5] = "    ";
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Punctuation and spaces are refused, so "a b" fails instead of yielding a code with a
        // space inside it.
        if (!std::isalnum(c))
            return false;
        name[i] = char(std::toupper(c));
    }
    code = proto::Code(name);
    return true;
}

// Appends to codes rather than replacing them, so two --only options add up; an empty item, as in
// "STAT,,MOVE" or a trailing comma, fails the whole list.
bool ParseCodeList(const std::string& list, std::vector<uint32_t>& codes) {
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        uint32_t code = 0;
        // On the last item comma is npos, so the length npos - start makes substr take the rest of
        // the string.
        if (!ParseCode(list.substr(start, comma - start), code))
            return false;
        codes.push_back(code);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

// Seconds since the previous record, for direction inference; 0 without a usable frequency.
double SecondsBetween(int64_t counter, int64_t previous, int64_t frequency) {
    if (frequency <= 0)
        return 0.0;
    // The difference is taken in unsigned arithmetic and cast back, so a wrapped or backward
    // counter gives a small negative value instead of signed overflow: counter 1500, previous 500,
    // frequency 1000 gives 1.0.
    return double(int64_t(uint64_t(counter) - uint64_t(previous))) / double(frequency);
}

bool Selected(const ProgramOptions& options, const std::vector<uint8_t>& packet) {
    if (options.only.empty())
        return true;
    // With a filter in force, a packet too short to carry a code matches nothing and is not
    // printed.
    if (packet.size() < 4)
        return false;
    const uint32_t code = proto::GetU32(packet.data());
    return std::find(options.only.begin(), options.only.end(), code) != options.only.end();
}

} // namespace

bool ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options,
                         std::string& error) {
    // Reset first so nothing from an earlier parse leaks into this one.
    options = ProgramOptions{};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--hex") {
            options.hex = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--only") {
            // The ++i consumes the list, so "--only" as the last argument is an error rather than
            // a file name.
            if (i + 1 == args.size() || !ParseCodeList(args[++i], options.only)) {
                error = "--only takes command codes such as STAT,MOVE";
                return false;
            }
        } else if (!arg.empty() && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else if (options.path.empty()) {
            options.path = arg;
        } else {
            error = "one log file only";
            return false;
        }
    }
    // --help alone needs no file.
    if (options.path.empty() && !options.help) {
        error = "no log file given";
        return false;
    }
    return true;
}

void PrintPacketLog(const PacketLogContents& log, const ProgramOptions& options, std::ostream& out) {
    // parsedBytes stays 0 until the whole header is read, so a log whose header failed prints no
    // title.
    if (log.parsedBytes > 0)
        out << "# packet log of " << log.dateText << ", " << log.records.size()
            << " records, counter " << log.frequency << "/s\n";

    DirectionInference directions;
    const LineOptions lineOptions{options.hex};
    int64_t previous = log.counter;
    // Every record passes through the direction inference, filtered or not, so --only does not
    // change the directions shown for the records it keeps.
    for (const PacketLogRecord& record : log.records) {
        const Direction direction =
            directions.Next(record.packet.data(), record.packet.size(),
                            SecondsBetween(record.counter, previous, log.frequency));
        if (Selected(options, record.packet))
            out << RecordLine(record, previous, log.frequency, direction, lineOptions) << '\n';
        // The delta on each line is measured from the record just before it in the log, not from
        // the last printed one; the first record is measured from the header's counter.
        previous = record.counter;
    }
}

int RunPacketLogProgram(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err) {
    ProgramOptions options;
    std::string error;
    if (!ParseProgramOptions(args, options, error)) {
        err << "packetlog: " << error << '\n' << kUsage;
        return 2;
    }
    if (options.help) {
        out << kUsage;
        return 0;
    }

    PacketLogContents log;
    const PacketLogParse result = ReadPacketLogFile(options.path, log);
    // These three leave nothing to print; a damaged header or record still prints what was parsed
    // below.
    if (result == PacketLogParse::CannotRead || result == PacketLogParse::TooLarge ||
        result == PacketLogParse::NotAPacketLog) {
        err << "packetlog: " << options.path << ": " << PacketLogParseText(result) << '\n';
        return 1;
    }
    PrintPacketLog(log, options, out);
    // Flushed before the damage report goes to err, so the records already parsed come out ahead
    // of it.
    out.flush();
    if (result != PacketLogParse::Ok) {
        err << "packetlog: " << options.path << ": " << PacketLogParseText(result) << " at byte "
            << log.parsedBytes << ", after " << log.records.size() << " records\n";
        return 1;
    }
    return 0;
}

} // namespace packetlog
