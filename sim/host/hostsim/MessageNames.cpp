/*
 * Maps host message names, as a job script spells them, to their numbers and back through one
 * table. The MESSAGE macro fills it from the shared header's constants, so each name text is
 * exactly the constant's identifier. Both lookups scan the table in order: MessageNumberOf needs
 * an exact, case-sensitive match, and MessageNameOf returns the first entry whose number matches.
 */
#include "MessageNames.h"

#include <iterator>

#include "HostApi.h"

namespace {

struct MessageName {
    const char* name;
    int32_t number;
};

// Spelled once per message; the numbers come from the shared header.
#define MESSAGE(n)                                                                                 \
    { #n, n }
// Order here only decides which name MessageNameOf returns if two constants share a number.
constexpr MessageName kMessages[] = {
    MESSAGE(MSG_CHANGE_TOOL),
    MESSAGE(MSG_CHANGE_TOOL_DONE),
    MESSAGE(MSG_CYCLE_STOP),
    MESSAGE(MSG_CONFIG_END),
    MESSAGE(MSG_CONFIG_START),
    MESSAGE(MSG_CYCLE_START),
    MESSAGE(MSG_DREF_AXIS),
    MESSAGE(MSG_DRYRUN_DONE),
    MESSAGE(MSG_ENABLE),
    MESSAGE(MSG_GCODE_LINE),
    MESSAGE(MSG_HOME_AXIS),
    MESSAGE(MSG_HOME_AXIS_DONE),
    MESSAGE(MSG_IO_CHANGED),
    MESSAGE(MSG_JOG),
    MESSAGE(MSG_PROBE_DONE),
    MESSAGE(MSG_PROBE_START),
    MESSAGE(MSG_RESET_CNTL),
    MESSAGE(MSG_REWIND_FILE),
    MESSAGE(MSG_SIG_CHANGED),
    MESSAGE(MSG_START_MOTION_DEV),
    MESSAGE(MSG_STOP_EXECUTION),
    MESSAGE(MSG_STOP_MOTION_DEV),
    MESSAGE(MSG_REG_CHANGED),
    MESSAGE(MSG_SPINDLE_CHANGED),
    MESSAGE(MSG_RESERVED1),
    MESSAGE(MSG_GCODE_LOADED),
    MESSAGE(MSG_GCODE_MESSAGE),
    MESSAGE(MSG_SET_MOTOR_ZERO),
    MESSAGE(MSG_GCODE_VAR_CHANGED),
    MESSAGE(MSG_GCODE_FILE_CHANGED),
    MESSAGE(MSG_GUI_FOCUS),
    MESSAGE(MSG_THREAD_START),
    MESSAGE(MSG_PLUGIN_ENABLE),
    MESSAGE(MSG_PACKAGE),
    MESSAGE(MSG_REG_COMMAND),
    MESSAGE(MSG_VERIFY_AXIS),
    MESSAGE(MSG_GUI_ENABLE_TIMERS),
    MESSAGE(MSG_TOOL_OFFSET_CHANGED),
    MESSAGE(MSG_WORK_OFFSET_CHANGED),
    MESSAGE(MSG_TIMEOUT),
};
#undef MESSAGE

} // namespace

// Returns std::nullopt for any name not in the table, including lower-case spellings of a known
// one.
std::optional<int32_t> MessageNumberOf(std::string_view name) {
    for (const MessageName& message : kMessages) {
        if (name == message.name)
            return message.number;
    }
    return std::nullopt;
}

const char* MessageNameOf(int32_t number) {
    for (const MessageName& message : kMessages) {
        if (number == message.number)
            return message.name;
    }
    return nullptr;
}
