// Command-line parsing for boardsim.
#include "ProgramOptions.h"

namespace boardsim {

namespace {

// The index of a name here is the device type ParseModel returns, so these nine names stand for
// types 0 to 8.
constexpr const char* kModelNames[] = {"VEXL-150", "VEXL-165", "VEXL-151", "VEXL-168", "VEXL-153",
                                       "VEXL-158", "VEXL-157", "VEXL-169", "VEXL-170"};

// A decimal number within [lo, hi], nothing else.
bool ParseInt(const std::string& text, long lo, long hi, long* out) {
    // At most nine digits keeps v below a billion, so the sum cannot overflow a long; empty text,
    // signs and spaces are refused, as in "+5" or " 5".
    if (text.empty() || text.size() > 9)
        return false;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    // The range is checked only after every character is read.
    if (v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

bool ParseVersion(const std::string& text, Version3* out) {
    long parts[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t dot = text.find('.', start);
        const bool last = i == 2;
        if (last != (dot == std::string::npos))
            return false;
        // An empty part, as in "1..2", is refused by ParseInt.
        const std::string part = text.substr(start, last ? std::string::npos : dot - start);
        if (!ParseInt(part, 0, 99999999, &parts[i]))
            return false;
        // After the third part dot is npos and start wraps to 0, but it is not read again.
        start = dot + 1;
    }
    *out = Version3{int32_t(parts[0]), int32_t(parts[1]), int32_t(parts[2])};
    return true;
}

// The result keeps ok false and carries only the reason.
ParsedOptions Fail(std::string why) {
    ParsedOptions p;
    p.error = std::move(why);
    return p;
}

} // namespace

// Digits are tried first, so "3" gives 3; names must match exactly, with case; anything else gives
// -1.
int ParseModel(const std::string& text) {
    long v;
    if (ParseInt(text, 0, 8, &v))
        return int(v);
    for (int i = 0; i < 9; ++i) {
        if (text == kModelNames[i])
            return i;
    }
    return -1;
}

const char* ProgramUsage() {
    return "usage: boardsim --com N [--model TYPE] [--pcb REV] [--serial TEXT] [--fw A.B.C]\n"
           "                [--bootloader] [--old-status] [--tcp PORT] [--com-dir DIR]\n"
           "                [--control PATH] [--boot-delay-ms MS]\n"
           "  --com N         serve the board as COMN (1..99), published in the COM directory\n"
           "  --tcp PORT      also (or only) listen on 127.0.0.1:PORT (0: any free port)\n"
           "  --model TYPE    device type 0..8 or a name such as VEXL-168 (default 3)\n"
           "  --pcb REV       PCB revision 0..7 (default 1)\n"
           "  --serial TEXT   serial number, at most 19 characters (default 12345)\n"
           "  --fw A.B.C      firmware version (default 0.60.208)\n"
           "  --bootloader    run the boot loader (type + 128)\n"
           "  --old-status    older firmware: 68-byte STAT replies\n"
           "  --com-dir DIR   the COM directory (default $VEXL_COM_DIR or ./ComPorts)\n"
           "  --control PATH  also take control commands on a Unix socket at PATH\n"
           "  --boot-delay-ms MS  how long a BOOT keeps the board away (0..60000, default 1000)\n";
}

ParsedOptions ParseProgramOptions(const std::vector<std::string>& args) {
    ParsedOptions p;
    ProgramOptions& o = p.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as this option's value and steps past it; "--com --tcp" takes
        // "--tcp" as the number and fails.
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size())
                return false;
            *out = args[++i];
            return true;
        };
        std::string v;
        long n = 0;
        // Parsing goes on after --help, so a bad later argument still fails.
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--bootloader") {
            o.config.bootLoaderMode = true;
        } else if (a == "--old-status") {
            o.config.oldFirmware = true;
        } else if (a == "--com") {
            if (!value(&v) || !ParseInt(v, 1, 99, &n))
                return Fail("--com needs a number 1..99");
            o.comNumber = int(n);
        } else if (a == "--tcp") {
            if (!value(&v) || !ParseInt(v, 0, 65535, &n))
                return Fail("--tcp needs a port 0..65535");
            o.tcpPort = int(n);
        } else if (a == "--model") {
            // The assignment happens inside the test; a -1 is written but the parse fails at once.
            if (!value(&v) || (o.config.deviceType = ParseModel(v)) < 0)
                return Fail("--model needs 0..8 or a model name such as VEXL-168");
        } else if (a == "--pcb") {
            if (!value(&v) || !ParseInt(v, 0, 7, &n))
                return Fail("--pcb needs a revision 0..7");
            o.config.pcbRevision = int(n);
        } else if (a == "--serial") {
            // The limit counts bytes of the text, not characters.
            if (!value(&v) || v.empty() || v.size() > 19)
                return Fail("--serial needs a text of 1..19 characters");
            o.config.serialNumber = v;
        } else if (a == "--fw") {
            if (!value(&v) || !ParseVersion(v, &o.config.firmware))
                return Fail("--fw needs a version A.B.C");
        } else if (a == "--com-dir") {
            if (!value(&v) || v.empty())
                return Fail("--com-dir needs a directory");
            o.config.comDirectory = v;
        } else if (a == "--boot-delay-ms") {
            if (!value(&v) || !ParseInt(v, 0, BoardSim::kMaxBootDelayMs, &n))
                return Fail("--boot-delay-ms needs milliseconds 0..60000");
            o.config.bootDelayMs = int(n);
        } else if (a == "--control") {
            if (!value(&v) || v.empty())
                return Fail("--control needs a socket path");
            o.controlPath = v;
        } else {
            // Anything not listed, including a bare value, ends parsing with an error.
            return Fail("unknown argument '" + a + "'");
        }
    }
    // --tcp 0 alone is enough, since 0 is not below 0; --help skips the check.
    if (!o.help && o.comNumber == 0 && o.tcpPort < 0)
        return Fail("--com N (or --tcp PORT) is required");
    // A repeated option keeps its last value.
    p.ok = true;
    return p;
}

} // namespace boardsim
