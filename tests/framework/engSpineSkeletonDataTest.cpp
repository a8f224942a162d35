// Skeleton data as a framework resource: names with and without a folder and ".json", pictures
// beside the skeleton, atlases, the failures that are logged, and the runtime's callbacks.
#include "framework/engSpineSkeletonData.h"
#include "Tarnex/libs/skeleton/Atlas.h"
#include "Tarnex/libs/skeleton/MeshAttachment.h"
#include "Tarnex/libs/skeleton/RegionAttachment.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "framework/engImage.h"
#include "framework/engSpineRuntime.h"
#include "tests/framework/SpineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace
{
// Checks how skeleton data is named, read, turned into instances and given back, using a fixture
// that writes the files, records the names of the pictures created and hears the log. Load settles
// the stored name and whether the file is there; Precache does the reading, and CreateInstance
// precaches on demand when that has not happened yet. Pictures come either from an atlas beside
// the skeleton or from one file per attachment, and GetAtlasUsed tells which way was taken. The
// last test calls the runtime's callbacks directly, without any skeleton data.
bool Created(const FakeImageEngine& engine, const std::u16string& name)
{
    return std::find(engine.created.begin(), engine.created.end(), name) != engine.created.end();
}
} // namespace

using SpineSkeletonDataTest = SpineFixture;

TEST_F(SpineSkeletonDataTest, NamesLoseTheirJsonEndingAndAreLoadedWhenTheFileExists)
{
    // The contents are an empty object, not a usable skeleton, which is enough here because Load
    // looks for the file and does not parse it.
    WriteFile("hero/hero.json", "{}");
    WriteFile("solo.json", "{}");
    struct Case
    {
        const char* given;
        const char16_t* stored;
        bool loaded;
    };
    // One ending is taken off, not two: "hero/hero.json.json" is stored as "hero/hero.json", and
    // the file looked for is then hero/hero.json.json, which was not written. The stored name is
    // set even when Load returns false.
    const Case cases[] = {
        {"hero/hero.json", u"hero/hero", true},
        {"hero/hero", u"hero/hero", true},
        {"solo.json", u"solo", true},
        {"solo", u"solo", true},
        {"hero/missing.json", u"hero/missing", false},
        {"hero/hero.json.json", u"hero/hero.json", false},
    };
    for (const Case& c : cases)
    {
        engSpineSkeletonData data;
        EXPECT_EQ(data.Load(c.given), c.loaded) << c.given;
        EXPECT_EQ(data.GetPath(), c.stored) << c.given;
        EXPECT_FALSE(data.IsPrecached()) << "no file is read before it is precached: " << c.given;
    }
    // A name that leaves the data folders is refused with a warning.
    engSpineSkeletonData outside;
    // The path climbs out with "..", so it is refused before the question of whether a file exists
    // matters, and the warning quotes the name as it was given.
    EXPECT_FALSE(outside.Load("../hero/hero"));
    EXPECT_TRUE(
        HeardText(engLogWarning, u"Refused skeleton name '../hero/hero': not a relative path inside the data folders"));
}

TEST_F(SpineSkeletonDataTest, AttachmentPicturesLieBesideTheSkeleton)
{
    // In a folder the pictures are its files; a name without a folder is taken as the folder.
    const std::pair<const char*, const char*> names[] = {{"hero/hero", "hero"}, {"hero", "hero"}, {"a/b/hero", "a/b"}};
    for (const auto& [name, folder] : names)
    {
        // The first two names both expect pictures in "hero", so names left from the round before
        // would satisfy the checks below without anything having been created.
        engine.created.clear();
        engSpineSkeletonData data;
        std::unique_ptr<engSpineInstance> instance = HeroInstance(data, name);
        ASSERT_NE(instance, nullptr) << name;
        // No .atlas file was written, so each attachment has to find its own picture.
        EXPECT_EQ(data.GetAtlasUsed(), 0);
        const std::u16string wideFolder = Utf8ToWideString(folder);
        EXPECT_TRUE(Created(engine, wideFolder + u"/head")) << name;
        EXPECT_TRUE(Created(engine, wideFolder + u"/cape")) << name;
        EXPECT_TRUE(Created(engine, wideFolder + u"/tail")) << name;
    }

    // The pictures' sizes are the regions' sizes, and the texture spans the whole picture.
    engSpineSkeletonData data;
    // The instance is a temporary that is gone after this line. The skeleton read below stays
    // because data itself holds it.
    ASSERT_NE(HeroInstance(data), nullptr);
    const Skel::SkeletonData& skeleton = *data.GetSkeletonData();
    const auto* head =
        dynamic_cast<const Skel::RegionAttachment*>(skeleton.defaultSkin->GetAttachment(0, "head").get());
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->regionWidth, 32);
    EXPECT_EQ(head->regionOriginalHeight, 16);
    // Four u, v pairs, one per corner: (0,1), (0,0), (1,0), (1,1). Without an atlas there is no
    // sub-rectangle, so they reach from 0 to 1 both ways.
    EXPECT_EQ(head->uvs, (std::array<float, 8>{0, 1, 0, 0, 1, 0, 1, 1}));
    // Without an atlas the attachment's renderer object leads straight to the picture. With an
    // atlas it is a region, and the picture hangs on the region's page.
    engImage* picture = engSpineRuntime::PictureOf(head->rendererObject);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetPath(), u"hero/head");
    EXPECT_TRUE(picture->IsPrecached());
    const auto* cape = dynamic_cast<const Skel::MeshAttachment*>(skeleton.defaultSkin->GetAttachment(1, "cape").get());
    ASSERT_NE(cape, nullptr);
    // The mesh's own coordinates run over its region, and here the region is the whole picture, so
    // mapping them into the texture changes nothing.
    EXPECT_EQ(cape->uvs, cape->regionUVs);
    EXPECT_EQ(cape->r, 1);
}

TEST_F(SpineSkeletonDataTest, MissingPictureOrBadFileIsLogged)
{
    // The skeleton uses head, cape and tail; cape is left out on purpose, so a single missing
    // picture has to fail the whole skeleton.
    WriteFile("hero/hero.json", spinetest::kHero);
    WritePicture("hero/head", 32, 16);
    WritePicture("hero/tail", 8, 8);
    engSpineSkeletonData data;
    // Load succeeds because the skeleton file exists. The missing picture shows up when Precache
    // builds the attachments.
    ASSERT_TRUE(data.Load("hero/hero"));
    EXPECT_FALSE(data.Precache());
    EXPECT_EQ(data.CreateInstance(), nullptr);
    EXPECT_TRUE(HeardText(engLogError, u"Spine: Can't load image hero/cape"));
    EXPECT_TRUE(HeardText(engLogError, u"Spine: Can't load skeleton hero/hero"));

    // This is well-formed JSON whose parent names a bone that is not in the list, so the failure
    // comes from the skeleton reader and not from the JSON syntax.
    WriteFile("bad/bad.json", R"({"bones": [{"name": "a", "parent": "b"}]})");
    engSpineSkeletonData bad;
    ASSERT_TRUE(bad.Load("bad/bad"));
    EXPECT_FALSE(bad.Precache());
    EXPECT_TRUE(HeardText(engLogError, u"Spine: Can't load skeleton bad/bad"));
    // The reason follows on a line of its own.
    EXPECT_TRUE(HeardText(engLogError, u"Spine: bad/bad.json: bone 'a' parent: bone 'b' not found"));

    // A skeleton file that does not exist fails without a message.
    heard.lines.clear();
    engSpineSkeletonData missing;
    // A false result from Load is the whole report of an absent file; the later Precache and
    // CreateInstance fail too, and the log must stay empty through all three calls.
    EXPECT_FALSE(missing.Load("none/none"));
    EXPECT_FALSE(missing.Precache());
    EXPECT_EQ(missing.CreateInstance(), nullptr);
    EXPECT_TRUE(heard.lines.empty());
}

TEST_F(SpineSkeletonDataTest, AtlasPagesComeThroughTheFrameworkImages)
{
    WriteFile("hero/hero.json", spinetest::kHero);
    WriteFile("hero/hero.atlas", "page hero.png\nsize 64 64\nregion head\n  bounds 0 0 32 16\n"
                                 "region cape\n  bounds 32 0 8 8\nregion tail\n  bounds 40 0 8 8\n");
    // The atlas text claims a page of 64 by 64 while the picture is 64 by 32, so the checks below
    // can tell which of the two sizes was used.
    WritePicture("hero/hero", 64, 32);
    engSpineSkeletonData data;
    ASSERT_TRUE(data.Load("hero/hero.json"));
    // There is no Precache call before this one: CreateInstance reads the skeleton and its atlas
    // itself.
    std::unique_ptr<engSpineInstance> instance(data.CreateInstance());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(data.GetAtlasUsed(), 1);
    EXPECT_TRUE(Created(engine, u"hero/hero"));
    EXPECT_FALSE(Created(engine, u"hero/head"));

    // The page takes the picture's size, so the region's texture coordinates follow it.
    const auto* head = dynamic_cast<const Skel::RegionAttachment*>(
        data.GetSkeletonData()->defaultSkin->GetAttachment(0, "head").get());
    ASSERT_NE(head, nullptr);
    const auto* region = static_cast<const Skel::AtlasRegion*>(head->rendererObject.get());
    EXPECT_EQ(region->page->height, 32);
    // The head region ends at y = 16, and 16 / 32 = 0.5. Had the atlas text's height been kept, it
    // would be 16 / 64 = 0.25.
    EXPECT_FLOAT_EQ(region->v2, 0.5f);

    // Every triangle is drawn with the page's picture.
    instance->Update(0);
    // Asserted first because the loop below would pass without checking anything if there were no
    // triangles.
    ASSERT_FALSE(instance->GetWorldTriangles().empty());
    const int32_t page = engSpineRuntime::PictureOf(region->page->rendererObject)->GetHandle();
    EXPECT_GE(page, 0);
    for (const engColoredTriangle& triangle : instance->GetWorldTriangles())
        EXPECT_EQ(triangle.image, page);

    // A damaged atlas is reported, and the skeleton is read with a picture per attachment.
    WriteFile("hero/hero.atlas", "region head\n");
    // These three pictures are what the skeleton falls back on. Without them Precache would fail
    // for a missing image, not recover from the atlas.
    WritePicture("hero/head", 32, 16);
    WritePicture("hero/cape", 8, 8);
    WritePicture("hero/tail", 8, 8);
    engSpineSkeletonData damaged;
    ASSERT_TRUE(damaged.Load("hero/hero"));
    EXPECT_TRUE(damaged.Precache());
    EXPECT_EQ(damaged.GetAtlasUsed(), 0);
    EXPECT_EQ(HeardStarting(engLogError, u"Spine: hero/hero.atlas: line 1: "), 1);
}

TEST_F(SpineSkeletonDataTest, UnloadGivesTheSkeletonBackAndAPrecacheReadsItAgain)
{
    engSpineSkeletonData data;
    std::unique_ptr<engSpineInstance> instance = HeroInstance(data);
    ASSERT_NE(instance, nullptr);
    // Holding this pointer keeps the first skeleton alive, so the one read later cannot land at
    // the same address and the comparison further down really tells two objects apart.
    const std::shared_ptr<Skel::SkeletonData> first = data.GetSkeletonData();
    data.Unload();
    EXPECT_FALSE(data.IsPrecached());
    EXPECT_EQ(data.GetSkeletonData(), nullptr);
    // An instance keeps what it uses.
    instance->Play("wave", true);
    instance->Update(0.5f);
    EXPECT_FALSE(instance->GetWorldTriangles().empty());

    ASSERT_TRUE(data.Precache());
    // Reading again builds a new skeleton; the one handed out before Unload is not brought back.
    EXPECT_NE(data.GetSkeletonData(), first);
    // Loading another name gives the old skeleton back first.
    WriteHero("other/other", "other");
    EXPECT_TRUE(data.Load("other/other"));
    EXPECT_FALSE(data.IsPrecached());
    ASSERT_TRUE(data.Precache());
    EXPECT_EQ(data.GetPath(), u"other/other");
}

TEST_F(SpineSkeletonDataTest, RuntimeCallbacksReadFilesAndPagePictures)
{
    // The length is given because the text has a zero byte inside; built from the bare literal,
    // the string would end after "two".
    WriteFile("notes.txt", std::string("two\0lines\n", 10));
    std::string contents = "old";
    EXPECT_TRUE(engSpineRuntime::ReadFile("notes.txt", contents));
    EXPECT_EQ(contents, std::string("two\0lines\n", 10));
    WriteFile("empty.txt", "");
    // The buffer still holds the earlier text here, so an empty file must replace it, not leave or
    // extend it.
    EXPECT_TRUE(engSpineRuntime::ReadFile("empty.txt", contents));
    EXPECT_EQ(contents, "");
    contents = "old";
    // A failed read empties the buffer as well, so the return value is what separates a missing
    // file from an empty one.
    EXPECT_FALSE(engSpineRuntime::ReadFile("missing.txt", contents));
    EXPECT_EQ(contents, "");

    Skel::AtlasPage page;
    WritePicture("pages/one", 128, 64);
    ASSERT_TRUE(engSpineRuntime::CreatePageTexture(page, "pages/one.png"));
    EXPECT_EQ(page.width, 128);
    EXPECT_EQ(page.height, 64);
    ASSERT_NE(page.rendererObject, nullptr);
    // The handle is taken now because the picture it is asked from is gone once the page lets go
    // of it below.
    const int32_t handle = engSpineRuntime::PictureOf(page.rendererObject)->GetHandle();
    EXPECT_EQ(engine.images.count(handle), 1u);
    // Disposing of the page releases its picture.
    page.rendererObject.reset();
    EXPECT_EQ(engine.images.count(handle), 0u);

    Skel::AtlasPage missing;
    EXPECT_FALSE(engSpineRuntime::CreatePageTexture(missing, "pages/none.png"));
    EXPECT_EQ(missing.rendererObject, nullptr);
}
