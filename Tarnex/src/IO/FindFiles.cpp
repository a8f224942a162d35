// Folder search by wildcard through the file system.
#include "Tarnex/src/IO/FindFiles.h"

#include "Tarnex/src/Log/LogMessages.h"

#include <algorithm>

namespace Tarnex
{
// Collects the names of one folder that fit a wildcard and walks them with a cursor. Search lists
// the folder, filters by Match and by kind, and appends to m_names, which First and Next read.
// Clear must come before an unrelated search, and returned pointers last only until the list
// changes.
bool FindFiles::Match(std::u16string_view pattern, std::u16string_view name)
{
    size_t p = 0, n = 0;
    size_t star = std::u16string_view::npos, resume = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n]))
        {
            ++p;
            ++n;
        }
        else if (p < pattern.size() && pattern[p] == u'*')
        {
            star = p++;
            resume = n;
        }
        else if (star != std::u16string_view::npos)
        {
            // On a mismatch the last star takes one more unit and matching restarts behind it:
            // "*ab" against "aab" fails at n = 1, resumes there with p = 1 and succeeds.
            p = star + 1;
            n = ++resume;
        }
        else
            return false;
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

void FindFiles::Search(IFileSystem& fileSystem, const Path& pattern, int flags, ILogger* logger)
{
    if ((flags & (kFiles | kDirectories)) == 0)
        return;
    Path::DirName split = Path::SplitDirName(pattern);
    std::vector<std::u16string> names;
    fileSystem.Enumerate(split.dir, names);
    for (const std::u16string& name : names)
    {
        // An empty last component filters nothing, so the whole folder is listed.
        if (!split.name.empty() && !Match(split.name, name))
            continue;
        if (std::find(m_names.begin(), m_names.end(), name) != m_names.end())
            continue;
        Path full = Path::Join(split.dir, name);
        FileStats stats = fileSystem.GetStats(full);
        if (!stats.valid)
        {
            LogOperation(logger, kLogError, "Find", u"Get stats failed for '" + full.Text() + u"'");
            continue;
        }
        const bool directory = (stats.flags & FileStats::kDirectory) != 0;
        if ((directory && (flags & kDirectories)) || (!directory && (flags & kFiles)))
            m_names.push_back(name);
    }
}

void FindFiles::Clear()
{
    m_names.clear();
    m_index = 0;
}

const char16_t* FindFiles::First()
{
    m_index = 0;
    return m_names.empty() ? nullptr : m_names[0].c_str();
}

const char16_t* FindFiles::Next()
{
    if (m_index >= m_names.size())
        return nullptr;
    // The cursor moves before it reads, so First has to deliver the first name; at the end it
    // stays put and Next keeps answering null.
    ++m_index;
    return m_index < m_names.size() ? m_names[m_index].c_str() : nullptr;
}
} // namespace Tarnex
