/*
 * Opens with O_APPEND on each call so every write lands at the current end; a short write reports
 * failure.
 */
#include "FileAppend.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool AppendToFile(const char* path, const std::string& data) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const ssize_t n = ::write(fd, data.data(), data.size());
    ::close(fd);
    return n == ssize_t(data.size());
}

} // namespace platform
