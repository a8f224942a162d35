// The pirate spawner and the ship's clean-up: party sizes by colony and ship level, patrol points
// and their fallback, the dwarf check and the refill, removal with the spawner, the record, the
// pirates' copy of the patrol points, and the empty ship that goes only out of view.
#include "Source/Game/creatures/PirateSpawner.h"
#include "Source/Game/combat/EnemyGameBehaviour.h"
#include "Source/Game/creatures/PirateShipDestroyer.h"
#include "Source/Game/objects/DebugMode.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/PirateBehaviour.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "core/Random.h"
#include "tests/Game/buildings/RoomTestSupport.h"
#include "tests/Game/creatures/MobTestSupport.h"
#include "tests/Game/render/RecordingRenderEngine.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

using namespace mobtest;
using objtest::Bytes;
using testsupport::MemoryByteStream;

namespace
{
// An attackable stand-in for a dwarf (or any other kind by its type code).
class Walker : public EnemyGameBehaviour
{
public:
    // The tests pass 1 for a dwarf and 0x8000 for a monster.
    explicit Walker(int32_t type) : m_type(type) {}
    int32_t GetType() const override { return m_type; }
    // Hostility and clan are the same for each walker, so the tests tell walkers apart by type,
    // layer mask and cell alone.
    int32_t GetHostility() const override { return 2; }
    int32_t GetClan() const override { return 1; }

private:
    int32_t m_type;
};

// Puts a spawner on a ship object in a painted world, with a recording host that supplies the
// colony level. The member ship points at the object of the latest MakeSpawner call, so a test
// that makes several spawners must finish with one ship before it asks for the next.
class PirateTest : public MobWorldTest
{
protected:
    void SetUp() override
    {
        MobWorldTest::SetUp();
        // The spawner gets the colony level through this host, so a test sets host.colonyLevel
        // before it makes the spawner.
        IHouseHost::Set(&host);
        // Patrol points are drawn at random; the fixed seed makes them repeat.
        Random::Seed(7);
    }
    void TearDown() override
    {
        // The host and the world belong to the fixture, so the global pointers to them are cleared
        // before the fixture goes away.
        IHouseHost::Set(nullptr);
        CurrentWorld = nullptr;
        MobWorldTest::TearDown();
    }
    // A beach of 20 by 12 cells: ground from row 8 down, the horizon far below.
    void Beach()
    {
        std::vector<std::string> rows(8, std::string(20, '.'));
        // Rows 8 to 11 are solid, so a spawner placed in row 7 stands on the ground.
        for (int i = 0; i < 4; ++i)
            rows.push_back(std::string(20, '#'));
        Paint(rows);
        world.SetHorizonRow(10);
    }
    vec2f Centre(const vec2i& cell) const
    {
        // Half a cell is added to reach the middle: column 10 lies at 10.5 times the cell size.
        return vec2f((static_cast<float>(cell.x) + 0.5f) * Size(), (static_cast<float>(cell.y) + 0.5f) * Size());
    }
    // A spawner on the cell with the values given (name, text), awoken and started.
    PirateSpawner* MakeSpawner(const vec2i& cell, std::vector<std::pair<const char*, const char*>> values)
    {
        ship = new GameObject(String("ship"), true, true);
        ship->GetTransform()->SetPosition(Centre(cell));
        auto* spawner = new PirateSpawner();
        // The values go in before the component is attached and stepped, so they are there when
        // the spawner awakes.
        for (const auto& [name, text] : values)
            spawner->GetParams().Get(HashString(name)) = text;
        ship->AddComponent(spawner);
        // Two updates of zero length run awake and start without moving any timer.
        Step(0.0f);
        Step(0.0f);
        return spawner;
    }
    GameObject* MakeWalker(int32_t type, const vec2i& cell, int32_t layer = 0x29)
    {
        auto* object = new GameObject(String("walker"), true, false);
        object->GetTransform()->SetPosition(Centre(cell));
        object->AddComponent(new Walker(type));
        Step(0.0f);
        // The mask is set after the step, so nothing that happens while the component awakes can
        // replace it. The default 0x29 contains the 0x20 bit that the dwarf check looks for.
        object->SetLayerMask(layer);
        return object;
    }
    // The blackboard is global and keeps the value, so a later spawner in the same test sees it
    // too.
    void SetShipLevel(int32_t level) { Blackboard::SetValue(HashString("pirate_ship_level"), SimpleVariant(level)); }

    roomtest::RecordingHost host;
    GameObject* ship = nullptr;
};
} // namespace

TEST_F(PirateTest, ConfigurationValuesAndTheirDefaults)
{
    Beach();
    PirateSpawner* plain = MakeSpawner(vec2i(10, 7), {});
    EXPECT_EQ(plain->GetRadius(), 10);
    EXPECT_FLOAT_EQ(plain->GetMinMobs(), 5.0f);
    EXPECT_FLOAT_EQ(plain->GetHealth(), 10.0f);
    EXPECT_EQ(plain->GetGuardsCount(), vec2i(2, 3));
    // The count leaves out the spawner's own cell; the finished list is one longer.
    EXPECT_EQ(plain->GetPatrolPointCount(), 4);
    EXPECT_EQ(plain->GetPatrolPointDistance(), 4);
    EXPECT_FALSE(plain->SavesPatrolPoints());
    EXPECT_TRUE(plain->GetSpawnKinds().empty());
    EXPECT_EQ(ship->GetLayerMask() & 0xA, 0xA) << "an enemy and an item";

    // Each value probes one reading rule: a list split at the comma, a zero, a fraction, and a
    // flag in the wrong case. The key "healt" is spelled as the spawner reads it.
    PirateSpawner* set = MakeSpawner(vec2i(10, 7), {{"spawn_mobs", "imp,gob"},
                                                    {"radius", "0"},
                                                    {"healt", "300"},
                                                    {"guards_count", "4.6"},
                                                    {"patrol_points", "2"},
                                                    {"save_patrol_points", "True"}});
    EXPECT_EQ(set->GetSpawnKinds(), (std::vector<String>{String("imp"), String("gob")}));
    EXPECT_EQ(set->GetRadius(), 10) << "0 reads as the default";
    EXPECT_FLOAT_EQ(set->GetMaxHealth(), 300.0f);
    EXPECT_EQ(set->GetGuardsCount(), vec2i(5, 5)) << "one number sets both, rounded";
    EXPECT_FALSE(set->SavesPatrolPoints()) << "only exactly \"true\"";
    EXPECT_EQ(set->GetPatrolPoints().size(), 3u) << "its own cell and two drawn points";
}

TEST_F(PirateTest, PartySizesFollowTheColonyAndTheShipLevel)
{
    struct Case
    {
        const char* what;
        const char* minMobs;
        int32_t colony;
        int32_t shipLevel; // -1: the blackboard has no value
        // The number of mobs made at once when the spawner starts.
        int32_t party;
        // The number of mobs up to which an awakened spawner refills.
        int32_t refill;
    };
    // The missing value first, before any case sets it.
    const Case cases[] = {
        {"a missing value counts as ship level 0", "5", 7, -1, 2, 5},
        {"level 0 ship, five at least", "5", 3, 0, 2, 5},
        {"first ship at colony level 3", "5", 3, 1, 4, 8},
        {"the third ship", "2.5", 2, 3, 4, 8},
    };
    Beach();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.shipLevel >= 0)
            SetShipLevel(c.shipLevel);
        // The level has to be set before MakeSpawner, because the first party is made while the
        // spawner starts.
        host.colonyLevel = c.colony;
        PirateSpawner* spawner = MakeSpawner(vec2i(10, 7), {{"spawn_mobs", "imp"}, {"min_mobs", c.minMobs}});
        // The case marked -1 must read as level 0, hence the maximum.
        EXPECT_EQ(spawner->GetShipLevel(), std::max(c.shipLevel, 0));
        // The table agrees with a refill target of colony level times ship level plus the minimum,
        // cut to a whole number, and a first party of half that, cut again. The third ship gives 2
        // x 3 + 2.5 = 8.5, so 8 and 4; a level 0 ship gives 5 and 2.
        EXPECT_EQ(spawner->InitialPartySize(c.colony), c.party);
        EXPECT_EQ(spawner->RefillTarget(c.colony), c.refill);
        EXPECT_EQ(spawner->CountMobs(), c.party);
        // Mobs are made as children of the ship's transform, so walking the children visits the
        // party.
        for (const Transform* mob : ship->GetTransform()->GetChildren())
        {
            const vec2i at = mob->GetCell();
            EXPECT_TRUE(std::find(spawner->GetPatrolPoints().begin(), spawner->GetPatrolPoints().end(), at) !=
                        spawner->GetPatrolPoints().end())
                << "a first-party mob stands on a patrol point";
        }
        GameObject::Destroy(ship);
        // The step lets the destruction take effect before the next case puts a ship on the same
        // cell.
        Step(0.0f);
    }
}

TEST_F(PirateTest, PatrolPointsStandOnFootingAndKeepTheirDistance)
{
    // The grid mixes kinds of footing: ground in row 8, a single block at column 14 of row 6, a
    // short = platform in row 2 and a column of l cells at column 7. The footing check below has
    // one branch for each way to stand.
    Paint({"....................", "....................", "......====..........", "....................",
           ".......l............", ".......l............", ".......l......#.....", "....................",
           "####################", "####################"});
    world.SetHorizonRow(10);
    // The points depend on the draw, so the rules are checked for several seeds.
    for (uint32_t seed = 1; seed <= 5; ++seed)
    {
        SCOPED_TRACE(seed);
        Random::Seed(seed);
        PirateSpawner* spawner =
            MakeSpawner(vec2i(10, 7), {{"patrol_points", "4"}, {"patrol_points_distance", "3"}, {"radius", "6"}});
        const std::vector<vec2i>& points = spawner->GetPatrolPoints();
        // The count is asserted because the code below indexes into the list.
        ASSERT_EQ(points.size(), 5u);
        EXPECT_EQ(points[0], vec2i(10, 7)) << "the spawner's own cell comes first";
        for (size_t i = 1; i < points.size(); ++i)
        {
            const vec2i p = points[i];
            const CellPos c{p.x, p.y};
            EXPECT_FALSE(world.IsCellBlocked(c, false, false, InvalidCellPosition));
            // A point may hang on a ladder, stand on a blocked cell, or stand on a block marked
            // stayon. The block below can be null, so it is tested before its flag is read.
            const bool footing = world.FrontBlockHasPropertyAt(c, Prop_ladder) ||
                                 world.IsCellBlocked(CellPos{p.x, p.y + 1}, false, false, c) ||
                                 (world.GetFrontBlock(p.x, p.y + 1) && world.GetFrontBlock(p.x, p.y + 1)->stayon);
            EXPECT_TRUE(footing) << p.x << "," << p.y;
            // Starting at 0 also holds the points away from the spawner's own cell.
            for (size_t j = 0; j < i; ++j)
            {
                const int32_t dx = p.x - points[j].x, dy = p.y - points[j].y;
                // Squares are compared to stay in integers: the configured distance 3 becomes 9,
                // so an offset of (2, 2) with 8 is too close and (3, 0) is allowed.
                EXPECT_GE(dx * dx + dy * dy, 9) << "points " << j << " and " << i;
            }
        }
        GameObject::Destroy(ship);
        Step(0.0f);
    }
}

TEST_F(PirateTest, WithoutStandableCellsAPatrolPointIsTheDrawnCellItself)
{
    // The grid is solid throughout, so the search finds no cell to stand in and has to fall back.
    Paint({"##########", "##########", "##########", "##########"});
    world.SetHorizonRow(30);
    PirateSpawner* spawner = MakeSpawner(vec2i(5, 1), {{"patrol_points", "0"}});
    EXPECT_EQ(spawner->FindPatrolPoint(vec2i(4, 2)), vec2i(4, 2));
    // The drawn cells are clamped into the grid: columns 1 to width - 2, rows 1 to horizon - 3.
    world.SetHorizonRow(5);
    // With a width of 10 and the horizon at 5 the limits are columns 1 to 8 and rows 1 to 2. A
    // radius of 40 reaches far over each edge, so unclamped draws would show up at once.
    for (const vec2i& p : MakeSpawner(vec2i(5, 1), {{"radius", "40"}, {"patrol_points", "8"}})->GetPatrolPoints())
    {
        EXPECT_GE(p.x, 1);
        EXPECT_LE(p.x, 8);
        EXPECT_GE(p.y, 1);
        EXPECT_LE(p.y, 2);
    }
}

TEST_F(PirateTest, ALivingDwarfNearbyWakesTheSpawnerWhichThenRefillsItsParty)
{
    Beach();
    host.colonyLevel = 2;
    SetShipLevel(1);
    PirateSpawner* spawner = MakeSpawner(vec2i(10, 7), {{"spawn_mobs", "imp"}, {"min_mobs", "2"}, {"radius", "4"}});
    // Colony level 2, ship level 1 and a minimum of 2 give a target of 4, so the first party is 2.
    ASSERT_EQ(spawner->CountMobs(), 2);
    // A monster nearby, a dwarf that carries no 0x20 and a dwarf far off wake nothing.
    MakeWalker(0x8000, vec2i(11, 7));
    MakeWalker(1, vec2i(9, 7), 0x8);
    // This one carries the right type and mask but stands eight columns away, outside the radius
    // of 4.
    MakeWalker(1, vec2i(18, 2));
    // Six seconds would be enough for a refill, which takes 5 s, if the spawner were awake.
    for (int i = 0; i < 60; ++i)
        Step(0.1f);
    EXPECT_FALSE(spawner->IsActivated());
    EXPECT_EQ(spawner->CountMobs(), 2) << "asleep, it makes nothing";

    // Two cells from the spawner and with the default mask, this dwarf meets each condition that
    // the three walkers above fail in turn.
    GameObject* dwarf = MakeWalker(1, vec2i(12, 7));
    // The spawner looks for dwarfs from time to time, not on each step; 2.1 s is enough for a look
    // to come round.
    for (int i = 0; i < 21; ++i)
        Step(0.1f);
    EXPECT_TRUE(spawner->IsActivated());
    // Refills one mob every 5 s up to 2 x 1 + 2.
    for (int i = 0; i < 200; ++i)
        Step(0.1f);
    EXPECT_EQ(spawner->CountMobs(), 4);
    GameObject::Destroy(dwarf);
    Step(0.1f);
    EXPECT_TRUE(spawner->IsActivated()) << "never cleared";
}

TEST_F(PirateTest, ASpawnerWithoutKindsNeverRefills)
{
    Beach();
    PirateSpawner* spawner = MakeSpawner(vec2i(10, 7), {});
    // Set by hand, so the missing kinds are the only thing left that can hold the refill back. The
    // 12 s that follow span two refill periods.
    spawner->SetActivated(true);
    for (int i = 0; i < 120; ++i)
        Step(0.1f);
    EXPECT_EQ(spawner->CountMobs(), 0);
}

TEST_F(PirateTest, ADestroyedSpawnerTakesItsMobsWithIt)
{
    Beach();
    PirateSpawner* spawner = MakeSpawner(vec2i(10, 7), {{"spawn_mobs", "imp"}, {"min_mobs", "6"}});
    // A minimum of 6 at ship level 0 gives a first party of half that.
    ASSERT_EQ(spawner->CountMobs(), 3);
    // The mobs are collected beforehand, because the ship's list of children cannot be relied on
    // once it is destroyed.
    std::vector<GameObject*> mobs;
    for (const Transform* child : ship->GetTransform()->GetChildren())
        mobs.push_back(child->GetOwner());
    // The default health is 10, so 100 damage kills the spawner in one blow, with no attacker
    // given.
    spawner->ApplyDamage(nullptr, 100.0f, 0);
    Step(0.1f);
    EXPECT_TRUE(ship->IsDestroyed());
    for (GameObject* mob : mobs)
        EXPECT_TRUE(mob->IsDestroyed());
}

TEST_F(PirateTest, PiratesCopyThePatrolPointsOfTheirSpawner)
{
    Beach();
    PirateSpawner* spawner = MakeSpawner(vec2i(10, 7), {});
    auto* pirate = new GameObject(String("pirate"), true, false);
    // The pirate finds its spawner through its parent, so the link is made before the updates in
    // which it starts.
    pirate->GetTransform()->SetParent(ship->GetTransform());
    auto* logic = new PirateBehaviour();
    pirate->AddComponent(logic);
    // Without a parent there is no spawner to copy from, and the list stays empty.
    auto* loner = new GameObject(String("loner"), true, false);
    auto* lonerLogic = new PirateBehaviour();
    loner->AddComponent(lonerLogic);
    Step(0.0f);
    Step(0.0f);
    std::vector<vec2i> copied = logic->GetPatrolPoints();
    std::vector<vec2i> original = spawner->GetPatrolPoints();
    // Both lists are sorted by column and then row, so the test demands the same points but not
    // the same order.
    std::sort(copied.begin(), copied.end(), [](vec2i a, vec2i b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    std::sort(original.begin(), original.end(), [](vec2i a, vec2i b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    EXPECT_EQ(copied, original);
    EXPECT_TRUE(lonerLogic->GetPatrolPoints().empty());
}

// ---- The record ----

TEST_F(PirateTest, TheRecordKeepsPatrolPointsOnlyWhenAsked)
{
    Bytes record;
    // The layout is the activated flag, the number of points, the points (3, 4) and (5, 6) as
    // pairs of 32-bit integers, the health and a closing byte.
    record.U8(1).I32(2).I32(3).I32(4).I32(5).I32(6).F32(7.5f).U8(1);
    for (const bool keep : {false, true})
    {
        SCOPED_TRACE(keep);
        PirateSpawner spawner;
        spawner.GetParams().Get(HashString("save_patrol_points")) = keep ? "true" : "false";
        // This spawner sits on no object, so nothing awakes it; the call makes it take in the flag
        // set above.
        spawner.Awake();
        MemoryByteStream in(record.Get());
        ASSERT_TRUE(spawner.LoadState(in));
        EXPECT_TRUE(spawner.IsActivated());
        // The health follows the points in the record, so reading 7.5 in both passes proves that
        // unwanted points are still read past.
        EXPECT_FLOAT_EQ(spawner.GetHealth(), 7.5f);
        EXPECT_EQ(spawner.GetPatrolPoints(),
                  keep ? (std::vector<vec2i>{vec2i(3, 4), vec2i(5, 6)}) : std::vector<vec2i>{});
        if (keep)
        {
            MemoryByteStream out;
            spawner.SaveState(out);
            EXPECT_EQ(out.Bytes(), record.Get()) << "saved again byte for byte";
        }
    }
}

TEST_F(PirateTest, ABadRecordIsRefused)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    Bytes shortPoint, tooMany, negative, noHealth;
    // One point is announced, but the data ends after its column.
    shortPoint.U8(0).I32(1).I32(3);
    // A million points would need 8,000,000 bytes, while 13 follow the count.
    tooMany.U8(0).I32(1000000).I32(1).I32(2).F32(1).U8(1);
    // The health and the closing byte are present, so the sign of the count is the one thing wrong
    // here.
    negative.U8(0).I32(-1).F32(1).U8(1);
    // The record ends right after a valid count of zero.
    noHealth.U8(0).I32(0);
    const Case cases[] = {{"a point cut short", shortPoint},
                          {"a count beyond what remains", tooMany},
                          {"a negative count", negative},
                          {"no health", noHealth},
                          {"nothing at all", Bytes()}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PirateSpawner spawner;
        MemoryByteStream in(c.bytes.Get());
        EXPECT_FALSE(spawner.LoadState(in));
    }
}

// ---- The ship ----

TEST_F(PirateTest, AnEmptyShipGoesOnlyOutOfViewThirtySecondsAfterItWasFoundEmpty)
{
    Beach();
    // The ship's check for being in view needs the current world, its screen size and its camera;
    // TearDown clears the pointer again.
    CurrentWorld = &world;
    world.SetScreenSize(600, 360);
    auto* boat = new GameObject(String("boat"), true, false);
    boat->GetTransform()->SetPosition(Centre(vec2i(5, 5)));
    auto* destroyer = new PirateShipDestroyer();
    boat->AddComponent(destroyer);
    Step(0.0f);

    // In view it stays, however long it is empty.
    world.SetCameraOffset(0.0f, 0.0f);
    // This is 120 s, four times the countdown.
    for (int i = 0; i < 1200; ++i)
        Step(0.1f);
    EXPECT_FALSE(boat->IsDestroyed());
    // Being in view keeps the countdown from starting at all; it does not merely delay the
    // removal.
    EXPECT_FLOAT_EQ(destroyer->GetCountdown(), PirateShipDestroyer::kNotRunning);

    // Out of view: the first look starts the countdown, the look after it has run out removes it.
    world.SetCameraOffset(-5000.0f, 0.0f);
    for (int i = 0; i < 100; ++i)
        Step(0.1f);
    // The countdown starts from 30 at some look within these 10 s, so between 20 and 30 may be
    // left, which the tolerance of 10 covers.
    EXPECT_NEAR(destroyer->GetCountdown(), 30.0f, 10.0f);
    EXPECT_FALSE(boat->IsDestroyed());
    // Up to 40 s more cover the rest of the countdown and the wait for the next look. The loop
    // ends as soon as the boat is gone.
    for (int i = 0; i < 400 && !boat->IsDestroyed(); ++i)
        Step(0.1f);
    EXPECT_TRUE(boat->IsDestroyed());
}

TEST_F(PirateTest, AShipWithSomethingAboardStartsNoCountdown)
{
    Beach();
    CurrentWorld = &world;
    world.SetScreenSize(600, 360);
    world.SetCameraOffset(-5000.0f, 0.0f);
    auto* boat = new GameObject(String("boat"), true, false);
    boat->GetTransform()->SetPosition(Centre(vec2i(5, 5)));
    auto* destroyer = new PirateShipDestroyer();
    boat->AddComponent(destroyer);
    Step(0.0f);
    auto* crate = new GameObject(String("crate"), true, false);
    // The crate is not a child of the boat; it counts as aboard because of where it is and its
    // layer mask.
    crate->GetTransform()->SetPosition(boat->GetTransform()->GetPosition());
    crate->SetLayerMask(0x4);
    // These 50 s out of view would be enough to remove an empty ship.
    for (int i = 0; i < 500; ++i)
        Step(0.1f);
    EXPECT_FALSE(boat->IsDestroyed());
    EXPECT_FLOAT_EQ(destroyer->GetCountdown(), PirateShipDestroyer::kNotRunning);
}

// In debug mode the spawner's render queues, in layer 98, a cross of half size 15 on the centre of
// every patrol point's cell, placed by the camera and the zoom of the frame that draws it.
TEST_F(PirateTest, DebugModeMarksThePatrolPoints)
{
    Beach();
    PirateSpawner* spawner = MakeSpawner(vec2i(10, 7), {{"patrol_points", "2"}});
    const std::vector<vec2i> points = spawner->GetPatrolPoints();
    ASSERT_EQ(points.size(), 3u);
    Render* render = Render::Instance();
    // Clearing the layer keeps marks of earlier drawing out of the counts.
    render->ClearLayer(PirateSpawner::kPatrolMarkLayer);
    spawner->Render();
    // The number of items queued without debug mode is the base for the comparison below.
    const size_t plain = render->GetItems(PirateSpawner::kPatrolMarkLayer).size();

    DebugMode::Set(true);
    spawner->Render();
    DebugMode::Set(false);
    // One queued item draws the crosses of the three points together.
    ASSERT_EQ(render->GetItems(PirateSpawner::kPatrolMarkLayer).size(), plain + 1);
    // Camera and zoom change after the item was queued, so values captured at queueing time would
    // give wrong lines.
    world.SetCameraOffset(-100.0f, -50.0f);
    Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, 2.0f);
    Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    RecordingRenderEngine recorder;
    // The recorder is local, so the fixture's engine is put back right after drawing.
    engSetEngine(&recorder);
    render->DrawLayers(PirateSpawner::kPatrolMarkLayer, PirateSpawner::kPatrolMarkLayer, nullptr);
    engSetEngine(&engine);
    std::vector<std::string> expected;
    const vec2f camera = world.GetCameraOffset();
    for (const vec2i& p : points)
    {
        const vec2f c = Centre(p);
        // The camera offset is added before the zoom is applied. The arms of 15 are added
        // afterwards and so do not grow with the zoom.
        const float x = (c.x + camera.x) * 2.0f, y = (c.y + camera.y) * 2.0f;
        char line[160];
        // The horizontal line of each cross comes before the vertical one, and the recorded calls
        // are compared in that order.
        std::snprintf(line, sizeof line, "DrawLine %g %g %g %g", x - 15.0, double(y), x + 15.0, double(y));
        expected.push_back(line);
        std::snprintf(line, sizeof line, "DrawLine %g %g %g %g", double(x), y - 15.0, double(x), y + 15.0);
        expected.push_back(line);
    }
    EXPECT_EQ(recorder.Calls("DrawLine"), expected);
    // Releasing the instance drops the zoom of 2, so later tests do not inherit it.
    Scale::ReleaseInstance();
}
