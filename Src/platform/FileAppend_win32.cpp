// Append-only access makes each write land at the end of the file as one
// piece, whoever else has it open.
#include "FileAppend.h"

#include <windows.h>

namespace platform {

bool AppendToFile(const char* path, const std::string& data) {
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, data.data(), DWORD(data.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == data.size();
}

} // namespace platform
