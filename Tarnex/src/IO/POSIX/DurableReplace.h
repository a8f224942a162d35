// Replacing a file on disk so that a crash or a power cut at any moment leaves either the whole
// old file or the whole new one under its name, never a file cut short.
#pragma once

#include <cstddef>
#include <string>

#include <sys/stat.h>

namespace Tarnex
{
struct DurableReplaceResult
{
    // The new file is in place under the target's name (and on the disk, unless flushed is false).
    bool replaced = false;
    // The folder entries were forced to the disk too; false only when replaced is.
    bool flushed = false;
    // The old file is kept under the backup name.
    bool backupKept = false;
    // The failed step ("fsync", "rename", "link" ...) and its errno: the failure that kept the file
    // from being replaced, or else the one that kept the backup or the flush from happening.
    const char* step = nullptr;
    int error = 0;
};

// The disk operations of a replace, each answering 0 or the errno of its failure. The engine
// runs the system's own; the tests give ones that fail or stop at a chosen step.
class DurableReplaceSteps
{
public:
    virtual ~DurableReplaceSteps() = default;
    // fsync of a regular file (not through a link) or of a folder; a folder that cannot be
    // flushed because its file system keeps none on a disk answers 0.
    virtual int Sync(const std::string& path, bool folder);
    // lstat: the entry itself, not what a link names.
    virtual int Stat(const std::string& path, struct stat& st);
    virtual int Link(const std::string& from, const std::string& to);
    virtual int Rename(const std::string& from, const std::string& to);
    virtual int Unlink(const std::string& path);
};

// Replaces target with the finished file temp (native paths, on one file system), so that a
// kill, a crash or a power cut at any step leaves target or backup (or both) holding a whole good
// file, and a backup that existed is never missing:
// 1. temp's content is forced to the disk (fsync);
// 2. when target exists and backup is not empty, the old file becomes the new backup: a hard
//    link to it is made under backup + ".tmp" (a stale one from a stopped replace goes first),
//    renamed over backup in one step (the former backup holds the name until then) and the
//    folder forced to the disk; on a disk without hard links target itself is renamed to backup
//    (target is missing then until step 3, and backup holds its content); never a copy, so no
//    broken copy can take the backup's place. A backup that already is the old file (the same
//    file on disk) stays;
// 3. temp is renamed over target, which is atomic: a reader sees the old or the new file;
// 4. the folders of the three names are forced to the disk, so that the rename lasts.
// A temp that is missing or not a regular file, or a target that is a folder, is refused
// with nothing changed. When the rename fails, temp stays and target is the old file.
DurableReplaceResult DurableReplace(const std::string& temp, const std::string& target, const std::string& backup);
DurableReplaceResult DurableReplace(const std::string& temp, const std::string& target, const std::string& backup,
                                    DurableReplaceSteps& steps);

// Writes size bytes to temp (created, or emptied when it exists) with every write checked and
// closes it, then DurableReplace. Only the disk is touched, so any thread may call it. When the
// file is not replaced, temp is removed (step "open", "write" or "close" for a failed write).
DurableReplaceResult WriteAndReplace(const std::string& temp, const std::string& target, const std::string& backup,
                                     const void* bytes, size_t size);
} // namespace Tarnex
