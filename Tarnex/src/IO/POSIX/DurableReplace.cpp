// The replace sequence of a save: fsync, the new backup linked aside and renamed over the old
// one, the new file renamed over the old, fsync the folders.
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

// Hard links are refused by file systems that have none (EPERM, EOPNOTSUPP), by a file with
// too many names (EMLINK) and across file systems (EXDEV); a rename still keeps the old file.
bool LinksUnavailable(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == EXDEV || error == ENOSYS;
}

// The system's own operations.
DurableReplaceSteps& SystemSteps()
{
    static DurableReplaceSteps s_steps;
    return s_steps;
}
} // namespace

int DurableReplaceSteps::Sync(const std::string& path, bool folder)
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

int DurableReplaceSteps::Stat(const std::string& path, struct stat& st)
{
    return ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
}

int DurableReplaceSteps::Link(const std::string& from, const std::string& to)
{
    return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int DurableReplaceSteps::Rename(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int DurableReplaceSteps::Unlink(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

DurableReplaceResult DurableReplace(const std::string& temp, const std::string& target, const std::string& backup)
{
    return DurableReplace(temp, target, backup, SystemSteps());
}

DurableReplaceResult DurableReplace(const std::string& temp, const std::string& target, const std::string& backup,
                                    DurableReplaceSteps& steps)
{
    DurableReplaceResult result;
    auto fail = [&](const char* step, int error) {
        result.step = step;
        result.error = error;
        return result;
    };
    const std::string pending = backup.empty() ? std::string() : backup + ".tmp";
    if (temp.empty() || target.empty() || temp == target ||
        (!backup.empty() && (backup == temp || backup == target || pending == temp || pending == target)))
        return fail("arguments", EINVAL);

    if (const int error = steps.Sync(temp, false))
        return fail("fsync", error);

    struct stat st;
    const int statError = steps.Stat(target, st);
    const bool exists = statError == 0;
    if (!exists && statError != ENOENT)
        return fail("lstat", statError);
    if (exists && S_ISDIR(st.st_mode))
        return fail("rename", EISDIR);

    // The backup becomes the old file without ever being missing: a second name of the old file
    // is made beside it and takes the backup's name in one rename.
    bool movedAside = false;
    const char* backupStep = nullptr;
    int backupError = 0;
    const auto backupFailed = [&](const char* step, int error) {
        backupStep = step;
        backupError = error;
    };
    if (exists && !backup.empty())
    {
        struct stat kept;
        int error = 0;
        if (steps.Stat(backup, kept) == 0 && kept.st_dev == st.st_dev && kept.st_ino == st.st_ino)
            // A replace stopped after keeping the old file: the backup already is that file.
            result.backupKept = true;
        else if ((error = steps.Unlink(pending)) != 0 && error != ENOENT)
            backupFailed("unlink", error);
        else if ((error = steps.Link(target, pending)) == 0)
        {
            if ((error = steps.Rename(pending, backup)) != 0)
            {
                backupFailed("rename", error);
                steps.Unlink(pending);
            }
            else
            {
                result.backupKept = true;
                // The new backup's name reaches the disk before the file it names is replaced. A
                // folder that cannot be flushed now fails the flush of the folders at the end.
                steps.Sync(FolderOf(backup), true);
            }
        }
        else if (!LinksUnavailable(error))
            backupFailed("link", error);
        else if ((error = steps.Rename(target, backup)) == 0)
            result.backupKept = movedAside = true;
        else
            backupFailed("rename", error);
    }

    if (const int error = steps.Rename(temp, target))
    {
        // The old file goes back under its name; a failed replace changes nothing.
        if (movedAside)
            steps.Rename(backup, target);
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
        if (const int error = steps.Sync(folder, true))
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
