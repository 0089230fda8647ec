// Reading a board stand-in's control replies for the job's checks: the
// `status` reply is "ok key=value key=value ...", numbers in decimal or 0x
// hexadecimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The longest path a Unix-domain socket address holds (its terminator excluded).
constexpr size_t kMaxBoardSocketPath = 107;
// The longest control line a board takes.
constexpr size_t kMaxBoardCommand = 1024;

// The value of key in the reply, or nothing when the key is not there.
std::optional<std::string> BoardStatusValue(std::string_view reply, std::string_view key);
// Decimal or 0x hexadecimal, unsigned, up to 64 bits; nothing for anything else.
std::optional<uint64_t> BoardNumber(std::string_view text);
// BoardNumber with an optional leading minus (positions are signed), within
// 64 signed bits.
std::optional<int64_t> SignedBoardNumber(std::string_view text);
// Equal as numbers when both are numbers (0x200 matches 0x00000200 and 512;
// a leading minus makes a signed one, as positions are: -40 matches -040),
// else equal as texts.
bool BoardValueMatches(std::string_view actual, std::string_view expected);
