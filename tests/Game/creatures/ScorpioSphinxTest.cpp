// The scorpion sphinx's altar (appearing, the boss's ride, fireball volleys by targets and count,
// their flight time, attacks only in "idle", hiding once the boss is gone, its record), the temple's
// rune layout and checks (lights, "on", the boss called after the tutorial or 60 s) and the
// spawner's search for a place and its levelling.
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/combat/MFireball.h"
#include "Source/Game/creatures/ScorpioBaseEntity.h"
#include "Source/Game/creatures/ScorpioSphinxSpawner.h"
#include "Source/Game/creatures/ScorpioTempleBehaviour.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "core/Random.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
// An attackable object on the layer the altar's sensor asks for.
class AltarTarget : public GameObject, public IEnemyBase
{
public:
    // The rectangle is synced last, when position and size are both set. A test that changes the
    // size afterwards has to sync again.
    explicit AltarTarget(const vec2f& at) : GameObject(true, false)
    {
        SetLayerMask(ScorpioBaseEntity::kTargetMask);
        GetTransform()->SetPosition(at);
        GetSizeRect().SetSize(10.0f, 10.0f);
        SyncSizeToTransform();
    }
};

// The altars are driven by hand: a test calls Awake and Start, moves the delayed tasks on with
// Tick and calls Update itself. Each step can so be checked apart from the others.
class ScorpioSphinxTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // A fixed seed makes each run draw the same random numbers.
        Random::Seed(9);
        // "show" leads on to "idle", "idle" loops, and "hide" has no state after it. The tests
        // play no animation and set "idle" themselves.
        dir.Write("data/items.xml", R"(<items>
            <item name="fireball" properties="magic_fireball"/>
            <item name="altar"><states><state name="show" ani="show" next_state="idle"/>
                <state name="idle" ani="idle" loop="true"/><state name="hide" ani="hide"/></states></item>
        </items>)");
        world.LoadItems(String("data/items.xml"));
        world.Create(40, 30);
        // The distances in these tests rest on this size: a sensor box of 8 x 5 cells is 480 x 300
        // units.
        Config::Instance()->blocksize = 60;
    }
    // The parameters go into the item that the world holds, not into the base, so they are still
    // there for the next base made in the same test. A test with several cases must therefore set
    // the same keys in each.
    ScorpioBaseEntity* MakeBase(const std::map<std::string, std::string>& params, bool activated = false)
    {
        Item* item = world.FindItem(HashString("altar"));
        for (const auto& [key, value] : params)
            item->params[HashString(key)] = String(value);
        Ref<ScorpioBaseEntity> base(new ScorpioBaseEntity());
        base->SetItem(item);
        base->SetCellXY(10, 10);
        if (activated)
        {
            // An activated base is made through its record: save a new one, set the first byte,
            // which holds the activated flag, and load it back.
            testsupport::MemoryByteStream stream;
            base->SaveState(stream);
            std::vector<uint8_t> bytes = stream.Bytes();
            bytes[0] = 1;
            testsupport::MemoryByteStream again(bytes);
            EXPECT_TRUE(base->LoadState(again));
        }
        // The fixture keeps a reference, so the plain pointer returned stays valid after the local
        // one is gone.
        bases.push_back(base);
        return base.Get();
    }
    // An object counts as the boss by its tag and its place under the altar. Taking it out from
    // under the altar is enough to make the boss gone.
    GameObject* AddBoss(ScorpioBaseEntity& base)
    {
        auto* boss = new GameObject(true, false);
        boss->AddTag(ScorpioBaseEntity::kBossTag);
        base.GetTransform()->AddChild(boss->GetTransform());
        return boss;
    }
    // This finds every fireball in the world, including those of earlier cases in the same test.
    // Callers that count shots must subtract the number from before.
    std::vector<MFireball*> Fireballs() const
    {
        std::vector<MFireball*> out;
        for (const Ref<ItemEntity>& entity : world.GetItemEntities())
            if (auto* fireball = dynamic_cast<MFireball*>(entity.Get()))
                out.push_back(fireball);
        return out;
    }
    // Only the base's delayed tasks move on, such as appearing and the shots of a volley. What
    // happens in Update, such as placing the boss or noticing its absence, needs a call of its
    // own.
    void Tick(ScorpioBaseEntity& base, float seconds) { base.GetTasks()->Update(seconds); }

    std::vector<Ref<ScorpioBaseEntity>> bases;
};

TEST_F(ScorpioSphinxTest, TheAltarAppearsAfterTwoSecondsAndLiftsItsBoss)
{
    ScorpioBaseEntity* base = MakeBase({});
    // The boss is there before Start, so the test can see it hidden along with the altar and shown
    // again with it.
    GameObject* boss = AddBoss(*base);
    base->Awake();
    base->Start();
    EXPECT_EQ(base->GetFirstFlag(), 0) << "hidden at first";
    EXPECT_FALSE(boss->IsActiveSelf());
    Tick(*base, 1.9f);
    EXPECT_FALSE(base->IsActivated());
    // 1.9 + 0.1 reaches the two seconds, so the change is pinned to this last tenth.
    Tick(*base, 0.1f);
    EXPECT_TRUE(base->IsActivated());
    EXPECT_EQ(base->GetFirstFlag(), 1);
    EXPECT_TRUE(base->IsState(ScorpioBaseEntity::kShow));
    EXPECT_TRUE(boss->IsActiveSelf());
    // The boss is placed in Update. A length of zero is enough, as the position does not depend on
    // time.
    base->Update(0.0f);
    EXPECT_EQ(boss->GetTransform()->GetPosition(), base->GetTransform()->GetPosition() + vec2f(0.0f, 30.0f))
        << "the boss rides at the lift point";

    // Saved after appearing, a base loads activated and shows its children at once.
    testsupport::MemoryByteStream stream;
    base->SaveState(stream);
    EXPECT_EQ(stream.Bytes().front(), 1);
    ScorpioBaseEntity* loaded = MakeBase({}, true);
    GameObject* other = AddBoss(*loaded);
    loaded->Awake();
    loaded->Start();
    EXPECT_EQ(loaded->GetFirstFlag(), 1);
    EXPECT_TRUE(other->IsActiveSelf());
    // An empty record has not even the byte for the activated flag, so loading must fail.
    const std::vector<uint8_t> cut;
    testsupport::MemoryByteStream empty(cut);
    EXPECT_FALSE(MakeBase({})->LoadState(empty));
}

TEST_F(ScorpioSphinxTest, VolleysThrowOneFireballPerTargetUpToTheCountAndOnlyInIdle)
{
    struct Case
    {
        const char* count;
        int targets;
        size_t thrown;
    };
    // The number thrown is the smaller of count and targets, and an empty count works as 1: "5"
    // with 3 targets throws 3, "2" with 3 throws 2, and "5" with none throws none.
    const Case cases[] = {{"", 3, 1}, {"5", 1, 1}, {"5", 3, 3}, {"2", 3, 2}, {"5", 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.count) + " / " + std::to_string(c.targets));
        // Fireballs of earlier cases stay in the world, so each case counts from here.
        const size_t before = Fireballs().size();
        ScorpioBaseEntity* base = MakeBase({{"attack_magic_item", "fireball"}, {"attack_magic_count", c.count}});
        base->Awake();
        base->Start();
        std::vector<std::unique_ptr<AltarTarget>> targets;
        const vec2f at = base->GetTransform()->GetPosition();
        // The targets stand 0, 20 and 40 units to the side of the altar, well inside its sensor
        // box. They are freed at the end of the case, so the next one finds its own alone.
        for (int i = 0; i < c.targets; ++i)
            targets.push_back(std::make_unique<AltarTarget>(at + vec2f(20.0f * static_cast<float>(i), 0.0f)));
        base->Attack();
        EXPECT_TRUE(base->GetTargets().empty()) << "hidden: no attack before idle";
        // After two seconds the altar has appeared but is still in "show", the second state in
        // which an attack must do nothing.
        Tick(*base, 2.0f);
        ASSERT_TRUE(base->IsState(ScorpioBaseEntity::kShow));
        base->Attack();
        EXPECT_TRUE(base->GetTargets().empty()) << "no attack during show";
        base->SetState(ScorpioBaseEntity::kIdle);
        AddBoss(*base);
        // The altar's sensor finds its targets in the object manager's quadtree.
        GameObjectManager::Instance()->FlushPending();
        base->Attack();
        // All targets in the box are gathered, even when the count is lower. The limit applies to
        // the shots: with count 2 and 3 targets the list holds 3 and two fireballs fly.
        EXPECT_EQ(base->GetTargets().size(), static_cast<size_t>(c.targets));
        // The first shot also waits its 0.3 s. Checking at 0.29 s and again 0.01 s later shows
        // that no shot comes early and that two never come together.
        for (size_t shot = 1; shot <= c.thrown; ++shot)
        {
            Tick(*base, 0.29f);
            EXPECT_EQ(Fireballs().size() - before, shot - 1);
            Tick(*base, 0.01f);
            EXPECT_EQ(Fireballs().size() - before, shot) << "one every 0.3 s";
        }
        // A further second would be time for three more shots, so an unchanged number shows that
        // the volley has ended.
        Tick(*base, 1.0f);
        EXPECT_EQ(Fireballs().size() - before, c.thrown);
        for (MFireball* fireball : Fireballs())
        {
            EXPECT_TRUE(fireball->IsLaunched());
            EXPECT_FLOAT_EQ(fireball->GetArcHeight(), 0.0f);
            EXPECT_FLOAT_EQ(fireball->GetPower(), 1.0f);
        }
    }
}

TEST_F(ScorpioSphinxTest, AFireballFlies04SecondsPer180Units)
{
    ScorpioBaseEntity* base = MakeBase({{"attack_magic_item", "fireball"}});
    base->Awake();
    base->Start();
    Tick(*base, 2.0f);
    base->SetState(ScorpioBaseEntity::kIdle);
    AddBoss(*base);
    // Fireballs start from the lift point 30 units from the altar's position, the same point at
    // which the boss rides.
    const vec2f origin = base->GetTransform()->GetPosition() + vec2f(0.0f, 30.0f);
    // 180 units away, its position inside the altar's sensor box (8 x 5 cells around the altar).
    const vec2f away(144.0f, -108.0f);
    // The distance is the root of 144² + 108² = 32400, which is 180. Seen from the altar itself
    // the target is at (144, -78), within the 240 and 150 units of half the box.
    AltarTarget target(origin + away);
    target.GetSizeRect().SetSize(1000.0f, 1000.0f);
    // The constructor synced the small rectangle, so the new size has to be synced before the
    // flush below.
    target.SyncSizeToTransform();
    GameObjectManager::Instance()->FlushPending();
    base->Attack();
    Tick(*base, 0.3f);
    ASSERT_EQ(Fireballs().size(), 1u);
    MFireball* fireball = Fireballs()[0];
    // No count is given, so the volley has a single shot, and that one has been used.
    EXPECT_EQ(base->GetShotsLeft(), 0);
    // 0.4 s for each 180 units, and the distance is exactly 180.
    EXPECT_NEAR(fireball->GetFlightTime(), 0.4f, 1e-4f);
    EXPECT_EQ(fireball->GetTarget(), origin + away);
    EXPECT_EQ(fireball->GetTransform()->GetPosition(), origin);
    // The boss is in place, but the fireball does not name it as its attacker.
    EXPECT_EQ(fireball->GetAttacker(), nullptr);
}

TEST_F(ScorpioSphinxTest, TheAltarHidesAndGoesOnceItsBossIsGone)
{
    ScorpioBaseEntity* base = MakeBase({});
    GameObject* boss = AddBoss(*base);
    base->Awake();
    base->Start();
    Tick(*base, 2.0f);
    base->SetState(ScorpioBaseEntity::kIdle);
    // With the boss in place the same call must change nothing. This shows that the later change
    // comes from its absence.
    base->Update(0.0f);
    EXPECT_TRUE(base->IsState(ScorpioBaseEntity::kIdle)) << "the boss is still there";
    // The boss is detached, not destroyed. The altar looks only at what is still under it.
    boss->GetTransform()->SetParent(nullptr);
    base->Update(0.0f);
    EXPECT_TRUE(base->IsState(ScorpioBaseEntity::kHide));
    // The same Update that sets "hide" also marks the altar as destroyed, with no time passing in
    // between.
    EXPECT_TRUE(base->IsDestroyed());
}

class SphinxPlaceTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="sand" properties="sand"/>)");
        LoadResourcesAndBlocks();
        // The letter can be tied to the block only now, because the index exists once the blocks
        // are loaded.
        legendFront['s'] = Index("sand");
        holder = new GameObject(true, false);
        spawner = new ScorpioSphinxSpawner();
        holder->AddComponent(spawner);
        spawner->SetWarehouseDistance(0);
    }
    GameObject* holder = nullptr;
    ScorpioSphinxSpawner* spawner = nullptr;
};

TEST_F(SphinxPlaceTest, ThePlaceIsTheMiddleOfFiveFlatSandColumns)
{
    // Each case paints a small map, where "s" is sand, and names the expected cell. (0, 0) stands
    // for no place found.
    struct Case
    {
        std::vector<std::string> rows;
        CellPos place;
        const char* why;
    };
    // In the first case columns 0 to 4 are sand in row 2, so the middle is column 2 and the place
    // is row 1 above it. In the second the rock in column 4 moves the run to 5 to 9. In the third,
    // row 0 lies above the higher sand of columns 0 and 1. In the fifth, column 2 is lost to the
    // step, and columns 3 to 7 give (5, 4).
    const Case cases[] = {
        {{"............", "............", "ssssssssssss", "############"}, {2, 1}, "the first run of five"},
        {{"............", "....#.......", "ssss.sssssss", "############"}, {7, 1}, "rock breaks the run"},
        {{"............", "ss..........", "..ssssssssss", "############"}, {2, 0}, "one row up stays in the run"},
        {{"............", "............", "############", "############"}, {0, 0}, "no sand: none"},
        {{"............", "ss..........", "............", "............", "............", "..ssssssssss",
          "############"},
         {5, 4},
         "a step of four rows ends the run; a new one starts after it"},
        {{"ssssssssssss", "############"}, {0, 0}, "sand in the top row has no cell above it"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        Paint(c.rows);
        world.SetHorizonRow(2);
        EXPECT_EQ(spawner->FindSpawnPlace(0, 11, 3, 5, 10), c.place);
    }
    // Rows more than "rows" above the horizon never grow a stretch.
    Paint({"............", "............", "ssssssssssss", "############"});
    // The map is that of the first case, which gave (2, 1). Only the horizon differs, and the sand
    // in row 2 now lies 18 rows above it.
    world.SetHorizonRow(20);
    EXPECT_EQ(spawner->FindSpawnPlace(0, 11, 3, 5, 10), (CellPos{0, 0}));
}

// Column and row -1 are no cell of the map, so this value means the camera has not been moved yet.
CellPos g_sphinxScrolledTo{-1, -1};

TEST_F(SphinxPlaceTest, SpawningLevelsTheGroundWithSandAndShowsThePlace)
{
    // Sand only in columns 5 to 9; the coast margin of 5 makes the search start at column 5.
    Paint({"....................", "....................", ".....sssss..........", "....................",
           "####################"});
    world.SetHorizonRow(2);
    // The services are shared by all spawners, so the old ones are kept and put back at the end of
    // the test.
    const ScorpioSphinxSpawner::Services saved = ScorpioSphinxSpawner::GetServices();
    ScorpioSphinxSpawner::GetServices().scrollCameraToCell = [](const CellPos& cell) { g_sphinxScrolledTo = cell; };
    spawner->Spawn();
    EXPECT_TRUE(spawner->IsSpawned());
    const int32_t sand = Index("sand");
    // The place is column 7, the middle of 5 to 9, and levelling reaches three columns to either
    // side, 4 to 10. The outer two had no sand of their own, so in them rows 2 and 3 must be
    // filled down to the rock, front and back.
    for (const int32_t x : {4, 10})
        for (const int32_t y : {2, 3})
        {
            EXPECT_EQ(world.GetFrontBlockIndex(x, y), sand) << x << "," << y;
            EXPECT_EQ(world.GetBackBlockIndex(x, y), sand) << x << "," << y;
        }
    EXPECT_EQ(world.GetFrontBlockIndex(3, 2), -1) << "only three columns on either side";
    // Column 7 already has sand in row 2, so the hole below it in row 3 stays.
    EXPECT_EQ(world.GetFrontBlockIndex(7, 3), -1) << "under solid ground nothing is filled";
    // 0.99 + 0.01 makes the full second. The first check shows that the camera does not move with
    // the spawn itself.
    spawner->Update(0.99f);
    EXPECT_EQ(g_sphinxScrolledTo, (CellPos{-1, -1}));
    spawner->Update(0.01f);
    EXPECT_EQ(g_sphinxScrolledTo, (CellPos{7, 1})) << "the camera goes to the place a second later";
    ScorpioSphinxSpawner::GetServices() = saved;
}

TEST_F(ScorpioSphinxTest, TheRuneCellsAndTheRecords)
{
    // The runes stand in the columns left and right of the temple's cell, three to a side,
    // starting one row above it. The order is the left column from the bottom up, then the right.
    // The lights use the same index.
    EXPECT_EQ(ScorpioTempleBehaviour::RuneCells(CellPos{5, 8}),
              (std::array<CellPos, 6>{CellPos{4, 7}, CellPos{4, 6}, CellPos{4, 5}, CellPos{6, 7}, CellPos{6, 6},
                                      CellPos{6, 5}}));
    ScorpioTempleBehaviour temple;
    // The record is two bytes: runes placed, then boss called. They differ here, so a load that
    // mixed them up would fail.
    testsupport::MemoryByteStream in(testsupport::Bytes().U8(1).U8(0).v);
    ASSERT_TRUE(temple.LoadState(in));
    EXPECT_TRUE(temple.AreRunesPlaced());
    EXPECT_FALSE(temple.IsBossCalled());
    testsupport::MemoryByteStream out;
    temple.SaveState(out);
    EXPECT_EQ(out.Bytes(), testsupport::Bytes().U8(1).U8(0).v);
    // The second byte is missing, so loading must report failure.
    testsupport::MemoryByteStream cut(testsupport::Bytes().U8(1).v);
    EXPECT_FALSE(ScorpioTempleBehaviour().LoadState(cut));

    ScorpioSphinxSpawner spawner;
    testsupport::MemoryByteStream spawned(testsupport::Bytes().U8(1).v);
    ASSERT_TRUE(spawner.LoadState(spawned));
    EXPECT_TRUE(spawner.IsSpawned());
    // The record holds only the spawned flag. The distance comes from elsewhere and stays at its
    // default.
    EXPECT_EQ(spawner.GetWarehouseDistance(), ScorpioSphinxSpawner::kDefaultWarehouseDistance);

    // A distance beyond the int range is held at its end.
    ScorpioSphinxSpawner far;
    far.SetConfigText(String(R"(<c><distance_to_warehouse value="99999999999"/></c>)"));
    far.LoadConfig();
    far.Awake();
    EXPECT_EQ(far.GetWarehouseDistance(), INT32_MAX);
}
} // namespace

namespace
{
// The replacement service has no captures, so the tests steer its answer through this global.
// SetUp sets it back for each test.
bool g_templeTutorialDone = false;

// Two resources each build a block of the same name, so a rune given in the config can be traced
// to a block id. TearDown restores the temple services, so a test may replace them and leave them
// replaced.
class TempleTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Resources(R"(<resource name="rune_a" build="rune_a"/><resource name="rune_b" build="rune_b"/>)");
        Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="rune_a"/><block name="rune_b"/>)");
        LoadResourcesAndBlocks();
        world.Create(20, 20);
        saved = ScorpioTempleBehaviour::GetServices();
        g_templeTutorialDone = false;
    }
    void TearDown() override
    {
        ScorpioTempleBehaviour::GetServices() = saved;
        CreatureWorldTest::TearDown();
    }
    // The holder gets its cell before the temple is added, and the config text is set before
    // LoadConfig reads it. Start is left to the caller, because that is where the runes are laid
    // out.
    ScorpioTempleBehaviour* MakeTemple(const char* runes, const CellPos& at)
    {
        auto* holder = new GameObject(true, false);
        holder->GetTransform()->SetCell(at.x, at.y);
        auto* temple = new ScorpioTempleBehaviour();
        temple->SetConfigText(String(std::string("<config><runes value=\"") + runes + "\"/></config>"));
        holder->AddComponent(temple);
        temple->LoadConfig();
        return temple;
    }
    ScorpioTempleBehaviour::Services saved;
};

TEST_F(TempleTest, RunesAreLaidOutOnceWithOftenWrongFronts)
{
    Random::Seed(21);
    const int32_t a = Block("rune_a").id, b = Block("rune_b").id;
    int cells = 0, empty = 0, matching = 0;
    // All the temples stand on the same cell, and each new one lays its runes over the last. With
    // six cells each this gives 600 samples, enough for the tolerances below.
    for (int i = 0; i < 100; ++i)
    {
        ScorpioTempleBehaviour* temple = MakeTemple("rune_a,rune_b,no_such", CellPos{10, 10});
        temple->Start();
        EXPECT_TRUE(temple->AreRunesPlaced());
        for (const CellPos& cell : ScorpioTempleBehaviour::RuneCells(CellPos{10, 10}))
        {
            const int32_t wall = world.GetBackBlockIndex(cell.x, cell.y);
            const int32_t front = world.GetFrontBlockIndex(cell.x, cell.y);
            ASSERT_TRUE(wall == a || wall == b) << "only the runes that name a resource";
            ASSERT_TRUE(front == -1 || front == a || front == b);
            EXPECT_NE(world.GetCellFlags(cell.x, cell.y) & ScorpioTempleBehaviour::kRuneCellFlag, 0);
            ++cells;
            empty += front == -1 ? 1 : 0;
            matching += front == wall ? 1 : 0;
        }
    }
    // A fifth start empty; of the others an eighth match (three draws all hit the wall rune).
    EXPECT_NEAR(static_cast<double>(empty) / cells, 0.2, 0.06);
    // With two runes a draw hits the wall rune half the time, so three hits in a row come to 0.5 ×
    // 0.5 × 0.5 = 0.125. Empty fronts are left out of the total.
    EXPECT_NEAR(static_cast<double>(matching) / (cells - empty), 0.125, 0.05);

    // One rune: every front that is set is that rune; a temple that has laid them out keeps them.
    ScorpioTempleBehaviour* single = MakeTemple("rune_b", CellPos{4, 10});
    single->Start();
    for (const CellPos& cell : ScorpioTempleBehaviour::RuneCells(CellPos{4, 10}))
        EXPECT_TRUE(world.GetFrontBlockIndex(cell.x, cell.y) == -1 || world.GetFrontBlockIndex(cell.x, cell.y) == b);
    const CellPos first = ScorpioTempleBehaviour::RuneCells(CellPos{4, 10})[0];
    // This temple knows only "rune_b", so a wall of "rune_a" can survive the second Start only if
    // nothing is laid out again.
    world.SetBackBlock(first.x, first.y, a);
    single->Start();
    EXPECT_EQ(world.GetBackBlockIndex(first.x, first.y), a) << "laid out once";
}

TEST_F(TempleTest, MatchingRunesLightUpAndCallTheBossAfterTheTutorialOr60Seconds)
{
    for (const bool tutorialDone : {false, true})
    {
        SCOPED_TRACE(tutorialDone);
        g_templeTutorialDone = false;
        ScorpioTempleBehaviour::GetServices().isTutorialDone = [](const char*) { return g_templeTutorialDone; };
        // The rune cells lie in rows 3 to 5 for the first pass and 12 to 14 for the second, so the
        // passes do not share any.
        const CellPos at{10, tutorialDone ? 15 : 6};
        ScorpioTempleBehaviour* temple = MakeTemple("rune_a,rune_b", at);
        auto* spawnerHolder = new GameObject(true, false);
        auto* spawner = new ScorpioSphinxSpawner();
        spawnerHolder->AddComponent(spawner);
        temple->Start();
        const std::array<CellPos, 6> cells = ScorpioTempleBehaviour::RuneCells(at);
        // Copying the wall rune to the front makes the first cell match for certain. Clearing the
        // second makes it certain not to, whatever the random layout gave.
        world.SetFrontBlock(cells[0].x, cells[0].y, world.GetBackBlockIndex(cells[0].x, cells[0].y), false);
        world.SetFrontBlock(cells[1].x, cells[1].y, -1, false);
        temple->CheckRunes();
        ASSERT_EQ(temple->GetLights().size(), 6u);
        EXPECT_TRUE(temple->GetLights()[0]->IsActiveSelf());
        EXPECT_FALSE(temple->GetLights()[1]->IsActiveSelf());
        // This compares the whole flag value: the two top bits are set and nothing else.
        EXPECT_EQ(world.GetCellFlags(cells[0].x, cells[0].y), 0xC000);
        EXPECT_EQ(world.GetCellFlags(cells[1].x, cells[1].y) & ScorpioTempleBehaviour::kMatchedFlag, 0);

        for (const CellPos& cell : cells)
            world.SetFrontBlock(cell.x, cell.y, world.GetBackBlockIndex(cell.x, cell.y), false);
        // With all six matching, this check starts the tutorial and the 60 s wait. The boss still
        // has to wait for one of the two.
        temple->CheckRunes();
        EXPECT_TRUE(temple->IsTutorialShown());
        EXPECT_FALSE(temple->IsBossCalled()) << "the tutorial comes first";
        if (tutorialDone)
        {
            g_templeTutorialDone = true;
            // One second is far from the 60, so here only the finished tutorial can be the reason
            // for the call.
            temple->Update(1.0f);
            EXPECT_TRUE(temple->IsBossCalled()) << "the next check after the tutorial";
        }
        else
        {
            temple->Update(59.0f);
            EXPECT_FALSE(temple->IsBossCalled());
            temple->Update(1.0f);
            EXPECT_TRUE(temple->IsBossCalled()) << "60 s after the tutorial started";
        }
        EXPECT_FALSE(spawner->IsSpawned()) << "no flat sand here: the boss is called all the same";
        // The spawner is removed, and the update carries the removal out, so the second pass meets
        // only its own.
        GameObject::Destroy(spawnerHolder);
        GameObjectManager::Instance()->Update(0.0f);
    }
}

TEST_F(TempleTest, WithoutASpawnerTheBossStaysUncalled)
{
    // The tutorial counts as done from the start, which leaves the missing spawner as the one
    // thing in the way.
    ScorpioTempleBehaviour::GetServices().isTutorialDone = [](const char*) { return true; };
    ScorpioTempleBehaviour* temple = MakeTemple("rune_a", CellPos{10, 10});
    temple->Start();
    for (const CellPos& cell : ScorpioTempleBehaviour::RuneCells(CellPos{10, 10}))
        world.SetFrontBlock(cell.x, cell.y, world.GetBackBlockIndex(cell.x, cell.y), false);
    // 61 s is past the waiting time and the next update gives one more check. Both conditions for
    // the call are met by then, and still it must not be recorded as made.
    temple->Update(61.0f);
    temple->Update(1.0f);
    EXPECT_FALSE(temple->IsBossCalled());
}
} // namespace
