// Async-signal-safe file writes: only open, write, close, rename, unlink, mkdir and stat.
#include "Tarnex/src/IO/POSIX/SignalSafeFiles.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarnex
{
namespace
{
// Paths longer than this are refused (the system's own limit).
constexpr size_t kSignalSafePathCapacity = 4096;

size_t SignalSafePathLength(const char* text, size_t capacity)
{
    size_t n = 0;
    while (n < capacity && text[n] != 0)
        ++n;
    return n;
}
} // namespace

bool SignalSafeWriteFile(const char* path, const uint8_t* bytes, size_t size)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < size)
    {
        ssize_t put = write(fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        ok = put > 0;
        if (ok)
            done += static_cast<size_t>(put);
    }
    return close(fd) == 0 && ok;
}

bool SignalSafeReplaceFile(const char* path, const uint8_t* bytes, size_t size)
{
    // On the stack rather than in a static buffer, so that a fault in another thread's handler
    // cannot write over it.
    constexpr char kSuffix[] = ".tmp";
    char temp[kSignalSafePathCapacity];
    const size_t length = SignalSafePathLength(path, sizeof temp);
    if (length + sizeof kSuffix > sizeof temp)
        return false;
    std::memcpy(temp, path, length);
    std::memcpy(temp + length, kSuffix, sizeof kSuffix);
    if (!SignalSafeWriteFile(temp, bytes, size))
    {
        unlink(temp);
        return false;
    }
    return rename(temp, path) == 0;
}

void SignalSafeMakeFolders(const char* folder)
{
    char prefix[kSignalSafePathCapacity];
    size_t length = SignalSafePathLength(folder, sizeof prefix - 1);
    for (size_t i = 1; i < length; ++i)
    {
        if (folder[i] != '/')
            continue;
        std::memcpy(prefix, folder, i);
        prefix[i] = 0;
        mkdir(prefix, 0755);
    }
}

bool SignalSafeIsFolder(const char* path)
{
    struct stat status = {};
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}
} // namespace Tarnex
