// Host handles: 32-bit values that carry their kind, the instance and an
// index, so that every call can check a handle without a table search and a
// stale or foreign value is refused instead of touching the wrong object.
#pragma once

#include <cstdint>
#include <optional>

enum class HandleKind : int32_t { Signal = 1, Io = 2, Device = 3, Register = 4 };

struct HandleParts {
    int32_t inst = 0;
    int32_t index = 0;
};

constexpr int32_t kHandleInstances = 6;

// Instance handles: the low 8 bits are the instance number.
constexpr int32_t kInstanceHandleTag = 0x4D5A5A00;

inline int32_t MakeHandle(HandleKind kind, int32_t inst, int32_t index) {
    return (static_cast<int32_t>(kind) << 24) | (inst << 16) | (index & 0xFFFF);
}

inline std::optional<HandleParts> SplitHandle(HandleKind kind, int32_t handle) {
    if (((handle >> 24) & 0x7F) != static_cast<int32_t>(kind))
        return std::nullopt;
    const int32_t inst = (handle >> 16) & 0xFF;
    if (inst >= kHandleInstances)
        return std::nullopt;
    return HandleParts{inst, handle & 0xFFFF};
}
