// Run-time loading of shared libraries (the host core, plug-ins).
#pragma once

#include <string>

namespace platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the library at path; false with LastError() set on failure.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    // The address of a symbol, or null when the library lacks it.
    void* Symbol(const char* name) const;
    const std::string& LastError() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

// The file path of the loaded module that contains the given address,
// or an empty string when there is none.
std::string ModulePathOf(const void* address);
// The handle of the loaded module that contains the given address (on
// Windows its instance handle, which the toolkit registers its window
// classes with; elsewhere its load address), or null when there is none.
void* ModuleHandleOf(const void* address);

// The current working directory, or an empty string when it cannot be read.
std::string CurrentDirectory();
bool ChangeDirectory(const std::string& path);

} // namespace platform
