/*
 * Holds the single process-wide core model and turns instance values into numbers. Every accessor
 * takes the one mutex and returns a copy. Start runs once: it fixes the directory and creates the
 * profile store, then marks the model started.
 */
#include "CoreModel.h"

#include <cstdio>

#include "DynamicLibrary.h"
#include "Handles.h"

std::optional<int32_t> InstanceOf(int32_t instanceValue) {
    // Plain numbers 0 to 5 name themselves.
    if (instanceValue >= 0 && instanceValue < CoreModel::kInstances)
        return instanceValue;
    // An instance handle: the tag in the upper bits, the number in the low 8.
    const int32_t number = instanceValue & 0xFF;
    // A value with the right tag but a number of 6 or more names nothing.
    if ((instanceValue & ~0xFF) == kInstanceHandleTag && number < CoreModel::kInstances)
        return number;
    return std::nullopt;
}

CoreModel& CoreModel::Instance() {
    static CoreModel model;
    return model;
}

CoreModel::CoreModel() {
    profileNames_.fill("Default");
}

void CoreModel::Start() {
    std::lock_guard lock(mutex_);
    if (started_)
        return;
    // Absolute, so that a plug-in changing the working directory later does
    // not move the profiles.
    const std::string cwd = platform::CurrentDirectory();
    // An empty working directory falls back to ".", for both the directory and the profile root.
    directory_ = cwd.empty() ? std::string(".") : cwd;
    profiles_ =
        std::make_unique<ProfileStore>((cwd.empty() ? std::string(".") : cwd) + "/Profiles");
    // This is set last, under the same lock, so Started returning true means the profile store
    // exists.
    started_ = true;
}

bool CoreModel::Started() const {
    std::lock_guard lock(mutex_);
    return started_;
}

std::string CoreModel::Build() const {
    std::lock_guard lock(mutex_);
    return build_;
}

void CoreModel::SetBuild(std::string build) {
    std::lock_guard lock(mutex_);
    build_ = std::move(build);
}

std::string CoreModel::ProfileName(int32_t inst) const {
    std::lock_guard lock(mutex_);
    if (inst < 0 || inst >= kInstances)
        return {};
    return profileNames_[static_cast<size_t>(inst)];
}

void CoreModel::SetProfileName(int32_t inst, const std::string& name) {
    // The check runs before the lock is taken. A rejected name keeps the old one and only prints a
    // note to stderr.
    if (inst < 0 || inst >= kInstances || !ProfileStore::IsValidProfileName(name)) {
        std::fprintf(stderr, "Mach4Core: profile name for instance %d ignored\n", inst);
        return;
    }
    std::lock_guard lock(mutex_);
    profileNames_[static_cast<size_t>(inst)] = name;
}

ProfileStore* CoreModel::Profiles() {
    std::lock_guard lock(mutex_);
    return profiles_.get();
}

std::string CoreModel::Directory() const {
    std::lock_guard lock(mutex_);
    return directory_;
}
