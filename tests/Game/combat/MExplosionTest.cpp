// The explosion spell: its cast and refusals, the blast half a second later (blocks of the disc,
// covered cells, entities on the cells, the drops thrown out, the creatures hurt), the sweep of
// built blocks, and the demolition achievement.
#include "Source/Game/combat/MExplosion.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/WorldCell.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using worldtest::WorldDataTest;

// A creature of the combat layer standing at a cell.
class BlastCreature : public Battle
{
public:
    // GameObject positions are set in cells here, so the blast measures this creature from the
    // middle of cell (x, y). The health passed in is what the damage is worked out from.
    BlastCreature(int32_t x, int32_t y, float health)
    {
        GetTransform()->SetCell(x, y);
        SetCurrentHealth(health);
    }
};

// An attackable thing that is no creature.
class BlastTarget : public GameObject, public IEnemyBase
{
public:
    BlastTarget(int32_t x, int32_t y) : GameObject(true, false) { GetTransform()->SetCell(x, y); }
};

// A placed entity whose box leaves its own cell free, so the blast reaches what stands there.
class OpenBlastEntity : public ItemEntity, public IEnemyBase
{
public:
    // Entities whose box covers a cell shield it from the blast, as the crate in the disc test
    // does. Answering false for each cell leaves the entity's own cell open, so the blast acts on
    // the entity itself.
    bool ContainsCell(const vec2i&) const override { return false; }
};

// Each test paints a small world, casts through CastAt and drives the spell by calling Update by
// hand, so no time passes except what a test asks for. The count of casts is the one state that is
// carried from test to test.
class MExplosionTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/><resource name="coal"/><resource name="plank"/>)");
        Blocks(R"(<block name="rock" resource="stone"/><block name="wall" draw_layer="back" resource="coal"/>)");
        // "blast" fixes radius and attack so that the numbers in the tests hold; "wide_blast"
        // names neither and so shows the defaults. "crate" is removable and "statue" is not, which
        // decides whether the blast may take them away.
        dir.Write("data/items.xml", R"(<items><item name="blast" properties="magic_explosion,radius=2,attack=10"/>)"
                                    R"(<item name="wide_blast" properties="magic_explosion"/>)"
                                    R"(<item name="crate" properties="removable"/><item name="statue"/></items>)");
        LoadResourcesAndBlocks();
        world.LoadItems(String("data/items.xml"));
        // A fixed seed makes the random parts of the drops the same on each run.
        Random::Seed(7);
        // The store has to be up before the achievements register with it, and the callbacks run
        // last because they deliver the statistics the achievements wait for.
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
    }
    void TearDown() override
    {
        world.ClearContents();
        // The achievement is cleared while the store is still running, so that one unlocked here
        // is not found set by a later test. Shutdown then goes in the reverse order of SetUp.
        Store::ClearAchievement(StoreAchievements::kExplosionsAchievement);
        StoreAchievements::Shutdown();
        Store::Shutdown();
        EnemyManager::ReleaseInstance();
        Helper::ReleaseInstance();
        WorldDataTest::TearDown();
    }

    // "x" rock in front of a wall, "#" rock alone, "w" a wall alone, "." nothing.
    void Paint(const std::vector<std::string>& rows)
    {
        // Entities of an earlier picture go first, since the new world may be smaller than the
        // cells they stand on. The width comes from the first row, so the rows must all have the
        // same length.
        world.ClearContents();
        world.Create(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
        const int32_t rock = world.FindBlockTypeIndex(HashString("rock"));
        const int32_t wall = world.FindBlockTypeIndex(HashString("wall"));
        ASSERT_TRUE(rock >= 0 && wall >= 0);
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
            {
                WorldCell* cell = world.GetCell(x, y);
                // Resetting the flags drops kBuilt and kHidden, so a test sets them after Paint,
                // not before.
                cell->flags = 0;
                const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                cell->front = static_cast<int16_t>(c == '#' || c == 'x' ? rock : -1);
                cell->back = static_cast<int16_t>(c == 'w' || c == 'x' ? wall : -1);
            }
    }
    // Reads the world back in the letters Paint takes, so a whole blast can be compared as one
    // picture. Only the presence of a block counts, not its type.
    std::vector<std::string> Picture()
    {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < world.GetHeight(); ++y)
        {
            std::string row;
            for (int32_t x = 0; x < world.GetWidth(); ++x)
            {
                const bool front = world.GetFrontBlockIndex(x, y) >= 0;
                const bool back = world.GetBackBlockIndex(x, y) >= 0;
                row += front && back ? 'x' : front ? '#' : back ? 'w' : '.';
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Hands out the world's own template, not a copy: a property changed through it holds for the
    // later casts and placements of the same test.
    Item* Template(const char* name) { return world.FindItem(HashString(name)); }
    // The entity is made here and passed in, so that the world places this open kind instead of
    // making its own. The world holds it afterwards; the caller must not delete it.
    OpenBlastEntity* PlaceOpen(const char* name, int32_t x, int32_t y)
    {
        auto* entity = new OpenBlastEntity();
        entity->SetItem(Template(name));
        world.CreateItemEntity(Template(name), CellPos{x, y}, entity, -1);
        return entity;
    }
    // The spell is found again by its cell and property, because Cast returns only success. The
    // result is null when nothing is found, and a failed EXPECT_TRUE does not stop the test.
    MExplosion* CastAt(int32_t x, int32_t y, const char* name = "blast")
    {
        EXPECT_TRUE(MExplosion::Cast(world, CellPos{x, y}, Template(name)));
        return dynamic_cast<MExplosion*>(world.FindItemEntityAt(CellPos{x, y}, Prop_magic_explosion));
    }
};

TEST_F(MExplosionTest, TheBlastBreaksTheDiscHalfASecondAfterTheCastAndSparesCoveredCells)
{
    // With radius 2 around (4, 3), cells 2 columns and 1 row away (4 + 1 = 5) break, while the
    // corners 2 and 2 away (4 + 4 = 8) stay. That is why the hole has rows of 3, 5, 5, 5 and 3
    // cells.
    Paint({"xxxxxxxxx", "xxxxxxxxx", "xxxxxxxxx", "xxxxxxxxx", "xxxxxxxxx", "xxxxxxxxx", "xxxxxxxxx"});
    // The crate's box covers its cell: both its blocks stay and the crate too.
    ItemEntity* crate = world.CreateItemEntity(Template("crate"), CellPos{5, 3}, nullptr, -1);
    MExplosion* blast = CastAt(4, 3);
    ASSERT_NE(blast, nullptr);
    EXPECT_FLOAT_EQ(blast->GetCountdown(), MExplosion::kFuseSeconds);
    // Two steps of 0.25 add up to exactly 0.5 in floating point, so the blast falls in the second
    // step and not one frame later through rounding.
    blast->Update(0.25f);
    EXPECT_EQ(Picture()[3], "xxxxxxxxx");
    EXPECT_FALSE(blast->IsRemoveMarked());
    blast->Update(0.25f);
    EXPECT_EQ(Picture(), (std::vector<std::string>{"xxxxxxxxx", "xxx...xxx", "xx.....xx", "xx...x.xx", "xx.....xx",
                                                   "xxx...xxx", "xxxxxxxxx"}));
    EXPECT_TRUE(blast->IsRemoveMarked());
    EXPECT_FALSE(crate->IsRemoveMarked());
    // The blast happens once: a block put back at the centre stays.
    world.GetCell(4, 3)->front = static_cast<int16_t>(world.FindBlockTypeIndex(HashString("rock")));
    // The spell is already marked for removal, yet it can still be updated before the world drops
    // it. The row then shows "#" at column 4, since only the rock was put back, and the untouched
    // "x" under the crate.
    blast->Update(0.25f);
    EXPECT_EQ(Picture()[3], "xx..#x.xx");
}

TEST_F(MExplosionTest, TheDropsOfTheBlastFlyAwayFromItsCentre)
{
    Paint({"xxxxx", "xxxxx", "xxxxx"});
    // Only drops added after this count belong to the blast.
    const size_t before = world.GetDroppedEntities().size();
    MExplosion* blast = CastAt(2, 1);
    blast->Update(MExplosion::kFuseSeconds);
    const std::vector<Ref<DynamicEntity>>& drops = world.GetDroppedEntities();
    ASSERT_GT(drops.size(), before);
    // The middle of cell (2, 1) with cells of 40 units: (100, 60).
    const vec2f centre(2.5f * 40.0f, 1.5f * 40.0f);
    int thrown = 0;
    for (size_t i = before; i < drops.size(); ++i)
    {
        const vec2f away = drops[i]->GetTransform()->GetPosition() - centre;
        const vec2f& v = drops[i]->GetVelocity();
        if (away.x == 0.0f && away.y == 0.0f)
        {
            EXPECT_EQ(v, vec2f(0.0f, 0.0f)) << "a drop at the centre has no direction";
            continue;
        }
        ++thrown;
        EXPECT_NEAR(std::hypot(v.x, v.y), MExplosion::kDropSpeed, 0.01f);
        // Parallel to the way out: the cross product vanishes and the dot product is positive.
        EXPECT_NEAR(v.x * away.y - v.y * away.x, 0.0f, 0.01f * std::hypot(away.x, away.y) * MExplosion::kDropSpeed);
        EXPECT_GT(v.x * away.x + v.y * away.y, 0.0f);
    }
    // Without this the test would pass if each drop lay exactly at the centre and the checks above
    // were skipped.
    EXPECT_GT(thrown, 0);
}

TEST_F(MExplosionTest, CreaturesInReachLoseHalfTheirHealthAtMostTheAttack)
{
    struct Case
    {
        float health;
        const char* attack; // the template's "attack"
        float damage;
    };
    // Damage is half the health, capped by the attack and never below 0: 8 gives 4, under the cap
    // of 10; 30 gives 15, cut to 10; an attack of 0 or -5 gives 0.
    const Case cases[] = {{8.0f, "10", 4.0f}, {30.0f, "10", 10.0f}, {30.0f, "0", 0.0f}, {30.0f, "-5", 0.0f}};
    for (const Case& c : cases)
    {
        Paint({".........", ".........", "........."});
        Item* blast = Template("blast");
        // The old properties are thrown away before parsing, so nothing of the previous case's
        // text remains on the shared template.
        blast->properties = Properties();
        blast->properties.ParseText(String("magic_explosion,radius=2,attack=") + c.attack);
        BlastCreature near(6, 1, c.health); // 2 columns away: in reach
        BlastCreature far(7, 2, c.health);  // 3 and 1: 10 > 4
        BlastTarget building(4, 1);
        for (IEnemyBase* e : std::initializer_list<IEnemyBase*>{&near, &far, &building})
            EnemyManager::Instance()->AddActive(e);
        CastAt(4, 1)->Update(MExplosion::kFuseSeconds);
        EXPECT_FLOAT_EQ(near.GetDamageTaken(), c.damage) << c.health << " " << c.attack;
        // A hit is counted even when its damage is 0, as in the last two cases.
        EXPECT_EQ(near.GetHitCount(), 1);
        EXPECT_EQ(far.GetHitCount(), 0);
        EXPECT_EQ(building.GetHitCount(), 0) << "only creatures are hurt";
        // The registry holds plain pointers to objects on this loop's stack, so it is released
        // before they go out of scope. The next case starts with an empty one.
        EnemyManager::ReleaseInstance();
    }
}

TEST_F(MExplosionTest, WhatStandsOnAnOpenCellIsCutDownOrTakenAway)
{
    Paint({".....", ".....", "....."});
    Item* statue = Template("statue");
    // Set on the shared template before either statue is placed. Only the one at (1, 1) is given
    // health, so the cut from 50 to 10 is measured there.
    statue->properties.Set(static_cast<PropertyEnum>(MExplosion::kSturdyEntityProperty), 0, 0);
    OpenBlastEntity* sturdy = PlaceOpen("statue", 1, 1);
    sturdy->SetCurrentHealth(50.0f);
    ItemEntity* crate = PlaceOpen("crate", 3, 1);
    ItemEntity* fixed = PlaceOpen("statue", 2, 2);
    // Two columns and one row from the centre, squared distance 5: inside a radius of 5, but
    // outside one of 2 by the rule that creatures are measured with.
    ItemEntity* beyond = PlaceOpen("crate", 4, 2);
    CastAt(2, 1, "wide_blast")->Update(MExplosion::kFuseSeconds);
    EXPECT_FLOAT_EQ(sturdy->GetHealth(), 10.0f);
    EXPECT_FALSE(sturdy->IsRemoveMarked());
    EXPECT_TRUE(crate->IsRemoveMarked());
    EXPECT_TRUE(crate->IsDestroyed()) << "the world broke it";
    EXPECT_FALSE(fixed->IsRemoveMarked()) << "not removable";
    EXPECT_TRUE(beyond->IsRemoveMarked()) << "the default radius is 5";
}

TEST_F(MExplosionTest, TheSweepBreaksOnlyBuiltBlocksThatNoEntityCovers)
{
    // Four cells of the middle row are built; (4, 1) and the other two rows are not and must
    // survive. The crate covers (3, 1), which is built but has to stay as well.
    Paint({"#####", "#####", "#####"});
    for (int32_t x : {0, 1, 2, 3})
        world.SetCellFlags(x, 1, CellFlags::kBuilt);
    world.CreateItemEntity(Template("crate"), CellPos{3, 1}, nullptr, -1);
    MExplosion::CrashBuiltBlocks(CellPos{2, 1}, 1, world, nullptr);
    EXPECT_EQ(Picture(), (std::vector<std::string>{"#####", "##.##", "#####"})) << "radius 1: the centre alone";
    // Runs on the world the first sweep left. Radius 2 takes columns 0 and 1, while column 3 is
    // saved by the crate and column 4 by not being built.
    MExplosion::CrashBuiltBlocks(CellPos{2, 1}, 2, world, nullptr);
    EXPECT_EQ(Picture(), (std::vector<std::string>{"#####", "...##", "#####"}));
}

TEST_F(MExplosionTest, HiddenCellsAndMissingTemplatesRefuseWithoutAHint)
{
    Paint({"###", "###"});
    world.SetCellFlags(1, 1, CellFlags::kHidden);
    // Earlier tests have already cast in this process, so the count is compared with its value
    // here and not with 0.
    const int32_t count = MExplosion::GetCastCount();
    EXPECT_FALSE(MExplosion::Cast(world, CellPos{1, 1}, Template("blast")));
    // Cell (1, 0) is not hidden, so the null template alone causes this refusal; the cast through
    // the table succeeds on the same cell further down.
    EXPECT_FALSE(MExplosion::Cast(world, CellPos{1, 0}, nullptr));
    EXPECT_TRUE(world.GetItemEntities().empty());
    EXPECT_EQ(MExplosion::GetCastCount(), count);
    EXPECT_TRUE(Helper::Instance()->GetHints().empty());
    // The table of casts by kind holds the explosion.
    EXPECT_TRUE(SpellCasts::CastAt(Prop_magic_explosion, world, CellPos{1, 0}, Template("blast")));
    EXPECT_EQ(MExplosion::GetCastCount(), count + 1);
}

TEST_F(MExplosionTest, TheTenthCastOfTheRunUnlocksTheDemolitionAchievement)
{
    Paint({"..........", ".........."});
    // The count lives for the whole program.
    int32_t x = 0;
    // Stops one short of the goal, however many casts came before. The tests above make 1 + 1 + 4
    // + 1 + 1 = 8 successful ones when they run in order in one process, so a single cast is
    // enough then. The remainder keeps x inside the 10 columns.
    while (MExplosion::GetCastCount() < MExplosion::kAchievementCasts - 1)
        ASSERT_NE(CastAt(x++ % 10, 0), nullptr);
    EXPECT_FALSE(Store::IsAchievementSet(StoreAchievements::kExplosionsAchievement));
    // Uses the second row, which the loop leaves free.
    CastAt(0, 1);
    EXPECT_TRUE(Store::IsAchievementSet(StoreAchievements::kExplosionsAchievement));
}
} // namespace
