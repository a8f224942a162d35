// Index lookups shared by every pack kind.
#include "Tarnex/src/IO/Archive/FileArchive.h"

namespace Tarnex
{
size_t FileArchive::Enumerate(const Path& dir, std::vector<std::u16string>& names)
{
    size_t count = 0;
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

std::vector<Path> FileArchive::MissingFolders() const
{
    std::map<Path, bool, PathLess> found;
    for (const auto& [path, entry] : m_index)
    {
        // A folder met before, or one with an entry of its own, has had its parents visited.
        for (Path parent = Path::Parent(path); !parent.IsEmpty(); parent = Path::Parent(parent))
            if (m_index.count(parent) || !found.emplace(parent, true).second)
                break;
    }
    std::vector<Path> folders;
    folders.reserve(found.size());
    for (const auto& [path, unused] : found)
        folders.push_back(path);
    return folders;
}

const uint32_t* FileArchive::FindEntry(const Path& path) const
{
    auto it = m_index.find(path);
    return it == m_index.end() ? nullptr : &it->second;
}
} // namespace Tarnex
