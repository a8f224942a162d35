// The beholder: dormancy until its cell is explored, the shooting box in front of it, the spacing
// of its shots, its fire damage with and without a fireball, deep water, its record with the
// placeholder and the spawn state's placeholder in the creature block; the wave beholder's march,
// the keep-alive of a dormant one, the fall of a dying one and a creature in its way.
#include "Source/Game/races/Beholder.h"
#include "Source/Game/ai/FlyPathBehaviour.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/races/PathBeholderWalk.h"
#include "Source/Game/races/PathBeholderWalkDist.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
struct BeholderNetworkGame : GameSession::ISource
{
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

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

namespace
{
// The cells of a path's points.
std::vector<vec2i> PathCells(const PathContainer* path)
{
    std::vector<vec2i> cells;
    if (path)
        for (const Ref<PathPoint>& point : path->GetPoints())
            cells.push_back(point->Cell());
    return cells;
}

// Runs the beholder's frames until its patrol search has ended (at most ten seconds).
void FinishPatrolSearch(Beholder& beholder)
{
    for (int frame = 0; frame < 300 && beholder.GetState() == Beholder::kStateWaitingForPath; ++frame)
    {
        PathSearchBudget::Reset();
        beholder.Update(1.0f / 30.0f);
    }
}
} // namespace

TEST_F(BeholderTest, EveryPatrolFlightSearchesAgainWithTheSameSearchAndFindsWhatANewOneWould)
{
    // A cave (below the horizon only cave cells are a beholder's to stand in) with a rock pillar
    // to the right, so that the patrol's path has a shape of its own.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x)
            world.GetCell(x, y)->flags |= Beholder::kCaveCellFlag;
    for (int x = 0; x < 24; ++x)
        world.GetCell(x, 11)->front = Index("rock");
    for (int y = 8; y < 11; ++y)
        world.GetCell(14, y)->front = Index("rock");
    Beholder* beholder = MakeBeholder(vec2i(10, 10));
    beholder->SetDormant(false);
    // Its first idle at creation runs out, and no patrol of its own starts meanwhile.
    beholder->SetThinkTimer(100.0f);
    for (int frame = 0; frame < 90 && beholder->GetState() != Beholder::kStateStanding; ++frame)
        beholder->Update(1.0f / 30.0f);
    ASSERT_EQ(beholder->GetState(), Beholder::kStateStanding);
    const int8_t side = beholder->GetDirection();
    std::vector<std::vector<vec2i>> paths;
    const PathBeholderWalk* first = nullptr;
    for (int flight = 0; flight < 3; ++flight)
    {
        SCOPED_TRACE(flight);
        beholder->StartPatrol();
        if (!first)
            first = beholder->GetPatrolSearch();
        ASSERT_NE(first, nullptr);
        // The one search serves every flight: its nodes are not handed on and made anew each time.
        EXPECT_EQ(beholder->GetPatrolSearch(), first);
        EXPECT_EQ(beholder->GetPatrolSearch()->GetSide(), flight % 2 == 0 ? side : -side);
        EXPECT_EQ(beholder->GetPatrolSearch()->GetMaxPasses(), 1) << "the monsters' one pass";
        FinishPatrolSearch(*beholder);
        EXPECT_EQ(beholder->GetPathMaker(), first);
        paths.push_back(PathCells(beholder->GetPath()));
        ASSERT_FALSE(paths.back().empty());
        // What a new search of the side finds from the same cell.
        Ref<PathContainer> fresh(new PathContainer());
        Ref<PathBeholderWalk> search(new PathBeholderWalk(beholder, fresh.Get(), flight % 2 == 0 ? side : -side));
        bool done = false;
        for (int slice = 0; slice < 1000 && !done; ++slice)
        {
            PathSearchBudget::Reset();
            search->Process(done, 100, beholder->GetCell());
        }
        EXPECT_EQ(paths.back(), PathCells(fresh.Get()));
    }
    EXPECT_EQ(paths[0], paths[2]) << "the same side from the same cell";
    EXPECT_NE(paths[0], paths[1]) << "the other side";
}

TEST_F(BeholderTest, AWokenBeholderFliesThePathItsPatrolSearchEndsOn)
{
    // An open cave with a floor: a patrol search never reaches a goal, it ends on the path to the
    // farthest cell it reached on its side, and the beholder flies that path.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x)
            world.GetCell(x, y)->flags |= Beholder::kCaveCellFlag;
    for (int x = 0; x < 24; ++x)
        world.GetCell(x, 11)->front = Index("rock");
    Beholder* beholder = MakeBeholder(vec2i(12, 10));
    beholder->SetDormant(false);
    beholder->SetWalkSpeed(60);
    beholder->SetThinkTimer(100.0f);
    for (int frame = 0; frame < 90 && beholder->GetState() != Beholder::kStateStanding; ++frame)
        beholder->Update(1.0f / 30.0f);
    const int8_t side = beholder->GetDirection();
    beholder->StartPatrol();
    FinishPatrolSearch(*beholder);
    EXPECT_EQ(beholder->GetState(), Beholder::kStateWalking) << "the path it ended on is flown";
    ASSERT_GT(beholder->GetPath()->GetPoints().size(), 3u);
    int32_t farthest = 0;
    for (int frame = 0; frame < 300; ++frame)
    {
        PathSearchBudget::Reset();
        beholder->Update(1.0f / 30.0f);
        m_objects->Update(1.0f / 30.0f);
        farthest = std::max(farthest, (beholder->GetCell().x - 12) * side);
    }
    EXPECT_GE(farthest, 3) << "it flew to its side";
}

namespace
{
// A cave with a floor: the wave beholder's march between placed crates.
class BeholderWaveTest : public BeholderTest
{
protected:
    void SetUp() override
    {
        BeholderTest::SetUp();
        std::vector<std::string> rows(11, std::string(24, '.'));
        rows.push_back(std::string(24, '#'));
        Paint(rows);
        dir.Write("data/items.xml", R"(<items><item name="crate"/></items>)");
        world.LoadItems(String("data/items.xml"));
        PathSearchBudget::Reset();
    }
    void Crate(const vec2i& cell)
    {
        world.CreateItemEntity(world.FindItem(HashString("crate")), CellPos{cell.x, cell.y}, nullptr, -1);
    }
    Beholder* WaveBeholder(const vec2i& cell)
    {
        Beholder* beholder = MakeBeholder(cell);
        beholder->SetBornInPortal(true);
        return beholder;
    }
    // Steps its path searches until its goal search has ended.
    static void FinishSearch(Beholder& beholder)
    {
        for (int i = 0; i < 200 && beholder.FindRequest(&beholder); ++i)
        {
            PathSearchBudget::Reset();
            beholder.PathCalcContainer::Update();
        }
    }
};
} // namespace

TEST_F(BeholderWaveTest, AWaveBeholderFliesToTheNearestExploredEntityAndSkipsGoalsItCannotReach)
{
    Crate(vec2i(5, 10));
    world.GetCell(5, 10)->flags |= CellFlags::kHidden;
    // The nearest explored crate lies walled in; the far one is open.
    Crate(vec2i(8, 10));
    for (const vec2i& rock :
         {vec2i(7, 8), vec2i(8, 8), vec2i(9, 8), vec2i(7, 9), vec2i(8, 9), vec2i(9, 9), vec2i(7, 10), vec2i(9, 10)})
        world.GetCell(rock.x, rock.y)->front = Index("rock");
    Crate(vec2i(20, 10));
    Beholder* beholder = WaveBeholder(vec2i(3, 10));
    EXPECT_TRUE(beholder->IsDwarfNear(1)) << "a wave beholder is always near";

    beholder->ChooseWaveGoal();
    EXPECT_EQ(beholder->GetActivity(), Beholder::kActivityWalkTo);
    EXPECT_EQ(beholder->GetState(), Beholder::kStateWaitingForPath);
    ASSERT_NE(beholder->FindRequest(beholder), nullptr);
    beholder->ChooseWaveGoal();
    EXPECT_EQ(beholder->GetRequests().size(), 1u) << "no second search while one runs";
    FinishSearch(*beholder);
    EXPECT_EQ(beholder->GetUnreachable(), (std::vector<vec2i>{vec2i(8, 10)}));
    EXPECT_EQ(beholder->GetState(), Beholder::kStateStanding);

    // Standing again, it chooses the next goal at once and flies there.
    beholder->ChooseWaveGoal();
    FinishSearch(*beholder);
    EXPECT_EQ(beholder->GetState(), Beholder::kStateWalking);
    ASSERT_NE(beholder->GetPath(), nullptr);
    ASSERT_FALSE(beholder->GetPath()->points.empty());
    EXPECT_EQ(beholder->GetPath()->points.back()->Cell(), vec2i(20, 10));
    EXPECT_EQ(beholder->GetUnreachable().size(), 1u);
}

TEST_F(BeholderWaveTest, WithoutAGoalAWaveBeholderWalksAwayAndAfterATripItTurnsToTheWaveTarget)
{
    Beholder* beholder = WaveBeholder(vec2i(6, 10));
    beholder->ChooseWaveGoal();
    EXPECT_EQ(beholder->GetActivity(), Beholder::kActivityWander) << "no house and no entity";

    const struct
    {
        const char* what;
        vec2i target;
        int32_t activity;
        int32_t state;
    } cases[] = {
        {"no wave target: standing, to choose a goal", {0, 0}, Beholder::kActivityNone, Beholder::kStateStanding},
        {"at the wave target: standing", {6, 10}, Beholder::kActivityNone, Beholder::kStateStanding},
        {"elsewhere: the go-to to the wave target",
         {15, 10},
         Beholder::kActivityWalkTo,
         Beholder::kStateWaitingForPath},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Beholder* walker = WaveBeholder(vec2i(6, 10));
        // A trip has just ended; the go-to's cool-down runs out within the frame.
        walker->WalkTo(vec2i(7, 10), true);
        walker->SetPortalTarget(c.target);
        walker->SetActivity(Beholder::kActivityWalkTo);
        walker->SetStateRaw(Beholder::kStateArrived);
        // A wander home in the air, above where the beholder can stand.
        walker->SetWanderHome(vec2i(6, 4));
        const CellPos standable = FindNearestStandableCell(walker->GetMoveWorld(), CellPos{6, 4});
        walker->Update(static_cast<float>(Config::Instance()->doagaintime) + 0.1f);
        if (c.activity == Beholder::kActivityNone)
            EXPECT_NE(walker->GetState(), Beholder::kStateArrived);
        else
        {
            EXPECT_EQ(walker->GetActivity(), c.activity);
            EXPECT_EQ(walker->GetState(), c.state);
            EXPECT_EQ(walker->GetWanderHome(), vec2i(standable.x, standable.y)) << "the walk starts where it can stand";
            EXPECT_NE(walker->GetWanderHome(), vec2i(6, 4));
        }
    }
}

TEST_F(BeholderTest, ADyingBeholderStopsFlyingAndFalls)
{
    Beholder* beholder = MakeBeholder(vec2i(5, 5));
    beholder->SetDormant(false);
    auto flights = beholder->GetComponents<FlyPathBehaviour>();
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_FALSE(beholder->HasGravity()) << "alive it flies";
    beholder->Update(0.01f);
    EXPECT_FALSE(flights[0]->IsHalted());
    // Its life ends within 3 s: it counts as dying.
    beholder->SetLifeTime(2.0f);
    beholder->Update(0.01f);
    EXPECT_TRUE(flights[0]->IsHalted());
    EXPECT_TRUE(beholder->HasGravity());
}

TEST_F(BeholderTest, ADormantBeholderSendsItsKeepAliveEveryTwoSecondsInANetworkGameOnly)
{
    world.GetCell(5, 5)->flags |= CellFlags::kHidden;
    NetworkHelper::GetSentMessages().clear();
    const auto keepAlives = [] {
        int count = 0;
        for (const NetworkHelper::SentMessage& message : NetworkHelper::GetSentMessages())
            if (!message.bytes.empty() && message.bytes[0] == Beholder::kKeepAliveMessage)
                ++count;
        return count;
    };
    Beholder* alone = MakeBeholder(vec2i(5, 5));
    alone->SetThinkTimer(100.0f);
    for (int i = 0; i < 30; ++i)
        alone->Update(0.1f);
    EXPECT_EQ(keepAlives(), 0) << "a game without peers sends nothing";

    BeholderNetworkGame game;
    GameSession::SetSource(&game);
    Beholder* beholder = MakeBeholder(vec2i(5, 5));
    beholder->SetThinkTimer(100.0f);
    for (int i = 0; i < 45; ++i)
        beholder->Update(0.1f);
    EXPECT_TRUE(beholder->IsDormant());
    EXPECT_EQ(keepAlives(), 2) << "4.5 s asleep";
    ASSERT_FALSE(NetworkHelper::GetSentMessages().empty());
    EXPECT_EQ(NetworkHelper::GetSentMessages().back().bytes.size(), Beholder::kIdMessageSize);
    GameSession::SetSource(nullptr);
    NetworkHelper::GetSentMessages().clear();
}

TEST_F(BeholderTest, ACreatureOnItsNextPathPointIsTakenWhileAttackingAndGivenUpWhileFleeing)
{
    const struct
    {
        const char* what;
        int32_t activity;
        int32_t state;
        bool blocker;
        bool targets;
    } cases[] = {
        {"attacking, flying", Beholder::kActivityAttack, Beholder::kStateWalking, true, true},
        {"attacking, climbing", Beholder::kActivityAttack, Beholder::kStateClimbing, true, true},
        {"attacking, nobody there", Beholder::kActivityAttack, Beholder::kStateWalking, false, false},
        {"patrolling", Beholder::kActivityNone, Beholder::kStateWalking, true, false},
        {"attacking, standing", Beholder::kActivityAttack, Beholder::kStateStanding, true, false},
        {"fleeing", Beholder::kActivityFleeing, Beholder::kStateWalking, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Beholder* beholder = MakeBeholder(vec2i(4, 5));
        Creature* blocker = nullptr;
        if (c.blocker)
            blocker = MonstersManager::Instance()->CreateCreature(String("dwarfish"), vec2i(5, 5), false, nullptr);
        const std::vector<vec2i> points{vec2i(4, 5), vec2i(5, 5), vec2i(6, 5)};
        beholder->SetPath(points, points.back(), 1, true);
        beholder->SetPathIndex(0);
        beholder->SetActivity(c.activity);
        beholder->SetStateRaw(c.state);
        beholder->CheckPathBlocker();
        EXPECT_EQ(beholder->GetAttackTarget(), c.targets ? static_cast<IEnemyBase*>(blocker) : nullptr);
        if (c.targets)
        {
            EXPECT_EQ(beholder->GetActivity(), Beholder::kActivityAttack);
        }
        if (blocker)
            MonstersManager::Instance()->Forget(blocker);
    }
}

TEST_F(BeholderWaveTest, AWaveBeholderFliesFromWhereItCameOutAlongItsPathToItsGoal)
{
    Crate(vec2i(20, 10));
    Beholder* beholder = WaveBeholder(vec2i(3, 10));
    beholder->SetWalkSpeed(45);
    // As the wave sends a creature it makes: its walk to the wave's target.
    beholder->SetPortalTarget(vec2i(20, 10));
    beholder->WalkTo(vec2i(20, 10), true);
    int frames = 0;
    int farthest = 3;
    for (; frames < 900 && beholder->GetCell() != vec2i(20, 10); ++frames)
    {
        PathSearchBudget::Reset();
        // The creature's frame, then its flight among the objects' behaviours.
        beholder->Update(1.0f / 30.0f);
        m_objects->Update(1.0f / 30.0f);
        const vec2i at = beholder->GetCell();
        EXPECT_GE(at.x, farthest - 1) << "it keeps flying towards its goal, frame " << frames;
        farthest = std::max(farthest, at.x);
        // Its cell is where it flies, never the floor's below it.
        const vec2f flight = beholder->GetExactPosition() - vec2f(0.0f, 0.5f * Beholder::kFlightOffsetY);
        EXPECT_LE(at.y, 10) << "frame " << frames;
        EXPECT_EQ(at, vec2i(static_cast<int32_t>(flight.x / Size()), static_cast<int32_t>(flight.y / Size())))
            << "frame " << frames;
    }
    EXPECT_LT(frames, 900) << "it arrives";
    EXPECT_EQ(beholder->GetCell(), vec2i(20, 10));
}

TEST_F(BeholderWaveTest, ALongFlightIsNotCutShortByTheLimitOnTheTimeTowardOnePoint)
{
    // The registry ends a walk that spends too long toward one point of its path (2 s at a
    // speed of 80, as shipped). Each point the flight reaches starts that time again, so a
    // flight that takes far longer than the limit in all goes on to its goal on its first path.
    Config::Instance()->workerrunperpointtimelimit = 2;
    Crate(vec2i(20, 10));
    auto* beholder = dynamic_cast<Beholder*>(
        MonstersManager::Instance()->CreateCreature(String("beholder"), vec2i(3, 10), true, nullptr));
    ASSERT_NE(beholder, nullptr);
    m_objects->FlushPending();
    beholder->SetBornInPortal(true);
    beholder->SetWalkSpeed(45);
    beholder->SetPortalTarget(vec2i(20, 10));
    beholder->WalkTo(vec2i(20, 10), true);
    int frames = 0;
    bool flying = false;
    for (; frames < 900 && beholder->GetCell() != vec2i(20, 10); ++frames)
    {
        PathSearchBudget::Reset();
        MonstersManager::Instance()->UpdateCreaturesOnly(1.0f / 30.0f);
        m_objects->Update(1.0f / 30.0f);
        flying = flying || beholder->GetState() == Beholder::kStateWalking;
        if (flying)
        {
            ASSERT_EQ(beholder->GetActivity(), Beholder::kActivityWalkTo)
                << "its walk was ended at frame " << frames << " in the cell (" << beholder->GetCell().x << ", "
                << beholder->GetCell().y << ")";
        }
    }
    EXPECT_TRUE(flying);
    EXPECT_GT(frames, 4 * 30) << "the flight takes longer than the limit toward one point";
    EXPECT_LT(frames, 900) << "it arrives";
}

TEST_F(BeholderWaveTest, AWaveBeholderFliesOutOfAPitAndOverAColumnAndKeepsToItsFlightHeight)
{
    // Where its path goes straight down or up and then sideways, the walkers' climb would set its
    // body down on the floor of its row, below the point it flies to; it flies on to its goal.
    struct Case
    {
        const char* name;
        std::vector<std::string> rows;
        vec2i start;
    };
    const std::vector<Case> cases = {
        {"out of a pit and on",
         {"........................", "........................", "........................",
          "........................", "........................", "........................",
          "........................", "........................", "........................",
          "........................", "........................", "###.####################",
          "########################"},
         vec2i(3, 11)},
        {"a column to climb over",
         {"........................", "........................", "........................",
          "........................", "........................", "........................",
          "........................", ".........#..............", ".........#..............",
          ".........#..............", ".........#..............", "########################",
          "########################"},
         vec2i(3, 10)},
    };
    for (const Case& one : cases)
    {
        SCOPED_TRACE(one.name);
        Paint(one.rows);
        Crate(vec2i(20, 10));
        Beholder* beholder = WaveBeholder(one.start);
        beholder->SetWalkSpeed(45);
        beholder->SetPortalTarget(vec2i(20, 10));
        beholder->WalkTo(vec2i(20, 10), true);
        int frames = 0;
        float lastY = beholder->GetExactPosition().y;
        for (; frames < 1500 && beholder->GetCell() != vec2i(20, 10); ++frames)
        {
            PathSearchBudget::Reset();
            beholder->Update(1.0f / 30.0f);
            m_objects->Update(1.0f / 30.0f);
            // Its flight moves it a few units a frame; a walker's step that sets the body
            // down on the floor of its row moves it far more.
            const float y = beholder->GetExactPosition().y;
            EXPECT_LE(y - lastY, 10.0f) << "frame " << frames;
            lastY = y;
        }
        EXPECT_LT(frames, 1500) << "it arrives";
        beholder->Die();
    }
}

TEST_F(BeholderWaveTest, AtItsGoalAWaveBeholderSearchesFromThereToItselfAndFliesOnAtOnce)
{
    // Its one goal is the cell it is at: it is chosen again, and the search from the goal to
    // itself ends at once as reached, so the beholder goes on flying where it is and waits for
    // no search.
    Crate(vec2i(8, 10));
    Beholder* beholder = WaveBeholder(vec2i(8, 10));
    beholder->ChooseWaveGoal();
    EXPECT_EQ(beholder->GetActivity(), Beholder::kActivityWalkTo);
    EXPECT_EQ(beholder->GetState(), Beholder::kStateWaitingForPath);
    FinishSearch(*beholder);
    EXPECT_EQ(beholder->FindRequest(beholder), nullptr);
    EXPECT_EQ(beholder->GetState(), Beholder::kStateWalking);
    EXPECT_TRUE(beholder->GetUnreachable().empty()) << "its goal is never taken for unreachable";
}
