// The items editor's skin preview on the shipped preview dwarves: the body parts by sex, cloth
// and item as a table (hair under helmets, a body item in place of the cloth, the item skin from
// the skin table), the shield's body animations, a weapon in the hand by its kind, dwarves made
// once and re-dressed, and an item with nothing to show.
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Tarnex/libs/skeleton/Attachment.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "framework/engBaseObject.h"
#include "framework/engXml.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/framework/FileLayerEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
// Each test fills in the single selected item and the sex and cloth toggles, calls
// BuildSkinPreview and then inspects the skins, animations and child entities that it leaves in
// the editor. The skeletons are the real ones in the content folder, so the tests need the source
// tree, while pictures come from the fake engine.
class SkinPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        // Stored before the first ASSERT, because TearDown runs even when SetUp fails and would
        // otherwise change to an empty path.
        m_previous = std::filesystem::current_path();
        const char* source = std::getenv("QM_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        std::filesystem::current_path(std::filesystem::path(source) / "content");
        WorldEditor::SetOpenMod("");
        editor = new WorldEditor();
        // The first element has the helmet class and the second has no class. The table of parts
        // picks one of them for each row.
        ASSERT_TRUE(items.Parse(R"(<resources><resource name="cap" class="helmet"/><resource name="x"/></resources>)"));
        // These rows give the body and helmet items their skins. They are where the "torso" and
        // "lantern" parts in the expectations come from.
        editor->equipSkins = {{}, {"body", "iron", "iron"}, {"helmet", "green", "green"}};
        // The list gets its final size before the address is taken, since a later resize could
        // leave selectedResource dangling.
        editor->resources.resize(1);
        editor->selectedResource = &editor->resources[0];
    }
    void TearDown() override
    {
        editor = nullptr;
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }
    WorldEditor::ResourceData& Item() { return editor->resources[0]; }
    static WorldEditor::PropertyData Property(const char* name, const char* value)
    {
        WorldEditor::PropertyData p;
        p.name = name;
        p.value = value;
        return p;
    }
    // The attachment names of the front dwarf's combined skin.
    std::set<std::string> FrontParts() const
    {
        // A set, so that attachments of the same name in several slots count once and the order of
        // the entries does not matter.
        std::set<std::string> names;
        for (const SpineSkin& skin : editor->previewSkins)
            if (skin && skin->GetName() == "appeareanceSkin")
            {
                for (const Skel::Skin::Entry& entry : skin->GetEntries())
                    names.insert(entry.name);
                // Only the first skin of that name is read, which is the front dwarf's. With no
                // such skin the result stays empty.
                break;
            }
        return names;
    }

    // The engine's own file layer, which finds "gfx/Spine/..." in the folder "gfx/spine".
    FileLayerEngineOver<FakeImageEngine> engine;
    engXml items;
    Ref<WorldEditor> editor;

private:
    std::filesystem::path m_previous;
};

// Every row of the table expects these four parts, so each lists only what comes on top of them.
const std::set<std::string> kBody = {"leg", "arm", "body", "head"};

std::set<std::string> With(std::initializer_list<const char*> more)
{
    std::set<std::string> parts = kBody;
    for (const char* part : more)
        parts.insert(part);
    return parts;
}

// A helmet, by equip type or by class, removes the hair and brow but not the beard and mustache,
// unless hair_enable is set. A body item takes the place of the cloth even with the cloth toggle
// on.
TEST_F(SkinPreviewTest, TheBodyPartsFollowTheTogglesAndTheItem)
{
    const struct
    {
        const char* what;
        bool male;
        bool cloth;
        const char* equip;
        bool helmetClass;
        bool hairAllowed;
        std::set<std::string> parts;
    } cases[] = {
        {"male with cloth", true, true, "boots", false, false, With({"beard", "mustache", "hair", "brow", "cloth"})},
        {"male without cloth", true, false, "boots", false, false, With({"beard", "mustache", "hair", "brow"})},
        {"female without cloth: her body and hair", false, false, "boots", false, false, With({"hair", "hair_back"})},
        {"female with cloth", false, true, "boots", false, false, With({"hair", "hair_back", "cloth"})},
        {"a helmet hides the hair, the beard stays", true, true, "helmet", false, false,
         With({"beard", "mustache", "cloth", "lantern"})},
        {"a helmet class hides the hair too", false, true, "boots", true, false, With({"cloth"})},
        {"hair allowed under the helmet", true, true, "helmet", false, true,
         With({"beard", "mustache", "hair", "brow", "cloth", "lantern"})},
        {"a body item in place of the cloth", true, true, "body", false, false,
         With({"beard", "mustache", "hair", "brow", "torso"})},
    };
    for (const auto& c : cases)
    {
        WorldEditor::ResourceData& item = Item();
        item.equipType = c.equip;
        item.resourceElement =
            c.helmetClass ? items.GetRoot().GetFirstChild() : items.GetRoot().GetFirstChild().GetNext();
        // The same item serves all rows, so a hair_enable left from one row would change the next.
        item.properties.clear();
        if (c.hairAllowed)
            item.properties.push_back(Property("hair_enable", "true"));
        editor->showMale = c.male;
        editor->showCloth = c.cloth;
        editor->BuildSkinPreview();
        EXPECT_EQ(FrontParts(), c.parts) << c.what;
    }
}

// The dwarves are created by the first item that has something to show and then stay, with only
// their skins and animations changing. The test follows the same three pointers through a change
// of sex, a change of item and an emptied item.
TEST_F(SkinPreviewTest, DwarvesAreMadeOnceAndPlayTheirViewsAnimations)
{
    editor->BuildSkinPreview();
    // The item has neither an equip type nor a property yet.
    EXPECT_TRUE(editor->previewAnimations.empty()) << "an item with nothing to show leaves the dwarves as they are";
    EXPECT_EQ(Item().blockPart.previewImageIndex, 0);

    Item().equipType = "shield";
    editor->BuildSkinPreview();
    ASSERT_EQ(editor->previewAnimations.size(), 3u);
    // Kept to compare identities later: equal pointers mean that the dwarf was dressed again and
    // not replaced.
    const std::vector<SpineAnimationEntity*> made = {
        editor->previewAnimations[0].Get(), editor->previewAnimations[1].Get(), editor->previewAnimations[2].Get()};
    for (SpineAnimationEntity* dwarf : made)
        EXPECT_TRUE(dwarf->IsLoaded()) << "the shipped preview skeletons load";
    EXPECT_EQ(made[0]->GetAnimationName(), String("main_12(inventory)(shield)"));
    EXPECT_EQ(made[1]->GetAnimationName(), String("main_01(shield)"));
    // The climbing dwarf has no shield variant, so its animation name carries no suffix.
    EXPECT_EQ(made[2]->GetAnimationName(), String("rock-climbe_stay"));
    editor->showMale = false;
    editor->BuildSkinPreview();
    EXPECT_EQ(editor->previewAnimations[0].Get(), made[0]) << "re-dressed, not made anew";
    // The female's shield pose is built on main_01 and the male's on main_12(inventory), so her
    // name is not simply his with a prefix.
    EXPECT_EQ(made[0]->GetAnimationName(), String("female_main_01(shield)"));
    Item().equipType = "boots";
    editor->BuildSkinPreview();
    EXPECT_EQ(made[0]->GetAnimationName(), String("female_main_12(inventory)"));
    // Nothing to show now: the dwarves keep their look.
    Item().equipType.clear();
    editor->BuildSkinPreview();
    EXPECT_EQ(made[0]->GetAnimationName(), String("female_main_12(inventory)"));
}

// The dwarves are drawn by what their slots hold: the shipped preview skeletons name each body
// slot's attachment, so that a dressed dwarf holds its body, head and cloth (without those names no
// slot held anything and the running editor showed no dwarf at all).
TEST_F(SkinPreviewTest, TheDressedDwarvesHoldTheirBodyParts)
{
    Item().equipType = "boots";
    editor->BuildSkinPreview();
    // Stops here if a dwarf is missing, as the loop below indexes all three.
    ASSERT_EQ(editor->previewAnimations.size(), 3u);
    for (size_t v = 0; v < 3; ++v)
    {
        Skel::Skeleton* skeleton = editor->previewAnimations[v]->GetSkeleton();
        ASSERT_NE(skeleton, nullptr);
        std::set<std::string> held;
        // A slot may be empty, and only filled ones have a name to collect.
        for (const Skel::Slot& slot : skeleton->GetSlots())
            if (slot.GetAttachment())
                held.insert(slot.GetAttachment()->GetName());
        for (const char* part : {"leg", "arm", "body", "head", "cloth"})
            EXPECT_TRUE(held.count(part)) << "dwarf " << v << " holds no " << part;
    }
}

// The spine property names an entry of the animation list, idle the animation that the weapon
// plays, and pistol selects the hand slot and the dwarves' poses. Both rows work on the same
// dwarves, so the second also shows that the first weapon is taken away.
TEST_F(SkinPreviewTest, AWeaponIsHeldByItsKind)
{
    engXml animations;
    // The element's tag, musket, is the name that the item's spine property refers to.
    ASSERT_TRUE(animations.Parse(
        R"(<animations><musket path="gfx/spine/figure" json="figure.json" scale="0.5"/></animations>)"));
    WorldEditor::AnimationSpine musket;
    musket.Read(animations.GetRoot().GetFirstChild());
    editor->allAnimations = {musket};
    const struct
    {
        bool pistol;
        const char* slot;
        const char* front;
        const char* profile;
    } cases[] = {
        {true, "gun_pistole", "gun_shoot", "main_pistol"},
        {false, "gun_rifle", "rifle_shoot", "main_rifle"},
    };
    for (const auto& c : cases)
    {
        Item().properties = {Property("spine", "musket"), Property("idle", "idle")};
        // The value is empty: the presence of the property is what makes the weapon a pistol.
        if (c.pistol)
            Item().properties.push_back(Property("pistol", ""));
        editor->BuildSkinPreview();
        ASSERT_EQ(editor->previewAnimations.size(), 3u);
        SpineAnimationEntity& front = *editor->previewAnimations[0];
        ASSERT_EQ(front.GetChildren().size(), 1u) << "the earlier weapon is not kept";
        EXPECT_EQ(front.GetChildren()[0].name, c.slot);
        EXPECT_EQ(front.GetChildren()[0].child->GetAnimationName(), String("idle"));
        EXPECT_EQ(front.GetAnimationName(), String(c.front));
        EXPECT_EQ(editor->previewAnimations[1]->GetAnimationName(), String(c.profile));
    }
    // A weapon the animation list lacks leaves the hand empty.
    Item().properties = {Property("spine", "bow")};
    editor->BuildSkinPreview();
    EXPECT_TRUE(editor->previewAnimations[0]->GetChildren().empty());
    // With no weapon found, the front dwarf also leaves the rifle pose of the last row and returns
    // to the plain one.
    EXPECT_EQ(editor->previewAnimations[0]->GetAnimationName(), String("main_12(inventory)"));
}

// A property counts as set when its unset flag is off, whatever its value. The first dskin is
// therefore skipped for the second, and x is found although its value is empty.
TEST_F(SkinPreviewTest, SetPropertiesAreFoundByName)
{
    std::vector<WorldEditor::PropertyData> list = {Property("dskin", "a"), Property("dskin", "b"), Property("x", "")};
    list[0].unset = true;
    ASSERT_NE(WorldEditor::FindSetProperty(list, "dskin"), nullptr);
    EXPECT_EQ(WorldEditor::FindSetProperty(list, "dskin")->value, "b") << "the first that is set";
    // Comparing addresses shows that the result points into the list and is not a copy.
    EXPECT_EQ(WorldEditor::FindSetProperty(list, "x"), &list[2]);
    EXPECT_EQ(WorldEditor::FindSetProperty(list, "y"), nullptr);
    // The first two dwarves stand side by side, and the third is below, midway between them: (20 +
    // 180) / 2 = 100.
    EXPECT_EQ(WorldEditor::PreviewPlacement(0), vec2f(20.0f, 170.0f));
    EXPECT_EQ(WorldEditor::PreviewPlacement(1), vec2f(180.0f, 170.0f));
    EXPECT_EQ(WorldEditor::PreviewPlacement(2), vec2f(100.0f, 350.0f));
}
} // namespace
