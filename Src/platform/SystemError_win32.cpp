// Codes of this layer on Windows: errno values (from the table below or our
// own checks), Windows error numbers above kWin32CodeBase, and resolver
// failures, which Winsock reports as WSA numbers and we keep negative.
#include "SystemError.h"
#include "Win32Error_win32.h"

#include <cerrno>
#include <cstring>
#include <winsock2.h>
#include <windows.h>

namespace platform {

namespace {

struct ErrorPair {
    DWORD win32;
    int code;
};

// The Windows errors that callers tell apart, as the errno value they test.
// The first entry of a code gives its text when the C runtime has none.
constexpr ErrorPair kErrnoOf[] = {
    {WSAEINTR, EINTR},
    {WSAEBADF, EBADF},
    {WSAEINVAL, EINVAL},
    {WSAEWOULDBLOCK, EWOULDBLOCK},
    {WSAEINPROGRESS, EINPROGRESS},
    {WSAEALREADY, EALREADY},
    {WSAENOTSOCK, ENOTSOCK},
    {WSAEADDRINUSE, EADDRINUSE},
    {WSAEADDRNOTAVAIL, EADDRNOTAVAIL},
    {WSAENETDOWN, ENETDOWN},
    {WSAENETUNREACH, ENETUNREACH},
    {WSAECONNABORTED, ECONNABORTED},
    {WSAECONNRESET, ECONNRESET},
    {WSAENOBUFS, ENOBUFS},
    {WSAEISCONN, EISCONN},
    {WSAENOTCONN, ENOTCONN},
    {WSAETIMEDOUT, ETIMEDOUT},
    {WSAECONNREFUSED, ECONNREFUSED},
    {WSAEHOSTUNREACH, EHOSTUNREACH},
    {WSAEAFNOSUPPORT, EAFNOSUPPORT},
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_ACCESS_DENIED, EBUSY}, // a COM port someone else holds
    {ERROR_SHARING_VIOLATION, EBUSY},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_SEM_TIMEOUT, ETIMEDOUT},
    {ERROR_TIMEOUT, ETIMEDOUT},
    {ERROR_BROKEN_PIPE, EIO},
    {ERROR_DEVICE_REMOVED, EIO},
    {ERROR_BAD_COMMAND, EIO}, // a USB CDC port whose device went away
    {ERROR_GEN_FAILURE, EIO},
    {ERROR_OPERATION_ABORTED, EIO},
    {ERROR_NOT_SUPPORTED, EOPNOTSUPP},
};

std::string MessageText(DWORD error) {
    char buf[512] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             error, 0, buf, sizeof buf, nullptr);
    // The system ends its texts with a line break; our callers add their own.
    while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r' || buf[n - 1] == ' '))
        buf[--n] = '\0';
    if (n == 0)
        return "Unknown error " + std::to_string(error);
    return std::string(buf, n);
}

} // namespace

int CodeFromWin32(unsigned long error) {
    if (error == 0)
        return 0;
    for (const ErrorPair& e : kErrnoOf) {
        if (e.win32 == error)
            return e.code;
    }
    return error < 0x10000000UL ? kWin32CodeBase + int(error) : EIO;
}

int LastWin32Code() {
    return CodeFromWin32(GetLastError());
}

std::string SystemErrorText(int code) {
    if (code < 0)
        return MessageText(DWORD(-code));
    if (code >= kWin32CodeBase)
        return MessageText(DWORD(code - kWin32CodeBase));
    if (code == 0)
        return "Success";
    // The C runtime knows only the classic errno texts; the socket ones come
    // from the Windows error they stand for.
    const char* text = std::strerror(code);
    if (text != nullptr && text[0] != '\0' && std::strncmp(text, "Unknown error", 13) != 0)
        return text;
    for (const ErrorPair& e : kErrnoOf) {
        if (e.code == code)
            return MessageText(e.win32);
    }
    return "Unknown error " + std::to_string(code);
}

} // namespace platform
