// The skeletal animation resource: its catalogue entry, the skeleton file path, lazy skeleton
// data, settings, name lists and skins, and the attachment loader's pictures and copies.
#include "Source/Game/render/SpineAttachmentLoader.h"
#include "Tarnex/libs/skeleton/RegionAttachment.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "framework/engImage.h"
#include "tests/Game/render/SpineTestSupport.h"

namespace
{
using spinetest::SpineFixture;
using Names = std::vector<std::string>;

// Covers the resource that entities share: it is built from a catalogue entry, works out the path
// of its skeleton file, and reads that file only when something first needs its contents.
// Settings, events and mixing come from the entry and are there without the skeleton; names of
// bones, slots, skins and animations need it. The last tests use the loaded data to build new
// skins and to copy attachments, and follow which pictures are shared, copied, loaded and
// unloaded.
class SpineAnimationTest : public SpineFixture
{
};

TEST_F(SpineAnimationTest, ACatalogueEntryReadsItsAttributesSettingsEventsAndMixing)
{
    // The trailing slash of the path is there on purpose: it must be trimmed before the file name
    // is joined on. The element's own name becomes the resource's name.
    Ref<SpineAnimation> r = Resource(R"(<dwarf path="spine/figure/" json="figure.json" scale="0.5" mirror="true"
        time_scale="2" for_speed="3.7" offset="4,-6">
      <settings>
        <walk time_scale="1.5" for_speed="2.5" offset="1,2"/>
        <setup ani="WALK" time_scale="3"/>
        <setup ani="attack" offset="7"/>
      </settings>
      <events><event name="hit" frame="12" for="attack"/><event name="land"/></events>
      <mixing time="0.4"><mix from="walk" to="idle"/><mix from="idle" to="walk"/></mixing>
    </dwarf>)");
    EXPECT_EQ(r->name.Text(), "dwarf");
    EXPECT_EQ(r->GetSkeletonPath(), "spine/figure/figure.json");
    EXPECT_TRUE(r->Exists());
    EXPECT_FLOAT_EQ(r->scale, 0.5f);
    EXPECT_TRUE(r->mirror);
    EXPECT_FLOAT_EQ(r->timeScale, 2.0f);
    EXPECT_FLOAT_EQ(r->forSpeed, 3.0f) << "the entry's for_speed is a whole number";
    EXPECT_EQ(r->offset, vec2f(4.0f, -6.0f));
    // "setup" with ani="WALK" shares the record of "walk" and, coming later, overwrites it.
    const SpineAnimation::AnimSettings walk = r->GetSettings(HashName("walk"));
    EXPECT_FLOAT_EQ(walk.timeScale, 3.0f);
    EXPECT_FLOAT_EQ(walk.forSpeed, 0.0f);
    EXPECT_FLOAT_EQ(walk.offsetX, 0.0f);
    // A single number in the offset is enough to set the y part.
    EXPECT_FLOAT_EQ(r->GetSettings(HashName("attack")).offsetY, 7.0f);
    ASSERT_EQ(r->events.size(), 2u);
    EXPECT_EQ(r->events[0].name, "hit");
    EXPECT_EQ(r->events[0].frame, 12);
    EXPECT_EQ(r->events[0].forAnimation, "attack");
    // An event without "for" gets an empty animation name, which means any animation.
    EXPECT_EQ(r->events[1].forAnimation, "");
    EXPECT_FALSE(r->mixAll);
    EXPECT_FLOAT_EQ(r->mixTime, 0.4f);
    ASSERT_EQ(r->mixPairs.size(), 2u);
    EXPECT_EQ(r->mixPairs[1].from, "idle");
    EXPECT_EQ(r->mixPairs[1].to, "walk");

    Ref<SpineAnimation> all = Figure(R"(<mixing all="true" time="0.1"><mix from="walk" to="idle"/></mixing>)");
    EXPECT_TRUE(all->mixAll);
    EXPECT_TRUE(all->mixPairs.empty()) << "mix children are ignored when every pair mixes";
    // Without a mixing element the mixing time is 0.2 s and no pairs are listed.
    Ref<SpineAnimation> none = Figure();
    EXPECT_TRUE(none->mixPairs.empty());
    EXPECT_FLOAT_EQ(none->mixTime, 0.2f);
    EXPECT_FLOAT_EQ(none->GetSettings(HashName("x")).forSpeed, 0.0f);
    Ref<SpineAnimation> fractions = Figure(R"(<settings><walk for_speed="2.5"/></settings>)");
    EXPECT_FLOAT_EQ(fractions->GetSettings(HashName("walk")).forSpeed, 2.5f) << "settings keep fractions";
}

TEST_F(SpineAnimationTest, SkeletonPathsFromEntriesAndBarePaths)
{
    struct Case
    {
        const char* description;
        // The folder the resource has before InitFromPath, so that a bare file name can be seen to
        // keep it.
        const char* previousFolder;
        const char* path;
        const char* folder;
        const char* json;
    };
    const Case cases[] = {
        {"backslashes become slashes", "", "spine\\figure\\figure.json", "spine/figure", "figure.json"},
        {"a path without a slash keeps the folder", "spine/figure", "figure.json", "spine/figure", "figure.json"},
        {"forward slashes", "", "spine/figure/other.json", "spine/figure", "other.json"},
    };
    for (const Case& c : cases)
    {
        Ref<SpineAnimation> r = Resource(std::string("<x path=\"") + c.previousFolder + "\"/>");
        // The path is split at its last slash into folder and file, and the file name also
        // replaces the resource's name.
        r->InitFromPath(c.path);
        EXPECT_EQ(r->GetFolder(), c.folder) << c.description;
        EXPECT_EQ(r->GetJson(), c.json) << c.description;
        EXPECT_EQ(r->name.Text(), c.json) << c.description;
    }
    // Trailing slashes go first, then trailing backslashes.
    Ref<SpineAnimation> trailing = Resource(R"(<x path="spine/figure\\//" json="figure.json"/>)");
    EXPECT_EQ(trailing->GetSkeletonPath(), "spine/figure/figure.json");
    EXPECT_TRUE(trailing->Exists());
    Ref<SpineAnimation> noFolder = Resource(R"(<x json="figure.json"/>)");
    // An empty folder still gets its slash, which makes a path that is not found.
    EXPECT_EQ(noFolder->GetSkeletonPath(), "/figure.json");
    EXPECT_FALSE(noFolder->Exists());
    EXPECT_FALSE(Resource(R"(<x path="spine/figure"/>)")->Exists()) << "an empty json";
    EXPECT_FALSE(Resource(R"(<x path="../spine/figure" json="figure.json"/>)")->Exists()) << "outside the data";
}

TEST_F(SpineAnimationTest, SkeletonDataLoadsOnceAndABrokenFileIsMissingForGood)
{
    Ref<SpineAnimation> r = Figure();
    EXPECT_FALSE(r->IsLoaded());
    // Asking for any of the names is what loads the skeleton; constructing the resource does not.
    EXPECT_EQ(r->GetAnimationNames(), (Names{"walk", "attack", "idle"}));
    EXPECT_TRUE(r->IsLoaded());
    EXPECT_EQ(r->GetBoneNames(), (Names{"root", "body", "arm", "head"}));
    EXPECT_EQ(r->GetSlotNames(), (Names{"body", "cloak", "arm", "hit", "Shield", "hat"}));
    EXPECT_EQ(r->GetSkinNames(), (Names{"default", "red"}));

    // The text "far" stands where a number is needed, so the file exists but can't be read as a
    // skeleton.
    dir.Write("spine/broken/broken.json", R"({"bones": [{"name": "a", "x": "far"}]})");
    Ref<SpineAnimation> broken = Resource(R"(<b path="spine/broken" json="broken.json"/>)");
    EXPECT_TRUE(broken->Exists());
    EXPECT_FALSE(broken->EnsureSkeletonData());
    // Exists first looks only for the file. A failed load is remembered, and from then on the
    // resource counts as missing.
    EXPECT_FALSE(broken->Exists());
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back().first, engLogError);
    // A good file is put in the broken one's place to show that the result is remembered and not
    // worked out again.
    dir.Write("spine/broken/broken.json", spinetest::kFigureJson);
    EXPECT_FALSE(broken->EnsureSkeletonData()) << "never tried again";
    EXPECT_TRUE(broken->GetAnimationNames().empty());
    EXPECT_EQ(Resource(R"(<m path="spine/none" json="none.json"/>)")->GetBoneNames(), Names{});
}

TEST_F(SpineAnimationTest, EachNameKeepsItsOwnSettingsRecordHoweverManyAreAdded)
{
    // Records added in any order, before and after the skeleton data is read, are each found again.
    Ref<SpineAnimation> r = Figure("");
    std::vector<std::string> names;
    // 17 and 40 share no factor, so i x 17 modulo 40 gives each of the 40 numbers once, in mixed
    // order: 0, 17, 34, 11 and so on.
    for (int i = 0; i < 40; ++i)
        names.push_back("anim" + std::to_string((i * 17) % 40));
    for (size_t i = 0; i < names.size(); ++i)
    {
        // Half the records are made before the skeleton is read and half after, so reading it must
        // neither drop nor reorder away the first twenty.
        if (i == 20)
        {
            ASSERT_TRUE(r->EnsureSkeletonData());
        }
        // GetSettings adds the record at the first request and returns a reference to write
        // through. The values start at 1, so a record newly made with zeros could not pass the
        // check below.
        r->GetSettings(HashName(names[i])).timeScale = static_cast<float>(i + 1);
    }
    ASSERT_EQ(r->GetAllSettings().size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_FLOAT_EQ(r->GetSettings(HashName(names[i])).timeScale, static_cast<float>(i + 1)) << names[i];
    EXPECT_EQ(r->GetAllSettings().size(), names.size()) << "found, not added again";
}

TEST_F(SpineAnimationTest, SettingsOfUnknownAnimationsAreAddedAndEventNamesAreListedOnce)
{
    Ref<SpineAnimation> r = Figure(R"(<events><event name="step"/><event name="shout"/><event name="step"/></events>)");
    EXPECT_EQ(r->GetAllSettings().size(), 0u);
    // "Run" and "RUN" hash alike and share a record, so with "swim" there are two records,
    // although the skeleton has neither animation.
    r->GetSettings(HashName("Run")).timeScale = 2.0f;
    EXPECT_FLOAT_EQ(r->GetSettings(HashName("RUN")).timeScale, 2.0f);
    r->GetSettings(HashName("swim"));
    EXPECT_EQ(r->GetAllSettings().size(), 2u);
    // The entry's events come first, with the second "step" left out, followed by those of the
    // skeleton that are not listed yet, here only "attack".
    EXPECT_EQ(r->GetEventNames(), (Names{"step", "shout", "attack"}));
    Ref<SpineAnimation> missing =
        Resource(R"(<m path="spine/none" json="none.json"><events><event name="a"/></events></m>)");
    EXPECT_EQ(missing->GetEventNames(), Names{"a"});
}

TEST_F(SpineAnimationTest, SkinsCopiedRegisteredAndRetextured)
{
    Ref<SpineAnimation> r = Figure();
    ASSERT_TRUE(r->EnsureSkeletonData());
    const std::shared_ptr<Skel::SkeletonData>& data = r->GetSkeletonData();
    const Skel::Skin* red = data->FindSkin("red").get();
    ASSERT_NE(red, nullptr);

    // The last two arguments ask for copies of the attachments and for the skin to be entered in
    // the skeleton's data. Only attachments with a picture can be copied, which is why one of the
    // two entries is left.
    SpineSkin copy = r->CreateSkin(red, "red_copy", "gfx/equip/gold", true, true);
    ASSERT_EQ(copy->GetEntries().size(), 1u) << "the bounding box is not copied";
    EXPECT_NE(copy->GetEntries()[0].attachment, red->GetEntries()[0].attachment);
    EXPECT_EQ(data->FindSkin("red_copy"), copy) << "registered skins are found by name";
    EXPECT_EQ(r->GetSkinNames().back(), "red_copy");
    engImage* gold = SpineAttachmentLoader::ImageOf(*copy->GetEntries()[0].attachment);
    ASSERT_NE(gold, nullptr);
    EXPECT_TRUE(gold->IsPrecached()) << "a copy loads its picture at once";
    const auto& region = static_cast<const Skel::RegionAttachment&>(*copy->GetEntries()[0].attachment);
    // The region's size in pixels is taken from the new picture, while the drawn width keeps the
    // source's 20 units, so a picture of another size does not resize the body.
    EXPECT_FLOAT_EQ(region.regionWidth, 32.0f);
    EXPECT_FLOAT_EQ(region.width, 20.0f);

    // Without copying, both entries are taken over, bounding box included, and they are the very
    // attachments of the source, so a change to one shows in both skins.
    SpineSkin shared = r->CreateSkin(red, "shared", "", false, false);
    EXPECT_EQ(shared->GetEntries().size(), 2u);
    EXPECT_EQ(shared->GetEntries()[0].attachment, red->GetEntries()[0].attachment);
    EXPECT_EQ(data->FindSkin("shared"), nullptr);
    // Takes the caller's pointer by reference and clears it, so it can't be used afterwards.
    FreeSpineSkin(shared);
    EXPECT_EQ(shared, nullptr);

    Skel::Skin* dressed = r->GetRetexturedSkin("gold_body", "red", "gfx/equip/gold");
    ASSERT_NE(dressed, nullptr);
    // The cache goes by the skin's name alone: a second request with another picture gets the skin
    // made first.
    EXPECT_EQ(r->GetRetexturedSkin("gold_body", "red", "gfx/equip/other"), dressed);
    EXPECT_EQ(r->GetSkinCache().size(), 1u);
    EXPECT_EQ(data->FindSkin("gold_body"), nullptr) << "cached skins stay out of the data";
    // An unknown source skin gives null.
    EXPECT_EQ(r->GetRetexturedSkin("silver", "no_such_skin", "x"), nullptr);

    const std::vector<Skel::Attachment*> attachments = SpineAnimation::GetSkinAttachments(data->defaultSkin.get(), 2);
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments[0]->GetName(), "arm");
}

TEST_F(SpineAnimationTest, AttachmentsGetAPictureEachAndCopiesOfTheirOwn)
{
    Ref<SpineAnimation> r = Figure();
    ASSERT_TRUE(r->EnsureSkeletonData());
    const Skel::Skin& skin = *r->GetSkeletonData()->defaultSkin;
    const auto& body = static_cast<const Skel::RegionAttachment&>(*skin.GetAttachment(0, "body"));
    engImage* picture = SpineAttachmentLoader::ImageOf(body);
    ASSERT_NE(picture, nullptr);
    // The picture's path is the skeleton's folder and the attachment's name.
    EXPECT_EQ(picture->GetPath(), u"spine/figure/body");
    EXPECT_FALSE(picture->IsPrecached()) << "pictures load when first drawn";
    EXPECT_FLOAT_EQ(body.regionWidth, 0.0f);
    // The corners span the whole picture from 0 to 1, because an attachment has a picture file to
    // itself and not a part of a larger sheet.
    EXPECT_EQ(body.uvs, (std::array<float, 8>{0, 1, 0, 0, 1, 0, 1, 1}));
    EXPECT_EQ(SpineAttachmentLoader::ImageOf(*skin.GetAttachment(3, "hit")), nullptr);

    // An empty path keeps the source's picture file, but the copy still gets an image object of
    // its own, so it can be loaded and unloaded apart from the original.
    std::shared_ptr<Skel::Attachment> copy = SpineAttachmentLoader::CopyAttachment(&body, "");
    ASSERT_NE(copy, nullptr);
    engImage* own = SpineAttachmentLoader::ImageOf(*copy);
    EXPECT_NE(own, picture);
    EXPECT_EQ(own->GetPath(), picture->GetPath());
    // A bounding box has no picture to replace and gives null, as does a null source.
    EXPECT_EQ(SpineAttachmentLoader::CopyAttachment(skin.GetAttachment(3, "hit").get(), "gfx/equip/gold"), nullptr);
    EXPECT_EQ(SpineAttachmentLoader::CopyAttachment(nullptr, ""), nullptr);
    // The copy is made all the same; only its picture stays unloaded, so callers can't take a copy
    // as proof of a picture.
    std::shared_ptr<Skel::Attachment> outside = SpineAttachmentLoader::CopyAttachment(&body, "../gfx/equip/gold");
    ASSERT_NE(outside, nullptr);
    EXPECT_FALSE(SpineAttachmentLoader::ImageOf(*outside)->IsPrecached()) << "a picture outside the data is refused";

    // The first call comes while this picture is not loaded and must do no harm: it still loads
    // afterwards, and the second call unloads it.
    r->UnloadImages();
    ASSERT_TRUE(picture->Precache());
    r->UnloadImages();
    EXPECT_FALSE(picture->IsPrecached());
}
} // namespace
