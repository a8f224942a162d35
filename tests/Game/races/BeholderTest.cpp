// The beholder: dormancy until its cell is explored, the shooting box in front of it, the spacing
// of its shots, its fire damage with and without a fireball, deep water, its record with the
// placeholder and the spawn state's placeholder in the creature block.
#include "Source/Game/races/Beholder.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/races/PathBeholderWalk.h"
#include "Source/Game/races/PathBeholderWalkDist.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
class BeholderTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Paint(std::vector<std::string>(12, std::string(24, '.')));
        CurrentWorld = &world;
        Creatures(R"(
            <creature name="beholder"><params><ai value="beholder"/><healt value="40"/><height value="40"/>
                <width value="40"/><radius value="8"/><fireball value="beholder_fireball"/></params></creature>
            <creature name="plain_beholder"><params><ai value="beholder"/><healt value="40"/><height value="40"/>
                <width value="40"/><radius value="8"/></params></creature>
            <creature name="dwarfish"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)");
        EnemyManager::Instance();
        MonstersManager::Instance();
    }
    void TearDown() override
    {
        for (Creature* made : m_made)
            delete made;
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    Beholder* MakeBeholder(const vec2i& cell, const char* kind = "beholder")
    {
        auto* beholder = new Beholder(String(kind), &world);
        beholder->LoadParams();
        beholder->SetCell(cell.x, cell.y);
        m_objects->FlushPending();
        m_made.push_back(beholder);
        return beholder;
    }
    // An attackable of the type, alive, on the cell.
    Monster* Target(const vec2i& cell, int32_t type = 1)
    {
        auto* other = new Monster(String("dwarfish"), &world);
        other->LoadParams();
        other->SetTypeCode(type);
        other->SetCell(cell.x, cell.y);
        m_objects->FlushPending();
        EnemyManager::Instance()->AddActive(other);
        m_made.push_back(other);
        return other;
    }

    std::vector<Creature*> m_made;
};
} // namespace

TEST_F(BeholderTest, ItSleepsInUnexploredRockAndWakesWhenItsCellIsRevealed)
{
    Beholder* beholder = MakeBeholder(vec2i(5, 5));
    world.GetCell(5, 5)->flags |= CellFlags::kHidden;
    ASSERT_TRUE(beholder->IsDormant());
    beholder->SetThinkTimer(5.0f);
    beholder->Update(0.1f);
    EXPECT_TRUE(beholder->IsDormant());
    EXPECT_EQ(beholder->GetState(), Beholder::kStateTimedIdle) << "nothing ran but the timer";
    // The timer runs out with nothing to see: still asleep, looking again in half a second.
    beholder->SetThinkTimer(0.0f);
    beholder->Update(0.1f);
    EXPECT_TRUE(beholder->IsDormant());
    EXPECT_FLOAT_EQ(beholder->GetThinkTimer(), Beholder::kDormantCheck);
    world.GetCell(5, 5)->flags &= static_cast<uint16_t>(~CellFlags::kHidden);
    beholder->Update(0.1f);
    EXPECT_FALSE(beholder->IsDormant());
}

TEST_F(BeholderTest, TheShootingBoxStartsAheadOfItAndReachesThreeHundredUnits)
{
    // The beholder faces right from the cell (10, 5), 40 units a cell; the box runs from 20 to
    // 300 units ahead and 180 up and down; the targets' boxes are 60 units wide and high.
    const struct
    {
        const char* what;
        vec2i cell;
        int32_t type;
        bool found;
    } cases[] = {
        {"a dwarf 280 units ahead, level", {17, 5}, 1, true},
        {"a dwarf 320 units ahead, its box reaching in", {18, 5}, 1, true},
        {"a dwarf 360 units ahead", {19, 5}, 1, false},
        {"a dwarf 120 units ahead, 160 above", {13, 1}, 1, true},
        {"an arrow tower 200 units ahead", {15, 5}, 4123, true},
        {"a tesla tower 200 units ahead", {15, 5}, 38947, true},
        {"a dwarf 80 units behind", {8, 5}, 1, false},
        {"a dwarf 240 units below", {12, 11}, 1, false},
        {"a creature of another kind ahead", {12, 5}, 0x8C11, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Beholder* beholder = MakeBeholder(vec2i(10, 5));
        beholder->SetFacing(1);
        Monster* target = Target(c.cell, c.type);
        IEnemyBase* found = beholder->FindShotTarget();
        EXPECT_EQ(found, c.found ? static_cast<IEnemyBase*>(target) : nullptr);
        EnemyManager::Instance()->RemoveActive(target);
    }
}

TEST_F(BeholderTest, ShotsComeTwoToSevenSecondsApartAndOnlyWithATarget)
{
    Beholder* beholder = MakeBeholder(vec2i(10, 5));
    EXPECT_FLOAT_EQ(beholder->GetShotTimer(), Beholder::kFirstShotDelay);
    beholder->SetShotTimer(0.05f);
    beholder->UpdateShooting(0.1f);
    EXPECT_FLOAT_EQ(beholder->GetShotTimer(), 0.05f) << "no target: the timer does not run";
    Monster* target = Target(vec2i(13, 5));
    beholder->SetFacing(1);
    beholder->SetAttackTarget(target);
    for (int i = 0; i < 50; ++i)
    {
        beholder->SetShotTimer(0.05f);
        beholder->UpdateShooting(0.1f);
        EXPECT_GE(beholder->GetShotTimer(), Beholder::kShotDelayMin);
        EXPECT_LE(beholder->GetShotTimer(), Beholder::kShotDelayMin + Beholder::kShotDelayRange);
        EXPECT_TRUE(beholder->IsShooting());
    }
}

TEST_F(BeholderTest, OnlyABeholderWithoutAFireballBurns)
{
    EXPECT_FALSE(MakeBeholder(vec2i(3, 3))->BurnsInFire());
    EXPECT_TRUE(MakeBeholder(vec2i(3, 3), "plain_beholder")->BurnsInFire());
    Beholder* plain = MakeBeholder(vec2i(4, 4), "plain_beholder");
    plain->SetAttackTarget(Target(vec2i(6, 4)));
    plain->SetShotTimer(0.01f);
    plain->UpdateShooting(0.1f);
    EXPECT_FALSE(plain->IsShooting()) << "without a fireball it never shoots";
}

TEST_F(BeholderTest, DeepWaterBelowCarriesItAndNeverServesAsAStandingCell)
{
    Beholder* beholder = MakeBeholder(vec2i(5, 2));
    world.GetCell(6, 6)->front = Index("rock");
    world.GetCell(6, 5)->water = 255;
    ASSERT_GE(Water::GetWaterLevel(world, CellPos{6, 5}), Beholder::kDeepWater);
    EXPECT_TRUE(beholder->CanEnterCell(6, 4, false, true));
    EXPECT_FALSE(beholder->CanStandAt(6, 5, vec2i(6, 4)));
}

TEST_F(BeholderTest, ItsRecordCarriesThePlaceholderBeforeTheCreature)
{
    Beholder* beholder = MakeBeholder(vec2i(3, 3));
    beholder->SetDormant(false);
    beholder->SetThinkTimer(1.25f);
    testsupport::MemoryByteStream out;
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        beholder->SaveState(out);
    }
    const std::vector<uint8_t> head =
        testsupport::Bytes().U8(0).U8(static_cast<uint8_t>(beholder->GetDirection())).F32(1.25f).I32(0x7FFFFFFF).v;
    ASSERT_GE(out.Bytes().size(), head.size());
    EXPECT_EQ(std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().begin() + head.size()), head);
    Beholder* copy = MakeBeholder(vec2i(1, 1));
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream in(out.Bytes());
        ASSERT_TRUE(copy->LoadState(in));
    }
    EXPECT_FALSE(copy->IsDormant());
    EXPECT_EQ(copy->GetDirection(), beholder->GetDirection());
    EXPECT_FLOAT_EQ(copy->GetThinkTimer(), 1.25f);
    EXPECT_EQ(copy->GetCell(), vec2i(3, 3));
    // A record cut inside its own fields is refused.
    testsupport::MemoryByteStream cut(std::vector<uint8_t>(head.begin(), head.begin() + 7));
    EXPECT_FALSE(copy->LoadState(cut));
}

TEST_F(BeholderTest, TheSpawnStateIsThePlaceholderAndTheProjectsOlderFilesHaveNone)
{
    testsupport::MemoryByteStream out;
    ASSERT_TRUE(Beholder::SaveSpawnState(out));
    EXPECT_EQ(out.Bytes(), testsupport::Bytes().I32(0x7FFFFFFF).v);
    const struct
    {
        int version;
        size_t read;
    } cases[] = {{SaveVersion::kCurrent, 4},
                 {SaveVersion::kNightSpawnStatesMissing - 1, 4},
                 {SaveVersion::kNightSpawnStatesMissing, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        FileUtils::LoadVersionScope scope(c.version);
        // Any value is read and ignored.
        testsupport::MemoryByteStream in(testsupport::Bytes().I32(12345).I32(7).v);
        ASSERT_TRUE(Beholder::LoadSpawnState(in));
        int32_t next = 0;
        ASSERT_TRUE(FileUtils::ReadInt(in, next));
        EXPECT_EQ(next, c.read == 4 ? 7 : 12345);
    }
    testsupport::MemoryByteStream empty;
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    EXPECT_FALSE(Beholder::LoadSpawnState(empty));
}

TEST_F(BeholderTest, TheLevelGeneratorsSpawnMakesABeholderThroughTheRegistry)
{
    ASSERT_TRUE(Beholder::Spawn(vec2i(4, 4)));
    const std::vector<Creature*>& creatures = MonstersManager::Instance()->GetCreatures();
    ASSERT_FALSE(creatures.empty());
    auto* made = dynamic_cast<Beholder*>(creatures.back());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetCell(), vec2i(4, 4));
    EXPECT_TRUE(made->IsDormant());
}

TEST_F(BeholderTest, AWalkAwayTakesItsOwnSearchAndTurnsTheSideUnlessTheCoolDownRuns)
{
    Beholder* beholder = MakeBeholder(vec2i(10, 5));
    const int32_t side = beholder->GetWanderDirection();
    ASSERT_TRUE(beholder->Wander(4, 6, false));
    EXPECT_EQ(beholder->GetActivity(), Beholder::kActivityWander);
    EXPECT_EQ(beholder->GetState(), Beholder::kStateWaitingForPath);
    EXPECT_EQ(beholder->GetWanderDirection(), -side);
    ASSERT_NE(beholder->GetPathMan(), nullptr);
    EXPECT_FALSE(beholder->Wander(4, 6, false)) << "the cool-down runs";
    EXPECT_TRUE(beholder->Wander(4, 6, true));
}

TEST_F(BeholderTest, ItsSearchesAdmitCellsOnTheirSideOnly)
{
    // Rock at (13, 5) and above (12, 5).
    world.GetCell(13, 5)->front = Index("rock");
    world.GetCell(12, 4)->front = Index("rock");
    Beholder* beholder = MakeBeholder(vec2i(10, 5));
    PathBeholderWalk patrol(beholder, new PathContainer(), 1);
    PathBeholderWalkDist away(beholder, new PathContainer(), 3);
    const struct
    {
        const char* what;
        vec2i cell;
        bool patrols;
        bool walksAway;
    } cases[] = {
        {"one to the right", {11, 5}, true, true}, {"its own column, above", {10, 4}, true, true},
        {"to the left", {9, 5}, false, false},     {"under a rock", {12, 5}, false, true},
        {"a rock", {13, 5}, false, false},         {"beyond the walk distance", {14, 6}, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(patrol.AcceptCell(c.cell, vec2i(c.cell.x - 1, c.cell.y)), c.patrols);
        EXPECT_EQ(away.AcceptCell(c.cell, vec2i(c.cell.x - 1, c.cell.y)), c.walksAway);
    }
}
