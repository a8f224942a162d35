// Reading of the text atlas format: a line per page, region or property.
#include "Tarnex/libs/skeleton/Atlas.h"

#include "Tarnex/libs/skeleton/SkeletonPaths.h"
#include "core/TextLines.h"

#include <charconv>
#include <optional>

namespace Skel
{
namespace
{
// Pictures larger than this on a side are refused.
constexpr long kMaxPixels = 65536;

// Turns atlas text into pages and regions, one line at a time. The property lines of a region may
// come in any order, so a region is checked and its sizes are worked out only when the next page
// or region line, or the end of the text, closes it. Page pictures are loaded after the whole text
// has been read, and texture coordinates come last because they divide by the page size, which the
// loader may still change. The first bad line or region ends the parse with null and an error, and
// the unfinished atlas is dropped.
std::string_view Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The whole numbers of a property line; nothing unless it holds exactly count of them, each in
// 0..kMaxPixels.
std::optional<std::vector<int>> ReadNumbers(std::string_view text, size_t count)
{
    std::vector<int> numbers;
    while (true)
    {
        text = Trim(text);
        if (text.empty())
            break;
        const size_t end = text.find_first_of(" \t");
        const std::string_view token = text.substr(0, end);
        long value = 0;
        const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
        // "12px" reads as 12 but stops at the "p", so the pointer check refuses it, and a number
        // too large for long comes back as an error code. The upper bound keeps the cast to int
        // below exact.
        if (ec != std::errc() || ptr != token.data() + token.size() || value < 0 || value > kMaxPixels)
            return std::nullopt;
        numbers.push_back(static_cast<int>(value));
        // The last number ran to the end of the text; remove_prefix must not be given npos.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end);
    }
    if (numbers.size() != count)
        return std::nullopt;
    return numbers;
}

// Which property lines a region has had, and the line it began on, for errors found only once it
// is complete. One is pushed for each region, so the last one belongs to the last region.
struct RegionLines
{
    bool bounds = false, original = false;
    int line = 0;
};

// Returns false so that a failed check can set the error and return in one statement; RefuseLine
// does the same for functions that return an atlas.
bool LineError(std::string& error, int line, const std::string& what)
{
    error = "line " + std::to_string(line) + ": " + what;
    return false;
}

std::shared_ptr<Atlas> RefuseLine(std::string& error, int line, const std::string& what)
{
    LineError(error, line, what);
    return nullptr;
}
} // namespace

std::shared_ptr<Atlas> Atlas::Parse(std::string_view text, const std::string& folder,
                                    const TextureLoader& textureLoader, std::string& error)
{
    std::shared_ptr<Atlas> atlas(new Atlas());
    std::vector<RegionLines> seen;
    error.clear();
    int lineNumber = 0;
    // Cleared by each page line. It keeps 'size' ahead of the page's regions and stops a property
    // line after a new page line from changing the last region of the page before.
    bool pageHasRegions = false;
    // Checks the region that is complete when the next one (or the end) begins.
    const auto finishRegion = [&]() {
        // Nothing to check before the first region. Two page lines in a row check the same region
        // twice, which gives the same result.
        if (atlas->m_regions.empty())
            return true;
        AtlasRegion& region = atlas->m_regions.back();
        const RegionLines& lines = seen.back();
        if (!lines.bounds)
            return LineError(error, lines.line, "region '" + region.name + "' has no bounds");
        // Bounds give the rectangle as it lies on the page. A turned region packed as 30 by 50 is
        // a picture 50 wide and 30 high. This waits until here because 'rotated' may come before
        // or after 'bounds'.
        region.width = region.rotate ? region.packedHeight : region.packedWidth;
        region.height = region.rotate ? region.packedWidth : region.packedHeight;
        // Without an 'original' line nothing was trimmed, so the picture is its own original size
        // and any offset above 0 fails the check below.
        if (!lines.original)
        {
            region.originalWidth = region.width;
            region.originalHeight = region.height;
        }
        if (region.offsetX + region.width > region.originalWidth ||
            region.offsetY + region.height > region.originalHeight)
            return LineError(error, lines.line, "region '" + region.name + "' does not fit its original size");
        return true;
    };

    TextLines lines(text);
    std::string_view whole;
    while (lines.Next(whole))
    {
        const std::string_view line = Trim(whole);
        lineNumber = lines.LineNumber();
        if (line.empty() || line.front() == '#')
            continue;
        const size_t split = line.find_first_of(" \t");
        const std::string_view keyword = line.substr(0, split);
        // The value is all the text after the first blank, so names may hold spaces: "region left
        // arm" names the region "left arm".
        const std::string_view value = split == std::string_view::npos ? std::string_view() : Trim(line.substr(split));

        if (keyword == "page")
        {
            if (!finishRegion())
                return nullptr;
            if (!IsSafeRelativePath(value))
                return RefuseLine(error, lineNumber,
                                  "page picture '" + std::string(value) +
                                      "' is not a relative path inside the atlas's folder");
            auto page = std::make_unique<AtlasPage>();
            page->name = std::string(value);
            // Pages are held by pointer, so the page pointers kept in regions stay valid when this
            // vector grows.
            atlas->m_pages.push_back(std::move(page));
            pageHasRegions = false;
        }
        else if (keyword == "size")
        {
            if (atlas->m_pages.empty() || pageHasRegions)
                return RefuseLine(error, lineNumber, "'size' must follow its page line");
            const auto numbers = ReadNumbers(value, 2);
            if (!numbers)
                return RefuseLine(error, lineNumber, "'size' needs two whole numbers 0.." + std::to_string(kMaxPixels));
            atlas->m_pages.back()->width = (*numbers)[0];
            atlas->m_pages.back()->height = (*numbers)[1];
        }
        else if (keyword == "region")
        {
            if (!finishRegion())
                return nullptr;
            if (atlas->m_pages.empty())
                return RefuseLine(error, lineNumber, "region before the first page");
            if (value.empty())
                return RefuseLine(error, lineNumber, "region without a name");
            // The size before the append is the index the new region will get, so this must come
            // before emplace_back. Names must be unique across all pages, not just within one. The
            // index holds positions rather than pointers because the regions move when their
            // vector grows.
            if (!atlas->m_regionIndex.emplace(std::string(value), atlas->m_regions.size()).second)
                return RefuseLine(error, lineNumber, "region '" + std::string(value) + "' is listed twice");
            AtlasRegion& region = atlas->m_regions.emplace_back();
            region.name = std::string(value);
            region.page = atlas->m_pages.back().get();
            seen.push_back({false, false, lineNumber});
            pageHasRegions = true;
        }
        else if (keyword == "bounds" || keyword == "rotated" || keyword == "original" || keyword == "offset")
        {
            if (!pageHasRegions)
                return RefuseLine(error, lineNumber, "'" + std::string(keyword) + "' outside a region");
            AtlasRegion& region = atlas->m_regions.back();
            RegionLines& lines = seen.back();
            const size_t count = keyword == "bounds" ? 4 : keyword == "rotated" ? 1 : 2;
            const auto numbers = ReadNumbers(value, count);
            // ReadNumbers has already refused negative values, so 'rotated' can only be 0 or 1
            // here.
            if (!numbers || (keyword == "rotated" && (*numbers)[0] > 1))
                return RefuseLine(error, lineNumber, "bad values for '" + std::string(keyword) + "'");
            const std::vector<int>& n = *numbers;
            if (keyword == "bounds")
            {
                // A property line given twice overwrites the earlier values.
                region.x = n[0];
                region.y = n[1];
                region.packedWidth = n[2];
                region.packedHeight = n[3];
                lines.bounds = true;
            }
            else if (keyword == "rotated")
            {
                region.rotate = n[0] == 1;
            }
            else if (keyword == "original")
            {
                region.originalWidth = n[0];
                region.originalHeight = n[1];
                lines.original = true;
            }
            else
            {
                region.offsetX = n[0];
                region.offsetY = n[1];
            }
        }
        else
        {
            return RefuseLine(error, lineNumber, "unknown line '" + std::string(keyword) + "'");
        }
    }
    // The last region has no following line to close it.
    if (!finishRegion())
        return nullptr;

    for (const std::unique_ptr<AtlasPage>& page : atlas->m_pages)
    {
        // A failed load does not fail the atlas; it only drops whatever renderer object the loader
        // may have left behind.
        if (textureLoader && !textureLoader(*page, JoinPath(folder, page->name)))
            page->rendererObject.reset();
    }
    for (AtlasRegion& region : atlas->m_regions)
    {
        const AtlasPage& page = *region.page;
        // Skipping also avoids a division by zero; these regions keep texture coordinates of 0 and
        // are not checked against the page.
        if (page.width <= 0 || page.height <= 0)
            continue; // no picture and no size: nothing of this page can be drawn
        // The packed size is used here and below, not width and height, because the rectangle is
        // measured on the page, where a turned picture has its sides swapped.
        if (region.x + region.packedWidth > page.width || region.y + region.packedHeight > page.height)
        {
            error = "region '" + region.name + "' lies outside its page '" + page.name + "'";
            return nullptr;
        }
        const float w = static_cast<float>(page.width), h = static_cast<float>(page.height);
        region.u = static_cast<float>(region.x) / w;
        region.v = static_cast<float>(region.y) / h;
        // With x 10, a packed width of 30 and a page 200 wide, u is 0.05 and u2 is 0.2.
        region.u2 = static_cast<float>(region.x + region.packedWidth) / w;
        region.v2 = static_cast<float>(region.y + region.packedHeight) / h;
    }
    return atlas;
}

std::shared_ptr<Atlas> Atlas::ReadFile(const std::string& path, const FileReader& fileReader,
                                       const TextureLoader& textureLoader, std::string& error)
{
    std::string text;
    if (!fileReader || !fileReader(path, text))
    {
        error = "cannot read " + path;
        return nullptr;
    }
    std::shared_ptr<Atlas> atlas = Parse(text, FolderOf(path), textureLoader, error);
    if (!atlas)
        error = path + ": " + error;
    return atlas;
}

const AtlasRegion* Atlas::FindRegion(std::string_view name) const
{
    // The transparent hash and comparison look the name up without building a std::string. The
    // returned pointer points into the atlas and lasts only as long as it does.
    const auto found = m_regionIndex.find(name);
    return found == m_regionIndex.end() ? nullptr : &m_regions[found->second];
}
} // namespace Skel
