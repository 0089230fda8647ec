// The state behind the core library: the host's set-up (build text, profile
// names), its profiles and its records. One per process, like the host's core.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ProfileStore.h"
#include "Records.h"

class CoreModel {
public:
    static constexpr int32_t kInstances = 6;

    static CoreModel& Instance();

    // Fixes the profile root under the working directory; later calls do nothing.
    void Start();
    bool Started() const;

    std::string Build() const;
    void SetBuild(std::string build);
    std::string ProfileName(int32_t inst) const;
    // Ignores instances out of range and names that are not plain folder names.
    void SetProfileName(int32_t inst, const std::string& name);

    // The host's installation directory (the working directory at Start).
    std::string Directory() const;
    // Null until Start.
    ProfileStore* Profiles();
    Records& GetRecords() { return records_; }

private:
    CoreModel();

    mutable std::mutex mutex_;
    bool started_ = false;
    std::string build_ = "4809";
    std::array<std::string, kInstances> profileNames_;
    std::unique_ptr<ProfileStore> profiles_;
    std::string directory_;
    Records records_;
};

// The instance number behind an instance value, or nothing when the value
// names no instance. Every host function checks its first argument here.
std::optional<int32_t> InstanceOf(int32_t instanceValue);
