// The text atlas: pages and regions, their texture coordinates, the texture callback, attachments
// made from regions, and refusal of bad atlases.
#include "tests/Tarnex/skeleton/SkeletonTestSupport.h"

#include "Tarnex/libs/skeleton/Atlas.h"
#include "Tarnex/libs/skeleton/AtlasAttachmentLoader.h"
#include "Tarnex/libs/skeleton/SkeletonPaths.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "tests/support/TextForms.h"

#include <gtest/gtest.h>

using namespace Skel;

namespace
{
// Parses atlases given as text and checks the regions, texture coordinates, attachments and error
// messages that come out. Textures supplies the picture callback: it refuses hero.png and accepts
// the rest, so this one atlas shows both the size written in the text and the size a loaded
// picture brings. The text has 14 lines, counting the comment and the blank one, and the tests of
// line numbers and coordinates depend on its exact layout.
const char* const kAtlas = R"(# the hero's pictures
page hero.png
size 256 128
region head
  bounds 0 0 64 32
region arm
  bounds 64 0 16 48
  rotated 1
  original 50 20
  offset 1 2

page fx/sparks.png
region spark
  bounds 8 8 8 8
)";

// Gives every picture a size of 32 x 16 except hero.png, which it cannot load.
struct Textures
{
    // Every path asked for, in order, including those of pictures that fail.
    std::vector<std::string> paths;
    // Counts the renderer objects that have been destroyed.
    int released = 0;

    // The callback and the deleters it hands out keep a pointer to this object, so it must outlive
    // every atlas loaded through it. The tests declare it before the atlas for that reason.
    TextureLoader Loader()
    {
        return [this](AtlasPage& page, const std::string& path) {
            paths.push_back(path);
            // Fails before touching the page, which keeps its size from the text and has no
            // renderer object.
            if (page.name == "hero.png")
                return false;
            page.width = 32;
            page.height = 16;
            // A shared_ptr<void> cannot delete its object by itself, so the deleter casts back to
            // the int that was allocated and counts the release.
            page.rendererObject = std::shared_ptr<void>(new int(7), [this](void* p) {
                ++released;
                delete static_cast<int*>(p);
            });
            return true;
        };
    }
};
} // namespace

TEST(AtlasTest, AByteOrderMarkAndWindowsLineEndsReadAsThePlainForm)
{
    // Each region as "page:name x y w h rotate originalWidth originalHeight offsetX offsetY".
    const auto summary = [](const Atlas& atlas) {
        std::vector<std::string> out;
        for (const AtlasRegion& r : atlas.GetRegions())
            out.push_back(r.page->name + ":" + r.name + " " + std::to_string(r.x) + " " + std::to_string(r.y) + " " +
                          std::to_string(r.packedWidth) + " " + std::to_string(r.packedHeight) + " " +
                          std::to_string(r.rotate) + " " + std::to_string(r.originalWidth) + " " +
                          std::to_string(r.originalHeight) + " " + std::to_string(r.offsetX) + " " +
                          std::to_string(r.offsetY));
        return out;
    };
    // The head gives no original size or offset, so these become its packed size and 0. The arm's
    // packed size stays 16 x 48 as stored, while its original size of 50 x 20 is that of the
    // upright picture.
    const std::vector<std::string> expected = {"hero.png:head 0 0 64 32 0 64 32 0 0",
                                               "hero.png:arm 64 0 16 48 1 50 20 1 2",
                                               "fx/sparks.png:spark 8 8 8 8 0 8 8 0 0"};
    for (const testsupport::TextForm& form : testsupport::TextForms(kAtlas))
    {
        std::string error;
        // Without a texture callback the pages are still parsed. The second page then has no known
        // size, and its region is accepted all the same.
        std::shared_ptr<Atlas> atlas = Atlas::Parse(form.bytes, "chars", nullptr, error);
        ASSERT_TRUE(atlas) << form.name << ": " << error;
        EXPECT_EQ(summary(*atlas), expected) << form.name;

        // A line that cannot be read is named by the same number in every form.
        EXPECT_FALSE(
            Atlas::Parse(form.bytes + (form.bytes.find('\r') != std::string::npos ? "strange\r\n" : "strange\n"),
                         "chars", nullptr, error));
        // The added line follows the 14 of kAtlas. A line end of two characters that counted twice
        // would give a higher number.
        EXPECT_EQ(error, "line 15: unknown line 'strange'") << form.name;
    }
}

TEST(AtlasTest, PagesRegionsAndTextureCoordinates)
{
    Textures textures;
    std::string error;
    std::shared_ptr<Atlas> atlas = Atlas::Parse(kAtlas, "chars", textures.Loader(), error);
    ASSERT_TRUE(atlas) << error;
    // The page names are joined to the folder given to Parse, and the failed picture was asked for
    // too.
    EXPECT_EQ(textures.paths, (std::vector<std::string>{"chars/hero.png", "chars/fx/sparks.png"}));
    ASSERT_EQ(atlas->GetPages().size(), 2u);
    const AtlasPage& hero = *atlas->GetPages()[0];
    // The picture failed: no renderer object, the size the atlas gives.
    EXPECT_FALSE(hero.rendererObject);
    EXPECT_EQ(hero.width, 256);
    EXPECT_EQ(atlas->GetPages()[1]->width, 32);
    EXPECT_TRUE(atlas->GetPages()[1]->rendererObject);

    const AtlasRegion* head = atlas->FindRegion("head");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->page, &hero);
    // 64 / 256 and 32 / 128 are both 0.25, using the size from the text because hero.png did not
    // load.
    EXPECT_FLOAT_EQ(head->u2, 0.25f);
    EXPECT_FLOAT_EQ(head->v2, 0.25f);
    EXPECT_EQ(head->originalWidth, 64);
    EXPECT_EQ(head->originalHeight, 32);

    // Stored turned: 16 x 48 on the page is a picture 48 wide and 16 high.
    const AtlasRegion* arm = atlas->FindRegion("arm");
    ASSERT_TRUE(arm);
    EXPECT_TRUE(arm->rotate);
    EXPECT_EQ(arm->width, 48);
    EXPECT_EQ(arm->height, 16);
    // Texture coordinates follow the rectangle as stored, 16 x 48, not the upright size: u runs
    // from 64 / 256 to (64 + 16) / 256 and v ends at 48 / 128.
    EXPECT_FLOAT_EQ(arm->u, 0.25f);
    EXPECT_FLOAT_EQ(arm->u2, 80 / 256.0f);
    EXPECT_FLOAT_EQ(arm->v2, 48 / 128.0f);
    EXPECT_EQ(arm->originalWidth, 50);
    EXPECT_EQ(arm->offsetY, 2);

    const AtlasRegion* spark = atlas->FindRegion("spark");
    ASSERT_TRUE(spark);
    // This page has no size line, so the 32 x 16 set by the callback is what counts: 8 / 32, 8 /
    // 16 and 16 / 16. The coordinates therefore have to be worked out after the picture is loaded.
    EXPECT_FLOAT_EQ(spark->u, 0.25f);
    EXPECT_FLOAT_EQ(spark->v, 0.5f);
    EXPECT_FLOAT_EQ(spark->v2, 1);
    EXPECT_EQ(atlas->FindRegion("leg"), nullptr);

    // Frees the pages, so hero and the region pointers above must not be used after this. Only the
    // spark page had a renderer object, hence a single release.
    atlas.reset();
    EXPECT_EQ(textures.released, 1);
}

TEST(AtlasTest, ReadFileLoadsPagesFromTheAtlasFolder)
{
    Textures textures;
    std::string error;
    // Knows a single path and reports failure for any other, so the test needs no files on disk.
    const FileReader files = [](const std::string& path, std::string& contents) {
        if (path != "data/fx/fx.atlas")
            return false;
        contents = "page sparks.png\nregion spark\nbounds 0 0 8 8\n";
        return true;
    };
    EXPECT_TRUE(Atlas::ReadFile("data/fx/fx.atlas", files, textures.Loader(), error)) << error;
    // The page path is built from the folder of the atlas file, data/fx, and not from the working
    // folder.
    EXPECT_EQ(textures.paths, std::vector<std::string>{"data/fx/sparks.png"});
    EXPECT_FALSE(Atlas::ReadFile("data/none.atlas", files, textures.Loader(), error));
    EXPECT_EQ(error, "cannot read data/none.atlas");
}

TEST(AtlasTest, AttachmentsTakeTheirRegion)
{
    Textures textures;
    std::string error;
    std::shared_ptr<Atlas> atlas = Atlas::Parse(kAtlas, "", textures.Loader(), error);
    ASSERT_TRUE(atlas) << error;
    AtlasAttachmentLoader loader(atlas);
    SkeletonReader reader(loader);
    // "arm" finds its region by its own name and "sleeve" through its path. The bounding box has
    // no picture, so it must load although the atlas has no region called "box".
    const auto data = reader.ReadText(R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
        "skins": [{"name": "default", "attachments": [
          {"slot": "s", "name": "arm", "width": 48, "height": 16},
          {"slot": "s", "name": "sleeve", "path": "arm", "type": "mesh", "vertices": [0, 0, 1, 0, 0, 1],
           "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2]},
          {"slot": "s", "name": "box", "type": "boundingbox", "vertices": [0, 0, 1, 0, 0, 1]}]}]})");
    ASSERT_TRUE(data) << reader.GetError();
    const AtlasRegion* arm = atlas->FindRegion("arm");
    const auto& region = static_cast<const RegionAttachment&>(*data->defaultSkin->GetAttachment(0, "arm"));
    // The renderer object of an attachment is the atlas region itself, which leads on to its page
    // and texture.
    EXPECT_EQ(region.rendererObject.get(), arm);
    // The upright width: the region is stored 16 wide but turned, so the attachment sees 48.
    EXPECT_FLOAT_EQ(region.regionWidth, 48);
    EXPECT_FLOAT_EQ(region.regionOriginalWidth, 50);
    EXPECT_FLOAT_EQ(region.regionOffsetX, 1);
    // Turned: the picture's bottom-left corner is the region's top-left on the page.
    EXPECT_FLOAT_EQ(region.uvs[0], arm->u);
    EXPECT_FLOAT_EQ(region.uvs[1], arm->v);

    // A mesh vertex at the picture's top-left (0, 0) is the top-right of the turned region.
    const auto& mesh = static_cast<const MeshAttachment&>(*data->defaultSkin->GetAttachment(0, "sleeve"));
    EXPECT_FLOAT_EQ(mesh.uvs[0], arm->u2);
    EXPECT_FLOAT_EQ(mesh.uvs[1], arm->v);
    EXPECT_FLOAT_EQ(mesh.uvs[4], arm->u); // picture (0, 1): bottom-left, at the region's top-left
    EXPECT_FLOAT_EQ(mesh.uvs[5], arm->v);

    // The attachments keep the atlas alive.
    const AtlasPage* page = arm->page;
    atlas.reset();
    // page is a plain pointer, so this read is valid only while something still owns the atlas
    // after the test gave up its own reference.
    EXPECT_EQ(page->name, "hero.png");

    // With no atlas every region lookup fails, which must end the whole read with an error that
    // names the region.
    AtlasAttachmentLoader lacking(nullptr);
    SkeletonReader lackingReader(lacking);
    EXPECT_FALSE(lackingReader.ReadText(R"({"bones": [{"name": "r"}], "slots": [{"name": "s", "bone": "r"}],
        "skins": [{"name": "default", "attachments": [{"slot": "s", "name": "leg", "width": 1, "height": 1}]}]})"));
    EXPECT_NE(lackingReader.GetError().find("region not found in the atlas: leg"), std::string::npos);
}

TEST(AtlasTest, RefusesBadAtlases)
{
    // error is a part of the expected message, so a case can check just the wording or the line
    // number as well.
    struct Bad
    {
        const char* what;
        const char* text;
        const char* error;
    };
    const Bad cases[] = {
        {"region before a page", "region a\nbounds 0 0 1 1\n", "line 1: region before the first page"},
        {"climbing page path", "page ../../secret.png\n", "relative path"},
        {"absolute page path", "page /tmp/x.png\n", "relative path"},
        {"region without bounds", "page p.png\nregion a\nregion b\nbounds 0 0 1 1\n",
         "line 2: region 'a' has no bounds"},
        {"three numbers", "page p.png\nregion a\nbounds 0 0 1\n", "line 3: bad values for 'bounds'"},
        {"negative number", "page p.png\nregion a\nbounds -1 0 1 1\n", "bad values"},
        {"huge number", "page p.png\nregion a\nbounds 0 0 99999999999999999999 1\n", "bad values"},
        {"text for a number", "page p.png\nregion a\nbounds 0 0 one 1\n", "bad values"},
        {"rotated 2", "page p.png\nregion a\nbounds 0 0 1 1\nrotated 2\n", "bad values for 'rotated'"},
        {"outside its page", "page p.png\nsize 16 16\nregion a\nbounds 10 0 8 8\n", "lies outside its page"},
        {"bigger than its original", "page p.png\nregion a\nbounds 0 0 8 8\noriginal 8 8\noffset 1 0\n",
         "does not fit its original size"},
        {"listed twice", "page p.png\nregion a\nbounds 0 0 1 1\nregion a\nbounds 0 0 1 1\n", "listed twice"},
        {"size after a region", "page p.png\nregion a\nbounds 0 0 1 1\nsize 4 4\n", "'size' must follow"},
        {"unknown line", "page p.png\nfilter linear\n", "unknown line 'filter'"},
    };
    for (const Bad& bad : cases)
    {
        SCOPED_TRACE(bad.what);
        // Declared inside the loop, so a message from one case cannot satisfy the next.
        std::string error;
        EXPECT_FALSE(Atlas::Parse(bad.text, "", nullptr, error));
        EXPECT_NE(error.find(bad.error), std::string::npos) << error;
    }
}

TEST(AtlasTest, SafeRelativePaths)
{
    // Only a whole ".." component is refused, so "a..b/c" passes. A backslash counts as a
    // separator like the slash, and a drive prefix, a control character and the empty path are
    // refused as well.
    const struct
    {
        const char* path;
        bool safe;
    } cases[] = {
        {"head.png", true},   {"parts/arm/left", true}, {"a..b/c", true},   {"..", false},      {"a/../../b", false},
        {"a\\..\\b", false},  {"/abs", false},          {"\\share", false}, {"C:stuff", false}, {"", false},
        {"tab\there", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeRelativePath(c.path), c.safe) << c.path;
    // An empty folder adds no slash, as "/a.png" would be an absolute path.
    EXPECT_EQ(JoinPath("", "a.png"), "a.png");
    EXPECT_EQ(JoinPath("hero", "a.png"), "hero/a.png");
    EXPECT_EQ(FolderOf("data/hero/hero.atlas"), "data/hero");
    // A file name without a folder gives the empty string, which JoinPath above turns back into a
    // plain page name.
    EXPECT_EQ(FolderOf("hero.atlas"), "");
}
