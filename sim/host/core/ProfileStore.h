// The host's profiles: one Machine.ini per profile name under a root folder.
// Files are re-read when they changed on disk since the last look, and every
// write goes to disk at once, so that a profile survives a restart and an
// edit made between runs is seen.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "IniFile.h"

class ProfileStore {
public:
    explicit ProfileStore(std::string root);

    // Missing keys (and, for GetInt, values that are not whole integers) give
    // the default. An unknown or unreadable profile reads as empty.
    int32_t GetInt(const std::string& profile, std::string_view section, std::string_view key,
                   int32_t defaultValue);
    std::string GetString(const std::string& profile, std::string_view section,
                          std::string_view key, std::string_view defaultValue);

    enum class WriteResult { Ok, BadArgument, IoError };
    WriteResult WriteString(const std::string& profile, std::string_view section,
                            std::string_view key, std::string_view value);
    WriteResult WriteInt(const std::string& profile, std::string_view section, std::string_view key,
                         int32_t value);

    std::string FilePath(const std::string& profile) const;
    // A plain folder name: no separators, not "." or "..", no control characters.
    static bool IsValidProfileName(std::string_view name);

private:
    struct FileStamp {
        bool exists = false;
        int64_t size = 0;
        int64_t mtimeNs = 0;
        uint64_t inode = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct Profile {
        IniFile ini;
        FileStamp stamp;
        bool loaded = false;
    };

    static FileStamp StampOf(const std::string& path);
    // The profile's model, re-read first when the file changed. Caller holds mutex_.
    Profile& Current(const std::string& profile);
    bool Save(const std::string& profile, Profile& entry);

    const std::string root_;
    std::mutex mutex_;
    std::map<std::string, Profile> profiles_;
};
