// Packs pictures into atlas pages, each at the lowest place left by those before it, and writes the
// pages and their description.
#include "tools/atlaspack/AtlasPacker.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <set>
#include <sstream>

namespace atlaspack
{
namespace
{
namespace fs = std::filesystem;

std::string Trim(std::string text)
{
    const char* const space = " \t\r\n";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// One relative path that stays inside its folder.
bool IsInsidePath(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
        path.find(':') != std::string::npos)
        return false;
    for (const fs::path& part : fs::path(path))
        if (part == ".." || part == ".")
            return false;
    return true;
}

bool IsPng(const fs::path& path) { return path.extension() == ".png"; }

// The picture with its edge, where the packing places it.
struct Slot
{
    size_t picture = 0;
    int w = 0, h = 0;
    int page = 0, x = 0, y = 0;
};

// The lowest place for a slot of width w on a page whose columns are filled up to heights: the
// left end of a step of the outline (where its height changes) whose columns under the slot rise
// least high, the leftmost of equals. -1 when the slot fits nowhere below limit.
int LowestPlace(const std::vector<int>& heights, int w, int h, int limit, int& y)
{
    const int side = int(heights.size());
    int best = -1;
    for (int x = 0; x + w <= side; ++x)
    {
        if (x > 0 && heights[size_t(x)] == heights[size_t(x - 1)])
            continue;
        const int top = *std::max_element(heights.begin() + x, heights.begin() + x + w);
        if (top + h <= limit && (best < 0 || top < y))
        {
            best = x;
            y = top;
        }
    }
    return best;
}

// Places the slots in order on pages side wide and high, each at the lowest place the outline of
// the slots before it leaves (a skyline: a short picture beside a tall one leaves no hole above
// it that the next picture of its width cannot fill, as shelves would); a slot that does not fit
// starts a new page when more pages are allowed. The height used on each page comes back.
bool PlaceOnSkyline(std::vector<Slot>& slots, int side, bool manyPages, std::vector<int>& usedHeights)
{
    usedHeights.assign(1, 0);
    std::vector<int> heights(size_t(side), 0);
    int page = 0;
    for (Slot& slot : slots)
    {
        if (slot.w > side || slot.h > side)
            return false;
        int y = 0;
        int x = LowestPlace(heights, slot.w, slot.h, side, y);
        if (x < 0)
        {
            if (!manyPages)
                return false;
            ++page;
            usedHeights.push_back(0);
            std::fill(heights.begin(), heights.end(), 0);
            x = y = 0;
        }
        slot.page = page;
        slot.x = x;
        slot.y = y;
        std::fill(heights.begin() + x, heights.begin() + x + slot.w, y + slot.h);
        usedHeights[size_t(page)] = std::max(usedHeights[size_t(page)], y + slot.h);
    }
    return true;
}

int PowerOfTwoAtLeast(int value)
{
    int result = 1;
    while (result < value)
        result *= 2;
    return result;
}

// Copies the picture to (x, y) of the page (the top-left corner of its edge) and repeats its
// outermost pixels kBorder times around it.
void Blit(const Picture& picture, Page& page, int x, int y)
{
    for (int py = -kBorder; py < picture.height + kBorder; ++py)
    {
        const int sy = std::clamp(py, 0, picture.height - 1);
        uint8_t* row = page.rgba.data() + (size_t(y + kBorder + py) * size_t(page.width) + size_t(x + kBorder)) * 4;
        for (int px = -kBorder; px < picture.width + kBorder; ++px)
        {
            const int sx = std::clamp(px, 0, picture.width - 1);
            std::memcpy(row + std::ptrdiff_t(px) * 4,
                        picture.rgba.data() + (size_t(sy) * size_t(picture.width) + size_t(sx)) * 4, 4);
        }
    }
}

void AppendToString(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

// Attribute text: the paths come from our own content, but a quote or an ampersand in a file name
// must still give well-formed XML.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}
} // namespace

bool ReadPackList(const std::string& contentFolder, const std::string& listText, std::vector<std::string>& paths,
                  std::string& error)
{
    std::set<std::string> found;
    std::istringstream lines(listText);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        const std::string entry = Trim(line);
        if (entry.empty() || entry.front() == '#')
            continue;
        const std::string where = "line " + std::to_string(number) + " '" + entry + "'";
        if (!IsInsidePath(entry))
        {
            error = where + ": not a path inside the content folder";
            return false;
        }
        const fs::path full = fs::path(contentFolder) / entry;
        std::error_code ec;
        if (IsPng(full) && fs::is_regular_file(full, ec))
        {
            found.insert(fs::path(entry).generic_string());
            continue;
        }
        if (!fs::is_directory(full, ec))
        {
            error = where + ": no such picture or folder";
            return false;
        }
        size_t pictures = 0;
        for (const fs::directory_entry& file : fs::directory_iterator(full, ec))
            if (file.is_regular_file() && IsPng(file.path()))
            {
                found.insert((fs::path(entry) / file.path().filename()).generic_string());
                ++pictures;
            }
        if (ec || pictures == 0)
        {
            error = where + ": the folder holds no pictures";
            return false;
        }
    }
    paths.assign(found.begin(), found.end());
    return true;
}

bool LoadPicture(const std::string& contentFolder, const std::string& path, Picture& out, std::string& error)
{
    const std::string full = (fs::path(contentFolder) / path).string();
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(full.c_str(), &w, &h, &channels, 4);
    if (!pixels)
    {
        error = "can't read the picture " + full + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown");
        return false;
    }
    out.path = path;
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return true;
}

bool Pack(const std::vector<Picture>& pictures, int maxPageSize, Atlas& out, std::string& error)
{
    out = {};
    std::vector<Slot> slots;
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        const Picture& picture = pictures[i];
        if (picture.width <= 0 || picture.height <= 0 ||
            picture.rgba.size() != size_t(picture.width) * size_t(picture.height) * 4)
        {
            error = picture.path + ": the picture has no pixels";
            return false;
        }
        if (picture.width + 2 * kBorder > maxPageSize || picture.height + 2 * kBorder > maxPageSize)
        {
            error = picture.path + ": " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                    " does not fit a page of " + std::to_string(maxPageSize);
            return false;
        }
        slots.push_back({i, picture.width + 2 * kBorder, picture.height + 2 * kBorder});
    }
    // Tallest first, then widest, then by path: the outline stays even and the order never depends on
    // the order the pictures came in.
    std::sort(slots.begin(), slots.end(), [&](const Slot& a, const Slot& b) {
        if (a.h != b.h)
            return a.h > b.h;
        if (a.w != b.w)
            return a.w > b.w;
        return pictures[a.picture].path < pictures[b.picture].path;
    });

    std::vector<int> usedHeights;
    int side = kMinPageSize;
    while (side < maxPageSize && !PlaceOnSkyline(slots, side, false, usedHeights))
        side *= 2;
    if (side >= maxPageSize)
    {
        side = maxPageSize;
        PlaceOnSkyline(slots, side, true, usedHeights);
    }
    if (slots.empty())
        usedHeights.clear();
    for (int used : usedHeights)
    {
        Page page;
        page.width = side;
        page.height = std::min(side, PowerOfTwoAtLeast(std::max(used, 1)));
        page.rgba.assign(size_t(page.width) * size_t(page.height) * 4, 0);
        out.pages.push_back(std::move(page));
    }
    for (const Slot& slot : slots)
    {
        const Picture& picture = pictures[slot.picture];
        Blit(picture, out.pages[size_t(slot.page)], slot.x, slot.y);
        out.placements.push_back(
            {picture.path, slot.page, slot.x + kBorder, slot.y + kBorder, picture.width, picture.height});
    }
    std::sort(out.placements.begin(), out.placements.end(),
              [](const Placement& a, const Placement& b) { return a.path < b.path; });
    return true;
}

std::string PageFileName(const std::string& base, int page) { return base + std::to_string(page) + ".png"; }

std::string DescribeAtlas(const Atlas& atlas, const std::string& base)
{
    std::string text = "<atlas>\n";
    for (size_t page = 0; page < atlas.pages.size(); ++page)
    {
        text += "  <page name=\"" + Escape(PageFileName(base, int(page))) + "\">\n";
        for (const Placement& p : atlas.placements)
            if (size_t(p.page) == page)
                text += "    <image path=\"" + Escape(p.path) + "\" x=\"" + std::to_string(p.x) + "\" y=\"" +
                        std::to_string(p.y) + "\" w=\"" + std::to_string(p.w) + "\" h=\"" + std::to_string(p.h) +
                        "\"/>\n";
        text += "  </page>\n";
    }
    text += "</atlas>\n";
    return text;
}

std::string EncodePage(const Page& page)
{
    // Rows without a filter: the game decodes each page at start, and undoing the filters the
    // writer would pick (mostly Paeth) took more than half of that decoding, for a page a quarter
    // smaller.
    stbi_write_force_png_filter = 0;
    std::string bytes;
    if (!stbi_write_png_to_func(&AppendToString, &bytes, page.width, page.height, 4, page.rgba.data(), page.width * 4))
        return {};
    return bytes;
}
} // namespace atlaspack
