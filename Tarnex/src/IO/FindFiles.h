// The result of one folder search by wildcard: bare names, each once, and a cursor.
#pragma once

#include "Tarnex/src/IO/IFileSystem.h"
#include "Tarnex/src/Log/ILogger.h"

#include <string>
#include <string_view>
#include <vector>

namespace Tarnex
{
class FindFiles
{
public:
    // Flags of a search.
    static constexpr int kFiles = 1;
    static constexpr int kDirectories = 2;

    // Appends the names in the pattern's folder that match its last component ("*" any run,
    // "?" any one unit) and are of a kind the flags ask for; names already listed are skipped.
    void Search(IFileSystem& fileSystem, const Path& pattern, int flags, ILogger* logger);

    // Empties the list and puts the cursor back to the start.
    void Clear();
    // The first name, or null for an empty list.
    const char16_t* First();
    // The following name, or null past the end.
    const char16_t* Next();
    bool IsEmpty() const { return m_names.empty(); }
    const std::vector<std::u16string>& Names() const { return m_names; }

    // Wildcard match, unit by unit and case-sensitive.
    static bool Match(std::u16string_view pattern, std::u16string_view name);

private:
    std::vector<std::u16string> m_names;
    size_t m_index = 0;
};
} // namespace Tarnex
