// The host's profiles: one Machine.ini per profile name under a root folder.
// Files are re-read when they changed on disk since the last look. A write
// goes to disk at once; a staged write (the machine's records, which come in
// long runs) is held in memory and written with the next flush, so that
// mapping hundreds of signals writes the file a few times, not hundreds.
// Staged values survive a re-read of a file edited on disk, and are flushed
// when asked, when they have waited long enough and when the store ends.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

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
    // Held in memory (and read back at once) until a flush.
    WriteResult StageString(const std::string& profile, std::string_view section,
                            std::string_view key, std::string_view value);
    WriteResult StageInt(const std::string& profile, std::string_view section, std::string_view key,
                         int32_t value);
    // Writes every profile with staged values; false when one could not be written
    // (its values stay staged for the next try).
    bool FlushAll();
    // Flushes the profiles whose oldest staged value waited at least maxAgeMs.
    void FlushIfDue(int64_t maxAgeMs);
    // Whole-file writes so far (staged values do not count until flushed).
    uint64_t FileWrites() const;
    ~ProfileStore();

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
    struct StagedValue {
        std::string section, key, value;
    };
    struct Profile {
        IniFile ini;
        FileStamp stamp;
        bool loaded = false;
        std::vector<StagedValue> staged; // in memory, not yet on disk
        int64_t stagedSinceMs = 0;
    };

    static FileStamp StampOf(const std::string& path);
    // The profile's model, re-read first when the file changed. Caller holds mutex_.
    Profile& Current(const std::string& profile);
    bool Save(const std::string& profile, Profile& entry);
    bool FlushLocked(int64_t maxAgeMs);

    const std::string root_;
    mutable std::mutex mutex_;
    std::map<std::string, Profile> profiles_;
    uint64_t fileWrites_ = 0;
};
