// Directory listing over opendir and readdir.
#include "Tarnex/src/IO/POSIX/POSIXDirectory.h"

namespace Tarnex
{
// Wraps a directory handle that Open creates, Next reads entry by entry and the destructor closes.
std::shared_ptr<POSIXDirectory> POSIXDirectory::Open(const std::string& native)
{
    DIR* dir = opendir(native.c_str());
    if (!dir)
        return nullptr;
    return std::shared_ptr<POSIXDirectory>(new POSIXDirectory(dir));
}

POSIXDirectory::~POSIXDirectory()
{
    if (m_dir)
        closedir(m_dir);
}

POSIXDirectory::Entry POSIXDirectory::Next()
{
    dirent* e = readdir(m_dir);
    if (!e)
        return {};
    // The name is copied because a later readdir may overwrite its buffer.
    return {e->d_name, true, e->d_type};
}
} // namespace Tarnex
