/*
 * Keeps an in-memory IniFile for each profile name, loaded from root/profile/Machine.ini. The
 * model is re-read whenever the file's stamp (existence, size, write time, inode) differs from the
 * one recorded at the last load or save. Every read and write takes mutex_ and goes through
 * Current, so callers see the file's latest content with any staged values laid over it.
 * WriteString saves the whole file at once and rolls the model back if that fails. StageString
 * only records the value and leaves the disk write to FlushLocked, which FlushAll, FlushIfDue and
 * the destructor call.
 */
#include "ProfileStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// A profile is a small text file; anything bigger is not one we wrote.
constexpr std::streamsize kMaxFileSize = 4 * 1024 * 1024;
constexpr size_t kMaxProfileNameLength = 128;
constexpr const char* kFileName = "Machine.ini";
// More staged values than this in one profile are flushed at once.
constexpr size_t kMaxStaged = 100000;

// Uses steady_clock, so the age of staged values is not disturbed when the wall clock is changed;
// the values are only ever compared as differences.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads in 8 KiB chunks and returns false for a file over kMaxFileSize rather than a truncated
// text. The loop condition also takes the last partial chunk, where read fails but gcount is still
// positive. For a 10000-byte file the first pass appends 8192 bytes, the second appends 1808, and
// the third sees gcount 0 and stops.
bool ReadWholeFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text->clear();
    char chunk[8192];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        if (static_cast<std::streamsize>(text->size()) + in.gcount() > kMaxFileSize)
            return false;
        text->append(chunk, static_cast<size_t>(in.gcount()));
    }
    // Reaching the end of the file sets eofbit and failbit but not badbit, so a normal end still
    // returns true.
    return !in.bad();
}

} // namespace

ProfileStore::ProfileStore(std::string root) : root_(std::move(root)) {}

bool ProfileStore::IsValidProfileName(std::string_view name) {
    // "." and ".." would make FilePath point at the root itself or at its parent.
    if (name.empty() || name.size() > kMaxProfileNameLength || name == "." || name == "..")
        return false;
    for (char c : name) {
        // Rejecting both kinds of separator keeps the name to a single path component on either
        // platform.
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

// Does not check the name; the reading and writing methods check it with IsValidProfileName before
// a path is built.
std::string ProfileStore::FilePath(const std::string& profile) const {
    return root_ + "/" + profile + "/" + kFileName;
}

// A missing file gives the default stamp with exists false. A file that stays missing therefore
// compares equal and is not re-parsed, while deleting a file changes the stamp and resets the
// model.
ProfileStore::FileStamp ProfileStore::StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    // The file clock keeps what the system keeps (nanoseconds here, 100 ns on
    // Windows); only equality of stamps matters.
    std::error_code ec;
    // If the write time cannot be read, mtimeNs stays 0, and the size and inode still tell most
    // changes apart.
    const auto written = std::filesystem::last_write_time(path, ec);
    if (!ec)
        stamp.mtimeNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch())
                .count();
    stamp.inode = st.st_ino;
    return stamp;
}

// operator[] creates an entry with loaded false for a name not seen before, which forces the first
// parse.
ProfileStore::Profile& ProfileStore::Current(const std::string& profile) {
    Profile& entry = profiles_[profile];
    const std::string path = FilePath(profile);
    const FileStamp stamp = StampOf(path);
    if (entry.loaded && stamp == entry.stamp)
        return entry;

    std::string text;
    // A missing file parses as empty text. An unreadable or oversized file is reported and also
    // treated as empty, so the profile falls back to defaults instead of failing the call.
    if (stamp.exists && !ReadWholeFile(path, &text)) {
        std::fprintf(stderr, "Mach4Core: cannot read profile '%s', using defaults\n", path.c_str());
        text.clear();
    }
    // Parsing replaces the whole model. This is why the staged values, which only exist in memory,
    // have to be laid back on top.
    entry.ini = IniFile::Parse(text);
    entry.stamp = stamp;
    entry.loaded = true;
    // What is staged is newer than the file.
    for (const StagedValue& v : entry.staged)
        entry.ini.Set(v.section, v.key, v.value);
    return entry;
}

bool ProfileStore::Save(const std::string& profile, Profile& entry) {
    namespace fs = std::filesystem;
    const std::string path = FilePath(profile);
    std::error_code ec;
    // Creates the profile's folder on the first save. On failure the staged values stay in place
    // for the next flush.
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec)
        return false;

    // Write aside and rename, so that a reader never sees half a file.
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    {
        // The process id in the temporary name keeps two processes that share a root from writing
        // the same temporary file.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        const std::string text = entry.ini.Serialise();
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing before the check makes a failed flush of buffered data show up in the stream
        // state.
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            return false;
        }
    }
    // On failure the temporary file is removed and the previous Machine.ini stays as it was.
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    // Recording the new stamp makes the next Current treat this write as unchanged, so it is not
    // re-parsed. The staged list can be cleared because the serialised model already contained
    // those values.
    entry.stamp = StampOf(path);
    entry.staged.clear();
    // Counts every successful save, whether it came from a direct write, a flush or reaching
    // kMaxStaged.
    ++fileWrites_;
    return true;
}

ProfileStore::~ProfileStore() {
    // Flushes regardless of age; a failure here is only reported on stderr.
    FlushAll();
}

// The caller holds mutex_. A profile is due when its oldest staged value is at least maxAgeMs old.
// For example, a value staged at 1000 ms, with now at 1400 and maxAgeMs 500, gives 400 < 500 and
// is skipped. With 0, every profile with staged values is due. A failed save is reported, and the
// loop goes on with the other profiles.
bool ProfileStore::FlushLocked(int64_t maxAgeMs) {
    bool ok = true;
    const int64_t now = NowMs();
    for (auto& [name, entry] : profiles_) {
        if (entry.staged.empty() || now - entry.stagedSinceMs < maxAgeMs)
            continue;
        if (!Save(name, entry)) {
            std::fprintf(stderr, "Mach4Core: cannot write profile '%s'\n", FilePath(name).c_str());
            ok = false;
        }
    }
    return ok;
}

bool ProfileStore::FlushAll() {
    std::lock_guard lock(mutex_);
    return FlushLocked(0);
}

void ProfileStore::FlushIfDue(int64_t maxAgeMs) {
    std::lock_guard lock(mutex_);
    FlushLocked(maxAgeMs);
}

uint64_t ProfileStore::FileWrites() const {
    std::lock_guard lock(mutex_);
    return fileWrites_;
}

ProfileStore::WriteResult ProfileStore::StageString(const std::string& profile,
                                                    std::string_view section, std::string_view key,
                                                    std::string_view value) {
    // Checked before locking, since it needs no shared state.
    if (!IsValidProfileName(profile))
        return WriteResult::BadArgument;
    std::lock_guard lock(mutex_);
    Profile& entry = Current(profile);
    if (!entry.ini.Set(section, key, value))
        return WriteResult::BadArgument;
    // stagedSinceMs is the time of the first value staged since the last save, so the age measures
    // the oldest value still waiting.
    if (entry.staged.empty())
        entry.stagedSinceMs = NowMs();
    entry.staged.push_back({std::string(section), std::string(key), std::string(value)});
    // At kMaxStaged values the profile is saved at once. The value is already in memory either
    // way, so IoError only means the disk is behind. The staged list then keeps growing, and each
    // further stage tries the save again.
    if (entry.staged.size() >= kMaxStaged && !Save(profile, entry))
        return WriteResult::IoError;
    return WriteResult::Ok;
}

ProfileStore::WriteResult ProfileStore::StageInt(const std::string& profile,
                                                 std::string_view section, std::string_view key,
                                                 int32_t value) {
    // std::to_string gives plain decimal, e.g. -42 becomes "-42", which GetInt reads back.
    return StageString(profile, section, key, std::to_string(value));
}

int32_t ProfileStore::GetInt(const std::string& profile, std::string_view section,
                             std::string_view key, int32_t defaultValue) {
    if (!IsValidProfileName(profile))
        return defaultValue;
    std::lock_guard lock(mutex_);
    // Current may re-read the file first. A value the parser does not accept as a whole integer
    // yields defaultValue, just as a missing key does.
    const std::optional<std::string> text = Current(profile).ini.Get(section, key);
    if (!text)
        return defaultValue;
    return IniFile::ParseWholeInt(*text).value_or(defaultValue);
}

std::string ProfileStore::GetString(const std::string& profile, std::string_view section,
                                    std::string_view key, std::string_view defaultValue) {
    if (!IsValidProfileName(profile))
        return std::string(defaultValue);
    std::lock_guard lock(mutex_);
    const std::optional<std::string> text = Current(profile).ini.Get(section, key);
    return text ? *text : std::string(defaultValue);
}

ProfileStore::WriteResult ProfileStore::WriteString(const std::string& profile,
                                                    std::string_view section, std::string_view key,
                                                    std::string_view value) {
    if (!IsValidProfileName(profile))
        return WriteResult::BadArgument;
    std::lock_guard lock(mutex_);
    Profile& entry = Current(profile);
    // A copy taken before Set, so that a failed save can restore the model.
    const IniFile before = entry.ini;
    if (!entry.ini.Set(section, key, value))
        return WriteResult::BadArgument;
    // The save also writes any values still staged for this profile and clears them on success.
    if (!Save(profile, entry)) {
        // Memory must not claim what the disk does not hold.
        entry.ini = before;
        return WriteResult::IoError;
    }
    return WriteResult::Ok;
}

ProfileStore::WriteResult ProfileStore::WriteInt(const std::string& profile,
                                                 std::string_view section, std::string_view key,
                                                 int32_t value) {
    return WriteString(profile, section, key, std::to_string(value));
}
