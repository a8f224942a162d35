// The black fluffy: its attack-health threshold, its back-wall paths, the spawner's count limit,
// its exact trigger distance and cancelled spawns, and the spawner's record with the project's own
// files written before the species.
#include "Source/Game/races/BlackFluffy.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/creatures/WaveRecordBytes.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
// Every test starts on a dark-free-of-tiles grid of 12 rows by 16 columns painted with one
// character, one creature definition and a freshly reset spawner. The spawner belongs to the
// species and not to a fluffy, so tests set it through GetSpawner, drive it with UpdateSpawning
// and read the result from the spawner or from the registry's count. Fluffies built by MakeFluffy
// and dwarves built by Dwarf are owned by the fixture; those the spawner or CreateCreature makes
// are reached through MonstersManager.
class BlackFluffyTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Paint(std::vector<std::string>(12, std::string(16, '.')));
        CurrentWorld = &world;
        Creatures(R"(
            <creature name="black_fluffy"><params><ai value="black_fluffy"/><healt value="100"/><height value="30"/>
                <width value="30"/><radius value="6"/><attack_healt value="30"/><max_pray value="2"/>
                <spawn_time value="5"/><spawn_radius value="3"/><max_count value="3"/><spawn_radius1 value="2"/>
            </params></creature>)");
        // The spawner is reached through static calls and outlives a single test, so it is reset
        // here and again in TearDown to keep a pending position or timer from leaking into the
        // next test.
        BlackFluffy::ResetSpecies();
        MonstersManager::Instance();
    }
    void TearDown() override
    {
        BlackFluffy::ResetSpecies();
        // The fluffies hold the fixture's world, so they are deleted before CurrentWorld is
        // cleared and the base class tears down.
        for (BlackFluffy* fluffy : m_made)
            delete fluffy;
        dwarves.clear();
        AIManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // Builds the fluffy directly instead of through the registry. LoadParams needs the definition
    // that SetUp registered under this name, and the pointer returned stays valid until TearDown.
    BlackFluffy* MakeFluffy(const vec2i& cell)
    {
        auto* fluffy = new BlackFluffy(&world, String("black_fluffy"));
        fluffy->LoadParams();
        fluffy->SetCell(cell.x, cell.y);
        m_made.push_back(fluffy);
        return fluffy;
    }
    // The fixture keeps ownership and hands AIManager a raw pointer. Setting the cell first means
    // the dwarf is already in place when it is registered.
    Worker* Dwarf(const vec2i& cell)
    {
        dwarves.push_back(std::make_unique<Worker>());
        dwarves.back()->SetCell(cell.x, cell.y);
        AIManager::Instance()->AddWorker(dwarves.back().get());
        return dwarves.back().get();
    }
    // The cells the fluffy's search offers as neighbours of a first node at the cell.
    std::set<std::pair<int, int>> Neighbours(BlackFluffy& fluffy, const vec2i& cell)
    {
        PathMaker maker(&fluffy, new PathContainer());
        Ref<PathPoint> node(new PathPoint(cell.x, cell.y, nullptr));
        std::vector<PathPoint*> out;
        fluffy.CollectPathNeighbours(out, node.Get(), nullptr, maker);
        std::set<std::pair<int, int>> cells;
        // Results are stored as offsets from the start cell, so (3, 4) seen from (4, 4) becomes
        // (-1, 0) and tests can ask for a direction without knowing the cell.
        for (const PathPoint* point : out)
            cells.insert({point->x - cell.x, point->y - cell.y});
        return cells;
    }

    std::vector<BlackFluffy*> m_made;
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(BlackFluffyTest, ItAttacksAtItsAttackHealthAndFleesBelowIt)
{
    BlackFluffy* fluffy = MakeFluffy(vec2i(4, 4));
    ASSERT_FLOAT_EQ(fluffy->GetMaxHealth(), 100.0f);
    EXPECT_FLOAT_EQ(fluffy->GetAttackHealth(), 30.0f);
    EXPECT_EQ(fluffy->GetPreyLimit(), 2);
    EXPECT_EQ(fluffy->GetType(), BlackFluffy::kTypeBlackFluffy);
    // The limit is inclusive: with attack health 30, a fluffy at exactly 30 still attacks and one
    // at 29 does not.
    const struct
    {
        float health;
        bool attacks;
    } cases[] = {{100.0f, true}, {30.0f, true}, {29.0f, false}, {0.5f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.health);
        fluffy->SetHealth(c.health);
        EXPECT_EQ(fluffy->CanEngage(nullptr), c.attacks);
        // Giving up must be the exact opposite of engaging at each health, so that no value leaves
        // it doing both or neither.
        EXPECT_EQ(fluffy->ShouldGiveUp(nullptr), !c.attacks);
    }
    // A refused target sends it fleeing into the dark.
    fluffy->OnCannotEngage(nullptr);
    // The loop's last case left the health at 0.5, so this refusal happens while the fluffy is too
    // weak to fight.
    EXPECT_EQ(fluffy->GetActivity(), BlackFluffy::kActivityFleeing);
}

TEST_F(BlackFluffyTest, ItsPathsKeepToTheBackWallsWithoutDiagonalsOrDoors)
{
    // A floor at row 5; every cell above it but the door's and the bare column at x = 8 has a
    // back wall.
    std::vector<std::string> rows(12, std::string(16, '.'));
    rows[5] = std::string(16, '#');
    Paint(rows);
    // Back walls fill rows 0 to 4 except column 8, which leaves (8, 4) bare right beside the (7,
    // 4) used further down.
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 16; ++x)
            if (x != 8)
                world.GetCell(x, y)->back = Index("wall");
    world.GetCell(5, 4)->front = Index("doorl");
    // This has to come after the loop, which has just given the door's cell a back wall like its
    // neighbours.
    world.GetCell(5, 4)->back = -1;
    BlackFluffy* fluffy = MakeFluffy(vec2i(4, 4));
    const auto around = Neighbours(*fluffy, vec2i(4, 4));
    // A straight step has a zero in at least one component; an offset such as (1, -1) would fail
    // here.
    for (const auto& [dx, dy] : around)
        EXPECT_TRUE(dx == 0 || dy == 0) << "a diagonal step " << dx << "," << dy;
    EXPECT_FALSE(around.count({1, 0})) << "the door cell";
    EXPECT_TRUE(around.count({-1, 0}));
    // From (7, 4) the step (1, 0) leads to the bare (8, 4), while (-1, 0) leads to (6, 4), which
    // has a wall. The second check proves that the search still offers something from this cell.
    const auto bare = Neighbours(*fluffy, vec2i(7, 4));
    EXPECT_FALSE(bare.count({1, 0})) << "a cell without a back wall";
    EXPECT_TRUE(bare.count({-1, 0}));
}

TEST_F(BlackFluffyTest, TheSpawnerReadsItsParametersAndSearchesNoPositionAtTheCountLimit)
{
    // Find gives a pointer to the stored element pointer, or null for an unknown name, so it is
    // asserted before being dereferenced.
    const TiXmlElement* const* definition = XmlLoader::Instance()->creatureIndex.Find(String("black_fluffy"));
    ASSERT_NE(definition, nullptr);
    BlackFluffy::LoadSpawnParams(*definition);
    const BlackFluffy::Spawner& spawner = BlackFluffy::GetSpawner();
    EXPECT_FLOAT_EQ(spawner.spawnTime, 5.0f);
    EXPECT_EQ(spawner.spawnRadius, 3);
    EXPECT_EQ(spawner.maxCount, 3);
    EXPECT_EQ(spawner.spawnRadius1, 2);
    // Loading also starts the countdown at the full spawn time, so the first search is not due at
    // once.
    EXPECT_FLOAT_EQ(spawner.timer, 5.0f);

    // Three living fluffies: the timer runs out and no position is chosen.
    MonstersManager* registry = MonstersManager::Instance();
    // The fluffies go to (2, 2), (5, 2) and (8, 2), which brings the count to the max_count of 3.
    for (int i = 0; i < 3; ++i)
        registry->CreateCreature(String("black_fluffy"), vec2i(2 + 3 * i, 2), true, nullptr);
    ASSERT_EQ(registry->CountCreaturesOfType(BlackFluffy::kTypeBlackFluffy), 3);
    // From 0 a tick of 0.1 takes the timer below zero. A search would have restarted it, so a
    // negative value shows that the limit stopped the update before the search.
    BlackFluffy::GetSpawner().timer = 0.0f;
    BlackFluffy::UpdateSpawning(0.1f);
    EXPECT_FALSE(BlackFluffy::GetSpawner().pending);
    EXPECT_LT(BlackFluffy::GetSpawner().timer, 0.0f) << "the timer restarts only with a search";
}

TEST_F(BlackFluffyTest, APendingPositionSpawnsOnlyForADwarfExactlyAtTheSpawnDistance)
{
    MonstersManager* registry = MonstersManager::Instance();
    // The pending position is (5, 6) and the distance is 3, so dwarves at x = 8, 7 and 9 stand 3,
    // 2 and 4 cells away. Only an exact match uses up the position; a nearer or farther dwarf
    // leaves it waiting. An occupied cell uses it up without making a fluffy.
    const struct
    {
        const char* what;
        vec2i dwarf;
        bool occupied;
        bool spawned;
        bool stillPending;
    } cases[] = {
        {"exactly at the distance", {8, 6}, false, true, false},
        {"one cell closer", {7, 6}, false, false, true},
        {"one cell beyond", {9, 6}, false, false, true},
        {"at the distance, a creature on the cell", {8, 6}, true, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The first case leaves a fluffy behind, so creatures, dwarves and spawner are all cleared
        // before each case; otherwise a leftover could occupy the cell or set off the spawn.
        registry->RemoveAllMonsters();
        dwarves.clear();
        AIManager::ReleaseInstance();
        BlackFluffy::ResetSpecies();
        BlackFluffy::Spawner& spawner = BlackFluffy::GetSpawner();
        spawner.spawnRadius = 3;
        // A long timer keeps the 0.1 tick from starting a new search, which could replace the
        // position under test.
        spawner.timer = 100.0f;
        spawner.pending = true;
        spawner.position = vec2i(5, 6);
        if (c.occupied)
            registry->CreateCreature(String("black_fluffy"), vec2i(5, 6), true, nullptr);
        // Counting beforehand keeps the creature placed on the cell out of the result: in the
        // occupied case one before and one after gives a difference of 0.
        const int32_t before = registry->CountCreaturesOfType(BlackFluffy::kTypeBlackFluffy);
        Dwarf(c.dwarf);
        BlackFluffy::UpdateSpawning(0.1f);
        EXPECT_EQ(registry->CountCreaturesOfType(BlackFluffy::kTypeBlackFluffy) - before, c.spawned ? 1 : 0);
        EXPECT_EQ(BlackFluffy::GetSpawner().pending, c.stillPending);
    }
}

TEST_F(BlackFluffyTest, TheSpawnerRecordRoundTripsAndTheProjectsOlderFilesKeepTheFreshState)
{
    BlackFluffy::Spawner& spawner = BlackFluffy::GetSpawner();
    // The negative row shows that the sign survives the round trip.
    spawner.position = vec2i(7, -3);
    spawner.pending = true;
    spawner.timer = 2.5f;
    testsupport::MemoryByteStream out;
    ASSERT_TRUE(BlackFluffy::SaveSpawnState(out));
    // The record is 17 bytes: column and row as four bytes each, one byte for pending, a four-byte
    // float timer and a four-byte placeholder at the end.
    const std::vector<uint8_t> expected =
        testsupport::Bytes().I32(7).I32(-3).U8(1).F32(2.5f).I32(BlackFluffy::kPlaceholder).v;
    EXPECT_EQ(out.Bytes(), expected);

    // The version test is not a single threshold. The record is read below
    // kNightSpawnStatesMissing and again from kNightSpawnStates on, but skipped at the two ends of
    // the range between them.
    const struct
    {
        const char* what;
        int version;
        bool reads;
    } cases[] = {
        {"the current version", SaveVersion::kCurrent, true},
        {"the added version", SaveVersion::kNightSpawnStates, true},
        {"an older layout of the game's", SaveVersion::kNightSpawnStatesMissing - 1, true},
        {"the project's own file before the species", SaveVersion::kNightSpawnStatesMissing, false},
        {"the last one before the species", SaveVersion::kNightSpawnStates - 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Without this reset a skipped record would show the values of the previous case instead
        // of the fresh ones.
        BlackFluffy::ResetSpecies();
        FileUtils::LoadVersionScope scope(c.version);
        testsupport::MemoryByteStream in(expected);
        // Loading succeeds even where the record is skipped; the difference shows only in the
        // spawner, which then keeps position (0, 0), timer 0 and nothing pending.
        ASSERT_TRUE(BlackFluffy::LoadSpawnState(in));
        EXPECT_EQ(BlackFluffy::GetSpawner().pending, c.reads);
        EXPECT_EQ(BlackFluffy::GetSpawner().position, c.reads ? vec2i(7, -3) : vec2i(0, 0));
        EXPECT_FLOAT_EQ(BlackFluffy::GetSpawner().timer, c.reads ? 2.5f : 0.0f);
    }
    // A record cut anywhere is refused.
    for (size_t size = 0; size < expected.size(); ++size)
    {
        // The sizes run from 0 to 16. At 13 bytes all the spawner's values are present and only
        // the placeholder is missing, and the load must still fail.
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream cut(std::vector<uint8_t>(expected.begin(), expected.begin() + size));
        EXPECT_FALSE(BlackFluffy::LoadSpawnState(cut)) << size;
    }
}

TEST_F(BlackFluffyTest, ItBobsUpAndDownWhileWalkingAndSidewaysWhileClimbing)
{
    const struct
    {
        // The state picks the axis of the bob and the size is the same on both: 5 vertically when
        // walking, 5 horizontally when climbing, none when standing.
        int32_t state;
        vec2f offset;
    } cases[] = {{BlackFluffy::kStateWalking, {0.0f, 5.0f}},
                 {BlackFluffy::kStateClimbing, {5.0f, 0.0f}},
                 {BlackFluffy::kStateStanding, {0.0f, 0.0f}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.state);
        // At x = 30 the bob is at its height: 5 x sin(90 degrees).
        const vec2f bob = BlackFluffy::BobOffset(30.0f, c.state);
        EXPECT_NEAR(bob.x, c.offset.x, 1e-4f);
        EXPECT_NEAR(bob.y, c.offset.y, 1e-4f);
    }
}

TEST_F(BlackFluffyTest, TheCreatureBlockCarriesTheSpawnerAndTheProjectsOlderBlocksLoadWithoutIt)
{
    MonstersManager* registry = MonstersManager::Instance();
    BlackFluffy::Spawner& spawner = BlackFluffy::GetSpawner();
    spawner.position = vec2i(4, 9);
    spawner.pending = true;
    spawner.timer = 1.5f;
    testsupport::MemoryByteStream saved;
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        ASSERT_TRUE(registry->SaveState(saved));
    }
    // Clearing the spawner between saving and loading ensures that the values checked below can
    // only have come from the stream.
    BlackFluffy::ResetSpecies();
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream in(saved.Bytes());
        ASSERT_TRUE(registry->LoadState(in));
        // Stopping exactly at the end matters because a reader that takes too few or too many
        // bytes would misread whatever follows the block in a save.
        EXPECT_EQ(in.Tell(), static_cast<int>(saved.Bytes().size()));
    }
    EXPECT_TRUE(BlackFluffy::GetSpawner().pending);
    EXPECT_EQ(BlackFluffy::GetSpawner().position, vec2i(4, 9));

    // Blocks of every layout without creatures, the project's own before the species among them,
    // are read to their end.
    for (const int version : {86, 413, SaveVersion::kNightSpawnStatesMissing, SaveVersion::kNightSpawnStates - 1,
                              SaveVersion::kNightSpawnStates})
    {
        SCOPED_TRACE(version);
        BlackFluffy::ResetSpecies();
        testsupport::Bytes block;
        // The helper builds the middle part for the given version, so the expected end is taken
        // from the block itself and not from a fixed size.
        block.I32(0).Append(EmptySpawnStatesAndWaves(version)).I32(0x7FFFFFFF);
        FileUtils::LoadVersionScope scope(version);
        testsupport::MemoryByteStream in(block.v);
        ASSERT_TRUE(registry->LoadState(in));
        EXPECT_EQ(in.Tell(), static_cast<int>(block.v.size()));
        EXPECT_FALSE(BlackFluffy::GetSpawner().pending);
    }
}

TEST_F(BlackFluffyTest, ALitCellIsNeverASpawnCellAndALightBeforeTheDwarfCancelsTheSpawn)
{
    // A floor at row 9 with back walls above it; the spawn rows start at the horizon (row 0).
    std::vector<std::string> rows(12, std::string(16, '.'));
    // With the floor at row 9, a cell standing on it has row 8, the only row the search may
    // return.
    rows[9] = std::string(16, '#');
    Paint(rows);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 16; ++x)
            world.GetCell(x, y)->back = Index("wall");
    world.SetHorizonRow(0);
    std::vector<vec2i> cells;
    BlackFluffy::FindSpawnCells(cells);
    ASSERT_FALSE(cells.empty());
    for (const vec2i& cell : cells)
        EXPECT_EQ(cell.y, 8) << "only cells standing on the floor are supported";
    // The count without a lamp is the baseline; the lamp must make it smaller.
    const size_t dark = cells.size();

    StaticLight lamp;
    lamp.x = 3;
    lamp.y = 8;
    lamp.radius = 2;
    lamp.red = lamp.green = lamp.blue = 200;
    lamp.intensity = 1.0f;
    lamp.seen = 1;
    // The centre is in world units, not cells: the middle of cell (3, 8) lies 3.5 and 8.5 cell
    // sizes from the origin.
    lamp.centreX = 3.5f * Size();
    lamp.centreY = 8.5f * Size();
    world.GetStaticLights().push_back(lamp);
    // The rebuild must follow the push so that the tree includes the lamp.
    world.RebuildStaticLightsTree();
    ASSERT_FALSE(BlackFluffy::IsCellUnlit(vec2i(3, 8)));
    // The vector still holds the first result, so the smaller size expected next also relies on
    // the search replacing its contents instead of appending to them.
    BlackFluffy::FindSpawnCells(cells);
    EXPECT_LT(cells.size(), dark);
    for (const vec2i& cell : cells)
        EXPECT_TRUE(BlackFluffy::IsCellUnlit(cell));

    // The lamp now shines on a chosen position: the dwarf's arrival makes no fluffy.
    BlackFluffy::Spawner& spawner = BlackFluffy::GetSpawner();
    // The dwarf at (6, 8) is exactly 3 cells from (3, 8), a distance that would otherwise spawn a
    // fluffy, so the light alone prevents it. The position is dropped, not kept for later.
    spawner.spawnRadius = 3;
    spawner.timer = 100.0f;
    spawner.pending = true;
    spawner.position = vec2i(3, 8);
    Dwarf(vec2i(6, 8));
    BlackFluffy::UpdateSpawning(0.1f);
    EXPECT_EQ(MonstersManager::Instance()->CountCreaturesOfType(BlackFluffy::kTypeBlackFluffy), 0);
    EXPECT_FALSE(BlackFluffy::GetSpawner().pending);
}

TEST_F(BlackFluffyTest, AfterAFoundPathItOnlyStopsItsSidewaysSpeedWhereAPlainMonsterWalksFromTheStart)
{
    const std::vector<vec2i> points{vec2i(4, 4), vec2i(5, 4), vec2i(6, 4), vec2i(7, 4)};
    BlackFluffy* fluffy = MakeFluffy(vec2i(4, 4));
    // Both creatures share one definition and start cell, so any difference comes from their
    // class. This one is a local object and must not go into m_made, which is deleted in TearDown.
    Monster plain(String("black_fluffy"), &world);
    plain.LoadParams();
    plain.SetCell(4, 4);
    const struct
    {
        const char* what;
        Monster* creature;
        int32_t state;
        int32_t pathIndex;
        float speedX;
    } cases[] = {
        {"the fluffy keeps its state and path progress", fluffy, Monster::kStateStanding, 2, 0.0f},
        {"a plain monster walks its path from the start", &plain, Monster::kStateWalking, 0, 30.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each creature starts standing at path index 2 with velocity (30, 10). The fluffy should
        // lose only the 30, while the plain monster keeps it, starts walking and goes back to
        // index 0.
        c.creature->SetPath(points, points.back(), 1, true);
        c.creature->SetPathIndex(2);
        c.creature->SetStateRaw(Monster::kStateStanding);
        c.creature->SetVelocity(vec2f(30.0f, 10.0f));
        EXPECT_TRUE(c.creature->ResumeWalk());
        EXPECT_EQ(c.creature->GetState(), c.state);
        EXPECT_EQ(c.creature->GetPathIndex(), c.pathIndex);
        EXPECT_FLOAT_EQ(c.creature->GetVelocity().x, c.speedX);
        // The vertical speed stays at 10 in both cases, so resuming a walk does not interrupt a
        // fall or a rise.
        EXPECT_FLOAT_EQ(c.creature->GetVelocity().y, 10.0f);
    }
}
