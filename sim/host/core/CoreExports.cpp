// The host API as the core library exports it to plug-ins.
#include <exception>
#include <type_traits>

#include "BoundedText.h"
#include "CoreExport.h"
#include "CoreModel.h"
#include "HostApi.h"
#include "HostModel.h"

// Declares every function in the list with C linkage and exported visibility. C linkage forbids
// overloads, so each definition below must match its listed parameters.
#define MC_API_FN(name, params, args) extern "C" VEXL_CORE_EXPORT int32_t name params;
#include "HostApiFunctions.inc"
#undef MC_API_FN

extern "C" VEXL_CORE_EXPORT int32_t core_start(void);
// The build fails if core_start's signature stops matching McCoreStartFn.
static_assert(std::is_same_v<decltype(&core_start), McCoreStartFn>);

// Taking every address makes a function of the list that is not defined below
// fail the link instead of failing a plug-in's lookup at run time.
[[gnu::used]] static void* const kHostApiTable[] = {
#define MC_API_FN(name, params, args) reinterpret_cast<void*>(&name),
#include "HostApiFunctions.inc"
#undef MC_API_FN
};

namespace {

// Nothing may be thrown into a plug-in: an internal failure becomes a status.
template <typename Fn> int32_t Guarded(Fn&& fn) noexcept {
    try {
        return fn();
    } catch (...) {
        return kMcInvalidState;
    }
}

CoreModel& Model() {
    return CoreModel::Instance();
}

// The checks every instance-taking function starts with.
int32_t CheckInstance(MINSTANCE inst, int32_t* index, const char* caller) {
    // Makes the same checks as WithInstance, but takes no host-model lock and collects no
    // messages, for functions that only touch the core model. The caller name is passed in
    // explicitly.
    if (!Model().Started())
        return kMcApiInit;
    const std::optional<int32_t> number = InstanceOf(inst);
    if (!number)
        return kMcInvalidInstance;
    // A value equal to its own number was a plain instance number rather than a handle, so the
    // call is noted under the exported function's name.
    if (inst == *number)
        Model().GetRecords().NotePlainInstanceCall(*number, caller);
    *index = *number;
    return kMcOk;
}

} // namespace

extern "C" {

int32_t core_start(void) {
    return Guarded([]() -> int32_t {
        // Start does nothing after its first call, but the host model's clock is started again on
        // every call to core_start.
        Model().Start();
        HostModel::Instance().StartClock();
        return kMcOk;
    });
}

int32_t mcPluginRegister(HMCPLUG id, const char* developer, const char* description,
                         const char* version, int32_t type) {
    return Guarded([&]() -> int32_t {
        if (!Model().Started())
            return kMcApiInit;
        if (developer == nullptr || description == nullptr || version == nullptr)
            return kMcInvalidArg;
        // Each text is read up to kMaxInput bytes. Id and type are stored as given, without any
        // check.
        Model().GetRecords().AddRegistration({id, type, boundedtext::TakeIn(developer),
                                              boundedtext::TakeIn(description),
                                              boundedtext::TakeIn(version)});
        return kMcOk;
    });
}

int32_t mcCntlLog(MINSTANCE inst, const char* message, const char* file, int32_t line) {
    return Guarded([&]() -> int32_t {
        int32_t index = 0;
        if (const int32_t rc = CheckInstance(inst, &index, "mcCntlLog"); rc != kMcOk)
            return rc;
        if (message == nullptr)
            return kMcInvalidArg;
        // The log is filed under the resolved number, so a handle and its plain number log to the
        // same instance.
        Model().GetRecords().AddLog(index, boundedtext::TakeIn(message));
        return kMcOk;
    });
}

int32_t mcCntlSetLastError(MINSTANCE inst, const char* message) {
    return Guarded([&]() -> int32_t {
        int32_t index = 0;
        if (const int32_t rc = CheckInstance(inst, &index, "mcCntlSetLastError"); rc != kMcOk)
            return rc;
        if (message == nullptr)
            return kMcInvalidArg;
        Model().GetRecords().AddLastError(index, boundedtext::TakeIn(message));
        return kMcOk;
    });
}

int32_t mcCntlGetBuild(MINSTANCE inst, char* buf, int32_t bufSize) {
    return Guarded([&]() -> int32_t {
        int32_t index = 0;
        if (const int32_t rc = CheckInstance(inst, &index, "mcCntlGetBuild"); rc != kMcOk)
            return rc;
        // A build text longer than the buffer is cut but still returns kMcOk.
        return boundedtext::CopyOut(buf, bufSize, Model().Build()) ? kMcOk : kMcInvalidArg;
    });
}

int32_t mcProfileGetName(MINSTANCE inst, char* buf, int32_t bufSize) {
    return Guarded([&]() -> int32_t {
        int32_t index = 0;
        if (const int32_t rc = CheckInstance(inst, &index, "mcProfileGetName"); rc != kMcOk)
            return rc;
        // Index is already in range here, so this returns the instance's name, "Default" unless it
        // was set.
        return boundedtext::CopyOut(buf, bufSize, Model().ProfileName(index)) ? kMcOk
                                                                              : kMcInvalidArg;
    });
}

int32_t mcProfileGetInt(MINSTANCE inst, const char* section, const char* key, int32_t* value,
                        int32_t defaultValue) {
    return Guarded([&]() -> int32_t {
        int32_t index = 0;
        if (const int32_t rc = CheckInstance(inst, &index, "mcProfileGetInt"); rc != kMcOk)
            return rc;
        // Profiles() is not null here: Start creates the store before setting the started flag
        // under the same lock, and CheckInstance has seen that flag.
        if (section == nullptr || key == nullptr || value == nullptr)
            return kMcInvalidArg;
        *value =
            Model().Profiles()->GetInt(Model().ProfileName(index), boundedtext::TakeIn(section),
                                       boundedtext::TakeIn(key), defaultValue);
        return kMcOk;
    });
}

int32_t mcProfileGetString(MINSTANCE inst, const char* section, const char* key, char* buf,
                           int32_t bufSize, const char* defaultValue) {
    return Guarded([&]() -> int32_t {
        int32_t index = 0;
        if (const int32_t rc = CheckInstance(inst, &index, "mcProfileGetString"); rc != kMcOk)
            return rc;
        // Buf and bufSize are checked here, before the read, so CopyOut below cannot fail and its
        // result can be ignored.
        if (section == nullptr || key == nullptr || defaultValue == nullptr || buf == nullptr ||
            bufSize <= 0)
            return kMcInvalidArg;
        // Section, key and default are each read up to kMaxInput bytes. The text written back is
        // cut to bufSize - 1 bytes and terminated.
        const std::string text = Model().Profiles()->GetString(
            Model().ProfileName(index), boundedtext::TakeIn(section), boundedtext::TakeIn(key),
            boundedtext::TakeIn(defaultValue));
        boundedtext::CopyOut(buf, bufSize, text);
        return kMcOk;
    });
}

namespace {

// IoError, and any value outside the three named ones, falls out of the switch to
// kMcInvalidProfile.
int32_t StatusOf(ProfileStore::WriteResult result) {
    switch (result) {
    case ProfileStore::WriteResult::Ok:
        return kMcOk;
    case ProfileStore::WriteResult::BadArgument:
        return kMcInvalidArg;
    case ProfileStore::WriteResult::IoError:
        break;
    }
    return kMcInvalidProfile;
}

} // namespace

int32_t mcProfileWriteInt(MINSTANCE inst, const char* section, const char* key, int32_t value) {
    return Guarded([&]() -> int32_t {
        int32_t index = 0;
        if (const int32_t rc = CheckInstance(inst, &index, "mcProfileWriteInt"); rc != kMcOk)
            return rc;
        if (section == nullptr || key == nullptr)
            return kMcInvalidArg;
        // The write goes to the profile named for this instance, and the store's result decides
        // the status, so an argument the store rejects comes back as kMcInvalidArg.
        return StatusOf(Model().Profiles()->WriteInt(Model().ProfileName(index),
                                                     boundedtext::TakeIn(section),
                                                     boundedtext::TakeIn(key), value));
    });
}

int32_t mcProfileWriteString(MINSTANCE inst, const char* section, const char* key,
                             const char* value) {
    return Guarded([&]() -> int32_t {
        int32_t index = 0;
        if (const int32_t rc = CheckInstance(inst, &index, "mcProfileWriteString"); rc != kMcOk)
            return rc;
        if (section == nullptr || key == nullptr || value == nullptr)
            return kMcInvalidArg;
        return StatusOf(Model().Profiles()->WriteString(
            Model().ProfileName(index), boundedtext::TakeIn(section), boundedtext::TakeIn(key),
            boundedtext::TakeIn(value)));
    });
}

} // extern "C"
