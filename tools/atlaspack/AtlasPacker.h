// The atlas packer: copies many small pictures into a few page pictures and writes the atlas
// description the engine reads at start-up (a root element with one "page" element per page
// picture, holding one "image" element per picture: its path and its rectangle on the page), so
// that pictures drawn together share one texture and draw in one batch. A picture is still looked
// up by its own path; the engine answers its rectangle of the page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace atlaspack
{
// Pixels of each picture's edge repeated around it on the page, so that filtered drawing at the
// picture's edge samples the picture's own colours, as it does from a texture of its own.
inline constexpr int kBorder = 2;
// The largest page side; the SDL renderer takes textures of 2048 pixels on every driver we use.
inline constexpr int kMaxPageSize = 2048;
// The smallest page side tried.
inline constexpr int kMinPageSize = 64;

struct Picture
{
    // Relative to the content folder, with "/" separators, as the game names it.
    std::string path;
    int width = 0, height = 0;
    // Straight RGBA, width x height x 4 bytes.
    std::vector<uint8_t> rgba;
};

struct Placement
{
    std::string path;
    int page = 0;
    // The picture's rectangle on its page, without the repeated edge.
    int x = 0, y = 0, w = 0, h = 0;
};

struct Page
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

struct Atlas
{
    std::vector<Page> pages;
    // In the order of the pictures' paths.
    std::vector<Placement> placements;
};

// The pictures named by a pack list: one entry a line, "#" starts a comment line, blank lines are
// skipped; an entry is a picture file (ending ".png") or a folder, which stands for the ".png"
// files directly inside it. Paths are relative to the content folder and may not leave it. Sorted
// by path, without repeats. False with a reason for an entry that names nothing.
bool ReadPackList(const std::string& contentFolder, const std::string& listText, std::vector<std::string>& paths,
                  std::string& error);

// Decodes one picture file; false with a reason.
bool LoadPicture(const std::string& contentFolder, const std::string& path, Picture& out, std::string& error);

// Packs the pictures into pages of at most maxPageSize on each side: one square page of the
// smallest power-of-two side that holds them all, else as many pages of maxPageSize as needed,
// each cut down to the least power-of-two height that holds its pictures. The same pictures
// always give the same pages. False with a reason when a picture (with its edge) is larger than
// a page.
bool Pack(const std::vector<Picture>& pictures, int maxPageSize, Atlas& out, std::string& error);

// The page picture's file name: base + page number + ".png".
std::string PageFileName(const std::string& base, int page);

// The atlas description of the pages named by PageFileName(base, n).
std::string DescribeAtlas(const Atlas& atlas, const std::string& base);

// A page as PNG bytes; empty when encoding fails.
std::string EncodePage(const Page& page);
} // namespace atlaspack
