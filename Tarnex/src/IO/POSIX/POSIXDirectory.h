// One open directory listing; releasing the last reference closes it.
#pragma once

#include <dirent.h>

#include <memory>
#include <string>

namespace Tarnex
{
class POSIXDirectory
{
public:
    struct Entry
    {
        std::string name;                // the name as the disk stores it (bytes)
        bool ok = false;                 // false at the end of the listing
        unsigned char type = DT_UNKNOWN; // the listing's file type (DT_DIR, DT_REG, DT_LNK ...)
    };

    // Empty when the listing cannot be opened (errno tells why).
    static std::shared_ptr<POSIXDirectory> Open(const std::string& native);
    ~POSIXDirectory();
    POSIXDirectory(const POSIXDirectory&) = delete;
    POSIXDirectory& operator=(const POSIXDirectory&) = delete;

    // The next entry, "." and ".." included.
    Entry Next();

private:
    explicit POSIXDirectory(DIR* dir) : m_dir(dir) {}
    DIR* m_dir = nullptr;
};
} // namespace Tarnex
