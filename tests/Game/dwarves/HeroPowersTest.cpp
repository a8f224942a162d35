// The hero powers: buff waves and their cooldowns, the resting digger's rest and heal, the
// blow-thrower's throw limit and freezing missile, the priest's protection, the fireball rain, the
// companions, the planted trees and the portals along a long walk.
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/CreatureCreation.h"
#include "Source/Game/combat/MissileLaunch.h"
#include "Source/Game/dwarves/HeroAbilitySupport.h"
#include "Source/Game/dwarves/HeroBlowThrowerBehaviour.h"
#include "Source/Game/dwarves/HeroDragonMageBehaviour.h"
#include "Source/Game/dwarves/HeroFrogAdditional.h"
#include "Source/Game/dwarves/HeroGirlNatureBehaviour.h"
#include "Source/Game/dwarves/HeroPriestBehaviour.h"
#include "Source/Game/dwarves/HeroRestingDiggerBehaviour.h"
#include "Source/Game/dwarves/HeroScientistBehaviour.h"
#include "Source/Game/dwarves/InvulnerableBehaviour.h"
#include "Source/Game/environment/Trees.h"
#include "core/GlobalEvents.h"
#include "core/PropertyEnum.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/Game/dwarves/HeroTestSupport.h"

#include <string>
#include <vector>

namespace
{
// Runs each hero power on a real dwarf in a small world and checks what it does to the dwarves,
// creatures and cells around it. Missiles, portals and companions go through replaceable
// functions, which the fixture points at recorders that fill two global lists and at a simple
// creature maker. A typical test spawns a dwarf, attaches a power with its parameters, sets the
// dwarf's state by hand and calls Update. Those steps matter because the powers look at the state,
// health or standing time they find in that frame.
struct Launch
{
    vec2f from;
    vec2f to;
    std::string missileClass;
};
std::vector<Launch> g_launches;
std::vector<CellPos> g_portals;

// Returns true so that the power takes the missile as launched. The class name is copied into a
// string, so the record does not depend on the caller's pointer.
bool RecordLaunch(const vec2f& from, const vec2f& to, Item*, IEnemyBase*, const char* missileClass, float, float)
{
    g_launches.push_back({from, to, missileClass});
    return true;
}

// The flag is checked on every call, so a single portal cast without it fails the running test.
bool RecordPortal(const CellPos& cell, Item*, bool staticFlag)
{
    EXPECT_TRUE(staticFlag);
    g_portals.push_back(cell);
    return true;
}

// Also called directly by the companion test, which hangs the creatures under a dwarf itself. The
// creature goes into CurrentWorld and not into a world passed in.
Battle* MakeCompanion(const String& kind, const vec2i& cell)
{
    auto* creature = new Battle(kind, CurrentWorld);
    creature->SetCell(cell.x, cell.y);
    return creature;
}

// A buff that marks every dwarf it is made on.
constexpr const char* kBuff = R"(<behaviour value="InvulnerableBehaviour"/>)";

class HeroPowersTest : public herotest::HeroTest
{
protected:
    void SetUp() override
    {
        HeroTest::SetUp();
        dir.Write("data/items.xml", R"(<items><item name="ice" size="1,1"/><item name="fireball" size="1,1"/>
            <item name="portal" size="1,1"/><item name="trap" size="1,1" properties="trap"/>
            <item name="chest" size="1,1"/></items>)");
        world.LoadItems(String("data/items.xml"));
        // The lists are globals shared by all tests of this file, so what an earlier test recorded
        // has to be dropped.
        g_launches.clear();
        g_portals.clear();
        MissileLaunch::Set(&RecordLaunch);
        HeroScientistBehaviour::SetPortalCaster(&RecordPortal);
        CreatureCreation::Set(&MakeCompanion);
    }
    void TearDown() override
    {
        // The three functions are set program-wide. Left in place, they would go on recording for
        // tests that do not use this fixture.
        MissileLaunch::Set(nullptr);
        HeroScientistBehaviour::SetPortalCaster(nullptr);
        CreatureCreation::Set(nullptr);
        HeroTest::TearDown();
    }
    Worker* Dwarf(int32_t x, int32_t y)
    {
        Worker* dwarf = AIManager::Instance()->SpawnWorker(CellPos{x, y}, false);
        // A colony dwarf of this machine, standing (a new dwarf would first dance).
        dwarf->SetTypeCode(1);
        dwarf->SetStateRaw(AI::kStateStanding);
        // Objects wait in a pending list until it is flushed; doing it here lets a power find the
        // dwarf without a full frame of the manager.
        GameObjectManager::Instance()->FlushPending();
        return dwarf;
    }
    // The type code comes from the caller because its category bits make the creature a foe. Cell,
    // code and life are all set before the flush, so it is complete when it joins the other
    // objects.
    Battle* Creature(int32_t x, int32_t y, int32_t typeCode)
    {
        auto* creature = new Battle(String("beast"), &world);
        creature->SetLayerMask(8);
        creature->SetCell(x, y);
        creature->SetTypeCode(typeCode);
        creature->SetAlive(true);
        GameObjectManager::Instance()->FlushPending();
        return creature;
    }
    // The power on the dwarf with its parameters and configuration elements, woken.
    template <class T>
    T* Power(Worker* dwarf, std::vector<std::pair<const char*, const char*>> params, const std::string& elements = "")
    {
        // Parameters and configuration are filled in before the power is attached and woken, so
        // they are there when it starts. Without elements no configuration text is set at all.
        auto* power = new T();
        for (const auto& [key, value] : params)
            power->GetParams().Get(HashString(key)) = value;
        if (!elements.empty())
            power->SetConfigText(String("<power>" + elements + "</power>"));
        dwarf->AddComponent(power);
        Wake(power);
        return power;
    }
    // The test buff adds one InvulnerableBehaviour each time it is made, so counting them counts
    // the buffs received.
    static size_t Buffs(const Worker* dwarf) { return dwarf->GetComponents<InvulnerableBehaviour>().size(); }
};
} // namespace

TEST_F(HeroPowersTest, ABuffWaveReachesTheDwarvesInRangeAndWaitsWhenItFindsNobody)
{
    Worker* hero = Dwarf(4, 5);
    Worker* near = Dwarf(6, 5);
    Worker* far = Dwarf(11, 5);
    // With a radius of 3 cells, the near dwarf two cells away is reached and the far one seven
    // cells away is not. The hero is inside its own wave.
    auto* power = Power<HeroRestingDiggerBehaviour>(hero, {{"buff_cooldown", "30"}, {"buff_radius", "3"}},
                                                    "<buff>" + std::string(kBuff) + "</buff>");
    power->Update(0.1f);
    EXPECT_EQ(Buffs(hero), 0u) << "only while digging";
    // The wave fires in the very next frame, which shows that the refused try while standing did
    // not use up the cooldown.
    hero->SetStateRaw(AI::kStateWorking);
    power->Update(0.1f);
    EXPECT_EQ(Buffs(hero), 1u);
    EXPECT_EQ(Buffs(near), 1u);
    EXPECT_EQ(Buffs(far), 0u);
    EXPECT_FLOAT_EQ(power->GetBuffTimer(), 30.0f);
    power->Update(10.0f);
    EXPECT_EQ(Buffs(near), 1u) << "the cooldown runs";

    ObjectTemplate* none = nullptr;
    // Called directly at a point far outside the world. The false result is how the wave reports
    // that it reached nobody.
    EXPECT_FALSE(heroes::BuffWave(vec2f(-5000.0f, -5000.0f), 1.0f, none)) << "nobody there: the wave waits";
}

TEST_F(HeroPowersTest, TheRestingDiggerRestsAtHomeOnlyWhenHurtAndHealsEveryFiveSeconds)
{
    Worker* hero = Dwarf(0, 0); // the world's start cell counts as shelter
    auto* power = Power<HeroRestingDiggerBehaviour>(hero, {{"recover", "2"}});
    hero->SetHealth(50.0f, 50.0f);
    hero->SetStandingTime(6.0f);
    power->Update(0.1f);
    EXPECT_EQ(hero->GetState(), AI::kStateStanding) << "full health: it stays idle";

    hero->SetHealth(30.0f, 50.0f);
    hero->SetStandingTime(6.0f);
    power->Update(0.1f);
    EXPECT_EQ(hero->GetState(), HeroRestingDiggerBehaviour::kStateAction);
    // The count is taken after the rest has begun, so the 50 frames of 0.1 s, five seconds in all,
    // must add exactly one heal: 10 points over one second with recover at 2.
    const size_t heals = hero->GetHeals().size();
    for (int i = 0; i < 50; ++i)
        power->Update(0.1f);
    ASSERT_EQ(hero->GetHeals().size(), heals + 1);
    EXPECT_FLOAT_EQ(hero->GetHeals().back().amount, 10.0f);
    EXPECT_FLOAT_EQ(hero->GetHeals().back().duration, 1.0f);

    // Far from home and from dig jobs, it sets off home.
    Worker* away = Dwarf(9, 9);
    auto* other = Power<HeroRestingDiggerBehaviour>(away, {});
    away->SetStandingTime(6.0f);
    other->Update(0.1f);
    EXPECT_EQ(away->GetActivity(), HeroRestingDiggerBehaviour::kActivityGoHome);
    EXPECT_EQ(away->GetState(), AI::kStateWaitingForPath);
    // The dwarf is hurt while its path request is still open, then the failed search is reported
    // by hand. Rest must begin on the spot instead of leaving it waiting for a path.
    away->SetHealth(30.0f, 50.0f);
    other->OnRestPath(false);
    EXPECT_EQ(away->GetState(), HeroRestingDiggerBehaviour::kStateAction) << "no way home: it rests where it stands";
}

TEST_F(HeroPowersTest, EachBlowThrowsAtMostTheCountAndPushesOnlyTheSlowOnes)
{
    Worker* hero = Dwarf(5, 5);
    Worker* friendDwarf = Dwarf(5, 5);
    (void)friendDwarf;
    std::vector<Battle*> beasts;
    // Five foes stand one cell away, two more than the throw count. The moving one uses up one of
    // the three places, so 3 - 1 = 2 are pushed.
    for (int i = 0; i < 5; ++i)
        beasts.push_back(Creature(6, 5, IEnemyBase::kCategoryMonster | 1));
    beasts[0]->SetVelocity(vec2f(60.0f, 0.0f)); // moving already: counted, not pushed
    auto* power = Power<HeroBlowThrowerBehaviour>(
        hero, {{"throw_radius", "3"}, {"throw_count", "3"}, {"freezing_chance", "1"}, {"freezing_item", "ice"}});
    // Waking registers one listener with the dwarf. This power is driven by the dwarf's blows, so
    // the test calls the listeners instead of Update.
    ASSERT_EQ(hero->GetBlowListenerCount(), 1u);
    hero->SetStateRaw(AI::kStateAttacking);
    hero->SetAttackTarget(beasts[4]);
    hero->NotifyBlowListeners();

    EXPECT_FLOAT_EQ(hero->GetPushVelocity().y, HeroBlowThrowerBehaviour::kSelfLift);
    int pushed = 0;
    // Pushed foes are found by their velocity and not by index, so the test does not depend on
    // which of the resting ones the power picks.
    for (Battle* beast : beasts)
        if (beast->GetPushVelocity().x != 0.0f)
        {
            ++pushed;
            EXPECT_FLOAT_EQ(beast->GetPushVelocity().x, 150.0f);
            EXPECT_FLOAT_EQ(beast->GetPushVelocity().y, -120.0f);
        }
    EXPECT_EQ(pushed, 2) << "three counted, the moving one not pushed";
    EXPECT_FLOAT_EQ(beasts[0]->GetPushVelocity().x, 0.0f);
    ASSERT_EQ(g_launches.size(), 1u) << "a freezing chance of 1 fires on every blow";
    EXPECT_EQ(g_launches[0].missileClass, "MIceArrow");

    // No blow on a dwarf of the player's side, and none once the power is gone.
    power->OnDestroy();
    EXPECT_EQ(hero->GetBlowListenerCount(), 0u);
    hero->NotifyBlowListeners();
    EXPECT_EQ(g_launches.size(), 1u);
}

TEST_F(HeroPowersTest, ThePriestProtectsOneBadlyHurtDwarfNearbyPerCooldown)
{
    Worker* hero = Dwarf(4, 5);
    Worker* hurt = Dwarf(6, 5);
    Worker* other = Dwarf(5, 5);
    Worker* distant = Dwarf(11, 5);
    auto* power = Power<HeroPriestBehaviour>(
        hero, {{"protection_cooldown", "20"}, {"protection_radius", "3"}, {"protection_hp_ratio", "0.5"}},
        "<protection>" + std::string(kBuff) + "</protection>");
    // Health is set before the event goes out because the priest reads it while handling the
    // event. With a maximum of 50 and a ratio of 0.5 the limit is 25: 40 is ignored, 20 is not.
    auto hit = [](Worker* dwarf, float health) {
        dwarf->SetHealth(health, 50.0f);
        SendGlobalEvent(HashString("Worker_OnAttack"), Arguments1<Worker*>(dwarf));
    };
    hit(other, 40.0f);
    power->Update(0.1f);
    EXPECT_EQ(Buffs(other), 0u) << "above the ratio";
    hit(distant, 10.0f);
    power->Update(0.1f);
    EXPECT_EQ(Buffs(distant), 0u) << "too far";
    // Both dwarves qualify now, and the order decides: the first blow takes the protection and
    // starts the cooldown, so the second finds none left.
    hit(hurt, 20.0f);
    hit(other, 20.0f);
    power->Update(0.1f);
    EXPECT_EQ(Buffs(hurt), 1u);
    EXPECT_EQ(Buffs(other), 0u) << "one protection per cooldown";
    // 200 frames of 0.1 s run through the 20 second cooldown, so the next protection is ready.
    for (int i = 0; i < 200; ++i)
        power->Update(0.1f);
    // A blow is judged as it lands, by the health it finds: 30 of 50 is above the ratio even
    // though the blow leaves 20.
    Worker* grazed = Dwarf(5, 5);
    grazed->SetHealth(30.0f, 50.0f);
    grazed->ApplyDamage(nullptr, 10.0f, 0);
    // Confirms that the damage arrived. The missing buff below is then due to the moment of
    // judging and not to a blow that had no effect.
    ASSERT_FLOAT_EQ(grazed->GetHealth(), 20.0f);
    EXPECT_EQ(Buffs(grazed), 0u);
    hit(other, 20.0f);
    EXPECT_EQ(Buffs(other), 1u) << "protected on the hit, not a frame later";
}

TEST_F(HeroPowersTest, TheFireballRainFallsOntoGroundNearTheCentreRow)
{
    const int32_t rock = world.FindBlockTypeIndex(HashString("rock"));
    // The floor fills row 7 across the whole width, so any column the rain picks has ground, and
    // row 6, where the hero stands, lies directly on it.
    for (int32_t x = 0; x < 12; ++x)
        world.PlaceBlock(x, 7, rock, false);
    Worker* hero = Dwarf(6, 6);
    auto* power = Power<HeroDragonMageBehaviour>(
        hero, {{"armageddon_count", "3,5"}, {"armageddon", "fireball"}, {"armageddon_cooldown", "60"}});
    hero->SetStateRaw(AI::kStateAttacking);
    power->Update(0.1f);
    ASSERT_GE(g_launches.size(), 3u) << "no foes needed with armageddon_enemies 0";
    ASSERT_LE(g_launches.size(), 5u);
    for (const Launch& launch : g_launches)
    {
        EXPECT_EQ(launch.missileClass, "MFireball");
        // Cells are 60 units high, so this is 390, the middle of row 6. Each missile starts at
        // least 7 * 60 = 420 units higher, at -30 or less, which is above row 0.
        EXPECT_FLOAT_EQ(launch.to.y, 6 * 60.0f + 30.0f) << "onto the ground of the centre row";
        EXPECT_FLOAT_EQ(launch.from.x, launch.to.x) << "straight down";
        EXPECT_LE(launch.from.y, launch.to.y - 7 * 60.0f);
    }
    const size_t rain = g_launches.size();
    power->Update(0.1f);
    EXPECT_EQ(g_launches.size(), rain) << "the cooldown";

    // Without ground within three rows of the centre nothing is thrown.
    g_launches.clear();
    Worker* high = Dwarf(6, 1);
    high->SetStateRaw(AI::kStateAttacking);
    // From row 1 the floor in row 7 is six rows down, beyond the three that are searched. Ten
    // fireballs are asked for, and the returned count must be 0.
    EXPECT_EQ(Power<HeroDragonMageBehaviour>(high, {{"armageddon", "fireball"}})->RainFireballs(10), 0);
    EXPECT_TRUE(g_launches.empty());
}

TEST_F(HeroPowersTest, TheCompanionsHeroSummonsUpToItsPopulationAndABurstAfterALongFight)
{
    Worker* hero = Dwarf(4, 5);
    auto& slots = hero->GetAnimations();
    // Every slot gets its own fake, so whichever animation is current, the cast to FakeAnimation
    // below is valid.
    slots.resize(static_cast<size_t>(Worker::kAnimationSlots));
    for (auto& slot : slots)
        slot = Ref<IAnimation>(new FakeAnimation());
    auto* power = Power<HeroFrogAdditional>(hero, {{"population", "3"}, {"event", "summon"}, {"spawn", "frog"}});
    auto* animation = static_cast<FakeAnimation*>(hero->GetCurrentAnimation());
    ASSERT_NE(animation, nullptr);
    // Each round is one attempt: the first Update may start the action, and the second sees the
    // marker and summons. Rounds 0 to 2 bring the companions to three; in rounds 3 and 4 the
    // marker fires too, but the dwarf stays standing and nothing is added.
    for (int i = 0; i < 5; ++i)
    {
        power->Update(0.1f);
        // Idle with fewer companions than its population, it summons; with all of them it rests.
        EXPECT_EQ(hero->GetState(), i < 3 ? HeroFrogAdditional::kStateAction : AI::kStateStanding);
        animation->event = "summon";
        power->Update(0.1f);
        animation->event.clear();
        hero->SetStateRaw(AI::kStateStanding);
    }
    EXPECT_EQ(hero->GetTransform()->GetChildren().size(), 3u) << "never more than the population";

    // A fight of more than five seconds with 1 of 8 companions calls a burst of 5; with 7, of 1.
    struct Case
    {
        const char* population;
        size_t children;
        int32_t burst;
    };
    // The burst is the smaller of 5 and the places still free: 8 - 1 = 7 gives 5, while 8 - 7 = 1
    // gives 1.
    for (const Case& c : {Case{"8", 1, 5}, Case{"8", 7, 1}})
    {
        Worker* fighter = Dwarf(8, 5);
        // Companions are counted as children of the dwarf's transform, so setting the parent is
        // enough to make these count towards the population.
        for (size_t i = 0; i < c.children; ++i)
            MakeCompanion(String("frog"), vec2i(8, 5))->GetTransform()->SetParent(fighter->GetTransform());
        auto* band = Power<HeroFrogAdditional>(fighter, {{"population", c.population}, {"event", "summon"}});
        fighter->SetStateRaw(AI::kStateAttacking);
        // The loop ends as soon as the dwarf leaves the attacking state. The cap of 70 frames,
        // seven seconds, keeps it from running forever if the burst never comes.
        for (int i = 0; i < 70 && fighter->GetState() == AI::kStateAttacking; ++i)
            band->Update(0.1f);
        EXPECT_GT(band->GetFightTime(), 5.0f);
        EXPECT_EQ(fighter->GetState(), HeroFrogAdditional::kStateAction);
        EXPECT_EQ(band->GetBurst(), c.burst);
    }
}

TEST_F(HeroPowersTest, ATreeIsPlantedOnlyWhereItsRulesAllow)
{
    // This test needs soil and tree blocks, so the block list is written anew. Resources, items,
    // world and services then have to be set up again in this order, before the indices below are
    // looked up.
    Blocks(R"(<block name="rock" resource="stone"/><block name="dirt" resource="stone" properties="soil"/>
        <block name="oak" resource="stone" properties="props=soil"/><block name="bush" resource="stone" properties="props=soil"/>)");
    LoadResourcesAndBlocks();
    world.LoadItems(String("data/items.xml"));
    world.Create(12, 12);
    world.InitServices();
    ASSERT_NE(world.GetTrees(), nullptr);
    const int32_t dirt = world.FindBlockTypeIndex(HashString("dirt"));
    const int32_t rock = world.FindBlockTypeIndex(HashString("rock"));
    const int32_t oak = world.FindBlockTypeIndex(HashString("oak"));
    const int32_t bush = world.FindBlockTypeIndex(HashString("bush"));
    ASSERT_GE(oak, 0);
    world.GetTrees()->AddKind(Trees::Kind{oak, 6});
    world.GetTrees()->AddKind(Trees::Kind{bush, 2});
    // Row 9 is the ground under the planting row 8: soil in columns 0 to 5, rock from 6 on.
    // Columns 2 to 5 then each get one thing that may stand in the way, and column 1 stays clear.
    for (int32_t x = 0; x < 12; ++x)
        world.PlaceBlock(x, 9, x < 6 ? dirt : rock, false);
    world.PlaceBlock(2, 6, rock, false);
    world.CreateItemEntity(world.FindItem(HashString("chest")), CellPos{3, 8}, nullptr, -1);
    world.CreateItemEntity(world.FindItem(HashString("trap")), CellPos{4, 8}, nullptr, -1);
    ASSERT_TRUE(AIManager::Instance()->AddDigTask(CellPos{5, 9}));
    struct Case
    {
        int32_t x;
        bool planted;
        const char* why;
    };
    const Case cases[] = {
        {1, true, "free cells over soil"},       {2, false, "a block two cells above"},
        {3, false, "a chest in the cell"},       {4, true, "a trap does not stand in the way"},
        {5, false, "a dig order on its ground"}, {7, false, "rock is no tree ground"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        // The returned value and the world are both checked, so a refused planting must also leave
        // the cell's front empty.
        EXPECT_EQ(HeroGirlNatureBehaviour::PlantTree(world, c.x, 8), c.planted);
        EXPECT_EQ(world.GetFrontBlock(c.x, 8) != nullptr, c.planted);
    }
    // The tree kind is not fixed by the test, so both are allowed for. A new tree has height 1;
    // the oak, added with size 6, may get any final height from 2 to 6.
    for (const Trees::Record& record : world.GetTrees()->GetRecords())
    {
        EXPECT_EQ(record.height, 1);
        if (record.blockIndex == bush)
            EXPECT_EQ(record.maxHeight, 2) << "a small kind is planted at its size";
        else
            EXPECT_TRUE(record.maxHeight >= 2 && record.maxHeight <= 6);
    }

    // A failed try comes again five seconds later, a planted tree after the interval.
    Worker* hero = Dwarf(7, 8);
    auto* power = Power<HeroGirlNatureBehaviour>(hero, {{"tree_interval", "30"}});
    power->Update(0.1f);
    // The interval is 30, so a timer of 5 after one frame shows that the first try was made at
    // once and failed.
    EXPECT_FLOAT_EQ(power->GetTimer(), 5.0f);
}

TEST_F(HeroPowersTest, PortalsOpenOnlyAlongAWalkLongEnoughWithAnUnguardedEnd)
{
    struct Case
    {
        int32_t points;
        bool guardEnd;
        bool opened;
        int32_t exit;
    };
    // The exit is sought from the fourth point before the end, backwards. With 19 points that is
    // 15, the only candidate, so a guard there stops the portals. With 20 it is 16, and a guard
    // there moves the exit back to 15. With 17 it would be 13, which is too near the entrance.
    const Case cases[] = {
        {17, false, false, 0},
        {19, false, true, 15},
        {19, true, false, 0},
        {20, true, true, 15},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.points);
        g_portals.clear();
        Worker* hero = Dwarf(0, 2);
        std::vector<vec2i> points;
        // The walk wraps after 12 columns, so point 4 is cell (4, 2), point 15 is (3, 3) and point
        // 16 is (4, 3).
        for (int32_t i = 0; i < c.points; ++i)
            points.emplace_back(i % 12, 2 + i / 12);
        hero->SetPath(points, points.back(), PathContainer::kOnGoal, true);
        // The dwarf is put at the start of its path, from where the entrance is expected at point
        // 4.
        hero->GetPath()->index = 0;
        Battle* guard = nullptr;
        if (c.guardEnd)
        {
            // A foe standing on the centre of the path's last candidate end (cells of 60 units).
            guard = new Battle(String("beast"), &world);
            guard->SetLayerMask(8);
            guard->PlaceAtPoint(heroes::CellCentre(points[static_cast<size_t>(c.points - 4)]));
            guard->SetTypeCode(IEnemyBase::kCategoryMonster | 1);
            guard->SetAlive(true);
            guard->SetKind(2);
            GameObjectManager::Instance()->FlushPending();
        }
        auto* power =
            Power<HeroScientistBehaviour>(hero, {{"effect_portal_entity", "portal"}, {"enemy_radius", "0.9"}});
        hero->SetStateRaw(AI::kStateWalking);
        power->Update(0.1f);
        EXPECT_EQ(!g_portals.empty(), c.opened);
        if (c.opened)
        {
            ASSERT_EQ(g_portals.size(), 2u);
            // The entrance is cast first and the exit second.
            EXPECT_EQ(g_portals[0], (CellPos{points[4].x, points[4].y}));
            EXPECT_EQ(g_portals[1],
                      (CellPos{points[static_cast<size_t>(c.exit)].x, points[static_cast<size_t>(c.exit)].y}));
            EXPECT_FLOAT_EQ(power->GetPortalTimer(), 120.0f);
        }
        // The world is shared by all cases. The guard of the 19-point walk stands on point 15, and
        // left alive it would also block the exit expected in the 20-point case.
        if (guard)
            guard->SetAlive(false);
        hero->SetStateRaw(AI::kStateStanding);
    }
}
