/*
 * Finds and loads the plug-ins of a host tree. LoadAll collects the regular files under Plugins
 * whose names end in .m4pw in any case, sorts them by name, then opens each with the platform
 * loader and resolves its entry points. Ids are handed out from 1 in sorted order, so a given set
 * of file names gets the same ids on every run. The first plug-in that fails to load or lacks an
 * entry point stops the run with *error set, and those loaded before it stay in plugins_.
 */
#include "PluginHost.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

bool HasPluginSuffix(const std::string& name) {
    static const std::string suffix = ".m4pw";
    // The name must be longer than the suffix, so a file called just ".m4pw" is not taken.
    if (name.size() <= suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        const char c = name[name.size() - suffix.size() + i];
        if (std::tolower(static_cast<unsigned char>(c)) != suffix[i])
            return false;
    }
    return true;
}

} // namespace

bool PluginHost::LoadAll(const std::string& directory, std::string* error) {
    namespace fs = std::filesystem;
    error->clear();
    std::vector<std::string> names;
    std::error_code ec;
    // A missing or unreadable Plugins folder ends the scan quietly; it then shows up as the "no
    // plug-ins" error below.
    for (fs::directory_iterator it(fs::path(directory) / "Plugins", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (HasPluginSuffix(name) && fs::is_regular_file(it->path(), typeError))
            names.push_back(name);
    }
    // Sorting makes load order and ids independent of the order the file system lists entries in.
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        *error = "no plug-ins (*.m4pw) in " + directory + "/Plugins";
        return false;
    }

    HMCPLUG nextId = 1;
    for (const std::string& name : names) {
        auto plugin = std::make_unique<LoadedPlugin>();
        plugin->path = "Plugins/" + name;
        plugin->id = nextId++;
        // The path is kept relative to the tree for messages and opened joined to the directory.
        if (!plugin->library.Open(directory + "/" + plugin->path)) {
            *error = "cannot load " + plugin->path + ": " + plugin->library.LastError();
            return false;
        }
        const char* missing = nullptr;
        if (!ResolvePluginEntryPoints(
                plugin->entry, [&](const char* symbol) { return plugin->library.Symbol(symbol); },
                &missing)) {
            *error = plugin->path + " lacks the entry point " + missing;
            return false;
        }
        plugins_.push_back(std::move(plugin));
    }
    return true;
}
