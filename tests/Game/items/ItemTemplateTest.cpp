// Item templates: size forms, parameters and states given twice, the alignment word, sounds and
// parts, files that leave their folder, behaviour lists, and the media precache.
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemDrawer.h"
#include "Source/Game/items/ItemEntity.h"
#include "framework/engXml.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Fixture for templates read straight from a piece of XML, without an items file. The tests that
// need entities make a grid of their own.
class ItemTemplateTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="plank"/>)");
        // No test here uses a block; the one resource is there for the parts.
        Blocks("");
        LoadResourcesAndBlocks();
    }
    // Reads one template from its XML text. EXPECT is used because ASSERT works only in functions
    // that return nothing. The returned Ref holds the template, and the tests keep it as long as
    // entities made from it are in use.
    Ref<Item> Read(const std::string& xml)
    {
        engXml document;
        EXPECT_TRUE(document.Parse(xml.c_str())) << xml;
        Ref<Item> item(new Item());
        item->LoadFromXml(document.GetRoot());
        return item;
    }
};
} // namespace

TEST_F(ItemTemplateTest, SizeFormsCountSmallNumbersInCells)
{
    struct Case
    {
        const char* attribute;
        vec2f size;
    };
    // Each axis is judged by itself: 2 counts as two cells of 60 and gives 120, while 40 is taken
    // as it stands. A single number serves for both axes, and no attribute means one cell. With a
    // bare comma both axes are zero, and in "1,,4" the empty middle is passed over, so 4 becomes
    // the height, 240.
    const Case cases[] = {{R"(size="2,3")", {120, 180}}, {R"(size="40,2")", {40, 120}},
                          {R"(size="2")", {120, 120}},   {"", {60, 60}},
                          {R"(size=",")", {0, 0}},       {R"(size="1,,4")", {60, 240}}};
    for (const Case& c : cases)
        EXPECT_EQ(Read(std::string("<item name=\"a\" ") + c.attribute + "/>")->size, c.size) << c.attribute;
}

TEST_F(ItemTemplateTest, LaterParamsAndStatesReplaceEarlierOnes)
{
    // "open" is given three times: as a param with "1", then by two states. The states write their
    // animation into the same params, so the last one wins.
    Ref<Item> item = Read(R"(<item name="door" align="Down">
        <params><param name="open" value="1"/><param name="speed" value="2"/><param name="speed" value="3"/></params>
        <states><state name="open" ani="door_open" next_state="idle"/><state name="idle" ani="door_idle" loop="true"/>
                <state name="open" ani="door_open2" loop="true"/></states>
        <sounds><sound name="creak" play="door_creak" on_event="hinge"/></sounds>
        <parts complete="door_done"><part name="leaf" resource="plank"/><part name="frame" resource="nothing"/></parts>
      </item>)");
    EXPECT_EQ(std::string(item->GetParam(HashString("speed"))), "3");
    EXPECT_EQ(std::string(item->GetParam(HashString("open"))), "door_open2")
        << "a state's animation replaces the param";
    // The second "open" takes the first one's place, before "idle", and replaces it whole: it
    // loops, and the next state the first one named is gone instead of being carried over.
    const std::vector<Item::State> states = item->GetStates();
    ASSERT_EQ(states.size(), 2u) << "a state named again keeps its place";
    EXPECT_EQ(states[0].loop, 1);
    EXPECT_EQ(states[0].next.Hash(), HashString("").Hash()) << "the second reading has no next state";
    EXPECT_EQ(item->alignDown, 0) << "only the exact word aligns down";
    ASSERT_EQ(item->sounds.size(), 1u);
    EXPECT_EQ(std::string(item->sounds[0].onEvent), "hinge");
    EXPECT_EQ(std::string(item->partsComplete), "door_done");
    ASSERT_EQ(item->parts.size(), 2u);
    EXPECT_EQ(item->parts[0].resource, ResourceIndex("plank"));
    // A resource nobody defined becomes -1, but the part itself stays, so positions in the list
    // still match the XML.
    EXPECT_EQ(item->parts[1].resource, -1);
    EXPECT_EQ(Read(R"(<item align="down"/>)")->alignDown, 1);
}

TEST_F(ItemTemplateTest, FilesThatLeaveTheirFolderAreRefused)
{
    // Three ways out of the folder: a step up with a slash, an absolute path, and a step up with a
    // backslash. The two paths are left empty, and the image gets no entry at all.
    Ref<Item> item =
        Read(R"(<item file="../secret.png" layout="/etc/layout.xml"><images><image file="..\x.png"/></images></item>)");
    EXPECT_TRUE(item->imagePath.empty());
    EXPECT_TRUE(item->layout.empty());
    EXPECT_TRUE(item->images.empty());
    // A plain subfolder is no reason to refuse a path, so this one is kept as written.
    EXPECT_EQ(std::string(Read(R"(<item layout="ui/chest.xml"/>)")->layout), "ui/chest.xml");
}

TEST_F(ItemTemplateTest, BehaviourListsAreKeptAndOnlyRegisteredClassesAreMade)
{
    Ref<Item> item = Read(R"(<item name="nest" properties="device">
        <behaviours><b value="ResourceDropBehaviour"/><b value="NoSuchBehaviour"/></behaviours>
        <wrapper><b value="ResourceDropBehaviour"/></wrapper></item>)");
    // Reading keeps both names, the unknown one too. Whether a class exists is settled only when
    // an entity is instantiated.
    ASSERT_EQ(item->behaviours.GetDescriptors().size(), 2u);
    ASSERT_EQ(item->wrapper.GetDescriptors().size(), 1u);
    world.Create(6, 6);
    Ref<ItemEntity> entity = world.NewEntityForTemplate(item.Get());
    ASSERT_TRUE(entity);
    // Makes the behaviours from the lists. Those of the wrapper list go on a separate object,
    // whose transform becomes the parent of the entity's.
    entity->Instantiate();
    EXPECT_EQ(entity->GetBehaviours().size(), 1u) << "the unknown class is not made";
    Transform* parent = entity->GetTransform()->GetParent();
    ASSERT_NE(parent, nullptr) << "the wrapper list makes a parent";
    GameObject* wrapper = parent->GetOwner();
    EXPECT_EQ(wrapper->GetBehaviours().size(), 1u);
    // The entity is taken off its parent first, so that deleting the wrapper does not reach the
    // entity, which its Ref still holds.
    entity->GetTransform()->SetParent(nullptr);
    delete wrapper;
}

TEST_F(ItemTemplateTest, PrecacheLoadsTheFrameAnimationFirstAndGivesUpForGood)
{
    // Neither catalogue knows the names: the first missing medium disables the template.
    Ref<Item> both = Read(R"(<item animation="spin" spine="hero"/>)");
    // The failed attempt switches the template off for good. The next call therefore returns true:
    // it has nothing left to try, which is not the same as having loaded something.
    EXPECT_FALSE(both->Precache());
    EXPECT_EQ(both->precacheEnabled, 0);
    EXPECT_EQ(both->loadedSkeleton, nullptr) << "the skeleton is not tried while an animation is named";
    EXPECT_TRUE(both->Precache()) << "disabled: no further attempt";
    // An image file is not among the media Precache loads, so it succeeds without setting
    // precached.
    Ref<Item> plain = Read(R"(<item file="gfx/a.png"/>)");
    EXPECT_TRUE(plain->Precache());
    EXPECT_EQ(plain->precached, 0) << "nothing to load leaves the mark";

    // An entity whose template fails on its load stays unloaded until its template is set again;
    // entities of the template made later show without the media.
    world.Create(6, 6);
    Ref<Item> failing = Read(R"(<item spine="nobody"/>)");
    Ref<ItemEntity> entity = world.NewEntityForTemplate(failing.Get());
    ASSERT_TRUE(entity);
    // The first failure disables the template, yet the second call still says no, because the
    // entity remembers its own failure. An entity made afterwards has no such memory and meets a
    // disabled template, which counts as success. Setting the template again wipes the memory of
    // the first one.
    EXPECT_FALSE(entity->PrecacheMedia());
    EXPECT_FALSE(entity->PrecacheMedia());
    Ref<ItemEntity> later = world.NewEntityForTemplate(failing.Get());
    EXPECT_TRUE(later->PrecacheMedia());
    entity->SetItem(failing.Get());
    EXPECT_TRUE(entity->PrecacheMedia());
}

TEST_F(ItemTemplateTest, DrawersOfTwoTemplatesAtOneCellReplaceEachOthersPreview)
{
    world.Create(6, 6);
    Ref<Item> a = Read(R"(<item name="a"/>)");
    Ref<Item> b = Read(R"(<item name="b"/>)");
    // The cache is shared by all drawers and outlives them, so it is emptied at the start for the
    // count below, and at the end because its previews come from this test's world and templates.
    ItemDrawer::PreviewCache().clear();
    // 150 is the centre of cell 2 with cells of 60.
    ItemDrawer first(&world, a.Get(), vec2i(2, 2), vec2f(150.0f, 150.0f));
    first.Draw();
    ASSERT_NE(first.GetPreview(), nullptr);
    ItemEntity* made = first.GetPreview();
    // A new drawer that has never drawn finds the entity the first one made, so the preview
    // belongs to the cell and not to the drawer.
    ItemDrawer again(&world, a.Get(), vec2i(2, 2), vec2f(150.0f, 150.0f));
    again.Draw();
    EXPECT_EQ(again.GetPreview(), made) << "found again by its cell";
    // Same cell, other template: the entry is replaced rather than joined by a second one. The
    // pointer in made is not used after this, as its entry is gone.
    ItemDrawer other(&world, b.Get(), vec2i(2, 2), vec2f(150.0f, 150.0f));
    other.Draw();
    ASSERT_NE(other.GetPreview(), nullptr);
    EXPECT_EQ(other.GetPreview()->GetItem(), b.Get());
    EXPECT_EQ(ItemDrawer::PreviewCache().size(), 1u) << "the other template's preview left the cache";
    ItemDrawer::PreviewCache().clear();
}

// A template preview without an entity runs the template's own precache and layout load first and
// draws nothing once that load is disabled.
TEST_F(ItemTemplateTest, ATemplatePreviewLoadsTheTemplateFirst)
{
    world.Create(4, 4);
    // No template at all is accepted and draws nothing.
    ItemEntity::DrawTemplatePreview(nullptr, 10.0f, 10.0f);
    Ref<Item> missing = Read(R"(<item name="ghost" animation="no_such_animation"/>)");
    ItemEntity::DrawTemplatePreview(missing.Get(), 90.0f, 90.0f);
    EXPECT_EQ(missing->precacheEnabled, 0) << "the missing animation disabled the template";
    // Drawn once more with the template already disabled, which must pass quietly.
    ItemEntity::DrawTemplatePreview(missing.Get(), 90.0f, 90.0f);

    Ref<Item> panel = Read(R"(<item name="panel" layout="layouts/no_such_panel.xml"/>)");
    ItemEntity::DrawTemplatePreview(panel.Get(), 90.0f, 90.0f);
    // The layout object exists even though its file does not, and its size stays zero. That object
    // is what marks the load as done.
    EXPECT_NE(panel->GetLoadedLayout(), nullptr) << "made once, so that later previews do not try again";
    EXPECT_EQ(panel->layoutSize, vec2f(0.0f, 0.0f));
}
