// COM names as a directory of symlinks. Readers never see a half-made link:
// Publish creates the link under a temporary name and renames it over the
// old one. Lower-case links ("com4") made by hand are found too; the
// upper-case one wins when both exist.
#include "ComNameRegistry.h"
#include "ComName.h"

#include "DynamicLibrary.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Empty means no override; SetDefaultDirectory writes it and DefaultDirectory reads it, both under
// gDefaultLock.
std::mutex gDefaultLock; // protects gDefaultOverride
std::string gDefaultOverride;

// Together with the pid, keeps concurrent Publish calls here and in other processes from choosing
// the same temporary name.
std::atomic<unsigned> gTempCounter{0};

bool IsSymlink(const std::string& path) {
    struct stat st {};
    // lstat looks at the entry itself, so a link whose target is missing still counts as a port.
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Calls visit(entryName, number) for every COM entry in the directory.
template <typename Visit> void ForEachComEntry(const std::string& dir, Visit visit) {
    DIR* d = opendir(dir.c_str());
    // A missing or unreadable directory just yields no entries, so every query then finds no port.
    if (d == nullptr)
        return;
    while (dirent* e = readdir(d)) {
        std::string entry = e->d_name;
        // ComNumber drops ".", ".." and the dot-prefixed temporary links of Publish, but admits
        // numbers above 99, so callers filter those.
        if (int number = ComNumber(entry); number != 0)
            visit(entry, number);
    }
    closedir(d);
}

// The name of the link for the port in the directory, or empty.
std::string FindLink(const std::string& dir, int number) {
    const std::string canonical = "COM" + std::to_string(number);
    std::string found;
    ForEachComEntry(dir, [&](const std::string& entry, int n) {
        // Once the upper-case spelling is found nothing replaces it; entries that are not symlinks
        // are skipped.
        if (n != number || found == canonical || !IsSymlink(dir + "/" + entry))
            return;
        // Otherwise the byte-wise smallest spelling wins: with only "com4" and "Com4", "Com4" is
        // chosen since 'C' sorts before 'c'.
        if (found.empty() || entry == canonical || entry < found)
            found = entry;
    });
    return found;
}

// readlink without a fixed limit on the target's length.
std::string ReadLink(const std::string& path) {
    std::string buf(256, '\0');
    for (;;) {
        // readlink does not report truncation, so a result filling the buffer is retried with
        // double the room, up to 65536 bytes.
        ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0)
            return {};
        if (size_t(n) < buf.size())
            return buf.substr(0, size_t(n));
        if (buf.size() >= 65536)
            return {};
        buf.resize(buf.size() * 2);
    }
}

// mkdir -p: 0 or an OS error code.
int MakeDirectories(const std::string& dir) {
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        // Stops at each '/' after the first character and at the end, so "/a/b" creates "/a" then
        // "/a/b".
        if (pos < dir.size() && dir[pos] != '/')
            continue;
        std::string part = dir.substr(0, pos);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return errno;
    }
    struct stat st {};
    // EEXIST also comes from a plain file, hence the directory check.
    if (stat(dir.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

} // namespace

std::string ComNameRegistry::DefaultDirectory() {
    {
        std::lock_guard<std::mutex> lock(gDefaultLock);
        if (!gDefaultOverride.empty())
            return gDefaultOverride;
    }
    if (const char* env = std::getenv("VEXL_COM_DIR"); env != nullptr && env[0] != '\0')
        return env;
    return CurrentDirectory() + "/ComPorts";
}

void ComNameRegistry::SetDefaultDirectory(const std::string& directory) {
    std::lock_guard<std::mutex> lock(gDefaultLock);
    gDefaultOverride = directory;
}

std::string ComNameRegistry::Directory() const {
    // Resolved at each call, so a later override or environment change applies to a registry made
    // earlier.
    return directory_.empty() ? DefaultDirectory() : directory_;
}

std::string ComNameRegistry::QueryDevice(const std::string& name) const {
    std::string path = DevicePath(name);
    return path.empty() ? std::string() : ReadLink(path);
}

std::string ComNameRegistry::DevicePath(const std::string& name) const {
    if (CanonicalName(name).empty())
        return {};
    const std::string dir = Directory();
    std::string entry = FindLink(dir, ComNumber(name));
    return entry.empty() ? std::string() : dir + "/" + entry;
}

int ComNameRegistry::Publish(const std::string& name, const std::string& target) const {
    const std::string canonical = CanonicalName(name);
    if (canonical.empty() || target.empty())
        return EINVAL;
    const std::string dir = Directory();
    if (int rc = MakeDirectories(dir); rc != 0)
        return rc;
    // The leading dot keeps ForEachComEntry from ever taking the temporary link for a port.
    const std::string temp = dir + "/." + canonical + "." + std::to_string(getpid()) + "." +
                             std::to_string(gTempCounter.fetch_add(1)) + ".tmp";
    if (symlink(target.c_str(), temp.c_str()) != 0)
        return errno;
    // rename replaces an existing COM entry in one step, so readers see the old target or the new
    // one; on failure the temporary link is removed.
    if (rename(temp.c_str(), (dir + "/" + canonical).c_str()) != 0) {
        int rc = errno;
        unlink(temp.c_str());
        return rc;
    }
    // Other spellings of the same name would only confuse a reader.
    const int number = ComNumber(canonical);
    // Done after the rename, so the name resolves throughout.
    ForEachComEntry(dir, [&](const std::string& entry, int n) {
        if (n == number && entry != canonical)
            unlink((dir + "/" + entry).c_str());
    });
    return 0;
}

int ComNameRegistry::Unpublish(const std::string& name) const {
    if (CanonicalName(name).empty())
        return EINVAL;
    const std::string dir = Directory();
    const int number = ComNumber(name);
    // Stays ENOENT until some spelling is removed; any failure other than ENOENT overrides it.
    int rc = ENOENT;
    ForEachComEntry(dir, [&](const std::string& entry, int n) {
        if (n != number)
            return;
        if (unlink((dir + "/" + entry).c_str()) == 0) {
            if (rc == ENOENT)
                rc = 0;
        } else if (errno != ENOENT) {
            rc = errno;
        }
    });
    return rc;
}

std::vector<std::string> ComNameRegistry::ListPorts() const {
    const std::string dir = Directory();
    std::vector<int> numbers;
    ForEachComEntry(dir, [&](const std::string& entry, int n) {
        // ComNumber admits COM100 and up; the bound keeps ListPorts to the names DevicePath
        // accepts.
        if (n <= 99 && IsSymlink(dir + "/" + entry))
            numbers.push_back(n);
    });
    std::sort(numbers.begin(), numbers.end());
    // "com4" and "COM4" both give 4, so duplicates are dropped after sorting.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<std::string> names;
    names.reserve(numbers.size());
    for (int n : numbers)
        names.push_back("COM" + std::to_string(n));
    return names;
}

} // namespace platform
