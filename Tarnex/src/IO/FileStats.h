// What a file provider knows about one entry: size, times and whether it is a directory.
#pragma once

#include <cstdint>

namespace Tarnex
{
struct FileStats
{
    static constexpr uint8_t kDirectory = 1;

    int64_t size = 0;
    int64_t modified = 0;
    int64_t changed = 0;
    int64_t accessed = 0;
    uint8_t flags = 0;
    bool valid = false;

    bool IsDirectory() const { return valid && (flags & kDirectory) != 0; }
};
} // namespace Tarnex
