// The block texture atlases: reading the descriptions, the tiles' texture regions, tiles and
// border pieces queued or drawn, and the shipped descriptions with their pictures.
#include "Source/Game/render/AtlasTool.h"
#include "Source/Game/render/Render.h"
#include "framework/engImage.h"
#include "tests/Game/render/RenderTestSupport.h"
#include "tests/Tarnex/IO/WorkingFolder.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/TextForms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using rendertest::RenderTest;

// The drawing tests use a registered 512x256 picture and an atlas built from description text
// inside the test. Results are compared as text: queued items are read back from Render's layers,
// and direct drawing is read from the calls the recording engine noted.
class AtlasToolTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // The size matches the "512x256" line of the descriptions used for drawing, so regions
        // worked out from a description fit this picture.
        engine.AddPicture(u"gfx/atlas", 512, 256);
        engine.existing.insert(u"gfx/atlas.png");
        image.Load("gfx/atlas");
        // The expected texts below name the picture by this number, as in "texture 1", so a
        // different handle stops the test here instead of failing each comparison.
        ASSERT_EQ(image.GetHandle(), 1);
    }
    void TearDown() override
    {
        // The atlas is released before the base TearDown, so the next test cannot find entries
        // left over from this one.
        AtlasTool::ReleaseInstance();
        RenderTest::TearDown();
    }
    // An atlas that knows only the description given, read as the file "test_atlas.csv".
    static AtlasTool& Described(const std::string& text)
    {
        // The Empty tag makes an atlas without reading the four data files. The file name passed
        // next is used for the log messages; no such file has to exist.
        AtlasTool* atlas = new AtlasTool(AtlasTool::Empty{});
        atlas->ReadDescription(text, "test_atlas.csv");
        return *atlas;
    }
    // The queued items of a layer: position, size, region and colours.
    std::vector<std::string> Queued(int32_t layer) const
    {
        std::vector<std::string> out;
        char text[200];
        for (const DrawItem& i : Render::Instance()->GetItems(layer))
        {
            // %g writes up to six significant digits without trailing zeros, which shows fractions
            // such as 0.03125 in full. The mask drops the alpha byte, so the queue tests compare
            // red, green and blue only.
            std::snprintf(text, sizeof text, "%g %g %g %g texture %d zoom %d region %g %g %g %g | %06X %06X %06X %06X",
                          double(i.x), double(i.y), double(i.width), double(i.height), int(i.texture), int(i.zoom),
                          double(i.regionStart.x), double(i.regionStart.y), double(i.regionEnd.x),
                          double(i.regionEnd.y), unsigned(i.colors[0] & 0xFFFFFF), unsigned(i.colors[1] & 0xFFFFFF),
                          unsigned(i.colors[2] & 0xFFFFFF), unsigned(i.colors[3] & 0xFFFFFF));
            out.push_back(text);
        }
        return out;
    }

    engImage image;
    // Top-left, top-right, bottom-right, bottom-left colours of a cell.
    const Color3i cell[4] = {{0x11, 0, 0}, {0x22, 0, 0}, {0x33, 0, 0}, {0x44, 0, 0}};
};

// The first line is a heading, the second the picture size, and each further line is one piece.
// There are no grass pieces for the bottom and right sides, which the border test relies on.
const char* const kBorders = "kind;columns;rows;origin;size\n"
                             "512x256\n"
                             "border_top;1;1;0x0;32x8\n"
                             "border_bottom;1;1;32x0;32x8\n"
                             "border_left;1;1;64x0;8x32\n"
                             "border_right;1;1;72x0;8x32\n"
                             "border_left_gr;1;1;80x0;8x32\n"
                             "border_top_gr;1;1;96x0;32x8\n";
} // namespace

TEST_F(AtlasToolTest, EveryTextFormGivesTheSameEntriesAndADescriptionWithoutEntriesIsLogged)
{
    // Each entry as "kind columns rows x y width height textureWidth textureHeight".
    const auto entries = [](const AtlasTool& atlas) {
        std::vector<std::string> out;
        // Entries that the description does not name are listed as well, so a value written into
        // the wrong entry shows up in the comparison.
        for (int32_t e = 0; e < AtlasTool::kEntryCount; ++e)
        {
            const AtlasTool::Entry& n = atlas.GetEntry(e);
            char text[160];
            std::snprintf(text, sizeof text, "%d %d %d %g %g %g %g %g %g", int(n.kind), int(n.columns), int(n.rows),
                          double(n.x), double(n.y), double(n.width), double(n.height), double(n.textureWidth),
                          double(n.textureHeight));
            out.push_back(text);
        }
        return out;
    };
    const std::vector<std::string> plain = entries(Described(kBorders));
    // One entry is checked in full, so the comparisons below cannot pass on lists that are equally
    // empty: kind 13, one column, one row, origin 96,0, size 32x8, picture 512x256.
    EXPECT_EQ(plain[AtlasTool::kBorderTopGr], "13 1 1 96 0 32 8 512 256");
    for (const testsupport::TextForm& form : testsupport::TextForms(kBorders))
    {
        // A new capture in each round keeps the messages of one form from counting for the next.
        testsupport::CoreLogCapture log;
        EXPECT_EQ(entries(Described(form.bytes)), plain) << form.name;
        EXPECT_TRUE(log.lines.empty()) << form.name;
    }
    for (const testsupport::TextForm& form : testsupport::TextForms("kind;columns;rows;origin;size\n512x256\n\n"))
    {
        testsupport::CoreLogCapture log;
        Described(form.bytes);
        // The blank third line is not reported as unused; the message speaks only of the missing
        // entries.
        EXPECT_EQ(log.lines, std::vector<std::string>{"Data file 'test_atlas.csv' gives no atlas entry"}) << form.name;
        EXPECT_EQ(log.levels, std::vector<int>{CoreServices::kError}) << form.name;
    }
}

TEST_F(AtlasToolTest, ATilesRegionIsItsPlaceInTheGridOverThePictureSize)
{
    // The 256x128 area is split into 4 columns and 2 rows, so a tile is 64x64 pixels. The heading
    // can be any text.
    const AtlasTool& atlas = Described("heading\n512x256\nblock;4;2;0x0;256x128\n");
    vec2f size, start, end;
    // Tile numbers wrap around the 8 tiles in both directions: 13 - 8 = 5 and -3 + 8 = 5. The
    // remainder in C++ keeps the sign (-3 % 8 is -3), so negative numbers need the extra step.
    for (int32_t tile : {5, 13, -3})
    {
        ASSERT_TRUE(atlas.GetTileUV(AtlasTool::kBlock, tile, size, start, end)) << tile;
        EXPECT_EQ(size, vec2f(64, 64)) << tile;
        // Tile 5 is in column 5 % 4 = 1 and row 5 / 4 = 1, so it starts at pixel (64, 64): 64 /
        // 512 = 0.125 and 64 / 256 = 0.25. The size is given in pixels, start and end as parts of
        // the picture.
        EXPECT_EQ(start, vec2f(0.125f, 0.25f)) << tile << ": top-left pixel (64, 64)";
        EXPECT_EQ(end, vec2f(0.25f, 0.5f)) << tile;
    }
    ASSERT_TRUE(atlas.GetTileUV(AtlasTool::kBlock, 0, size, start, end));
    EXPECT_EQ(start, vec2f(0, 0));
    EXPECT_EQ(end, vec2f(0.125f, 0.25f));
    // Kinds without tiles, and entries out of range, answer false.
    EXPECT_FALSE(atlas.GetTileUV(AtlasTool::kStubs, 0, size, start, end));
    // 26 is the first number past the last entry, "column_base" with 25.
    EXPECT_FALSE(atlas.GetTileUV(26, 0, size, start, end));
    EXPECT_FALSE(atlas.GetTileUV(-1, 0, size, start, end));
}

TEST_F(AtlasToolTest, DescriptionLinesAreReadByTheirRules)
{
    testsupport::CoreLogCapture log;
    const AtlasTool& atlas = Described("kind;columns;rows;origin;size\r\n"
                                       "128\r\n"                       // one number: both sides
                                       "block;2;1;0x0\r\n"             // no size: skipped
                                       "Block;2;1;0x0;64x32\r\n"       // names are case-sensitive
                                       "lava;2;1;0x0;64x32\r\n"        // no such kind
                                       "ceiling;2;1;0x64;64x32\r\n"    // replaced by the next line
                                       "ceiling;3;x;16x64;96x32;9\r\n" // rows do not parse: 0
                                       "roof_tile;4;1;0x96;128x32\r\n");
    // Zero columns mark an entry that was not read: one line lacked its size and the other was
    // spelled "Block".
    EXPECT_EQ(atlas.GetEntry(AtlasTool::kBlock).columns, 0);
    const AtlasTool::Entry& ceiling = atlas.GetEntry(AtlasTool::FindEntryByName("ceiling"));
    EXPECT_EQ(ceiling.kind, 5);
    // The second "ceiling" line replaces the first completely. Its surplus sixth field is ignored
    // without a message, and the unreadable row count becomes 0 while the rest of the line is
    // used.
    EXPECT_EQ(ceiling.columns, 3);
    EXPECT_EQ(ceiling.rows, 0);
    EXPECT_EQ(ceiling.x, 16.0f);
    EXPECT_EQ(ceiling.width, 96.0f);
    const AtlasTool::Entry& roof = atlas.GetEntry(21);
    EXPECT_EQ(roof.columns, 4);
    EXPECT_EQ(roof.textureWidth, 128.0f);
    EXPECT_EQ(roof.textureHeight, 128.0f);
    // The region is worked out from the 128x128 picture: 96 / 128 = 0.75 for the top, 128 / 128 =
    // 1 for the width and 32 / 128 = 0.25 for the height.
    EXPECT_EQ(roof.v, 0.75f);
    EXPECT_EQ(roof.uWidth, 1.0f);
    EXPECT_EQ(roof.vHeight, 0.25f);
    // Skipped lines are told once, by their numbers; a line that does not parse is no skipped line.
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "Data file 'test_atlas.csv': 3 lines not used as written: line 3 (expected 5 fields "
                             "separated by ';': kind;columns;rows;origin;size); lines 4, 5 (expected a piece kind name "
                             "in field 1)",
                         }));
    // Unused lines are only information as long as some entry was read; a description that gives
    // none is logged as an error.
    EXPECT_EQ(log.levels, std::vector<int>{CoreServices::kInfo});
    // The same capture goes on recording, so it is emptied before the second description is read.
    log.lines.clear();
    log.levels.clear();

    // The first and the last name pin down both ends of the name table. Names must match in case,
    // and an unknown name gives -1.
    EXPECT_EQ(AtlasTool::FindEntryByName("block"), 0);
    EXPECT_EQ(AtlasTool::FindEntryByName("column_base"), 25);
    EXPECT_EQ(AtlasTool::FindEntryByName("Block"), -1);
    EXPECT_EQ(AtlasTool::FindEntryByName(""), -1);

    // A picture without size gives tiles without a texture area, and says so.
    const AtlasTool& unsized = Described("h\n0x64\nblock;1;1;0x0;32x32\n");
    vec2f size, start, end;
    // The entry itself is read, so the call succeeds and gives the tile's 32x32 pixels. With a
    // zero picture width there is nothing to divide by, and the region stays at zero.
    EXPECT_TRUE(unsized.GetTileUV(AtlasTool::kBlock, 0, size, start, end));
    EXPECT_EQ(size, vec2f(32, 32));
    EXPECT_EQ(end, vec2f(0, 0));
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"Data file 'test_atlas.csv': 1 line not used as written: line 2 "
                                       "(expected the picture size as WIDTHxHEIGHT, or one number for both)"});
    EXPECT_EQ(log.levels, std::vector<int>{CoreServices::kInfo});
}

TEST_F(AtlasToolTest, ADescriptionTellsOnceTheLinesItCouldNotUse)
{
    // The parts that several messages share are kept here, so the table shows only what differs.
    const std::string file = "Data file 'test_atlas.csv'";
    const std::string fields = "5 fields separated by ';': kind;columns;rows;origin;size";
    const struct
    {
        const char* what;
        std::string text;
        int32_t blockColumns; // of the entry "block", 0 when it is not read
        int level;            // -1: nothing is logged
        std::string says;
    } cases[] = {
        {"a spreadsheet's quotes",
         "kind;columns\n512x256\n\"block\";\"2\";\"1\";\"0x0\";\"64x32\"\nstubs;1;1;0x0;8x8\n", 0, CoreServices::kInfo,
         file + ": 1 line not used as written: line 3 (expected a piece kind name in field 1)"},
        {"',' separators", "kind,columns\n512x256\nblock,2,1,0x0,64x32\nstubs,1,1,0x0,8x8\n", 0, CoreServices::kError,
         file +
             " gives no atlas entry; 2 lines not used as written: lines 3, 4 (expected a piece kind name in field 1)"},
        {"a tab after ';' is a blank around a number", "h\n512x256\nblock;\t2;\t1;\t0x0;\t64x32\n", 2, -1, ""},
        {"too few fields", "h\n512x256\nblock;2;1\nstubs;1;1;0x0;8x8\n", 0, CoreServices::kInfo,
         file + ": 1 line not used as written: line 3 (expected " + fields + ")"},
        {"an empty file", "", 0, CoreServices::kError, file + " gives no atlas entry"},
    };
    // The cases also show the order of the checks: a line separated by commas has no ';' at all,
    // yet it is reported for its kind name and not for its field count. The quotes of a
    // spreadsheet stay part of the name, so "block" in quotes is no known kind.
    for (const auto& c : cases)
    {
        testsupport::CoreLogCapture log;
        const AtlasTool& atlas = Described(c.text);
        EXPECT_EQ(atlas.GetEntry(AtlasTool::kBlock).columns, c.blockColumns) << c.what;
        // This must stop the test on a mismatch, because the first message is read just below.
        ASSERT_EQ(log.lines.size(), c.level < 0 ? 0u : 1u) << c.what;
        if (c.level >= 0)
        {
            EXPECT_EQ(log.levels[0], c.level) << c.what;
            EXPECT_EQ(log.lines[0], c.says) << c.what;
        }
    }
}

TEST_F(AtlasToolTest, TheFourDescriptionFilesAreReadInOrder)
{
    // The pointer is declared outside the block because the working folder exists only inside it.
    // The entries are held in memory and are checked after the folder has gone.
    const AtlasTool* made = nullptr;
    {
        iotest::WorkingFolder work;
        work.Dir().Write("data/wall_atlas.csv", "h\n64x64\nblock;2;2;0x0;64x64\nstubs;1;1;0x0;8x8\n");
        // The roof's file names the block again, with its own picture size; the bridge's and the
        // column's files are missing.
        work.Dir().Write("data/roof_atlas.csv", "h\n128x32\nblock;4;1;0x0;128x32\n");
        // This first call makes the atlas and reads the files, so it has to come while the working
        // folder is in place.
        made = AtlasTool::Instance();
    }
    const AtlasTool& atlas = *made;
    // The roof's file is read after the wall's, so its "block" with 4 columns replaces the one
    // with 2.
    EXPECT_EQ(atlas.GetEntry(AtlasTool::kBlock).columns, 4);
    EXPECT_EQ(atlas.GetEntry(AtlasTool::kBlock).textureWidth, 128.0f);
    // The picture size is kept with each entry and not once for the atlas: "stubs" still has the
    // wall's 64 after the roof's file brought 128.
    EXPECT_EQ(atlas.GetEntry(AtlasTool::kStubs).textureWidth, 64.0f);
    EXPECT_EQ(atlas.GetEntry(AtlasTool::FindEntryByName("bridge_tile")).columns, 0) << "its file is missing";
}

TEST_F(AtlasToolTest, ATileIsQueuedOrDrawnAtOnceWithTheCallersSize)
{
    const AtlasTool& atlas = Described("h\n512x256\nblock;4;2;0x0;256x128\n");
    // The caller asks for 60x60 although the tile is 64x64 in the picture: the given size sets the
    // place on screen, the tile only the region.
    atlas.DrawTile(AtlasTool::kBlock, 5, 8, vec2f(10, 20), vec2f(60, 60), &image, cell, true, true);
    atlas.DrawTile(AtlasTool::kBlock, 5, 8, vec2f(10, 20), vec2f(60, 60), nullptr, cell, true, true);
    atlas.DrawTile(AtlasTool::kStubs, 0, 8, vec2f(10, 20), vec2f(60, 60), &image, cell, true, true);
    EXPECT_EQ(Queued(8), (std::vector<std::string>{"10 20 60 60 texture 1 zoom 1 region 0.125 0.25 0.25 0.5 | "
                                                   "110000 220000 330000 440000"}))
        << "no image, or a kind without tiles, queues nothing";

    // Drawing at once pulls the region in by half a pixel on each side, which the queued item does
    // not show: 0.5 / 512 = 0.0009765625 and 0.5 / 256 = 0.001953125, so the right edge is 0.125 -
    // 0.0009765625 = 0.1240234. The corners run clockwise from the top left as x, y, u, v, and the
    // colours get full alpha.
    atlas.DrawTile(AtlasTool::kBlock, 0, 8, vec2f(10, 20), vec2f(60, 60), &image, cell, false, false);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{
                               "DrawQuadTexturedColored 1 10 20 0.0009765625 0.001953125 70 20 0.1240234 0.001953125 "
                               "70 80 0.1240234 0.2480469 10 80 0.0009765625 0.2480469 | FF110000 FF220000 FF330000 "
                               "FF440000"}));
    EXPECT_EQ(Render::Instance()->GetItems(8).size(), 1u) << "drawing at once queues nothing";
}

TEST_F(AtlasToolTest, BorderPiecesAreCentredOnTheCellsEdgesInTheOrderTopBottomLeftRight)
{
    const AtlasTool& atlas = Described(kBorders);
    // All four plain sides of a 60-unit cell at (100, 200): the strips are scaled to the cell.
    atlas.DrawBorders(&image, vec2f(100, 200), 60, 0x0F, 8, cell);
    // A 32x8 strip is stretched to the cell's 60 units, a factor of 1.875, so it becomes 8 * 1.875
    // = 15 thick. Half of that lies on each side of the edge: the top piece starts at 200 - 7.5 =
    // 192.5 and the bottom one at 260 - 7.5 = 252.5.
    EXPECT_EQ(Queued(8), (std::vector<std::string>{
                             "100 192.5 60 15 texture 1 zoom 1 region 0 0 0.0625 0.03125 | 110000 220000 220000 110000",
                             "100 252.5 60 15 texture 1 zoom 1 region 0.0625 0 0.125 0.03125 | 440000 330000 330000 "
                             "440000",
                             "92.5 200 15 60 texture 1 zoom 1 region 0.125 0 0.140625 0.125 | 440000 110000 110000 "
                             "440000",
                             "152.5 200 15 60 texture 1 zoom 1 region 0.140625 0 0.15625 0.125 | 220000 220000 330000 "
                             "330000",
                         }));
    Render::Instance()->ClearLayer(8);

    // Both bits of the top: one piece, the plain one. Only the grass bit of the left: its grass
    // piece. A grass piece the description lacks is left out.
    atlas.DrawBorders(&image, vec2f(0, 0), 60, 0x11 | 0x40 | 0x80, 9, cell);
    // The regions tell which piece was chosen: the top one starts at 0, the plain strip, and not
    // at 96 / 512 = 0.1875. The left one starts at 80 / 512 = 0.15625, the grass strip.
    EXPECT_EQ(Queued(9), (std::vector<std::string>{
                             "0 -7.5 60 15 texture 1 zoom 1 region 0 0 0.0625 0.03125 | 110000 220000 220000 110000",
                             "-7.5 0 15 60 texture 1 zoom 1 region 0.15625 0 0.171875 0.125 | 440000 110000 110000 "
                             "440000",
                         }));
    // All eight bits are set, so the missing image alone is the reason that nothing is queued.
    atlas.DrawBorders(nullptr, vec2f(0, 0), 60, 0xFF, 10, cell);
    EXPECT_TRUE(Render::Instance()->GetItems(10).empty());
}

TEST(ShippedAtlases, EveryKindHasTilesInsideItsPicture)
{
    // QM_SOURCE_DIR has to be set to the folder that holds "content" before this test runs.
    const std::filesystem::path content = std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "content";
    // The picture of each description, whose size its second line gives.
    const std::pair<const char*, const char*> files[] = {{"data/wall_atlas.csv", "gfx/atlas/stone_wall.png"},
                                                         {"data/bridge_atlas.csv", "gfx/atlas/wood_bridge.png"},
                                                         {"data/roof_atlas.csv", "gfx/atlas/clay_roof.png"},
                                                         {"data/column_atlas.csv", "gfx/atlas/stone_column.png"}};
    // The four files are read into one atlas, so the last loop can ask for each kind whichever
    // file describes it.
    AtlasTool* atlas = new AtlasTool(AtlasTool::Empty{});
    for (const auto& [description, picture] : files)
    {
        // Binary mode hands the text to the reader with its line ends as they are in the file.
        std::ifstream csv(content / description, std::ios::binary);
        std::stringstream text;
        text << csv.rdbuf();
        testsupport::CoreLogCapture log;
        atlas->ReadDescription(text.str(), description);
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
        // A PNG's width and height are the big-endian words at bytes 16 and 20.
        std::ifstream png(content / picture, std::ios::binary);
        unsigned char header[24] = {};
        png.read(reinterpret_cast<char*>(header), sizeof header);
        // Only the low two bytes of each four-byte word are used, enough for sides up to 65535:
        // the bytes 2 and 0 give 2 * 256 + 0 = 512.
        const float width = float(header[18] << 8 | header[19]), height = float(header[22] << 8 | header[23]);
        int kinds = 0;
        for (int32_t e = 0; e < AtlasTool::kEntryCount; ++e)
        {
            const AtlasTool::Entry& entry = atlas->GetEntry(e);
            // The atlas still holds the entries of the files read before, so the picture size
            // tells which ones belong to this picture.
            if (entry.textureWidth != width || entry.textureHeight != height)
                continue; // another file's kind
            ++kinds;
            EXPECT_LE(entry.x + entry.width, width) << AtlasTool::kKindNames[size_t(e)];
            EXPECT_LE(entry.y + entry.height, height) << AtlasTool::kKindNames[size_t(e)];
        }
        // If the size line of a description did not agree with its PNG, no entry would match and
        // the loop above would have checked nothing; this line makes that a failure.
        EXPECT_GT(kinds, 0) << description << " against " << picture;
    }
    vec2f size, start, end;
    for (int32_t e = 0; e < AtlasTool::kEntryCount; ++e)
    {
        EXPECT_TRUE(atlas->GetTileUV(e, 0, size, start, end)) << AtlasTool::kKindNames[size_t(e)];
        // The region must have a real area and must not reach past the right or lower edge of the
        // picture.
        EXPECT_TRUE(end.x <= 1 && end.y <= 1 && start.x < end.x && start.y < end.y) << AtlasTool::kKindNames[size_t(e)];
    }
    // This test has no fixture to clean up after it, so it releases the atlas itself.
    AtlasTool::ReleaseInstance();
}
