/*
 * Shared ground for the plug-in tests: a shell runner that returns a command's output and exit
 * code, a throwaway host tree whose profile holds the given text and whose core and plug-in are
 * links into the staged build, and its removal. The static members of PluginInHost start empty
 * here and are filled once by its suite set-up.
 */
#include "PluginHost.h"

#include <filesystem>
#include <sys/stat.h>

const std::string kModule = std::string(VEXL_STAGE_DIR) + "/Plugins/VEXL-Zentrel-USB.m4pw";

std::string RunCommand(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        out.append(buf.data(), n);
    int rc = pclose(pipe);
    if (status != nullptr)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// A host tree of links to the staged core and plug-in, as the host installs them.
std::string MakeHostTree(const char* profileText) {
    char tmpl[] = "/tmp/vexl-plugin-XXXXXX";
    // mkdtemp replaces the six X's with a unique name and creates the directory, so runs side by
    // side get separate trees.
    std::string dir = mkdtemp(tmpl);
    mkdir((dir + "/Plugins").c_str(), 0755);
    mkdir((dir + "/Profiles").c_str(), 0755);
    mkdir((dir + "/Profiles/Default").c_str(), 0755);
    std::ofstream(dir + "/Profiles/Default/Machine.ini") << profileText;
    std::string core = std::string(VEXL_STAGE_DIR) + "/" + MC_CORE_LIBRARY_NAME;
    EXPECT_EQ(symlink(core.c_str(), (dir + "/" + MC_CORE_LIBRARY_NAME).c_str()), 0);
    EXPECT_EQ(symlink(kModule.c_str(), (dir + "/Plugins/VEXL-Zentrel-USB.m4pw").c_str()), 0);
    // The plug-in's folder: help pages and the firmware key tables.
    const std::string folder = std::string(VEXL_STAGE_DIR) + "/Plugins/VEXL-Zentrel-USB";
    EXPECT_EQ(symlink(folder.c_str(), (dir + "/Plugins/VEXL-Zentrel-USB").c_str()), 0);
    return dir;
}

void RemoveHostTree(const std::string& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

std::string* PluginInHost::dir = nullptr;
SimCoreClient* PluginInHost::core = nullptr;
platform::DynamicLibrary* PluginInHost::plugin = nullptr;
EntryPoints PluginInHost::entry;
