// What a file provider knows about one entry: size, times, whether it is a directory or a link,
// and the identity of a disk file.
#pragma once

#include <cstdint>

namespace Tarnex
{
struct FileStats
{
    static constexpr uint8_t kDirectory = 1;
    // A symbolic link on disk; the other fields describe what it points at.
    static constexpr uint8_t kLink = 2;

    int64_t size = 0;
    int64_t modified = 0;
    int64_t changed = 0;
    int64_t accessed = 0;
    // The identity of a disk file (device and file number); 0 for pack entries.
    uint64_t device = 0;
    uint64_t node = 0;
    uint8_t flags = 0;
    bool valid = false;

    bool IsDirectory() const { return valid && (flags & kDirectory) != 0; }
    bool IsLink() const { return valid && (flags & kLink) != 0; }
};
} // namespace Tarnex
