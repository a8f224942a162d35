// Where packed pictures live: the pages of the atlas files and, for each picture path, its page
// and rectangle.
#pragma once

#include "Tarnex/src/IO/IStream.h"
#include "Tarnex/src/IO/Path.h"
#include "Tarnex/src/Log/ILogger.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Tarnex
{
struct AtlasPage
{
    // As written in the file.
    std::string name;
    // The atlas folder joined with the name.
    Path texturePath;
};

struct AtlasEntry
{
    // The picture's path, normalised, without its extension.
    Path key;
    int32_t page = 0;
    int32_t x = 0, y = 0, w = 0, h = 0;
};

struct AtlasMatch
{
    AtlasPage page;
    AtlasEntry entry;
};

class ImageAtlas
{
public:
    // Reads one atlas file: each child of the root with "name" is a page, each child of a page
    // with "path" a picture with "x", "y", "w", "h". Pages are appended after those already read.
    // A parse error is logged (error level) and nothing of the file is kept.
    void LoadAtlas(const Path& folder, IStream& stream, ILogger* logger);

    // The first entry read for path (given without its picture extension).
    std::optional<AtlasMatch> Find(const Path& path) const;

    const std::vector<AtlasPage>& Pages() const { return m_pages; }
    size_t EntryCount() const { return m_entries.size(); }
    void Clear();

private:
    std::vector<AtlasPage> m_pages;
    // By the key's hash; entries with equal hashes keep the order they were read in.
    std::multimap<uint32_t, AtlasEntry> m_entries;
};
} // namespace Tarnex
