// The creature base's parameters from the kind's definition: defaults, the percent form of the
// health regained, the ladder speed falling back to the climb speed, satiety, the mini icon, and
// a kind without a definition.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/PathfindingBehaviour.h"
#include "Source/Game/objects/BehaviourSetDesc.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/Sprite.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Runs creature kinds from a small definitions file through the real loader and checks what the AI
// object holds afterwards. Each test first puts its definitions in place with Creatures, or
// switches to the shipped content, and then calls Load, which builds the creature and leaves in
// loaded whether a definition was found. Definitions have to be in place before Load, because
// LoadParams looks the kind up at that moment.
class AIParamsTest : public worldtest::WorldDataTest
{
protected:
    void Creatures(const std::string& inner)
    {
        Resources("");
        dir.Write("data/creatures.xml", "<creatures>" + inner + "</creatures>");
        // The loader is a shared instance that keeps what it has parsed. Without this release, a
        // second call in the same test, as in the loop over number forms, would still see the
        // previous definitions.
        XmlLoader::ReleaseInstance();
    }
    // Hands back the creature even when LoadParams finds no definition, so that a test can examine
    // the constructor's values. The outcome goes into loaded, which the next Load overwrites.
    std::unique_ptr<AI> Load(const char* kind)
    {
        auto creature = std::make_unique<AI>(String(kind), &world);
        loaded = creature->LoadParams() != nullptr;
        return creature;
    }
    bool loaded = false;
};

TEST_F(AIParamsTest, AKindWithoutADefinitionKeepsItsConstructorValues)
{
    // The file holds a valid definition of another kind, so the lookup fails on the name and not
    // on an empty file.
    Creatures(R"(<creature name="other"><params><walk_speed value="5"/></params></creature>)");
    auto creature = Load("nobody");
    EXPECT_FALSE(loaded);
    // 80 is the constructor's value. A definition that exists but names no walk speed gives 0
    // instead, as the next test shows.
    EXPECT_EQ(creature->GetWalkSpeed(), 80);
    EXPECT_FLOAT_EQ(creature->GetHealth(), 10.0f);
    EXPECT_FLOAT_EQ(creature->GetSatietyReserve(), 8.0f);
    EXPECT_FLOAT_EQ(creature->GetMaxHealth(), 0.0f);
    EXPECT_EQ(creature->GetFallHeight(), 100);
    EXPECT_EQ(creature->GetRadius(), 4);
    EXPECT_EQ(creature->GetFacing(), -1);
    EXPECT_EQ(creature->GetAnimationIndex(), AI::kAnimStop);
    EXPECT_EQ(creature->GetKindCode(), 83);
    EXPECT_TRUE(creature->IsDiving());
}

TEST_F(AIParamsTest, DefaultsForAnEmptyDefinition)
{
    // There is not even a params element here. Finding the creature element is enough for
    // LoadParams to succeed, and each missing key then takes its default.
    Creatures(R"(<creature name="blank"/>)");
    auto creature = Load("blank");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(creature->GetWalkSpeed(), 0);
    EXPECT_EQ(creature->GetClimbSpeed(), 0);
    EXPECT_EQ(creature->GetLadderClimbSpeed(), 0);
    EXPECT_EQ(creature->GetFallHeight(), 100);
    EXPECT_EQ(creature->GetRadius(), 4);
    EXPECT_FLOAT_EQ(creature->GetShotTime(), 1.3f);
    EXPECT_FLOAT_EQ(creature->GetWaterDieTime(), 30.0f);
    EXPECT_FLOAT_EQ(creature->GetDrawScale(), 1.0f);
    EXPECT_FLOAT_EQ(creature->GetHealth(), 0.0f) << "the health follows the maximum read";
    EXPECT_EQ(creature->GetBestiaryName(), String("blank"));
    EXPECT_FALSE(creature->HasNoBestiary());
    EXPECT_FALSE(creature->UsesJumpBegin());
    EXPECT_FALSE(creature->CanSwim());
    EXPECT_TRUE(creature->IsDiving());
    EXPECT_EQ(creature->GetMiniIcon(), nullptr);
}

TEST_F(AIParamsTest, KeysAreReadIntoTheirFields)
{
    // Keys are matched in the spelling used here, healt and no_beastiary included. The capital
    // TRUE checks that the case of a boolean value does not matter.
    Creatures(R"(
        <creature name="digger">
            <params>
                <height value="50"/><width value="30"/><scale value="0.8"/><walk_speed value="90"/>
                <climbs_speed value="40"/><climbs_ladder_speed value="70"/><healt value="20"/>
                <satiety value="10"/><fall_height value="4"/><no_beastiary/><use_jump_begin value="false"/>
                <can_swim value="TRUE"/><can_dive value="false"/><water_immune value="true"/>
                <beastiary_name value="mole"/><healt_restore value="10"/>
            </params>
        </creature>)");
    auto creature = Load("digger");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(creature->GetHeight(), 50);
    EXPECT_EQ(creature->GetWidth(), 30);
    EXPECT_FLOAT_EQ(creature->GetDrawScale(), 0.8f);
    EXPECT_EQ(creature->GetWalkSpeed(), 90);
    EXPECT_EQ(creature->GetClimbSpeed(), 40);
    EXPECT_EQ(creature->GetLadderClimbSpeed(), 70);
    EXPECT_FLOAT_EQ(creature->GetMaxHealth(), 20.0f);
    EXPECT_FLOAT_EQ(creature->GetHealth(), 20.0f);
    EXPECT_EQ(creature->GetSatiety(), 10);
    // The reserve starts at 0.8 of the satiety: 0.8 * 10 = 8.
    EXPECT_FLOAT_EQ(creature->GetSatietyReserve(), 8.0f);
    EXPECT_EQ(creature->GetFallHeight(), 4);
    EXPECT_TRUE(creature->HasNoBestiary()) << "a presence flag";
    EXPECT_TRUE(creature->UsesJumpBegin()) << "a presence flag, whatever its value";
    EXPECT_TRUE(creature->CanSwim());
    EXPECT_FALSE(creature->IsDiving());
    EXPECT_TRUE(creature->IsWaterImmune());
    EXPECT_EQ(creature->GetBestiaryName(), String("mole"));
    // A plain 10 is a percentage of the maximum health, not an amount: 10% of 20 gives 2.
    EXPECT_FLOAT_EQ(creature->GetHealthRestore(), 2.0f);
    EXPECT_FLOAT_EQ(creature->GetBounds().GetSize().x, 30.0f);
    // The bounding box takes the full width but only 0.65 of the height, so a height of 50 gives a
    // box 32.5 high.
    EXPECT_FLOAT_EQ(creature->GetBounds().GetSize().y, 0.65f * 50.0f);
}

TEST_F(AIParamsTest, NumberFormsAndFallbacks)
{
    struct Case
    {
        // Spliced in after the healt key of the same params element, so each row sees a maximum
        // health of 50.
        const char* params;
        // With and without the percent sign, 10 means 10% of 50, which is 5. A key without a value
        // counts as 0.
        float restore;
        // The climb speed stands in only when the ladder key is absent: 35 is taken over in the
        // fourth row, while an explicit 0 in the fifth stays 0.
        int32_t ladder;
        // A negative satiety ends up as 0, and the reserve derived from it is 0 as well.
        int32_t satiety;
        float reserve;
    };
    // Maximum health 50 throughout.
    const Case cases[] = {
        {R"(<healt_restore value="10%"/>)", 5.0f, 0, 0, 0.0f},
        {R"(<healt_restore value="10"/>)", 5.0f, 0, 0, 0.0f},
        {R"(<healt_restore/>)", 0.0f, 0, 0, 0.0f},
        {R"(<climbs_speed value="35"/>)", 0.0f, 35, 0, 0.0f},
        {R"(<climbs_speed value="35"/><climbs_ladder_speed value="0"/>)", 0.0f, 0, 0, 0.0f},
        {R"(<satiety value="0"/>)", 0.0f, 0, 0, 0.0f},
        {R"(<satiety value="-4"/>)", 0.0f, 0, 0, 0.0f},
        {R"(<satiety value="5"/>)", 0.0f, 0, 5, 4.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.params);
        Creatures(std::string(R"(<creature name="k"><params><healt value="50"/>)") + c.params + "</params></creature>");
        auto creature = Load("k");
        ASSERT_TRUE(loaded);
        EXPECT_FLOAT_EQ(creature->GetHealthRestore(), c.restore);
        EXPECT_EQ(creature->GetLadderClimbSpeed(), c.ladder);
        EXPECT_EQ(creature->GetSatiety(), c.satiety);
        EXPECT_FLOAT_EQ(creature->GetSatietyReserve(), c.reserve);
    }
}

TEST_F(AIParamsTest, TheMiniIconIsFoundWithOrWithoutItsExtension)
{
    Creatures(R"(
        <creature name="beetle"><params><ico value="beetle_ico"/></params></creature>
        <creature name="moth"/>
        <creature name="sneaky"><params><ico value="../../secret"/></params></creature>
        <creature name="hidden"><params><ico value="none_such"/></params></creature>)");
    // Pictures are registered without an extension, while the files marked as existing below
    // differ: beetle_ico has only the .png name, moth only the bare one. Both lookups must lead to
    // a picture.
    engine.AddPicture(u"gfx/level_tiles/map_obj/mini/beetle_ico", 20, 10);
    engine.AddPicture(u"gfx/level_tiles/map_obj/mini/moth", 20, 10);
    Exists(u"gfx/level_tiles/map_obj/mini/beetle_ico.png");
    Exists(u"gfx/level_tiles/map_obj/mini/moth");
    // Marked as existing so that a missing file cannot be the reason for the null icon of the
    // sneaky kind.
    Exists(u"gfx/level_tiles/map_obj/mini/../../secret");
    EXPECT_NE(Load("beetle")->GetMiniIcon(), nullptr) << "only the .png file exists";
    EXPECT_NE(Load("moth")->GetMiniIcon(), nullptr) << "no ico: the kind name";
    EXPECT_EQ(Load("sneaky")->GetMiniIcon(), nullptr) << "a name leaving the icon folder loads nothing";
    EXPECT_EQ(Load("hidden")->GetMiniIcon(), nullptr);
}

TEST_F(AIParamsTest, EveryShippedCreatureHasTheBaseParameters)
{
    EnterShippedContent();
    XmlLoader::ReleaseInstance();
    // root and the loop's element point into the loader's own document, so the loader must not be
    // released until the walk is over. Calling Creatures inside the loop would leave both
    // dangling.
    const TiXmlElement* root = XmlLoader::Instance()->creatures.RootElement();
    ASSERT_NE(root, nullptr);
    int kinds = 0;
    for (const TiXmlElement* e = root->FirstChildElement("creature"); e; e = e->NextSiblingElement("creature"))
    {
        const char* name = e->Attribute("name");
        SCOPED_TRACE(name);
        auto creature = Load(name);
        ASSERT_TRUE(loaded);
        // The kraken lies where it is, the ghost drifts by its own two speeds, the tentacles grow
        // where they stand and the toad only hops: none of them walks.
        if (std::string(name) != "kraken" && std::string(name) != "ghost" && std::string(name) != "tentacles" &&
            std::string(name) != "toad")
        {
            EXPECT_GT(creature->GetWalkSpeed(), 0);
        }
        EXPECT_GT(creature->GetMaxHealth(), 0.0f);
        EXPECT_GT(creature->GetHeight(), 0);
        EXPECT_GT(creature->GetWidth(), 0);
        ++kinds;
    }
    // Keeps the test from passing on a nearly empty list, for which the loop would check little or
    // nothing.
    EXPECT_GE(kinds, 4);

    // The cave brute's mini icon is shipped, and its definition configures its move tests.
    auto brute = Load("cave_brute");
    // Load keeps only whether a definition was found, so LoadParams is called again to get the
    // element itself.
    const TiXmlElement* definition = brute->LoadParams();
    ASSERT_NE(definition, nullptr);
    const String icon = XmlParam::ReadString(definition, "params/ico", String());
    EXPECT_TRUE(std::filesystem::exists(std::string("gfx/level_tiles/map_obj/mini/") + icon.c_str() + ".png"));
    BehaviourSetDesc set;
    set.Load(definition->FirstChildElement("behaviours"));
    set.InstantiateOn(brute.get(), true);
    brute->SetAwoken(true);
    // The qualified call runs the GameObject step alone, bypassing any override in AI, and the
    // zero frame lets no time pass before the rules are read.
    brute->GameObject::Update(0.0f);
    const auto* rules = brute->GetComponent<PathfindingBehaviour>();
    ASSERT_NE(rules, nullptr);
    EXPECT_TRUE(rules->CanClimb());
    EXPECT_TRUE(rules->CanJump());
    EXPECT_FALSE(rules->CanRockClimb());
    EXPECT_FALSE(rules->CanFlyUp());
}

// Every shipped dwarf kind carries the werewolf disease, which turns it into the "werewolf" kind;
// the moon-howler hero, which changes by a power of its own, carries only the tracker and the
// action icon.
TEST_F(AIParamsTest, EveryShippedDwarfKindCarriesTheWerewolfDiseaseButTheMoonHowlerHero)
{
    EnterShippedContent();
    XmlLoader::ReleaseInstance();
    const auto definition = [](const char* kind) -> const TiXmlElement* {
        // Find yields a pointer to the stored element pointer, or null for an unknown kind, hence
        // the extra dereference.
        TiXmlElement* const* found = XmlLoader::Instance()->creatureIndex.Find(HashString(kind));
        return found ? *found : nullptr;
    };
    // Collects the value attribute of each behaviour in file order. A kind without a behaviours
    // list gives an empty vector, which then fails the comparison.
    const auto behaviours = [&](const char* kind) {
        std::vector<std::string> names;
        const TiXmlElement* list = XmlParam::FindByPath(definition(kind), "behaviours");
        for (const TiXmlElement* e = list ? list->FirstChildElement() : nullptr; e; e = e->NextSiblingElement())
            names.emplace_back(XmlParam::GetString(e, "value", String()).c_str());
        return names;
    };
    // Vectors compare by content and order, so an extra, missing or moved behaviour fails the
    // test. The disease standing last is also what the LastChild lookup below relies on.
    const std::vector<std::string> dwarf{"BlockPositionTracker", "UIDwarfActionBehaviour", "LycanthropyBehaviour"};
    for (const char* kind : {"worker", "worker_female", "hero_delver", "hero_grovekeeper"})
        EXPECT_EQ(behaviours(kind), dwarf) << kind;
    EXPECT_EQ(behaviours("hero_moonhowler"),
              (std::vector<std::string>{"BlockPositionTracker", "UIDwarfActionBehaviour"}));
    // LastChild counts nodes of any sort, so the disease has to close the list, with no XML
    // comment after it.
    const TiXmlElement* disease = XmlParam::FindByPath(definition("worker"), "behaviours")->LastChild()->ToElement();
    const String spawn = XmlParam::ReadString(disease, "spawn", String());
    EXPECT_EQ(spawn, String("werewolf"));
    // Follows the spawn name to its own definition, which proves that the disease leads to a kind
    // that exists and names the Werewolf class.
    EXPECT_EQ(XmlParam::ReadString(definition(spawn.c_str()), "params/ai", String()), String("Werewolf"));
}

TEST_F(AIParamsTest, ACreaturePlacedByItsBlockFacesTheHomeColumn)
{
    // Ties the name in params/ai to the class the factory builds, so it has to be registered
    // before a block spawns the bat.
    GameObjectFactory::RegisterClass<AI>("SpawnProbe");
    Creatures(R"(<creature name="bat"><params><ai value="SpawnProbe"/></params></creature>)");
    Resources("");
    Blocks(R"(<block name="bat_nest" properties="spawn=bat"/>)");
    LoadResourcesAndBlocks();
    world.Create(9, 3);
    world.SetHomeCell(CellPos{4, 1});
    // Nothing hands the manager to the world, yet spawned creatures arrive in its pending list, so
    // it must exist before the first block is set.
    auto* manager = new GameObjectManager();
    const int32_t nest = world.FindBlockTypeIndex(HashString("bat_nest"));
    struct Case
    {
        int32_t column;
        int8_t facing;
    };
    // The facing is the sign of home column minus own column, with home at 4: column 1 gives 1,
    // column 7 gives -1, and column 4 itself gives 0.
    for (const Case& c : {Case{1, 1}, Case{7, -1}, Case{4, 0}})
    {
        world.SetFrontBlock(c.column, 1, nest, false);
        EXPECT_EQ(world.GetFrontBlockIndex(c.column, 1), -1) << "the creature instead of the block";
        ASSERT_FALSE(manager->GetPending().empty());
        // Creatures from earlier passes are still pending, so the newest one is at the back.
        auto* bat = dynamic_cast<AI*>(manager->GetPending().back());
        ASSERT_NE(bat, nullptr);
        EXPECT_EQ(bat->GetFacing(), c.facing) << c.column;
        EXPECT_EQ(bat->GetPositionCell(), vec2i(c.column, 1));
    }
    delete manager;
}

TEST_F(AIParamsTest, TheAnimationNameTableNumbersNamesOnce)
{
    EXPECT_EQ(AI::AnimationNumber(String("move")), 1);
    EXPECT_EQ(AI::AnimationNumber(String("fall_end")), AI::kAnimFallEnd);
    EXPECT_EQ(AI::AnimationNumber(String("action_down")), 39);
    const int32_t added = AI::AnimationNumber(String("wiggle"));
    // Only a lower bound is checked, because new names are numbered after the built-in ones and
    // the table belongs to the class, not to one creature.
    EXPECT_GT(added, 39);
    EXPECT_EQ(AI::AnimationNumber(String("wiggle")), added);
}
} // namespace
