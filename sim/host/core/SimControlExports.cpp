// The stand-in's own control surface (SimCoreControl.h), exported beside the
// host API for hostsim and the tests.
#pragma GCC visibility push(default)
#include "SimCoreControl.h"
#pragma GCC visibility pop

#include <string>

#include "BoundedText.h"
#include "CoreModel.h"

namespace {

// All of these calls share the records of the single CoreModel.
Records& TheRecords() {
    return CoreModel::Instance().GetRecords();
}

// Fills the optional outputs of a Get* call; -1 when the entry does not exist
// or there is nowhere to put its text.
int32_t CopyRecord(bool found, const LogRecord& record, int32_t* inst, char* buf, int32_t bufSize) {
    // *inst is written only after the text has been copied, so it stays untouched when -1 is
    // returned.
    if (!found || !boundedtext::CopyOut(buf, bufSize, record.text))
        return -1;
    if (inst != nullptr)
        *inst = record.inst;
    return 0;
}

} // namespace

extern "C" {

// Any exception is swallowed, since nothing may be thrown into a C caller. A null text is ignored,
// and the text is bounded to 255 characters.
void simCore_SetBuild(const char* buildText) {
    try {
        if (buildText != nullptr)
            CoreModel::Instance().SetBuild(boundedtext::TakeIn(buildText, 255));
    } catch (...) {
    }
}

void simCore_SetProfileName(int32_t inst, const char* name) {
    try {
        if (name != nullptr)
            CoreModel::Instance().SetProfileName(inst, boundedtext::TakeIn(name, 255));
    } catch (...) {
    }
}

// Any nonzero value turns the echo on.
void simCore_SetEcho(int32_t on) {
    TheRecords().SetEcho(on != 0);
}

int32_t simCore_LogCount(void) {
    return TheRecords().LogCount();
}

// Returns 0 when the record exists and its text fits in buf, and -1 otherwise, also when an
// exception is thrown.
int32_t simCore_GetLog(int32_t index, int32_t* inst, char* buf, int32_t bufSize) {
    try {
        LogRecord record;
        const bool found = TheRecords().GetLog(index, &record);
        return CopyRecord(found, record, inst, buf, bufSize);
    } catch (...) {
        return -1;
    }
}

int32_t simCore_LastErrorCount(void) {
    return TheRecords().LastErrorCount();
}

int32_t simCore_GetLastError(int32_t index, int32_t* inst, char* buf, int32_t bufSize) {
    try {
        LogRecord record;
        const bool found = TheRecords().GetLastError(index, &record);
        return CopyRecord(found, record, inst, buf, bufSize);
    } catch (...) {
        return -1;
    }
}

int32_t simCore_RegistrationCount(void) {
    return TheRecords().RegistrationCount();
}

// The text comes back as developer|description|version joined with vertical bars. pluginId and
// type are written only after the text fits, so on -1 they are left as they were.
int32_t simCore_GetRegistration(int32_t index, int32_t* pluginId, int32_t* type, char* text,
                                int32_t textSize) {
    try {
        Registration record;
        if (!TheRecords().GetRegistration(index, &record))
            return -1;
        const std::string joined =
            record.developer + "|" + record.description + "|" + record.version;
        if (!boundedtext::CopyOut(text, textSize, joined))
            return -1;
        if (pluginId != nullptr)
            *pluginId = record.pluginId;
        if (type != nullptr)
            *type = record.type;
        return 0;
    } catch (...) {
        return -1;
    }
}

void simCore_ClearRecords(void) {
    TheRecords().Clear();
}

// Returns 0 when the whole text was copied and -1 otherwise.
int32_t simCore_PlainInstanceCalls(char* buf, int32_t bufSize) {
    try {
        return boundedtext::CopyOut(buf, bufSize, TheRecords().PlainInstanceCalls()) ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

} // extern "C"
