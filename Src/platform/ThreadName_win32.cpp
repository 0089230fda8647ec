// Thread names on Windows: the system's thread description where the system
// has one (looked up at run time, older systems lack it), and our own copy,
// which is what ThisThreadName reports. Windows does not hand a name down to
// the threads a thread starts.
#include "ThreadName.h"

#include <windows.h>

namespace platform {

namespace {

thread_local std::string tName;

using SetDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

SetDescriptionFn SetDescription() {
    static const SetDescriptionFn fn = [] {
        HMODULE kernel = GetModuleHandleA("kernel32.dll");
        FARPROC p = kernel != nullptr ? GetProcAddress(kernel, "SetThreadDescription") : nullptr;
        return reinterpret_cast<SetDescriptionFn>(reinterpret_cast<void*>(p));
    }();
    return fn;
}

} // namespace

void NameThisThread(const std::string& name) {
    tName = name.substr(0, kMaxThreadName);
    if (SetDescriptionFn set = SetDescription()) {
        std::wstring wide(tName.begin(), tName.end()); // names are ASCII
        set(GetCurrentThread(), wide.c_str());
    }
}

std::string ThisThreadName() { return tName; }

} // namespace platform
