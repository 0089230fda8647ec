/*
 * Wraps dlopen, dlsym and dladdr; each object owns one handle, closed before every Open and on
 * destruction, and keeps the last dlerror text. The directory helpers use getcwd and chdir.
 */
#include "DynamicLibrary.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace platform {

DynamicLibrary::~DynamicLibrary() {
    Close();
}

bool DynamicLibrary::Open(const std::string& path) {
    Close();
    // Libraries holding toolkit state must never really unload: a reload after
    // a real unload of the GUI toolkit hangs, so they stay mapped.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle_ == nullptr) {
        const char* err = dlerror();
        // dlerror may return null, so a fallback text keeps LastError non-empty after a failed
        // Open.
        error_ = err != nullptr ? err : "unknown error";
        return false;
    }
    error_.clear();
    return true;
}

void DynamicLibrary::Close() {
    if (handle_ != nullptr) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

void* DynamicLibrary::Symbol(const char* name) const {
    // A closed library answers null without calling dlsym.
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

std::string ModulePathOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return {};
    return info.dli_fname;
}

void* ModuleHandleOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0)
        return nullptr;
    // The load address dli_fbase serves as the module handle.
    return info.dli_fbase;
}

std::string CurrentDirectory() {
    // A working directory longer than PATH_MAX makes getcwd fail, giving an empty string.
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf) == nullptr)
        return {};
    return buf;
}

bool ChangeDirectory(const std::string& path) {
    return chdir(path.c_str()) == 0;
}

} // namespace platform
