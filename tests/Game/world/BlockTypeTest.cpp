// Reading one block element: flags, draw layers, build masks, pictures, inheritance from the base,
// skeleton names, crash scripts, links; and the objects a block type carries.
#include "Source/Game/world/BlockType.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "framework/engImage.h"
#include "framework/engParticleEmitterRef.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

using worldtest::WorldDataTest;

namespace
{
// Reads single block elements into a BlockType and checks the fields, pictures, effects, scripts
// and objects that come out. Most tests use ReadBlock, which can take a base type and an id, so no
// full table is needed unless names must be resolved. Files that a block refers to have to be put
// in place before it is read, because reading already searches for them. Pictures get their
// textures later, in LoadImages. The object tests add a GameObjectManager and a few classes that
// XML can name.
class BlockTypeTest : public WorldDataTest
{
};

// Classes that the object tests create by name.
class TestBlockLamp : public GameObject
{
public:
    TestBlockLamp() : GameObject(String("lamp"), true, false) {}
};
class TestBlockGlow : public GameBehaviour
{
};
class TestBlockHum : public GameBehaviour
{
};
// These constants exist for their initialisers, which register the classes before any test runs.
// The strings are the names that the XML below uses.
[[maybe_unused]] const bool s_lampRegistered = GameObjectFactory::RegisterClass<TestBlockLamp>("TestBlockLamp");
[[maybe_unused]] const bool s_glowRegistered = GameBehaviourFactory::RegisterClass<TestBlockGlow>("TestBlockGlow");
[[maybe_unused]] const bool s_humRegistered = GameBehaviourFactory::RegisterClass<TestBlockHum>("TestBlockHum");

// Adds the object manager that object creation works with. It is made after the base set-up and
// deleted before the base tear-down, so it lives inside the lifetime of the test world.
class BlockObjectTest : public BlockTypeTest
{
protected:
    void SetUp() override
    {
        BlockTypeTest::SetUp();
        m_manager = new GameObjectManager();
    }
    void TearDown() override
    {
        // Asks for the current instance, which may be null; deleting null does nothing.
        delete GameObjectManager::InstanceIfExists();
        BlockTypeTest::TearDown();
    }
    // Gives the expected position in world units: cell (3, 4) with cell size s becomes (3.5 s, 4.5
    // s). The size is read from the object itself, so the tests do not fix a number.
    static vec2f CellCentre(const GameObject* object, vec2i cell)
    {
        const float size = static_cast<float>(object->GetTransform()->GetCellSize());
        return {cell.x * size + size / 2, cell.y * size + size / 2};
    }
    GameObjectManager* m_manager = nullptr;
};
} // namespace

// The word true counts in any mix of cases. For topneed a number other than 0 counts too, while
// crack="1" stays off.
TEST_F(BlockTypeTest, FlagsAreTrueOnlyForTheWordTrueAndTopneedAlsoForANumber)
{
    struct Case
    {
        const char* attributes;
        // The expected values of the three flags, in the order of this declaration; a flag that
        // the text does not mention is 0.
        uint8_t crack, topneed, through;
    } cases[] = {
        {R"(crack="TRUE")", 1, 0, 0},
        {R"(crack="1")", 0, 0, 0},
        {R"(crack="yes" through="True")", 0, 0, 1},
        {R"(topneed="1")", 0, 1, 0},
        {R"(topneed="true")", 0, 1, 0},
        {R"(topneed="0")", 0, 0, 0},
        {R"(topneed="no")", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        auto type = ReadBlock(std::string("<block name=\"b\" ") + c.attributes + "/>");
        EXPECT_EQ(type->crack, c.crack) << c.attributes;
        EXPECT_EQ(type->topneed, c.topneed) << c.attributes;
        EXPECT_EQ(type->through, c.through) << c.attributes;
        EXPECT_EQ(type->loaded, 1) << "every read marks the type loaded";
    }
}

// The number after front_a is added to 3, so front_a2 gives 5 and front_a12 gives 15. Case
// matters: Front and BACK fall back to normal. In xfront_a4 the layer is recognised inside the
// text, but its 4 is not added.
TEST_F(BlockTypeTest, DrawLayerCodes)
{
    struct Case
    {
        const char* text;
        int32_t code;
    } cases[] = {
        {"back", 0},       {"normal", 1}, {"front", 2}, {"top", 29},   {"front_a2", 5},  {"front_a", 3},
        {"front_a12", 15}, {"Front", 1},  {"BACK", 1},  {"middle", 1}, {"xfront_a4", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadBlock(std::string("<block draw_layer=\"") + c.text + "\"/>")->drawLayer, c.code) << c.text;
    EXPECT_EQ(ReadBlock("<block/>")->drawLayer, BlockType::kDrawNormal) << "missing attribute";
}

// In the digits, 0 and the letter x become -1, 1 and 8 become -2, and 2 and 9 stand for
// themselves. The named list is appended after them: none and unknown names give -1, any gives -2,
// and a block name gives its id.
TEST_F(BlockTypeTest, BuildMaskDigitsThenNamedBlocks)
{
    Resources("");
    Blocks(R"(<block name="stone"/><block name="dirt"/>)");
    // Names are looked up in the loaded table, where stone is 0 and dirt is 1; STONE shows that
    // case does not matter.
    LoadResourcesAndBlocks();
    auto type =
        ReadBlock(R"(<block build_mask="0182x9" build_mask_ex="none,any,dirt,nothing,STONE" build_mask_size="3"/>)");
    EXPECT_EQ(type->buildMask, (std::vector<int32_t>{-1, -2, -2, 2, -1, 9, -1, -2, 1, -1, 0}));
    // The size is kept as written and is not worked out from the eleven entries.
    EXPECT_EQ(type->buildMaskSize, 3);
}

// The plain name is tried first and may be missing, as in the first case. After that the numbers
// must follow without a gap: b4 is not found when b3 is missing, and b2 is not found when b1 is
// missing. Names with .png, .jpg or no ending are accepted.
TEST_F(BlockTypeTest, PictureVariantsStopAfterTheFirstMissingNumberFromTwoOn)
{
    struct Case
    {
        std::vector<std::u16string> files;
        size_t pictures;
    } cases[] = {
        {{u"gfx/b1.png"}, 1},
        {{u"gfx/b.png", u"gfx/b1.png", u"gfx/b2.jpg"}, 3},
        {{u"gfx/b.png", u"gfx/b2.png"}, 1},
        {{u"gfx/b", u"gfx/b1.png", u"gfx/b2.png", u"gfx/b4.png"}, 3},
        {{}, 0},
    };
    for (const Case& c : cases)
    {
        // The set of known files would otherwise grow from case to case and fill the gaps that a
        // later case needs.
        engine.existing.clear();
        for (const std::u16string& f : c.files)
            Exists(f);
        EXPECT_EQ(ReadBlock(R"(<block name="b" file="gfx/b"/>)")->GetImages().size(), c.pictures) << c.files.size();
    }
}

// Covers a path from the root, a step up at the start, steps up hidden in the middle and a drive
// letter.
TEST_F(BlockTypeTest, PictureNamesFromDataStayInsideTheDataFolders)
{
    for (const char* name : {"/etc/b", "../b", "gfx/../../b", "c:b"})
    {
        // The file is made known on purpose, so that an empty result comes from refusing the name
        // and not from a missing file.
        Exists(Utf8ToWideString(std::string(name) + ".png"));
        testsupport::CoreLogCapture capture;
        auto type = ReadBlock(std::string("<block name=\"b\" file=\"") + name + "\" corner=\"" + name + "\" atlas=\"" +
                              name + "\"/>");
        EXPECT_TRUE(type->GetImages().empty()) << name;
        EXPECT_TRUE(type->GetCornerImages().empty()) << name;
        EXPECT_EQ(type->GetAtlasImage(), nullptr) << name;
        // One warning for each of the three attributes: file, corner and atlas.
        EXPECT_EQ(capture.Count(CoreServices::kWarning), 3) << name;
    }
}

// The text %mod% becomes mods/castle in the picture, layer and atlas names. Variants and the
// numbered extra attribute end up in one list, so the order of that list is part of what is
// checked.
TEST_F(BlockTypeTest, ExtraPicturesLayersAndModFolders)
{
    for (const char16_t* f : {u"mods/castle/gfx/wall.png", u"mods/castle/gfx/wall1.png", u"mods/castle/gfx/extra.jpg",
                              u"mods/castle/gfx/moss.png", u"gfx/corner.png", u"gfx/corner1.png"})
        Exists(f);
    auto type = ReadBlock(R"(<block name="w" mod="castle" file="%mod%/gfx/wall" file1="%mod%/gfx/extra"
                                 corner="gfx/corner" atlas="%mod%/gfx/atlas">
        <file path="%mod%/gfx/listed"/>
        <layers count="2"><layer file="%mod%/gfx/moss" properties="light"/><layer file="gfx/none"/></layers>
    </block>)");
    // The listed file first (made whether or not it exists), then the variants, then file1.
    ASSERT_EQ(type->GetImages().size(), 4u);
    EXPECT_EQ(type->GetImages()[0]->GetPath(), u"mods/castle/gfx/listed");
    EXPECT_EQ(type->GetImages()[1]->GetPath(), u"mods/castle/gfx/wall");
    // Index 2, between the two checked here, is the variant wall1.
    EXPECT_EQ(type->GetImages()[3]->GetPath(), u"mods/castle/gfx/extra");
    EXPECT_EQ(type->GetSecondImage(), type->GetImages()[1].get());
    // Cleared after its picture has been added to the list.
    EXPECT_TRUE(type->file1.empty());
    EXPECT_EQ(type->atlasPath, "mods/castle/gfx/atlas");
    // No atlas file was made known, so the atlas picture object is made without looking for the
    // file.
    ASSERT_NE(type->GetAtlasImage(), nullptr);
    EXPECT_EQ(type->GetCornerImages().size(), 2u) << "corner names are not expanded";
    EXPECT_EQ(type->layerCount, 2);
    ASSERT_EQ(type->GetLayers().size(), 2u);
    EXPECT_EQ(type->GetLayers()[0].images.size(), 1u);
    EXPECT_EQ(type->GetLayers()[0].firstImage, type->GetLayers()[0].images[0].get());
    EXPECT_TRUE(type->GetLayers()[0].properties.Has(1, Prop_light));
    // A layer whose picture is not found stays in the list with no first image, so users of
    // firstImage must expect null.
    EXPECT_EQ(type->GetLayers()[1].firstImage, nullptr);
    // A block with fewer than two pictures has no second one.
    EXPECT_EQ(ReadBlock(R"(<block file="x"/>)")->GetSecondImage(), nullptr);
}

// A picture needs two entries in the test engine: AddPicture gives its size and Exists lets the
// search find its file.
TEST_F(BlockTypeTest, CornerPicturesByIndexAndTheirCount)
{
    engine.AddPicture(u"gfx/c", 20, 10);
    engine.AddPicture(u"gfx/c1", 30, 15);
    Exists(u"gfx/c.png");
    Exists(u"gfx/c1.png");
    auto type = ReadBlock(R"(<block corner="gfx/c"/>)");
    EXPECT_EQ(type->GetCornerImageCount(), 2);
    // The offset starts at a value that cannot be the answer, so the check for (0, 0) proves that
    // it was written.
    vec2f size, offset(5, 5), scale;
    type->LoadImages();
    EXPECT_EQ(type->GetCornerImage(1, size, offset, scale), type->GetCornerImages()[1].get());
    EXPECT_EQ(size, vec2f(30, 15));
    EXPECT_EQ(offset, vec2f(0, 0));
    EXPECT_EQ(scale, vec2f(1, 1));
    // An index outside the list answers nothing instead of reading past it.
    for (int32_t index : {-1, 2, 1000})
    {
        EXPECT_EQ(type->GetCornerImage(index, size, offset, scale), nullptr) << index;
        // The size is reset too, so a caller does not go on with the 30 by 15 of the previous
        // call.
        EXPECT_EQ(size, vec2f(0, 0)) << index;
    }
    // With an atlas picture the atlas answers for four corners.
    auto atlas = ReadBlock(R"(<block corner="gfx/c" atlas="gfx/atlas"/>)");
    // The count is 4 although the corner list holds two pictures, and index 3 is therefore valid
    // here.
    EXPECT_EQ(atlas->GetCornerImageCount(), 4);
    EXPECT_EQ(atlas->GetCornerImage(3, size, offset, scale), atlas->GetAtlasImage());
}

// The second LoadImages must make nothing new. The created list keeps the textures made so far,
// and images holds those still alive, so 2 in both means that neither a second set nor a leak came
// about.
TEST_F(BlockTypeTest, PicturesAreLoadedOnceAndReleasedOnUnload)
{
    engine.AddPicture(u"gfx/p", 8, 8);
    engine.AddPicture(u"gfx/p1", 8, 8);
    Exists(u"gfx/p.png");
    Exists(u"gfx/p1.png");
    auto type = ReadBlock(R"(<block file="gfx/p"/>)");
    EXPECT_FALSE(type->AreImagesLoaded());
    EXPECT_EQ(engine.created.size(), 0u) << "reading makes no textures";
    type->LoadImages();
    type->LoadImages();
    EXPECT_TRUE(type->AreImagesLoaded());
    EXPECT_EQ(engine.created.size(), 2u);
    EXPECT_EQ(engine.images.size(), 2u);
    type->UnloadImages();
    EXPECT_FALSE(type->AreImagesLoaded());
    EXPECT_EQ(engine.images.size(), 0u);
    // Unloading drops only the textures; the list stays and can be loaded again.
    EXPECT_EQ(type->GetImages().size(), 2u) << "the picture objects stay";
}

// Plain values such as extract and build are copied from the base when the element leaves them
// out. Properties are not copied: they are looked up in the base when asked for, and only one
// level up.
TEST_F(BlockTypeTest, AChildTakesItsBaseAsDefaultAndAsksItOneLevelUp)
{
    auto grand = ReadBlock(R"(<block name="g" properties="fall"/>)");
    // The base is passed as a bare pointer and asked again later, so it must live at least as long
    // as the types read from it.
    auto base = ReadBlock(R"(<block name="b" extract="2.5" build="3" properties="light,door"/>)", grand.get());
    auto child = ReadBlock(R"(<block name="c" properties="water"/>)", base.get());
    EXPECT_FLOAT_EQ(child->extract, 2.5f);
    // The base's 2.5 is added to the child's own value, here inherited as 2.5 as well.
    EXPECT_FLOAT_EQ(child->GetTotalExtract(), 5.0f);
    EXPECT_EQ(child->build, 3);
    EXPECT_EQ(child->GetBase(), base.get());
    EXPECT_TRUE(child->HasPropertyOrBase(Prop_light));
    EXPECT_TRUE(child->BaseHasProperty(Prop_door));
    EXPECT_FALSE(child->HasProperty(Prop_door));
    EXPECT_FALSE(child->HasPropertyOrBase(Prop_fall)) << "the base's base is not asked";
    EXPECT_TRUE(child->HasAnyPropertyOrBase({Prop_seed, Prop_plant, Prop_door}));
    EXPECT_FALSE(child->HasAnyPropertyOrBase({Prop_seed, Prop_fall}));
    // The count is one past the last property and must give no instead of reading outside the set.
    EXPECT_FALSE(child->HasProperty(kPropertyCount));
    EXPECT_FALSE(base->BaseHasProperty(Prop_door));

    auto own = ReadBlock(R"(<block extract="0.5" build="0"/>)", base.get());
    // Its own 0.5 plus the base's 2.5. The written build of 0 also holds against the base's 3, so
    // a written 0 is not taken for a missing value.
    EXPECT_FLOAT_EQ(own->GetTotalExtract(), 3.0f);
    EXPECT_EQ(own->build, 0);
    auto top = ReadBlock(R"(<block/>)");
    EXPECT_FLOAT_EQ(top->extract, 1.0f);
    // Without a base nothing is added to the default of 1.
    EXPECT_FLOAT_EQ(top->GetTotalExtract(), 1.0f);
    EXPECT_EQ(top->build, 0);
}

// The backslash in the spine attribute separates the skeleton from the animation, and an animation
// given this way wins over spine_ani. A skin without a separate spine_skin_mp is used for both
// fields.
TEST_F(BlockTypeTest, SkeletonNamesSkinsParamsAndSmallAttributes)
{
    auto type = ReadBlock(R"(<block name="statue" spine="guardian\idle" spine_ani="ignored" spine_skin="stone"
        category="map_obj" corner_type="every" effect="no_such_effect" effect1="none_either" effect_scale="1.5"
        effect_offset="0.5,-1" atlas_index="3" gameobject="TestBlockLamp">
        <params><param name="Radius" value="4"/><param name="colour" value="red"/></params>
    </block>)");
    EXPECT_EQ(type->spineAnimation, "idle");
    EXPECT_EQ(type->spineSkin, "stone");
    EXPECT_EQ(type->spineSkinMp, "stone");
    EXPECT_EQ(type->spineSkeleton, nullptr) << "no skeleton of that name";
    EXPECT_EQ(type->mapObject, 1);
    EXPECT_EQ(type->cornerType, BlockType::kCornerEvery);
    // No corner_group is written, so the group comes from the id. ReadBlock uses id 5 when none is
    // passed, which gives 105.
    EXPECT_EQ(type->cornerGroup, 105) << "id + 100";
    EXPECT_EQ(type->effect, "") << "cleared once its emitter was asked for";
    EXPECT_EQ(type->GetEffectEmitter(), nullptr);
    EXPECT_EQ(type->GetEffect1Emitter(), nullptr);
    EXPECT_FLOAT_EQ(type->effectScale, 1.5f);
    EXPECT_EQ(type->effectOffset, vec2f(0.5f, -1.0f));
    EXPECT_EQ(type->atlasIndex, 3);
    EXPECT_EQ(type->atlasElement, -1);
    EXPECT_EQ(type->gameObjectClass, "TestBlockLamp");
    // The parameter was written as Radius, so names are found without regard to case.
    EXPECT_EQ(type->Param(HashString("radius")), "4");
    EXPECT_EQ(type->Param(HashString("nothing")), "");
    // Two parameters were written and the look-up of an unknown name added a third, empty one.
    // Param therefore changes the map, which matters to code that is walking through params at the
    // same time.
    EXPECT_EQ(type->params.size(), 3u) << "a missing name is added";

    // The counterpart without a backslash: spine_ani is used and the second skin has its own
    // value. Every and Map_obj with a capital are not recognised, so case matters for these two
    // attributes.
    auto plain = ReadBlock(R"(<block spine="guardian" spine_ani="walk" spine_skin="a" spine_skin_mp="b"
        corner_type="Every" corner_group="7" category="Map_obj"/>)");
    EXPECT_EQ(plain->spineAnimation, "walk");
    EXPECT_EQ(plain->spineSkinMp, "b");
    EXPECT_EQ(plain->cornerType, BlockType::kCornerRandom);
    EXPECT_EQ(plain->cornerGroup, 7);
    EXPECT_EQ(plain->mapObject, 0);
}

// Both attributes name the same effect and must still give two emitters, so that one can run or be
// scaled without the other. The scale of 2 reaches only the second.
TEST_F(BlockTypeTest, ParticleEffectsAreMadeAndStarted)
{
    const char* const effect = R"(<Effect Name="block_sparks" LifeTime="0"><Shape Type="point"/>
        <ParticleSystem Name="dots" Texture="dot.png"><Life><Point x="0" y="10"/></Life>
        <Number><Point x="0" y="5"/></Number></ParticleSystem></Effect>)";
    // Written before the block is read, because the emitters are made during reading.
    dir.Write("gfx/particles/block_sparks.xml", effect);
    auto type = ReadBlock(R"(<block effect="block_sparks" effect1="block_sparks" effect_scale="2"/>)");
    ASSERT_NE(type->GetEffectEmitter(), nullptr);
    ASSERT_NE(type->GetEffect1Emitter(), nullptr);
    EXPECT_NE(type->GetEffectEmitter(), type->GetEffect1Emitter()) << "each its own instance";
    EXPECT_TRUE(type->GetEffectEmitter()->IsActive());
    EXPECT_TRUE(type->GetEffect1Emitter()->IsActive());
    EXPECT_EQ(type->GetEffect1Emitter()->GetScale(), vec2f(2, 2));
    EXPECT_EQ(type->GetEffectEmitter()->GetScale(), vec2f(1, 1));
    EXPECT_TRUE(type->effect.empty());
    type->UpdateEffects(0.5f);
    // The clock starts at 0 on creation, so a single update of 0.5 is the whole of it.
    EXPECT_FLOAT_EQ(type->GetEffectEmitter()->GetClock(), 0.5f);
}

// The element is found in any mix of cases, and when there are several the last one wins. A file
// that is missing from the scripts folder leaves the script empty without a warning; a path that
// leads out of the folder is refused with one.
TEST_F(BlockTypeTest, CrashScriptInlineOrFromTheScriptsFolder)
{
    dir.Write("scripts/crash.lua", "explode()");
    struct Case
    {
        const char* events;
        const char* script;
        int warnings;
    } cases[] = {
        {"<OnCrash>shake()</OnCrash>", "shake()", 0},
        {R"(<OnCrash script="crash.lua"/>)", "explode()", 0},
        {R"(<onCRASH>first()</onCRASH><Other>x</Other><OnCrash>second()</OnCrash>)", "second()", 0},
        {R"(<OnCrash script="missing.lua"/>)", "", 0},
        {R"(<OnCrash script="../crash.lua"/>)", "", 1},
        {R"(<OnCrash script="/etc/passwd"/>)", "", 1},
        {"<Other>x</Other>", "", 0},
    };
    for (const Case& c : cases)
    {
        // Made anew for every case, so a warning from an earlier script is not counted again.
        testsupport::CoreLogCapture capture;
        EXPECT_EQ(ReadBlock(std::string("<block><events>") + c.events + "</events></block>")->crashScript, c.script)
            << c.events;
        EXPECT_EQ(capture.Count(CoreServices::kWarning), c.warnings) << c.events;
    }
}

// The link works in both directions: the type points to the item, and the item records the id 9
// that was passed to ReadBlock. The item name matches without regard to case.
TEST_F(BlockTypeTest, ItemLinkRecordsTheBlockInTheItem)
{
    dir.Write("data/items.xml", R"(<items><item name="workbench"/></items>)");
    Resources("");
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    // Items have to be loaded before the block is read, since the name is looked up at that
    // moment.
    world.LoadItems(String("data/items.xml"));
    auto type = ReadBlock(R"(<block name="bench" item="WorkBench"/>)", nullptr, 9);
    ASSERT_TRUE(type->item);
    EXPECT_EQ(type->item->blockIndex, 9);

    engXml document;
    document.Parse(R"(<block item="workbench"/>)");
    BlockType worldless;
    // Without a world there is no item list to search; reading still works and leaves the link
    // empty.
    worldless.LoadFromXml(document.GetRoot(), nullptr, nullptr);
    EXPECT_FALSE(worldless.item) << "the look-up needs a world";
}

// A node that points at no element must change nothing, so loaded stays 0 and the ids and slots
// keep -1 for none. This also fixes the starting values that other code can rely on.
TEST_F(BlockTypeTest, AnInvalidNodeLeavesTheConstructedType)
{
    BlockType type;
    type.LoadFromXml(engXmlNode(), &world, nullptr);
    EXPECT_EQ(type.id, -1);
    EXPECT_EQ(type.parentId, -1);
    EXPECT_EQ(type.loaded, 0);
    EXPECT_EQ(type.top, -1);
    EXPECT_EQ(type.firstDropResourceIndex, -1);
    EXPECT_FLOAT_EQ(type.effectScale, 1.0f);
    EXPECT_EQ(type.sounds[BlockType::kSoundBuild].Get(), nullptr);
}

// The class name matches without regard to case. The object takes the name of the block, not the
// one its class passed to the constructor.
TEST_F(BlockObjectTest, TheNamedClassComesFirstAtTheCellCentreUnderTheParent)
{
    auto type = ReadBlock(R"(<block name="lamp_block" gameobject="testblocklamp">
        <behaviours><behaviour value="TestBlockGlow"/></behaviours></block>)");
    auto* parent = new GameObject(String("room"), true, false);
    GameObject* object = type->CreateGameObject({3, 4}, parent);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(dynamic_cast<TestBlockLamp*>(object), nullptr);
    EXPECT_EQ(object->GetName(), "lamp_block");
    EXPECT_EQ(object->GetParentObject(), parent);
    EXPECT_EQ(object->GetTransform()->GetPosition(), CellCentre(object, {3, 4}));
    EXPECT_TRUE(object->GetBehaviours().empty()) << "the class wins over the behaviour list";
}

// An unregistered class is not the end: creation goes on to the behaviour list. The unknown
// behaviour in the middle is skipped, so two of the three entries are attached.
TEST_F(BlockObjectTest, TheBehaviourListMakesAnObjectWhenNoClassIsMade)
{
    auto type = ReadBlock(R"(<block name="glowing" gameobject="NoSuchClass" properties="behaviour_only">
        <behaviours>
            <behaviour value="TestBlockGlow"><radius value="3"/></behaviour>
            <behaviour value="NoSuchBehaviour"/>
            <behaviour value="TestBlockHum" config="hum"/>
        </behaviours></block>)");
    GameObject* object = type->CreateGameObject({1, 2}, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetName(), "glowing");
    // Saving depends on this property; the plain block further down has a behaviour too but is not
    // saveable.
    EXPECT_TRUE(object->IsSaveable()) << "behaviour_only";
    EXPECT_TRUE(object->IsUpdatable());
    EXPECT_FALSE(object->IsDestroyed());
    EXPECT_EQ(object->GetTransform()->GetPosition(), CellCentre(object, {1, 2}));
    ASSERT_EQ(object->GetBehaviours().size(), 2u);
    EXPECT_NE(object->GetComponent<TestBlockGlow>(), nullptr);
    EXPECT_NE(object->GetComponent<TestBlockHum>(), nullptr);

    // The entry is called b here, so within the list the value counts and not the name of the
    // element.
    auto plain = ReadBlock(R"(<block name="p"><behaviours><b value="TestBlockGlow"/></behaviours></block>)");
    EXPECT_FALSE(plain->CreateGameObject({0, 0}, nullptr)->IsSaveable());
}

// A nested gameobject element serves as a template. Its name goes before the block's, and the
// block's name is used when it has none. Its behaviour elements are found in any mix of cases.
TEST_F(BlockObjectTest, TheTemplateMakesAnObjectAndAnEmptyObjectIsDestroyedAtOnce)
{
    auto named = ReadBlock(R"(<block name="shrine"><gameobject name="altar">
        <behaviour value="TestBlockHum"/></gameobject></block>)");
    GameObject* altar = named->CreateGameObject({2, 2}, nullptr);
    ASSERT_NE(altar, nullptr);
    EXPECT_EQ(altar->GetName(), "altar");
    EXPECT_FALSE(altar->IsDestroyed());
    EXPECT_EQ(altar->GetTransform()->GetPosition(), CellCentre(altar, {2, 2}));

    auto unnamed =
        ReadBlock(R"(<block name="shrine"><gameobject><BEHAVIOUR value="TestBlockHum"/></gameobject></block>)");
    EXPECT_EQ(unnamed->CreateGameObject({0, 1}, nullptr)->GetName(), "shrine");

    // Both sources, the template and the list, name only an unknown behaviour, so the object ends
    // up with nothing attached.
    for (const char* xml : {R"(<block name="e"><gameobject><behaviour value="NoSuchBehaviour"/></gameobject></block>)",
                            R"(<block name="e"><behaviours><b value="NoSuchBehaviour"/></behaviours></block>)"})
    {
        GameObject* empty = ReadBlock(xml)->CreateGameObject({0, 1}, nullptr);
        ASSERT_NE(empty, nullptr) << xml;
        // The caller gets a pointer that is not null but already marked destroyed, so a check for
        // null alone does not tell whether the object is usable.
        EXPECT_TRUE(empty->IsDestroyed()) << xml;
    }
    // A block that names no class, template or behaviours gives null; no object is made and then
    // destroyed.
    EXPECT_EQ(ReadBlock(R"(<block name="n"/>)")->CreateGameObject({0, 1}, nullptr), nullptr);
    EXPECT_EQ(ReadBlock(R"(<block name="n"><behaviours/></block>)")->CreateGameObject({0, 1}, nullptr), nullptr)
        << "an empty list carries nothing";
}
