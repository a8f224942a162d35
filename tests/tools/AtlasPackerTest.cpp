// The atlas packer: pictures land whole and unchanged on their pages with their edges repeated
// around them, the pages do not depend on the order the pictures come in, and the pages built into
// main.pak hold exactly the loose pictures of content/ that the pack list names.
#include "tools/atlaspack/AtlasPacker.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace
{
using atlaspack::Picture;

// A picture whose every pixel differs from the others and from every other picture's.
Picture Pattern(const std::string& path, int w, int h, uint8_t seed)
{
    // The first two channels hold the pixel's own coordinates, which stay distinct up to 256
    // pixels a side, and the third holds the seed that tells pictures apart. A shifted, mirrored
    // or swapped copy therefore shows up in the comparison.
    Picture p{path, w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.rgba.insert(p.rgba.end(), {uint8_t(x), uint8_t(y), seed, uint8_t(255 - x - y)});
    return p;
}

// Rows follow each other without padding, four bytes a pixel: (3, 2) on a page 128 wide starts at
// byte (2 * 128 + 3) * 4 = 1036. The coordinates are not checked here, so callers must stay inside
// the page.
const uint8_t* PixelOf(const atlaspack::Page& page, int x, int y)
{
    return page.rgba.data() + (size_t(y) * size_t(page.width) + size_t(x)) * 4;
}

const uint8_t* PixelOf(const Picture& picture, int x, int y)
{
    return picture.rgba.data() + (size_t(y) * size_t(picture.width) + size_t(x)) * 4;
}

// Every pixel of the picture at its place, and the ring of kBorder pixels around it repeating the
// nearest edge pixel.
::testing::AssertionResult LiesUnchanged(const Picture& picture, const atlaspack::Page& page,
                                         const atlaspack::Placement& at)
{
    if (at.w != picture.width || at.h != picture.height)
        return ::testing::AssertionFailure() << picture.path << " placed at another size";
    // This must come before the loop, which reads the page from kBorder pixels left of and above
    // the picture to kBorder pixels beyond its other sides.
    if (at.x < atlaspack::kBorder || at.y < atlaspack::kBorder || at.x + at.w + atlaspack::kBorder > page.width ||
        at.y + at.h + atlaspack::kBorder > page.height)
        return ::testing::AssertionFailure() << picture.path << " with its edge leaves the page";
    for (int y = -atlaspack::kBorder; y < at.h + atlaspack::kBorder; ++y)
        for (int x = -atlaspack::kBorder; x < at.w + atlaspack::kBorder; ++x)
        {
            // Clamping turns a position in the ring into the nearest pixel of the picture: (-2, 5)
            // is compared with (0, 5), and the ring's corners with the corner pixels.
            const uint8_t* want = PixelOf(picture, std::clamp(x, 0, at.w - 1), std::clamp(y, 0, at.h - 1));
            if (!std::equal(want, want + 4, PixelOf(page, at.x + x, at.y + y)))
                return ::testing::AssertionFailure() << picture.path << " differs at (" << x << ", " << y << ")";
        }
    return ::testing::AssertionSuccess();
}

// Compares the rectangles with their edges included, as half-open ranges, so that touching is
// allowed. Two pictures 28 wide at x = 2 and x = 34 with edges of 2 cover 0 to 32 and 32 to 64 and
// do not overlap.
bool Overlap(const atlaspack::Placement& a, const atlaspack::Placement& b)
{
    const int e = atlaspack::kBorder;
    return a.page == b.page && a.x - e < b.x + b.w + e && b.x - e < a.x + a.w + e && a.y - e < b.y + b.h + e &&
           b.y - e < a.y + a.h + e;
}

// Checks what holds for any successful packing, whatever the layout: one placement for each
// picture, page sizes within the limit, unchanged pixels and no shared space. The ASSERT lines
// leave only this function, so the calling test goes on after them.
void ExpectSoundAtlas(const std::vector<Picture>& pictures, const atlaspack::Atlas& atlas, int maxPage)
{
    ASSERT_EQ(atlas.placements.size(), pictures.size());
    std::map<std::string, const Picture*> byPath;
    // The packer gives the placements back sorted by path and not in input order, so each is
    // matched to its picture by path. This needs distinct paths in the input.
    for (const Picture& p : pictures)
        byPath[p.path] = &p;
    for (const atlaspack::Page& page : atlas.pages)
    {
        EXPECT_LE(page.width, maxPage);
        EXPECT_LE(page.height, maxPage);
        // A power of two has a single bit set, so 128 & 127 is 0, while 96 & 95 is 64.
        EXPECT_EQ(page.width & (page.width - 1), 0);
        EXPECT_EQ(page.height & (page.height - 1), 0);
    }
    for (size_t i = 0; i < atlas.placements.size(); ++i)
    {
        const atlaspack::Placement& at = atlas.placements[i];
        // The cast turns a negative page number into a huge one, so this one comparison covers
        // both ends of the range.
        ASSERT_LT(size_t(at.page), atlas.pages.size());
        // Must precede the lookup below, where operator[] would insert a null pointer for an
        // unknown path, which would then be dereferenced.
        ASSERT_TRUE(byPath.count(at.path)) << at.path;
        EXPECT_TRUE(LiesUnchanged(*byPath[at.path], atlas.pages[size_t(at.page)], at));
        for (size_t j = i + 1; j < atlas.placements.size(); ++j)
            EXPECT_FALSE(Overlap(at, atlas.placements[j])) << at.path << " and " << atlas.placements[j].path;
    }
}
} // namespace

TEST(AtlasPacker, PicturesLandUnchangedWithTheirEdgesOnOnePowerOfTwoPage)
{
    // The 1 x 1 picture is the extreme case for the edges: its whole ring repeats one pixel. The
    // 100 wide one takes 104 with its edges, so the page has to be 128 wide.
    const std::vector<Picture> pictures = {Pattern("gfx/a.png", 32, 32, 1), Pattern("gfx/b.png", 32, 8, 2),
                                           Pattern("gfx/c.png", 1, 1, 3), Pattern("gfx/d.png", 100, 20, 4),
                                           Pattern("gfx/e.png", 7, 45, 5)};
    atlaspack::Atlas atlas;
    std::string error;
    ASSERT_TRUE(atlaspack::Pack(pictures, atlaspack::kMaxPageSize, atlas, error)) << error;
    ASSERT_EQ(atlas.pages.size(), 1u);
    EXPECT_EQ(atlas.pages[0].width, 128);
    ExpectSoundAtlas(pictures, atlas, atlaspack::kMaxPageSize);

    // The same pictures in another order give the same bytes.
    std::vector<Picture> reversed(pictures.rbegin(), pictures.rend());
    atlaspack::Atlas again;
    ASSERT_TRUE(atlaspack::Pack(reversed, atlaspack::kMaxPageSize, again, error));
    // The description carries the places but not the pixels or the page sizes; the encoded page
    // compared next covers those.
    EXPECT_EQ(atlaspack::DescribeAtlas(again, "world"), atlaspack::DescribeAtlas(atlas, "world"));
    EXPECT_EQ(atlaspack::EncodePage(again.pages[0]), atlaspack::EncodePage(atlas.pages[0]));
}

TEST(AtlasPacker, ShortPicturesFillTheHeightBesideATallOne)
{
    // With their edges: one 64 x 128 and four 64 x 32, exactly a 128 page. In rows as high as their
    // tallest picture they would need a page of 256.
    std::vector<Picture> pictures = {Pattern("gfx/tall.png", 60, 124, 1)};
    for (int i = 0; i < 4; ++i)
        pictures.push_back(Pattern("gfx/short" + std::to_string(i) + ".png", 60, 28, uint8_t(2 + i)));
    atlaspack::Atlas atlas;
    std::string error;
    ASSERT_TRUE(atlaspack::Pack(pictures, atlaspack::kMaxPageSize, atlas, error)) << error;
    ASSERT_EQ(atlas.pages.size(), 1u);
    EXPECT_EQ(atlas.pages[0].width, 128);
    EXPECT_EQ(atlas.pages[0].height, 128);
    ExpectSoundAtlas(pictures, atlas, atlaspack::kMaxPageSize);
}

TEST(AtlasPacker, PicturesBeyondOnePageSpreadOverFullPagesAndAnOversizedOneIsRefused)
{
    // Each tile takes 32 x 32 with its edges, so ten of them at four a page give pages of 4, 4 and
    // 2.
    std::vector<Picture> pictures;
    for (int i = 0; i < 10; ++i)
        pictures.push_back(Pattern("gfx/tile" + std::to_string(i) + ".png", 28, 28, uint8_t(i)));
    atlaspack::Atlas atlas;
    std::string error;
    // Four tiles with their edges fill a 64 page.
    ASSERT_TRUE(atlaspack::Pack(pictures, 64, atlas, error)) << error;
    ASSERT_EQ(atlas.pages.size(), 3u);
    // The last two tiles stand side by side and use a height of 32. A page's height shrinks to the
    // power of two that holds what is used, while its width stays 64.
    EXPECT_EQ(atlas.pages[2].height, 32);
    ExpectSoundAtlas(pictures, atlas, 64);

    // One pixel too wide: 61 and two edges of 2 make 65, while 60 would still fit.
    pictures.push_back(Pattern("gfx/big.png", 61, 10, 9));
    EXPECT_FALSE(atlaspack::Pack(pictures, 64, atlas, error));
    EXPECT_EQ(error, "gfx/big.png: 61 x 10 does not fit a page of 64");
    EXPECT_FALSE(atlaspack::Pack({Picture{"gfx/none.png", 0, 0, {}}}, 64, atlas, error));
    EXPECT_EQ(error, "gfx/none.png: the picture has no pixels");
}

TEST(AtlasPacker, TheDescriptionNamesEveryPictureOnItsPage)
{
    atlaspack::Atlas atlas;
    atlas.pages.resize(2);
    // Built by hand and without pixels, since the description needs only the number of pages and
    // the placements. The ampersand must be escaped in the text for the parser to give the same
    // path back.
    atlas.placements = {{"gfx/a&b.png", 0, 2, 2, 4, 5}, {"gfx/c.png", 1, 10, 2, 3, 3}};
    TiXmlDocument doc;
    doc.Parse(atlaspack::DescribeAtlas(atlas, "world").c_str());
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    const TiXmlElement* page = doc.RootElement()->FirstChildElement();
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->Attribute("name"), "world0.png");
    EXPECT_STREQ(page->FirstChildElement()->Attribute("path"), "gfx/a&b.png");
    page = page->NextSiblingElement();
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->Attribute("name"), "world1.png");
    const TiXmlElement* image = page->FirstChildElement();
    int x = 0, y = 0, w = 0, h = 0;
    image->QueryIntAttribute("x", &x), image->QueryIntAttribute("y", &y);
    image->QueryIntAttribute("w", &w), image->QueryIntAttribute("h", &h);
    // The coordinates are those of the picture itself, without its edge, just as the placement
    // holds them.
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({10, 2, 3, 3}));
}

TEST(AtlasPacker, PackListsNameFoldersAndPicturesInsideTheContentFolder)
{
    testsupport::TempDir dir;
    // One byte is enough as content: the pack list goes by the file extension and never decodes a
    // picture.
    for (const char* file : {"gfx/tiles/b.png", "gfx/tiles/a.png", "gfx/tiles/notes.txt", "gfx/tiles/deeper/c.png",
                             "gfx/one.png", "gfx/empty/readme.txt"})
        dir.Write(file, "x");
    std::vector<std::string> paths;
    std::string error;
    ASSERT_TRUE(atlaspack::ReadPackList(dir.Path(), "# tiles\r\ngfx/tiles\r\n\r\n  gfx/one.png \ngfx/tiles/a.png\n",
                                        paths, error))
        << error;
    // The result is sorted and free of duplicates, although a.png is named both by its folder and
    // by itself. The text file and the picture in the deeper folder stay out, because a folder
    // entry takes only the PNG files directly in it.
    EXPECT_EQ(paths, std::vector<std::string>({"gfx/one.png", "gfx/tiles/a.png", "gfx/tiles/b.png"}));

    const struct
    {
        const char* list;
        const char* error;
    } refused[] = {
        {"gfx/missing", "line 1 'gfx/missing': no such picture or folder"},
        {"#\ngfx/empty", "line 2 'gfx/empty': the folder holds no pictures"},
        {"gfx/../../etc", "line 1 'gfx/../../etc': not a path inside the content folder"},
        {"/etc", "line 1 '/etc': not a path inside the content folder"},
    };
    for (const auto& c : refused)
    {
        EXPECT_FALSE(atlaspack::ReadPackList(dir.Path(), c.list, paths, error)) << c.list;
        EXPECT_EQ(error, c.error);
    }
}

TEST(AtlasPacker, TheBuiltPagesHoldTheListedPicturesOfTheContentUnchanged)
{
    // The build writes the pages beside main.pak, one folder above the tests' user folder.
    const char* home = std::getenv("XDG_DATA_HOME");
    const char* source = std::getenv("QM_SOURCE_DIR");
    ASSERT_TRUE(home && source);
    const std::string built = (std::filesystem::path(home).parent_path() / "content_atlas").string();
    const std::string content = (std::filesystem::path(source) / "content").string();
    const std::string description = testsupport::ReadFile(built + "/gfx_atlas/world.xml");
    // ReadFile gives an empty string for a file it cannot read, so a missing atlas is reported
    // here and not as an XML error.
    ASSERT_FALSE(description.empty()) << "the atlas is not built in " << built;

    std::vector<std::string> listed;
    std::string error;
    ASSERT_TRUE(atlaspack::ReadPackList(content, testsupport::ReadFile(content + "/atlas_pages.txt"), listed, error))
        << error;
    TiXmlDocument doc;
    doc.Parse(description.c_str());
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    std::vector<std::string> described;
    for (const TiXmlElement* page = doc.RootElement()->FirstChildElement(); page; page = page->NextSiblingElement())
    {
        Picture pageFile;
        ASSERT_TRUE(atlaspack::LoadPicture(built + "/gfx_atlas", page->Attribute("name"), pageFile, error)) << error;
        EXPECT_LE(std::max(pageFile.width, pageFile.height), atlaspack::kMaxPageSize);
        // Wrapping the decoded file as a page lets LiesUnchanged check the built atlas just as it
        // checks a freshly packed one.
        const atlaspack::Page asPage{pageFile.width, pageFile.height, pageFile.rgba};
        for (const TiXmlElement* image = page->FirstChildElement(); image; image = image->NextSiblingElement())
        {
            // Only the path is given here and the attributes fill in the rectangle. The page
            // number is not set from the file, as LiesUnchanged does not use it.
            atlaspack::Placement at{image->Attribute("path")};
            image->QueryIntAttribute("x", &at.x), image->QueryIntAttribute("y", &at.y);
            image->QueryIntAttribute("w", &at.w), image->QueryIntAttribute("h", &at.h);
            described.push_back(at.path);
            Picture loose;
            ASSERT_TRUE(atlaspack::LoadPicture(content, at.path, loose, error)) << error;
            EXPECT_TRUE(LiesUnchanged(loose, asPage, at));
        }
    }
    // The description goes page by page, while the pack list comes back sorted by path. Comparing
    // whole vectors also catches a picture that is described twice.
    std::sort(described.begin(), described.end());
    EXPECT_EQ(described, listed);
}
