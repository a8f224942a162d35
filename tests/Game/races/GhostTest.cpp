// The ghost: spawning by homes and day phases, target choice, theft candidates, drifting and
// circling, totems, death at dawn and the spawner's block in the creature block.
#include "Source/Game/races/Ghost.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/MemoryByteStream.h"
#include "tinyxml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace creaturetest;
using testsupport::MemoryByteStream;

namespace
{
// The fixture gives each ghost test an open world of 30 by 20 cells at night, one ghost kind with
// round values, and empty stock. Tests place warehouses, totems or homes, then drive a single
// ghost through Update or the static spawner through UpdateSpawns. The spawner, the managers and
// CurrentWorld outlive a test, so SetUp and TearDown have to bring them back to a known state.
class GhostTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // The crystal, coin and totem_res carry the properties that the theft test expects the
        // ghost to leave alone. The gargoyley_spawner has no property, so it is recognised in some
        // other way than the excluded ones.
        Resources(R"(<resource name="meat"/><resource name="bone"/><resource name="wool"/>
            <resource name="crystal" properties="magic"/><resource name="coin" properties="money"/>
            <resource name="totem_res" properties="totem"/><resource name="gargoyley_spawner"/>)");
        LoadResourcesAndBlocks();
        Paint(std::vector<std::string>(20, std::string(30, '.')));
        CurrentWorld = &world;
        world.SetDayPhase(Ghost::kPhaseNight);
        // The tests calculate with these numbers: speeds 50 and 100, a fear radius of 3 cells, and
        // a tour distance whose ends round to 2 and 4 cells. Changing one here shifts the expected
        // values below.
        Creatures(R"(
            <creature name="ghost"><params><ai value="ghost"/><healt value="30"/><height value="40"/>
                <width value="40"/><slow_speed value="50"/><fast_speed value="100"/>
                <tour_distance value="2.4-3.6"/><fear_radius value="3"/></params></creature>)");
        dir.Write("data/items.xml", R"(<items><item name="warehouse" properties="warehouse"/>
            <item name="totem_pole" properties="totem"/><item name="home"/></items>)");
        world.LoadItems(String("data/items.xml"));
        EnemyManager::Instance();
        MonstersManager::Instance();
        Ghost::ResetSpawner();
        // The clock is a lambda without captures, so the time it returns has to sit in a static
        // member that a test can change while it runs.
        Ghost::SetPhaseTime([] { return s_phaseTime; });
        s_phaseTime = 0.0f;
        Random::Seed(7);
        std::srand(7);
        // Walks the resource table until Get returns null for the first index past its end; the
        // else belongs to the inner if. With every count at zero, a theft can find nothing but
        // what the test stocks itself.
        for (int32_t i = 0;; ++i)
            if (VoduvResource* resource = VoduvResource::Get(i))
                resource->SetStockCount(0);
            else
                break;
    }
    // The theft test also calls this between its cases, so it has to leave things ready for
    // another SetUp within the same test.
    void TearDown() override
    {
        Ghost::SetPhaseTime(nullptr);
        Ghost::ResetSpawner();
        // The ghost goes while the managers and the world still exist. Deleting null is harmless,
        // so tests that make no ghost pass through too. The pointer keeps its value, so a test
        // that runs TearDown itself makes a new ghost before the next one.
        delete ghost;
        MonstersManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // Overwrites the fixture's pointer without deleting the ghost it held, so a test that makes
    // several must delete the earlier one first. The cell and the point are set separately and
    // must agree, since the tests check cell distances as well as flight directions.
    Ghost* MakeGhost(const vec2i& cell)
    {
        ghost = new Ghost(String("ghost"), &world);
        ghost->LoadParams();
        ghost->SetCell(cell.x, cell.y);
        ghost->PlaceAtPoint(Centre(cell));
        return ghost;
    }
    // The half puts the point in the middle of the cell: cell (10, 4) gives 10.5 and 4.5 times the
    // cell size.
    vec2f Centre(const vec2i& cell) const
    {
        return vec2f((static_cast<float>(cell.x) + 0.5f) * Size(), (static_cast<float>(cell.y) + 0.5f) * Size());
    }
    ItemEntity* Place(const char* item, const vec2i& cell)
    {
        ItemEntity* entity =
            world.CreateItemEntity(world.FindItem(HashString(item)), CellPos{cell.x, cell.y}, nullptr, -1);
        // Flushes at once, so that the entity is in place before the next Update looks for it.
        m_objects->FlushPending();
        return entity;
    }
    int32_t Resource(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    void Stock(const char* name, int32_t count) { VoduvResource::Get(Resource(name))->SetStockCount(count); }
    // The cast filters out other kinds of creature, and dead ghosts still on the manager's list
    // are not counted.
    int32_t LiveGhosts() const
    {
        int32_t count = 0;
        for (Creature* creature : MonstersManager::Instance()->GetCreatures())
            count += dynamic_cast<Ghost*>(creature) && !creature->IsDead() ? 1 : 0;
        return count;
    }
    // Runs the ghost until its flight state is the one asked, at most the frames.
    bool RunUntil(int32_t state, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            // The state is checked after the update, so at least one frame always runs. At 0.05
            // seconds a frame, a limit of 200 frames means ten seconds of flight.
            ghost->Update(0.05f);
            if (ghost->GetFlightState() == state)
                return true;
        }
        return false;
    }

    Ghost* ghost = nullptr;
    static inline float s_phaseTime = 0.0f;
};
} // namespace

// A spawn is allowed while the living ghosts are not more than the homes, which gives one ghost
// for no home and two for one home. The steps share one running timer, so their order and their
// frame times matter.
TEST_F(GhostTest, TheSpawnerMakesOneGhostMoreThanHomesAndOnlyFromNightToDawn)
{
    TiXmlDocument doc;
    // Both ends of the range round to 2, which makes the drawn spawn time certain and lets the
    // test follow the timer exactly.
    doc.Parse(R"(<spawn name="ghost"><params><spawn_time value="1.6|2.4"/></params></spawn>)");
    Ghost::LoadSpawnParams(doc.RootElement());
    EXPECT_EQ(Ghost::GetSpawnTimeRange(), std::make_pair(2, 2));
    EXPECT_FALSE(Ghost::IsSpawnerActive());

    // Day: nothing arms.
    world.SetDayPhase(0);
    Ghost::UpdateSpawns(5.0f);
    EXPECT_FALSE(Ghost::IsSpawnerActive());
    EXPECT_EQ(LiveGhosts(), 0);

    // The first second of the night arms the timer; later seconds count it down.
    world.SetDayPhase(Ghost::kPhaseNight);
    Ghost::UpdateSpawns(0.5f);
    EXPECT_TRUE(Ghost::IsSpawnerActive());
    // The call that arms the timer also counts it down: 2 seconds less the frame's 0.5.
    EXPECT_FLOAT_EQ(Ghost::GetSpawnTimer(), 1.5f);
    // The phase is now past its first second, yet an armed timer goes on counting: 1.5 less 1.0
    // leaves 0.5, so no ghost comes yet.
    s_phaseTime = 5.0f;
    Ghost::UpdateSpawns(1.0f);
    EXPECT_EQ(LiveGhosts(), 0);
    // No home: one ghost may come (0 is not more than 0), never a second while it lives.
    Ghost::UpdateSpawns(1.0f);
    EXPECT_EQ(LiveGhosts(), 1);
    // The timer restarts at the full 2 seconds; the half second by which the frame overran it is
    // not carried over.
    EXPECT_FLOAT_EQ(Ghost::GetSpawnTimer(), 2.0f);
    const Creature* first = MonstersManager::Instance()->GetCreatures().back();
    EXPECT_EQ(first->GetCell().y, 1);
    EXPECT_GE(first->GetCell().x, 0);
    EXPECT_LE(first->GetCell().x, world.GetWidth());
    // A whole interval passes, but one living ghost is more than zero homes, so the spawn is
    // refused.
    Ghost::UpdateSpawns(2.0f);
    EXPECT_EQ(LiveGhosts(), 1);
    // One home: a second one.
    Place("home", vec2i(5, 10));
    Ghost::UpdateSpawns(2.0f);
    EXPECT_EQ(LiveGhosts(), 2);
    // Two living ghosts are now more than the one home, so the count stays.
    Ghost::UpdateSpawns(2.0f);
    EXPECT_EQ(LiveGhosts(), 2);

    // Dawn's first half keeps the timer standing; its second half disarms.
    world.SetDayPhase(4);
    Ghost::SetSpawnTimer(1.0f);
    // The frame is three times as long as the time left, so an unchanged timer shows that counting
    // has stopped, not that it has yet to run out.
    Ghost::UpdateSpawns(3.0f);
    EXPECT_FLOAT_EQ(Ghost::GetSpawnTimer(), 1.0f);
    world.SetDayPhase(Ghost::kPhaseLateDawn);
    Ghost::UpdateSpawns(0.1f);
    EXPECT_FALSE(Ghost::IsSpawnerActive());

    // A disabled kind spawns nothing.
    world.SetDayPhase(Ghost::kPhaseNight);
    // Puts the clock back into the night's first second, so that the disabled kind is the one
    // thing that keeps the spawner from arming.
    s_phaseTime = 0.0f;
    MonstersManager::Instance()->SetCreatureEnabled(HashString("ghost"), false);
    Ghost::UpdateSpawns(0.1f);
    EXPECT_FALSE(Ghost::IsSpawnerActive());
}

TEST_F(GhostTest, TheTargetIsTheNearestVisibleWarehouseAndWithoutOneTheGhostDies)
{
    Place("warehouse", vec2i(20, 10));
    Place("warehouse", vec2i(4, 12));
    Place("warehouse", vec2i(6, 6));
    // The flag hides the warehouse only two cells from the ghost. Of the other two, (4, 12) is
    // nearer with 16 + 36 = 52 squared cells against 144 + 16 = 160 for (20, 10).
    world.SetCellFlags(6, 6, 0x2);
    Ghost* g = MakeGhost(vec2i(8, 6));
    EXPECT_EQ(g->ChooseTarget(), vec2i(4, 12));
    g->Update(0.05f);
    EXPECT_EQ(g->GetFlightState(), Ghost::kFlyingToTarget);
    EXPECT_FLOAT_EQ(g->GetTargetPoint().x, Centre(vec2i(4, 12)).x);
    EXPECT_FLOAT_EQ(g->GetTargetPoint().y, Centre(vec2i(4, 12)).y);
    // Before its first theft it flies fast, straight at the target.
    g->Update(0.05f);
    const vec2f v = g->GetVelocity();
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 100.0f, 0.01f);
    // The target lies to the left and below. Rows grow downwards, so the vertical speed is
    // positive.
    EXPECT_LT(v.x, 0.0f);
    EXPECT_GT(v.y, 0.0f);
}

TEST_F(GhostTest, WithoutAVisibleWarehouseANewGhostDiesOnItsFirstFrame)
{
    Place("warehouse", vec2i(6, 6));
    world.SetCellFlags(6, 6, 0x2);
    Ghost* lonely = MakeGhost(vec2i(8, 6));
    lonely->Update(0.05f);
    EXPECT_EQ(lonely->GetState(), Ghost::kStateDead);
}

TEST_F(GhostTest, TheTheftTakesOnePlainUnitOrTheSpawnerAloneAndDriftsAway)
{
    // An empty takeable list means that the visit must leave the stock untouched. The last case
    // stocks wool beside the spawner, to show that the spawner is preferred and not just drawn by
    // chance.
    const struct
    {
        const char* what;
        std::vector<std::pair<const char*, int32_t>> stock;
        std::vector<const char*> takeable;
    } cases[] = {
        {"only excluded resources", {{"crystal", 3}, {"coin", 2}, {"totem_res", 1}}, {}},
        {"plain resources", {{"crystal", 3}, {"wool", 2}, {"meat", 1}}, {"wool", "meat"}},
        {"the spawner goes first", {{"wool", 2}, {"gargoyley_spawner", 1}}, {"gargoyley_spawner"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Rebuilds the whole fixture for each case, so that stock, drops and the ghost of one case
        // cannot reach the next.
        GhostTest::TearDown();
        GhostTest::SetUp();
        for (const auto& [name, count] : c.stock)
            Stock(name, count);
        Place("warehouse", vec2i(10, 10));
        Ghost* g = MakeGhost(vec2i(10, 4));
        const size_t dropsBefore = world.GetDroppedEntities().size();
        ASSERT_TRUE(RunUntil(Ghost::kDrifting, 200));
        // Holds for the case with nothing to take as well: the visit itself marks the ghost, which
        // then drifts off at the slow speed.
        EXPECT_TRUE(g->IsRobbed());
        // The drift ends beyond 2 to 4 cells, squared.
        const float size = Size();
        EXPECT_GE(g->GetDriftDistance(), 2.0f * size * 2.0f * size);
        EXPECT_LE(g->GetDriftDistance(), 4.0f * size * 4.0f * size);
        const vec2f v = g->GetVelocity();
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 50.0f, 0.01f);
        // Sums the loss over everything stocked, so a theft of two units, or of one unit from each
        // of two resources, would show up as 2.
        int32_t taken = 0;
        for (const auto& [name, count] : c.stock)
            taken += count - VoduvResource::Get(Resource(name))->GetStockCount();
        if (c.takeable.empty())
        {
            EXPECT_EQ(taken, 0);
            EXPECT_EQ(world.GetDroppedEntities().size(), dropsBefore);
            continue;
        }
        EXPECT_EQ(taken, 1);
        ASSERT_EQ(world.GetDroppedEntities().size(), dropsBefore + 1);
        const DynamicEntity* drop = world.GetDroppedEntities().back().Get();
        bool listed = false;
        for (const char* name : c.takeable)
            listed = listed || drop->GetResource() == Resource(name);
        EXPECT_TRUE(listed);
        // Up is negative, so the stolen unit leaves the warehouse upwards, with a sideways speed
        // of at most kThrowSide either way.
        EXPECT_FLOAT_EQ(drop->GetVelocity().y, -Ghost::kThrowUp);
        EXPECT_LE(std::fabs(drop->GetVelocity().x), Ghost::kThrowSide);
    }
}

TEST_F(GhostTest, DriftingTurnsIntoCirclingAndCirclingIntoTheNextTarget)
{
    Place("warehouse", vec2i(10, 10));
    Ghost* g = MakeGhost(vec2i(10, 4));
    ASSERT_TRUE(RunUntil(Ghost::kDrifting, 200));
    ASSERT_TRUE(RunUntil(Ghost::kCircling, 400));
    EXPECT_FLOAT_EQ(g->GetTurnBudget(), static_cast<float>(M_PI));
    EXPECT_TRUE(g->GetTurnDirection() == 1 || g->GetTurnDirection() == -1);
    // Each frame turns the velocity by dt * pi/180 * slow * 0.5, keeping its speed.
    const vec2f before = g->GetVelocity();
    g->Update(0.1f);
    const vec2f after = g->GetVelocity();
    // The signed angle between the two velocities, from their cross and dot products; its sign
    // tells the direction of the turn.
    const float turned = std::atan2(before.x * after.y - before.y * after.x, before.x * after.x + before.y * after.y);
    // With these values the turn is 0.1 x 50 x 0.5 = 2.5 degrees, about 0.0436 radians, signed by
    // the turn direction.
    EXPECT_NEAR(turned, 0.1f * static_cast<float>(M_PI) / 180.0f * 50.0f * 0.5f * g->GetTurnDirection(), 1e-4f);
    EXPECT_NEAR(std::hypot(after.x, after.y), 50.0f, 0.01f);
    // A spent budget sends it to the nearest warehouse again, slowly now.
    g->SetTurnBudget(0.0f);
    g->Update(0.05f);
    EXPECT_EQ(g->GetFlightState(), Ghost::kFlyingToTarget);
    g->Update(0.05f);
    EXPECT_NEAR(std::hypot(g->GetVelocity().x, g->GetVelocity().y), 50.0f, 0.01f);
}

// The totem stands on the straight line to the warehouse, four cells from the ghost's start and so
// outside its fear radius of 3. Everything lies on row 6, so the sign of the horizontal speed
// alone tells flight from approach.
TEST_F(GhostTest, ATotemTurnsTheGhostAwayForThreeSeconds)
{
    Place("warehouse", vec2i(20, 6));
    Place("totem_pole", vec2i(12, 6));
    Ghost* g = MakeGhost(vec2i(8, 6));
    // The first frame only chooses the target; the next one steers.
    g->Update(0.05f);
    ASSERT_EQ(g->GetFlightState(), Ghost::kFlyingToTarget);
    g->Update(0.05f);
    EXPECT_GT(g->GetVelocity().x, 0.0f);
    // Within the fear radius (3 cells): straight away from the totem at the slow speed.
    g->SetCell(10, 6);
    g->PlaceAtPoint(Centre(vec2i(10, 6)));
    g->Update(0.05f);
    EXPECT_FLOAT_EQ(g->GetFleeTime(), Ghost::kFleeSeconds);
    EXPECT_NEAR(g->GetVelocity().x, -50.0f, 0.01f);
    EXPECT_NEAR(g->GetVelocity().y, 0.0f, 0.01f);
    // Out of reach it keeps fleeing until the three seconds are over, then steers again.
    g->SetCell(4, 6);
    g->PlaceAtPoint(Centre(vec2i(4, 6)));
    // Eight cells from the totem nothing renews the fear, and one second leaves two of the three
    // to run.
    g->Update(1.0f);
    EXPECT_LT(g->GetVelocity().x, 0.0f);
    g->SetCell(2, 6);
    g->PlaceAtPoint(Centre(vec2i(2, 6)));
    // Two seconds less 2.1 takes the flee time below zero, and the same frame already steers
    // towards the warehouse again.
    g->Update(2.1f);
    EXPECT_NE(g->GetState(), Ghost::kStateDead);
    EXPECT_EQ(g->GetFlightState(), Ghost::kFlyingToTarget);
    EXPECT_LT(g->GetFleeTime(), 0.0f);
    EXPECT_GT(g->GetVelocity().x, 0.0f);
}

TEST_F(GhostTest, GhostsDieAtTheSecondHalfOfDawnAndInDaylight)
{
    // Without a visible warehouse the ghost would die on its first frame in any phase, which would
    // hide the effect of the phase.
    Place("warehouse", vec2i(20, 6));
    for (const int32_t phase : {3, 4, 5, 0})
    {
        SCOPED_TRACE(phase);
        // MakeGhost overwrites the pointer, so the ghost of the previous phase is deleted here;
        // the last one is left to TearDown.
        delete ghost;
        Ghost* g = MakeGhost(vec2i(8, 6));
        world.SetDayPhase(phase);
        g->Update(0.05f);
        EXPECT_EQ(g->GetState() == Ghost::kStateDead, phase == 5 || phase == 0);
    }
}

TEST_F(GhostTest, TheSpawnerBlockRoundTripsAndTheProjectsOlderFilesKeepTheFreshState)
{
    Ghost::SetSpawnTimer(4.5f);
    world.SetDayPhase(Ghost::kPhaseNight);
    Ghost::UpdateSpawns(0.0f);
    // The zero-length update at night arms the spawner, which draws its own time, so the value to
    // be saved is set once more.
    Ghost::SetSpawnTimer(4.5f);
    MemoryByteStream out;
    ASSERT_TRUE(Ghost::SaveSpawnState(out));
    const std::vector<uint8_t> bytes = out.Bytes();
    // One byte for the active flag, four for the timer and a fixed tail of four.
    ASSERT_EQ(bytes.size(), 9u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 5, bytes.end()), std::vector<uint8_t>({0xFF, 0xFF, 0xFF, 0x7F}));

    // The block is absent from kGhostSpawnStateMissing up to just before kGhostSpawnState;
    // versions on either side of that span carry it.
    const struct
    {
        int version;
        bool read;
    } cases[] = {
        {SaveVersion::kGhostSpawnStateMissing - 1, true},
        {SaveVersion::kGhostSpawnStateMissing, false},
        {SaveVersion::kGhostSpawnState - 1, false},
        {SaveVersion::kGhostSpawnState, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        // Starts from an idle spawner, so a version without the block must leave it inactive with
        // a zero timer, although the load still succeeds.
        Ghost::ResetSpawner();
        FileUtils::LoadVersionScope scope(c.version);
        MemoryByteStream in(bytes);
        ASSERT_TRUE(Ghost::LoadSpawnState(in));
        EXPECT_EQ(Ghost::IsSpawnerActive(), c.read);
        EXPECT_FLOAT_EQ(Ghost::GetSpawnTimer(), c.read ? 4.5f : 0.0f);
    }
    // A cut block fails the load.
    FileUtils::LoadVersionScope scope(SaveVersion::kGhostSpawnState);
    // Six bytes hold the flag and the timer but only one byte of the tail, so even a cut after the
    // useful values is refused.
    MemoryByteStream cut(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6));
    EXPECT_FALSE(Ghost::LoadSpawnState(cut));
}
