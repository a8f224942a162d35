// Index lookups shared by every pack kind.
#include "Tarnex/src/IO/Archive/FileArchive.h"

namespace Tarnex
{
size_t FileArchive::Enumerate(const Path& dir, std::vector<std::u16string>& names)
{
    // The entries whose text is the folder's, a separator and one name (the index's texts are
    // normalised, so the parent is the text before the last separator).
    const std::u16string_view folder = dir.Text();
    size_t count = 0;
    for (const auto& [path, entry] : m_index)
    {
        const std::u16string_view text = path.Text();
        const size_t slash = text.rfind(u'/');
        const std::u16string_view parent =
            slash == std::u16string_view::npos ? std::u16string_view() : text.substr(0, slash);
        if (parent == folder)
        {
            names.emplace_back(slash == std::u16string_view::npos ? text : text.substr(slash + 1));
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
