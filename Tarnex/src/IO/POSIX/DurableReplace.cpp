// The replace sequence of a save: fsync, link or rename aside, rename over, fsync the folders.
#include "Tarnex/src/IO/POSIX/DurableReplace.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace Tarnex
{
namespace
{
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int Fsync(int fd)
{
    int rc;
    do
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    return rc;
}

// 0, or the errno of the failed step.
int SyncFile(const std::string& path, bool folder)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : O_NOFOLLOW));
    if (fd < 0)
        return errno;
    struct stat st;
    int error = 0;
    if (!folder && ::fstat(fd, &st) != 0)
        error = errno;
    else if (!folder && !S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (Fsync(fd) != 0)
        error = errno;
    ::close(fd);
    // A file system that cannot flush a folder (it keeps none on a disk) has nothing to lose.
    if (folder && error == EINVAL)
        error = 0;
    return error;
}

// Hard links are refused by file systems that have none (EPERM, EOPNOTSUPP), by a file with
// too many names (EMLINK) and across file systems (EXDEV); a rename still keeps the old file.
bool LinksUnavailable(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == EXDEV || error == ENOSYS;
}
} // namespace

DurableReplaceResult DurableReplace(const std::string& temp, const std::string& target, const std::string& backup)
{
    DurableReplaceResult result;
    auto fail = [&](const char* step, int error) {
        result.step = step;
        result.error = error;
        return result;
    };
    if (temp.empty() || target.empty() || temp == target || (!backup.empty() && (backup == temp || backup == target)))
        return fail("arguments", EINVAL);

    if (const int error = SyncFile(temp, false))
        return fail("fsync", error);

    struct stat st;
    const bool exists = ::lstat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        return fail("lstat", errno);
    if (exists && S_ISDIR(st.st_mode))
        return fail("rename", EISDIR);

    // The backup is a second name of the old file, made while target still holds it.
    bool movedAside = false;
    const char* backupStep = nullptr;
    int backupError = 0;
    if (exists && !backup.empty())
    {
        if (::unlink(backup.c_str()) != 0 && errno != ENOENT)
        {
            backupStep = "unlink";
            backupError = errno;
        }
        else if (::link(target.c_str(), backup.c_str()) == 0)
            result.backupKept = true;
        else if (!LinksUnavailable(errno))
        {
            backupStep = "link";
            backupError = errno;
        }
        else if (::rename(target.c_str(), backup.c_str()) == 0)
            result.backupKept = movedAside = true;
        else
        {
            backupStep = "rename";
            backupError = errno;
        }
    }

    if (::rename(temp.c_str(), target.c_str()) != 0)
    {
        const int error = errno;
        // The old file goes back under its name; a failed replace changes nothing.
        if (movedAside)
            ::rename(backup.c_str(), target.c_str());
        result.backupKept = false;
        return fail("rename", error);
    }
    result.replaced = true;

    std::vector<std::string> folders{FolderOf(target)};
    for (const std::string* other : {&temp, &backup})
        if (!other->empty() && std::find(folders.begin(), folders.end(), FolderOf(*other)) == folders.end())
            folders.push_back(FolderOf(*other));
    result.flushed = true;
    for (const std::string& folder : folders)
        if (const int error = SyncFile(folder, true))
        {
            result.flushed = false;
            return fail("fsync", error);
        }
    if (backupStep)
        return fail(backupStep, backupError);
    return result;
}

DurableReplaceResult WriteAndReplace(const std::string& temp, const std::string& target, const std::string& backup,
                                     const void* bytes, size_t size)
{
    DurableReplaceResult result;
    auto fail = [&](const char* step, int error) {
        ::unlink(temp.c_str());
        result.step = step;
        result.error = error;
        return result;
    };
    if (temp.empty() || target.empty() || temp == target)
    {
        result.step = "arguments";
        result.error = EINVAL;
        return result;
    }
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
    {
        result.step = "open";
        result.error = errno;
        return result;
    }
    const auto* from = static_cast<const char*>(bytes);
    size_t left = size;
    while (left > 0)
    {
        const ssize_t written = ::write(fd, from, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            const int error = written < 0 ? errno : ENOSPC;
            ::close(fd);
            return fail("write", error);
        }
        from += written;
        left -= static_cast<size_t>(written);
    }
    if (::close(fd) != 0)
        return fail("close", errno);
    result = DurableReplace(temp, target, backup);
    if (!result.replaced)
        ::unlink(temp.c_str());
    return result;
}
} // namespace Tarnex
