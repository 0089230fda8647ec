// Run-time loading on Windows. A module is pinned once loaded: a library that
// holds toolkit state must never really unload (a reload after a real unload
// of the GUI toolkit hangs), as on the other systems.
#include "DynamicLibrary.h"
#include "SystemError.h"
#include "Win32Error_win32.h"

#include <windows.h>

namespace platform {

namespace {

// The loader's altered search order needs an absolute path written with
// backslashes; callers join paths with '/'.
std::string NativePath(std::string path) {
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

bool IsAbsolute(const std::string& path) {
    return (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
           path.rfind("\\\\", 0) == 0 || path.rfind("//", 0) == 0;
}

} // namespace

DynamicLibrary::~DynamicLibrary() {
    Close();
}

bool DynamicLibrary::Open(const std::string& path) {
    Close();
    const std::string native = NativePath(path);
    // The library's own folder is searched for what it needs, as the host does.
    const DWORD flags = IsAbsolute(native) ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
    HMODULE module = LoadLibraryExA(native.c_str(), nullptr, flags);
    if (module == nullptr) {
        error_ = SystemErrorText(LastWin32Code());
        return false;
    }
    HMODULE pinned = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCSTR>(module), &pinned);
    handle_ = module;
    error_.clear();
    return true;
}

void DynamicLibrary::Close() {
    if (handle_ != nullptr) {
        FreeLibrary(static_cast<HMODULE>(handle_));
        handle_ = nullptr;
    }
}

void* DynamicLibrary::Symbol(const char* name) const {
    if (handle_ == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

std::string ModulePathOf(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return {};
    // Paths can be longer than MAX_PATH; grow until the name fits.
    std::string buf(MAX_PATH, '\0');
    for (;;) {
        DWORD n = GetModuleFileNameA(module, buf.data(), DWORD(buf.size()));
        if (n == 0)
            return {};
        if (n < buf.size())
            return buf.substr(0, n);
        if (buf.size() >= 32768)
            return {};
        buf.resize(buf.size() * 2);
    }
}

void* ModuleHandleOf(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return nullptr;
    return module;
}

std::string CurrentDirectory() {
    DWORD need = GetCurrentDirectoryA(0, nullptr);
    if (need == 0)
        return {};
    std::string buf(need, '\0');
    DWORD n = GetCurrentDirectoryA(need, buf.data());
    if (n == 0 || n >= need)
        return {};
    return buf.substr(0, n);
}

bool ChangeDirectory(const std::string& path) {
    return SetCurrentDirectoryA(NativePath(path).c_str()) != 0;
}

} // namespace platform
