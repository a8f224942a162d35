// Atlas files: pages, picture entries, lookups by path and the files of the atlas folder.
#include "tests/Tarnex/Graphics/GraphicsTestSupport.h"

#include "Tarnex/src/Resource/ImageAtlas.h"

using namespace Tarnex;
using namespace gfxtest;

namespace
{
class ImageAtlasTest : public ::testing::Test
{
protected:
    // The body runs after the members are initialised, so the logger already exists when the
    // provider receives it.
    ImageAtlasTest() { fileSystem.SetProvider(std::make_shared<POSIXFileProvider>(logger)); }

    // Writes the XML to a real file and reads it through the engine's file system. The folder
    // given to LoadAtlas is independent of where the XML lies; it becomes the prefix of the page
    // texture paths.
    void Load(const std::string& name, const std::string& xml)
    {
        work.Dir().Write(name, xml);
        auto stream = fileSystem.Open(Path(Utf8ToWideString(name)), kStreamRead);
        // A fatal failure ends this helper but not the test that called it.
        ASSERT_TRUE(stream);
        atlas.LoadAtlas(Path(u"gfx_atlas"), *stream, logger.get());
    }

    iotest::WorkingFolder work;
    std::shared_ptr<Logger> logger = std::make_shared<Logger>();
    FileSystem fileSystem;
    ImageAtlas atlas;
};

// Mixes good and incomplete elements: an image without a width, one without a path, a page without
// a name, and a page under another element name.
const char* kFirst = R"(<atlas>
  <page name="Atlas0.png">
    <image path="gfx/ui/OK.png" x="0" y="64" w="32" h="32"/>
    <image path="gfx/a.png" x="1" y="2" h="3"/>
    <image x="5" y="5" w="5" h="5"/>
  </page>
  <page>
    <image path="gfx/orphan.png" x="0" y="0" w="8" h="8"/>
  </page>
  <sheet name="atlas1.png"/>
</atlas>)";

// Other element names throughout, so pages and pictures have to be recognised by their place in
// the tree. Its gfx/a.jpg repeats gfx/a once the extension is dropped.
const char* kSecond = R"(<root>
  <p name="atlas2.png"><i path="gfx/a.jpg" x="9" y="9" w="9" h="9"/><i path="gfx/b.png" x="q" w="4"/></p>
</root>)";
} // namespace

TEST_F(ImageAtlasTest, PagesAndEntriesAcrossFiles)
{
    Load("one.xml", kFirst);
    Load("two.xml", kSecond);
    // Page numbers run on across files: two named pages from the first file and one from the
    // second. The nameless page takes no number.
    ASSERT_EQ(atlas.Pages().size(), 3u);
    EXPECT_EQ(atlas.Pages()[0].name, "Atlas0.png");
    // The page keeps its name as written, while the texture path is in lower case.
    EXPECT_EQ(atlas.Pages()[0].texturePath.Text(), u"gfx_atlas/atlas0.png");
    EXPECT_EQ(atlas.Pages()[1].name, "atlas1.png");
    EXPECT_EQ(atlas.Pages()[2].name, "atlas2.png");
    // The two files list six pictures between them, of which four are counted.
    EXPECT_EQ(atlas.EntryCount(), 4u);

    struct Case
    {
        const char16_t* path;
        bool found;
        int page, x, y, w, h;
    };
    const Case cases[] = {
        {u"gfx/ui/ok", true, 0, 0, 64, 32, 32},
        // The first file read wins over a later one listing the same picture.
        {u"gfx/a", true, 0, 1, 2, 0, 3},
        // Non-numeric coordinates count as 0.
        {u"gfx/b", true, 2, 0, 0, 4, 0},
        {u"gfx/ui/ok.png", false, 0, 0, 0, 0, 0},
        {u"gfx/orphan", false, 0, 0, 0, 0, 0},
        {u"gfx/missing", false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Lookups use the path without its extension, which is why gfx/ui/ok is found and
        // gfx/ui/ok.png is not.
        std::optional<AtlasMatch> m = atlas.Find(Path(c.path));
        ASSERT_EQ(m.has_value(), c.found) << WideToUtf8String(c.path);
        if (!m)
            continue;
        EXPECT_EQ(m->entry.page, c.page) << WideToUtf8String(c.path);
        EXPECT_EQ(m->entry.x, c.x) << WideToUtf8String(c.path);
        EXPECT_EQ(m->entry.y, c.y) << WideToUtf8String(c.path);
        EXPECT_EQ(m->entry.w, c.w) << WideToUtf8String(c.path);
        EXPECT_EQ(m->entry.h, c.h) << WideToUtf8String(c.path);
        EXPECT_EQ(m->page.name, atlas.Pages()[size_t(c.page)].name);
    }
    // Incomplete entries and missed lookups are ordinary here and must not raise a warning.
    for (const auto& [level, text] : logger->lines)
        EXPECT_LT(level, kLogWarning) << WideToUtf8String(text);
}

TEST_F(ImageAtlasTest, MalformedFileIsLoggedAndAddsNothing)
{
    // The closing atlas tag is missing. The page and its picture come before the error, yet
    // neither may be left behind in the atlas.
    Load("bad.xml", R"(<atlas><page name="p.png"><image path="x.png" w="1"/></page>)");
    EXPECT_EQ(logger->Count("LoadAtlas - "), 1);
    EXPECT_TRUE(atlas.Pages().empty());
    EXPECT_EQ(atlas.EntryCount(), 0u);

    Load("empty.xml", "");
    Load("bare.xml", "<?xml version=\"1.0\"?>");
    EXPECT_TRUE(atlas.Pages().empty());
}

TEST_F(ImageAtlasTest, EngineReadsEveryAtlasFileOfTheFolder)
{
    work.Dir().Write("gfx_atlas/one.xml", kFirst);
    work.Dir().Write("gfx_atlas/two.xml", kSecond);
    // Well-formed atlas text under another extension: if it were read, the count below would be 4
    // instead of 3.
    work.Dir().Write("gfx_atlas/notes.txt", "<atlas><page name=\"x.png\"/></atlas>");
    auto fs = std::make_shared<FileSystem>();
    fs->SetProvider(std::make_shared<POSIXFileProvider>(logger));

    // Three separate engines share one file system, so what one of them loads cannot show up in
    // another.
    EngineGraphics off(logger, nullptr, fs, nullptr, nullptr);
    off.InitGraphics();
    off.Images().SetAtlasesEnabled(false);
    off.Images().LoadAtlases();
    EXPECT_TRUE(off.Images().Atlas().Pages().empty());

    EngineGraphics on(logger, nullptr, fs, nullptr, nullptr);
    on.InitGraphics();
    on.Images().LoadAtlases();
    EXPECT_EQ(on.Images().Atlas().Pages().size(), 3u);
    EXPECT_TRUE(on.Images().Atlas().Find(Path(u"gfx/ui/ok")));

    EngineGraphics elsewhere(logger, nullptr, fs, nullptr, nullptr);
    elsewhere.InitGraphics();
    // No such folder was written, so loading has to end quietly with no pages.
    elsewhere.Images().SetAtlasFolder(u"other_atlas");
    elsewhere.Images().LoadAtlases();
    EXPECT_TRUE(elsewhere.Images().Atlas().Pages().empty());
}
