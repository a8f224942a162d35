// The larva: the surface and turn tables, waking, crawling through inner and outer corners,
// digging, letting go and the landing bite, damage on a wall, network state and its record; the
// placement of a world's larvae and its saved flag.
#include "Source/Game/races/Larva.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace creaturetest;
using testsupport::MemoryByteStream;

namespace
{
// Puts larvae on small painted grids and steps them by hand to check how they wake, crawl, dig,
// fall and bite, and how a world's larvae are placed. Crawling rests on a heading, a surface with
// a direction of 1 or -1, from which the cell ahead, the supporting cell and the next heading at a
// corner follow. Make and Dwarf keep their objects in the fixture, and a larva moves only when a
// test calls Update or Run. The placement tests work on static state of Larva instead, loaded
// first and then carried out by UpdateSpawn.
const char* kLarvaDefinition = R"(
    <creature name="larva"><params><ai value="larva"/><healt value="10"/><attack value="3"/><width value="40"/>
        <height value="20"/><walk_speed value="60"/><tour_time value="1000-1000"/><dig_interval value="2"/>
        <dig_damage value="5"/></params></creature>)";

class LarvaTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // The test blocks must be loaded before Index can look them up. Soil counts as dirt and
        // flint as stony, which is what the digging test tells apart.
        Blocks(std::string(worldtest::kGridBlocks) +
               R"(<block name="soil" draw_layer="front" properties="dirt"/><block name="flint" properties="stony"/>)");
        LoadResourcesAndBlocks();
        legendFront['#'] = Index("rock");
        legendFront['s'] = Index("soil");
        legendFront['f'] = Index("flint");
        Config::Instance()->blocksize = 60;
        Creatures(kLarvaDefinition);
        EnemyManager::Instance();
        MonstersManager::Instance();
        Random::Seed(3);
        // The placement state is static and outlives the fixture, so it is reset here and again in
        // TearDown.
        Larva::ResetSpawn();
    }
    void TearDown() override
    {
        // The managers hold plain pointers to the dwarves, so larvae and dwarves are destroyed
        // while the managers still exist.
        larvae.clear();
        dwarves.clear();
        AIManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        Larva::ResetSpawn();
        Larva::SetRowRangeSource(nullptr);
        CreatureWorldTest::TearDown();
    }
    // A dormant larva stays as the definition leaves it. Otherwise it is woken and set crawling
    // with its pause, tour and dig timers at 1000 seconds, far beyond a test's length, and a test
    // lowers just the timer it wants to see run out. The returned pointer stays valid when the
    // vector grows, as only the owning pointers move.
    Larva* Make(const vec2i& cell, bool dormant = false)
    {
        larvae.push_back(std::make_unique<Larva>(String("larva"), &world));
        Larva* larva = larvae.back().get();
        larva->LoadParams();
        larva->SetCell(cell.x, cell.y);
        if (!dormant)
        {
            larva->SetDormant(false);
            larva->SetState(Larva::kStateCrawl);
            larva->SetPauseTimer(1000.0f);
            larva->SetTourTimer(1000.0f);
            larva->SetDigTimer(1000.0f);
        }
        return larva;
    }
    // Adding the dwarf to AIManager is enough for a larva to notice it. Finding it as an enemy on
    // a cell also takes a registration with EnemyManager, which the bite test adds itself.
    Worker* Dwarf(const vec2i& cell)
    {
        dwarves.push_back(std::make_unique<Worker>());
        dwarves.back()->SetCell(cell.x, cell.y);
        dwarves.back()->SetTypeCode(1);
        AIManager::Instance()->AddWorker(dwarves.back().get());
        return dwarves.back().get();
    }
    // Works in short steps, so that corners and landings are met one by one and not skipped in a
    // single long move. Rounding in the float sum can add one step, so tests allow for a little
    // more time than asked.
    void Run(Larva* larva, float seconds, float dt = 0.05f)
    {
        for (float t = 0.0f; t < seconds; t += dt)
            larva->Update(dt);
    }
    std::vector<std::unique_ptr<Larva>> larvae;
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

// An inner turn is taken at a wall ahead, an outer turn where the ground ends. Rows grow
// downwards, so direction 1 on a wall means down. Four turns of one kind lead back to the start:
// inner from the floor going right gives the right wall upwards, the ceiling leftwards, the left
// wall downwards and the floor again; outer gives the left wall, the ceiling, the right wall and
// the floor.
TEST_F(LarvaTest, TheTurnTablesGiveTheNextSurfaceAndDirection)
{
    using H = Larva::Heading;
    const struct
    {
        H from, inner, outer;
    } rows[] = {
        {{Larva::kFloor, 1}, {Larva::kWallRight, -1}, {Larva::kWallLeft, 1}},
        {{Larva::kFloor, -1}, {Larva::kWallLeft, -1}, {Larva::kWallRight, 1}},
        {{Larva::kCeiling, 1}, {Larva::kWallRight, 1}, {Larva::kWallLeft, -1}},
        {{Larva::kCeiling, -1}, {Larva::kWallLeft, 1}, {Larva::kWallRight, -1}},
        {{Larva::kWallLeft, 1}, {Larva::kFloor, 1}, {Larva::kCeiling, -1}},
        {{Larva::kWallLeft, -1}, {Larva::kCeiling, 1}, {Larva::kFloor, -1}},
        {{Larva::kWallRight, 1}, {Larva::kFloor, -1}, {Larva::kCeiling, 1}},
        {{Larva::kWallRight, -1}, {Larva::kCeiling, -1}, {Larva::kFloor, 1}},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(Larva::InnerTurn(row.from), row.inner) << row.from.surface << "," << row.from.direction;
        EXPECT_EQ(Larva::OuterTurn(row.from), row.outer) << row.from.surface << "," << row.from.direction;
    }
}

// Cell (2, 2) covers 120 to 180 on both axes. On the ceiling going right the cell ahead is (3, 2)
// and the support (2, 1); the diagonal (3, 1) lies beyond both, and their shared corner is (180,
// 120).
TEST_F(LarvaTest, TheSurfaceTableGivesCellsCornersAndLooks)
{
    Paint({".....", ".....", ".....", "....."});
    const vec2i c(2, 2);
    const struct
    {
        Larva::Heading heading;
        vec2i ahead, support, diagonal;
        vec2f corner;
        float angle;
        int facing;
        bool turned;
    } rows[] = {
        {{Larva::kCeiling, 1}, {3, 2}, {2, 1}, {3, 1}, {180, 120}, 180, -1, false},
        {{Larva::kFloor, -1}, {1, 2}, {2, 3}, {1, 3}, {120, 180}, 0, -1, false},
        {{Larva::kWallLeft, 1}, {2, 3}, {1, 2}, {1, 3}, {120, 180}, -90, 1, true},
        {{Larva::kWallRight, -1}, {2, 1}, {3, 2}, {3, 1}, {180, 120}, 90, 1, true},
    };
    Larva* larva = Make(c);
    for (const auto& row : rows)
    {
        EXPECT_EQ(Larva::CellAhead(c, row.heading), row.ahead);
        EXPECT_EQ(Larva::SupportCell(c, row.heading), row.support);
        EXPECT_EQ(Larva::DiagonalCell(c, row.heading), row.diagonal);
        const vec2f corner = Larva::CornerPoint(c, row.heading, 60.0f);
        EXPECT_FLOAT_EQ(corner.x, row.corner.x);
        EXPECT_FLOAT_EQ(corner.y, row.corner.y);
        larva->SetHeading(row.heading);
        EXPECT_FLOAT_EQ(larva->GetRotation(), row.angle);
        // On the ceiling the body is turned by 180 degrees, so its facing is the opposite of its
        // direction: moving right gives -1.
        EXPECT_EQ(larva->GetFacing(), row.facing);
        // On a wall the 40 by 20 body stands upright, so width and height change places.
        EXPECT_EQ(larva->GetWidth(), row.turned ? 20 : 40);
        EXPECT_EQ(larva->GetHeight(), row.turned ? 40 : 20);
    }
}

// Two ways to wake: the larva's own cell has been emptied, or a dwarf is near. In the first case
// it starts to fall; in the second its block is still there and is broken by the waking.
TEST_F(LarvaTest, AFreedDormantLarvaWakesAndAFarOneStaysStill)
{
    Paint({"......", "......", "ssssss", "######"});
    Larva* freed = Make(vec2i(1, 2), true);
    Larva* far = Make(vec2i(4, 2), true);
    EXPECT_TRUE(freed->IsDormant());
    const vec2f before = far->GetExactPosition();
    // A front of -1 is an empty cell, as if somebody had dug the larva out.
    world.GetCell(1, 2)->front = -1;
    freed->Update(0.1f);
    far->Update(0.1f);
    EXPECT_FALSE(freed->IsDormant());
    EXPECT_TRUE(freed->IsFalling());
    EXPECT_TRUE(far->IsDormant());
    EXPECT_EQ(far->GetExactPosition(), before);
    // A dwarf within 3 cells wakes it and its block breaks.
    Dwarf(vec2i(4, 0));
    far->Update(0.1f);
    EXPECT_FALSE(far->IsDormant());
    EXPECT_EQ(world.GetCell(4, 2)->front, -1);
}

// The "wake" message needs neither a dwarf nor an emptied cell. From row 0 the larva drops to row
// 2, the last open row above the rock, and goes on to crawl by itself.
TEST_F(LarvaTest, AWokenLarvaFallsLandsAndCrawls)
{
    Paint({"......", "......", "......", "######"});
    Larva* larva = Make(vec2i(2, 0), true);
    larva->OnMessage(String("wake"), SimpleVariant());
    EXPECT_FALSE(larva->IsDormant());
    Run(larva, 1.5f);
    EXPECT_EQ(larva->GetCell().y, 2);
    EXPECT_EQ(larva->GetState(), Larva::kStateCrawl);
}

// The wall stands at column 4. At 60 units a second, 1.2 seconds make 72 units, a little over one
// cell, which takes the larva from column 2 into the corner at column 3, where the inner turn puts
// it on the right wall with direction -1.
TEST_F(LarvaTest, CrawlingIntoAWallItClimbsItUpwardsWithTheWallOnItsRight)
{
    Paint({"......", "....#.", "....#.", "######"});
    Larva* larva = Make(vec2i(2, 2));
    larva->SetHeading(Larva::Heading{Larva::kFloor, 1});
    Run(larva, 1.2f);
    EXPECT_EQ(larva->GetSurface(), Larva::kWallRight);
    EXPECT_EQ(larva->GetDirection(), -1);
    EXPECT_EQ(larva->GetCell().x, 3);
    Run(larva, 1.0f);
    EXPECT_LT(larva->GetCell().y, 2) << "it climbs";
}

// The ledge ends at 180 units. From the centre of column 1, at 90, the larva covers 96 units in
// 1.6 seconds and is past the edge, so the outer turn applies: it holds on to the ledge's face,
// now on its left, in column 3 and does not fall.
TEST_F(LarvaTest, CrawlingOffALedgeItGoesDownTheLedgesFace)
{
    Paint({"......", "###...", "###...", "###...", "######"});
    Larva* larva = Make(vec2i(1, 0));
    larva->SetHeading(Larva::Heading{Larva::kFloor, 1});
    Run(larva, 1.6f);
    EXPECT_EQ(larva->GetSurface(), Larva::kWallLeft);
    EXPECT_EQ(larva->GetDirection(), 1);
    EXPECT_EQ(larva->GetCell().x, 3);
    EXPECT_FALSE(larva->IsFalling());
    Run(larva, 1.0f);
    EXPECT_GT(larva->GetCell().y, 1) << "it crawls down";
}

// The larva starts in column 1 with the tested block in column 3. It enters column 2 after 30
// units, half a second, when the dig timer of 0.5 is running out too, and then has the block right
// ahead.
TEST_F(LarvaTest, DiggingTakesOnlyHiddenSoftGroundAfterANewCell)
{
    const struct
    {
        const char* what;
        char ahead;
        bool hidden;
        bool digs;
    } cases[] = {
        {"hidden soil", 's', true, true},
        {"hidden stony block", 'f', true, false},
        {"explored dry soil", 's', false, false},
    };
    for (const auto& c : cases)
    {
        std::string row = "......";
        row[3] = c.ahead;
        Paint({"......", "......", row, "######"}, {"......", "......", c.hidden ? "...H.." : "......", "......"});
        Larva* larva = Make(vec2i(1, 2));
        larva->SetHeading(Larva::Heading{Larva::kFloor, 1});
        larva->SetDigTimer(0.5f);
        bool dug = false;
        // Up to 30 steps of 0.05 give 1.5 seconds. The loop stops at the first dig state, which
        // might otherwise be over again before the check.
        for (int i = 0; i < 30 && !dug; ++i)
        {
            larva->Update(0.05f);
            dug = larva->GetState() == Larva::kStateDig;
        }
        EXPECT_EQ(dug, c.digs) << c.what;
    }
}

// Ceiling and floor are two open rows apart, with the larva in the upper one and the dwarf right
// below it. Landing makes the dwarf its target and takes one bite of the definition's attack, 3.
TEST_F(LarvaTest, ALarvaOnTheCeilingDropsOntoADwarfBelowAndBitesItOnce)
{
    Paint({"######", "......", "......", "######"});
    Larva* larva = Make(vec2i(2, 1));
    larva->SetHeading(Larva::Heading{Larva::kCeiling, 1});
    larva->SetState(0);
    Worker* dwarf = Dwarf(vec2i(2, 2));
    EnemyManager::Instance()->Register(dwarf);
    // Makes sure that the lookup by cell finds the dwarf, so that a failure further down points to
    // the larva and not to the setup.
    ASSERT_EQ(AIManager::Instance()->FindEnemiesAtCell(CellPos{2, 2}), dwarf);
    // The combat step's own target search waits: the bite comes from the landing.
    larva->SetThinkInterval(100.0f);
    const float health = dwarf->GetHealth();
    Run(larva, 1.0f);
    EXPECT_EQ(larva->GetSurface(), Larva::kFloor);
    EXPECT_EQ(larva->GetAttackTarget(), dwarf);
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), health - 3.0f) << "one bite";
}

// Any hit that it survives, here 1 of 10 health and without an attacker, turns the larva back to
// the floor heading with no rotation and lets it fall.
TEST_F(LarvaTest, AHitLarvaOnAWallLosesItsHold)
{
    Paint({"......", "......", "...#..", "######"});
    Larva* larva = Make(vec2i(2, 1));
    larva->SetHeading(Larva::Heading{Larva::kWallRight, -1});
    // Set by hand, so that the falling seen below can only come from the hit.
    larva->SetFalling(false);
    larva->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_EQ(larva->GetSurface(), Larva::kFloor);
    EXPECT_FLOAT_EQ(larva->GetRotation(), 0.0f);
    EXPECT_TRUE(larva->IsFalling());
    // A dormant one wakes first.
    Paint({"......", "......", "ssssss", "######"});
    Larva* dormant = Make(vec2i(2, 2), true);
    dormant->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_FALSE(dormant->IsDormant());
}

// The parameter arrives as a hash of its name. A value of 1 makes the larva dormant and 0 wakes
// it; the last call, with another parameter and the value 1, shows that the name is compared too.
TEST_F(LarvaTest, ThePeersGermModeSetsDormant)
{
    Paint({"......", "......", "......", "######"});
    Larva* larva = Make(vec2i(2, 2));
    const uint32_t germ = HashNoCaseSdbm(Larva::kGermModeParam);
    larva->OnNetParamChanged(germ, 1);
    EXPECT_TRUE(larva->IsDormant());
    larva->OnNetParamChanged(germ, 0);
    EXPECT_FALSE(larva->IsDormant());
    larva->OnNetParamChanged(HashNoCaseSdbm("NET_PARAM_AGE"), 1);
    EXPECT_FALSE(larva->IsDormant());
}

// The copy starts dormant in another cell with its own heading and timer, so equal values
// afterwards must come from the record. Its width of 20 shows that the upright size is set again
// after loading.
TEST_F(LarvaTest, TheRecordRoundTripsAndACrawlingLarvaPausesAfterTheLoad)
{
    Paint({"......", "......", "....#.", "######"});
    Larva* larva = Make(vec2i(3, 2));
    larva->SetHeading(Larva::Heading{Larva::kWallRight, -1});
    larva->SetTourTimer(12.5f);
    MemoryByteStream stream;
    larva->SaveState(stream);
    Larva* copy = Make(vec2i(1, 1), true);
    stream.Rewind();
    {
        // The version scope ends with these braces, before the one for the cut record begins.
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        ASSERT_TRUE(copy->LoadState(stream));
    }
    EXPECT_EQ(copy->GetSurface(), Larva::kWallRight);
    EXPECT_EQ(copy->GetDirection(), -1);
    EXPECT_FLOAT_EQ(copy->GetTourTimer(), 12.5f);
    EXPECT_EQ(copy->GetWidth(), 20);
    EXPECT_FALSE(copy->IsDormant());
    // The state was crawling when saved, so idle is set by the load itself.
    EXPECT_EQ(copy->GetState(), Larva::kStateIdle) << "a short pause before it crawls on";
    EXPECT_LT(copy->GetIdleTimer(), 1.0f);
    // A cut record fails.
    std::vector<uint8_t> cut = stream.Bytes();
    cut.resize(20);
    MemoryByteStream shortStream(cut);
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    EXPECT_FALSE(copy->LoadState(shortStream));
}

// ---- The placement ----

TEST_F(LarvaTest, TheSpawnFlagIsReadOnlyFromFilesThatHoldIt)
{
    const struct
    {
        int version;
        bool reads;
    } cases[] = {
        {200, true},
        {SaveVersion::kLarvaSpawnStateMissing - 1, true},
        {SaveVersion::kLarvaSpawnStateMissing, false},
        {SaveVersion::kLarvaSpawnState - 1, false},
        {SaveVersion::kLarvaSpawnState, true},
    };
    for (const auto& c : cases)
    {
        // Starts from false, so that true afterwards can only come from the byte 1 in the stream.
        Larva::SetSpawnPending(false);
        MemoryByteStream stream(std::vector<uint8_t>{1});
        FileUtils::LoadVersionScope scope(c.version);
        ASSERT_TRUE(Larva::LoadSpawnState(stream));
        EXPECT_EQ(Larva::IsSpawnPending(), c.reads) << c.version;
        EXPECT_EQ(stream.Position(), c.reads ? 1u : 0u);
    }
    MemoryByteStream empty;
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    EXPECT_FALSE(Larva::LoadSpawnState(empty));
    MemoryByteStream out;
    Larva::SetSpawnPending(true);
    ASSERT_TRUE(Larva::SaveSpawnState(out));
    EXPECT_EQ(out.Bytes(), std::vector<uint8_t>{1});
}

// Loading the parameters marks the placement as pending, and a single UpdateSpawn places the
// larvae and clears the mark. They are children of one container object and not held by the
// fixture.
TEST_F(LarvaTest, LarvaeArePlacedOnceInHiddenSoilBelowTheDepth)
{
    // 30 by 20 cells; the horizon at row 2; soil (hidden) from row 10.
    std::vector<std::string> rows(20, std::string(30, '.'));
    std::vector<std::string> flags(20, std::string(30, '.'));
    for (size_t y = 10; y < 20; ++y)
    {
        rows[y] = std::string(30, 's');
        flags[y] = std::string(30, 'H');
    }
    Paint(rows, flags);
    world.SetHorizonRow(2);
    // Gives the usable columns of a row, 0 to 29 for each row here. The larvae keep 5 cells from
    // both ends, hence the columns 5 to 24 checked below.
    Larva::SetRowRangeSource([](int32_t) { return std::pair<int32_t, int32_t>(0, 29); });
    TiXmlDocument document;
    document.Parse(
        R"(<spawn name="larva"><params><spawn_deep value="40"/><spawn_population value="1"/></params></spawn>)");
    Larva::LoadSpawnParams(document.RootElement());
    EXPECT_TRUE(Larva::IsSpawnPending());
    EXPECT_FLOAT_EQ(Larva::GetSpawnDeep(), 40.0f);
    Larva::UpdateSpawn(0.1f);
    EXPECT_FALSE(Larva::IsSpawnPending());
    const std::vector<GameObject*> containers =
        GameObjectManager::Instance()->FindByName(String(Larva::kContainerName));
    ASSERT_EQ(containers.size(), 1u);
    // 30 x 1 x 20 / 100 = 6 larvae, rows from 20 x 0.4 + 2 = 10.
    const std::vector<Transform*>& placed = containers[0]->GetTransform()->GetChildren();
    ASSERT_EQ(placed.size(), 6u);
    for (const Transform* t : placed)
    {
        auto* larva = dynamic_cast<Larva*>(t->GetOwner());
        ASSERT_NE(larva, nullptr);
        EXPECT_TRUE(larva->IsDormant());
        EXPECT_GE(larva->GetCell().y, 10);
        EXPECT_GE(larva->GetCell().x, 5);
        EXPECT_LE(larva->GetCell().x, 24);
    }
    Larva::UpdateSpawn(0.1f);
    EXPECT_EQ(GameObjectManager::Instance()->FindByName(String(Larva::kContainerName)).size(), 1u) << "once";
}

// Without spawn_population no larva is wanted, yet the placement still runs. The second part wants
// 30 x 5 x 20 / 100 = 30 larvae in a world of open cells.
TEST_F(LarvaTest, WithoutPopulationOrSoilFewOrNoLarvaeArePlaced)
{
    Paint(std::vector<std::string>(20, std::string(30, '.')));
    Larva::SetRowRangeSource([](int32_t) { return std::pair<int32_t, int32_t>(0, 29); });
    TiXmlDocument none;
    none.Parse(R"(<spawn name="larva"><params><spawn_deep value="10"/></params></spawn>)");
    Larva::LoadSpawnParams(none.RootElement());
    Larva::UpdateSpawn(0.1f);
    std::vector<GameObject*> containers = GameObjectManager::Instance()->FindByName(String(Larva::kContainerName));
    ASSERT_EQ(containers.size(), 1u) << "the container comes even without larvae";
    EXPECT_TRUE(containers[0]->GetTransform()->GetChildren().empty());
    // No soil at all: every larva gives up after its tries, nothing is placed, nothing hangs.
    TiXmlDocument many;
    many.Parse(R"(<spawn name="larva"><params><spawn_population value="5"/></params></spawn>)");
    Larva::LoadSpawnParams(many.RootElement());
    Larva::UpdateSpawn(0.1f);
    // The mark is cleared even if nothing could be placed, so the search is not started again in
    // every frame.
    EXPECT_FALSE(Larva::IsSpawnPending());
}
