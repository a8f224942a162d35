// An engine for fuzz targets whose files are byte strings in memory: the loaders under test read
// their input through the engine's file operations, exactly as they read files in the game, and
// nothing is ever written to disk (opening a file for writing fails).
#pragma once

#include "Tarnex/portable/Portable.h"
#include "tests/framework/NullEngine.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Serves byte strings held in memory as the engine's files, so that loaders can open, read, seek,
// search and convert text with no disk behind them. A target fills the map of paths first; opening
// a path then gives a handle with its own read position, which reading and seeking move and
// closing drops. A handle points at the map's own string instead of copying it, so an entry must
// not be erased or shortened while a handle on it is open. A folder search gathers its matches
// once and then hands them out one by one.
class MemoryFileEngine : public NullEngine
{
public:
    static constexpr char16_t kUserFolder[] = u"/fuzz-user/";

    // Files by path; a target fills them before each run.
    std::map<std::u16string, std::string> files;

    // Fills the named files in order from an input cut at its zero bytes; the files after the
    // last part are empty.
    template <size_t N>
    void FillFromParts(const char16_t* const (&names)[N], const uint8_t* data, size_t size)
    {
        std::string_view rest(reinterpret_cast<const char*>(data), size);
        for (const char16_t* name : names)
        {
            // With three names, the input "a", zero byte, "b" gives "a", "b" and an empty third
            // file. When no zero byte is left, end is npos, substr takes the whole rest, and the
            // rest becomes empty for the names that follow.
            const size_t end = rest.find('\0');
            files[name] = std::string(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }
    std::u16string language = u"english";
    std::u16string appVersion = u"1.0";

    int OpenFile(const char16_t* path, int mode) override
    {
        auto it = files.find(path ? path : u"");
        // Only mode 1 opens anything, and a missing path is refused instead of created. A null
        // path is looked up as the empty name.
        if (mode != 1 || it == files.end())
            return -1;
        // Adding other entries to a std::map does not move this one, so the pointer holds. Handle
        // numbers only count up, so a closed handle does not come to mean a later file.
        m_open[m_next] = Open{&it->second, 0};
        return m_next++;
    }
    bool CloseFile(int handle) override { return m_open.erase(handle) > 0; }
    uint32_t ReadFile(int handle, void* buffer, int itemSize, int itemCount) override
    {
        auto it = m_open.find(handle);
        if (it == m_open.end() || itemSize < 1 || itemCount < 1)
            return 0;
        Open& f = it->second;
        const size_t left = f.bytes->size() - f.position;
        // Only whole items are read: with 10 bytes left, an item size of 4 and a count of 5, two
        // items are copied and the position moves by 8. The last 2 bytes stay unread, and the file
        // is not yet at its end.
        const size_t items = std::min(left / static_cast<size_t>(itemSize), static_cast<size_t>(itemCount));
        std::memcpy(buffer, f.bytes->data() + f.position, items * static_cast<size_t>(itemSize));
        f.position += items * static_cast<size_t>(itemSize);
        return static_cast<uint32_t>(items);
    }
    int SeekFile(int handle, int32_t offset, int origin) override
    {
        auto it = m_open.find(handle);
        if (it == m_open.end())
            return -1;
        Open& f = it->second;
        const long size = static_cast<long>(f.bytes->size());
        // Origin 2 counts back from the end: in a file of 100 bytes an offset of 10 lands at 90.
        // The end itself is a valid target; a refused seek leaves the position alone, which keeps
        // it within the size that ReadFile subtracts it from.
        long target = origin == 0 ? offset : origin == 1 ? static_cast<long>(f.position) + offset : size - offset;
        if (origin < 0 || origin > 2 || (origin == 0 && offset < 0) || target < 0 || target > size)
            return -1;
        f.position = static_cast<size_t>(target);
        return static_cast<int>(target);
    }
    bool IsEndOfFile(int handle) override
    {
        auto it = m_open.find(handle);
        // An unknown handle counts as ended, so a loop that reads until the end stops.
        return it == m_open.end() || it->second.position >= it->second.bytes->size();
    }
    uint32_t GetFileSize(int handle) override
    {
        auto it = m_open.find(handle);
        return it == m_open.end() ? 0 : static_cast<uint32_t>(it->second.bytes->size());
    }
    bool IsFileExist(const char16_t* path) override { return files.count(path ? path : u"") > 0; }
    // Only the "*" + ending patterns the loaders use: the names in the folder with that ending.
    const char16_t* FindFileFirst(const char16_t* pattern, int kind) override
    {
        m_found.clear();
        m_nextFound = 0;
        const std::u16string p = pattern ? pattern : u"";
        const size_t star = p.find(u'*');
        if (kind == 1 || star == std::u16string::npos)
            return nullptr;
        const std::u16string folder = p.substr(0, star), ending = p.substr(star + 1);
        for (const auto& [path, bytes] : files)
        {
            if (path.size() < folder.size() + ending.size() || path.compare(0, folder.size(), folder) != 0 ||
                path.compare(path.size() - ending.size(), ending.size(), ending) != 0)
                continue;
            const std::u16string name = path.substr(folder.size());
            // A slash left in the name means the file lies in a deeper folder, which the search
            // does not enter.
            if (name.find(u'/') == std::u16string::npos)
                m_found.push_back(name);
        }
        return FindFileNext();
    }
    const char16_t* FindFileNext() override
    {
        // The returned text belongs to m_found, so it lasts only until the next FindFileFirst or
        // FindFileClose.
        return m_nextFound < m_found.size() ? m_found[m_nextFound++].c_str() : nullptr;
    }
    void FindFileClose() override { m_found.clear(); }
    const char16_t* GetState(EngineTextState id) override
    {
        switch (id)
        {
        case ENG_USER_FOLDER: return kUserFolder;
        case ENG_LANGUAGE: return language.c_str();
        case ENG_APP_VERSION: return appVersion.c_str();
        default: return nullptr;
        }
    }
    using NullEngine::GetState;
    int Utf8ToWide(const char* source, char16_t* target, int capacity) override
    {
        bool ok = false;
        std::u16string wide = Utf8ToWideString(source ? source : "", &ok);
        // The terminator needs room too, and the returned count includes it: five units need a
        // capacity of 6 and return 6. Empty text therefore returns 1, which keeps 0 free to mean
        // failure.
        if (!ok || static_cast<int>(wide.size()) + 1 > capacity)
            return 0;
        std::copy(wide.begin(), wide.end(), target);
        target[wide.size()] = 0;
        return static_cast<int>(wide.size()) + 1;
    }
    int WideToUtf8(const char16_t* source, char* target, int capacity) override
    {
        bool ok = false;
        std::string narrow = WideToUtf8String(source ? source : u"", &ok);
        if (!ok || static_cast<int>(narrow.size()) + 1 > capacity)
            return 0;
        std::copy(narrow.begin(), narrow.end(), target);
        target[narrow.size()] = 0;
        return static_cast<int>(narrow.size()) + 1;
    }

private:
    struct Open
    {
        const std::string* bytes = nullptr;
        size_t position = 0;
    };
    std::map<int, Open> m_open;
    int m_next = 1;
    std::vector<std::u16string> m_found;
    size_t m_nextFound = 0;
};
