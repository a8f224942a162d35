// Index lookups shared by every pack kind.
#include "Tarnex/src/IO/Archive/FileArchive.h"

namespace Tarnex
{
uint16_t FileArchive::Enumerate(const Path& dir, std::vector<std::u16string>& names)
{
    uint16_t count = 0;
    for (const auto& [path, entry] : m_index)
    {
        if (Path::Equals(Path::Parent(path), dir))
        {
            names.push_back(Path::FileName(path));
            ++count;
        }
    }
    return count;
}

const uint32_t* FileArchive::FindEntry(const Path& path) const
{
    auto it = m_index.find(path);
    return it == m_index.end() ? nullptr : &it->second;
}
} // namespace Tarnex
