// Replacing a file on disk so that a crash or a power cut at any moment leaves either the whole
// old file or the whole new one under its name, never a file cut short.
#pragma once

#include <cstddef>
#include <string>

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

// Replaces target with the finished file temp (native paths, on one file system):
// 1. temp's content is forced to the disk (fsync);
// 2. when target exists and backup is not empty, the old file becomes backup: a hard link made
//    before the replace (a former backup goes first), or, on a disk without hard links, a
//    rename of target to backup; never a copy, so no broken copy can take the backup's place;
// 3. temp is renamed over target, which is atomic: a reader sees the old or the new file;
// 4. the folders of the three names are forced to the disk, so that the rename lasts.
// A temp that is missing or not a regular file, or a target that is a folder, is refused
// with nothing changed. When the rename fails, temp stays and target is the old file.
DurableReplaceResult DurableReplace(const std::string& temp, const std::string& target, const std::string& backup);

// Writes size bytes to temp (created, or emptied when it exists) with every write checked and
// closes it, then DurableReplace. Only the disk is touched, so any thread may call it. When the
// file is not replaced, temp is removed (step "open", "write" or "close" for a failed write).
DurableReplaceResult WriteAndReplace(const std::string& temp, const std::string& target, const std::string& backup,
                                     const void* bytes, size_t size);
} // namespace Tarnex
