// The small behaviours that serve combat: the stun wave over the creatures touching an object,
// the spell-free zone around an object, and the damage log that caps what a dwarf takes.
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/EnemySensorBehaviour.h"
#include "Source/Game/combat/SpellForbidBehaviour.h"
#include "Source/Game/combat/StunBehaviour.h"
#include "Source/Game/combat/TimedDamageBehaviour.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/objects/WorldClock.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The contact search finds objects in the world's quadtree: the points of the tests lie around
// this point of a world large enough to hold them all.
constexpr float kOrigin = 900.0f;

// Shifts a test's small coordinates into the world, which spans 40 x 60 = 2400 units a side.
// Offsets up to 1000 end at 1900 and stay inside it.
vec2f At(float x, float y) { return vec2f(x + kOrigin, y + kOrigin); }
// The pivot of (0.5, 0.5) makes x and y the centre of the box, not its corner.
BBox Box(float x, float y, float w, float h) { return BBox(vec2f(x, y), vec2f(w, h), vec2f(0.5f, 0.5f)); }

class StunTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources("");
        Blocks(R"(<block name="rock"/>)");
        LoadResourcesAndBlocks();
        world.Create(40, 40);
        manager = new GameObjectManager();
        EnemyManager::Instance();
    }
    void TearDown() override
    {
        delete GameObjectManager::InstanceIfExists();
        EnemyManager::ReleaseInstance();
        world.ClearContents();
        WorldDataTest::TearDown();
    }
    // A creature on the creature layers around the point, in the registry.
    BaseMob* Creature(float x, float y, float side = 60.0f)
    {
        auto* mob = new BaseMob();
        // The contact search filters by layer, so a creature without one of these layers would not
        // be found however close it stood.
        mob->SetLayerMask(StunBehaviour::kCreatureLayers);
        mob->GetTransform()->SetPosition(At(x, y));
        mob->GetSizeRect() = Box(At(x, y).x, At(x, y).y, side, side);
        EnemyManager::Instance()->AddActive(mob);
        return mob;
    }
    // Creatures have to be made before this call: by the time it returns, the behaviour has
    // searched for contacts once and its pending list is filled. A null chance leaves the
    // behaviour without a configuration, and therefore with its default.
    StunBehaviour* Stunner(const char* chance, float x = 0.0f, float y = 0.0f)
    {
        owner = new GameObject(true, false);
        owner->GetTransform()->SetPosition(At(x, y));
        owner->GetSizeRect() = Box(At(x, y).x, At(x, y).y, 60.0f, 60.0f);
        manager->FlushPending();
        auto* stun = static_cast<StunBehaviour*>(GameBehaviourFactory::Instance()->Create("StunBehaviour"));
        if (chance)
            stun->SetConfigText(String(std::string("<c><chance value=\"") + chance + "\"/></c>"));
        owner->AddComponent(stun);
        // The configuration text must be in place before it is loaded, and the chance must be
        // loaded before Start begins the work.
        stun->LoadConfig();
        stun->Start();
        return stun;
    }

    GameObjectManager* manager = nullptr;
    // Points to the object of the latest Stunner call; an earlier owner is no longer reachable
    // through it.
    GameObject* owner = nullptr;
};

TEST_F(StunTest, CreaturesInContactAreStunnedOneEvery100MillisecondsLastFoundFirst)
{
    // Two boxes of side 60 touch while their centres are less than 60 apart along both axes, so
    // offsets of 10 and 40 are in contact and 500 is not.
    std::vector<BaseMob*> mobs = {Creature(10, 0), Creature(-10, 0), Creature(0, 40), Creature(0, -40)};
    BaseMob* far = Creature(500, 0);
    StunBehaviour* stun = Stunner(nullptr);
    EXPECT_EQ(stun->GetChance(), 1.0f);
    ASSERT_EQ(stun->GetPendingTargets().size(), 4u) << "the creature far away is not in contact";
    EXPECT_NE(owner->GetComponent<EnemySensorBehaviour>(), nullptr) << "a sensor was attached";
    // The sensor's list is in the quadtree's order; the stun takes it from the back.
    const std::vector<IEnemyBase*> found = stun->GetPendingTargets();
    for (BaseMob* mob : mobs)
        EXPECT_NE(std::find(found.begin(), found.end(), mob), found.end());
    for (int step = 0; step < 4; ++step)
    {
        // The two updates add up to the 0.1 s interval, with a check just before it is reached. In
        // step 0 the fourth creature found, index 3, is taken and three remain.
        stun->Update(0.099f);
        EXPECT_EQ(stun->GetPendingTargets().size(), static_cast<size_t>(4 - step)) << "not yet";
        stun->Update(0.001f);
        EXPECT_EQ(stun->GetPendingTargets().size(), static_cast<size_t>(3 - step));
        auto* taken = dynamic_cast<BaseMob*>(found[static_cast<size_t>(3 - step)]);
        ASSERT_NE(taken, nullptr);
        EXPECT_TRUE(taken->IsHeld());
        EXPECT_EQ(taken->GetState(), AI::kStateStunned);
    }
    EXPECT_FALSE(far->IsHeld());
    EXPECT_EQ(stun->GetScheduler().PendingCount(), 0u);
}

TEST_F(StunTest, ACreatureThatLeftTheRegistryOrDiedIsPassedOver)
{
    BaseMob* gone = Creature(0, 0);
    BaseMob* dead = Creature(5, 0);
    // It is marked dead before the search runs, so it does not enter the pending list at all.
    dead->MarkDead();
    BaseMob* stays = Creature(-5, 0);
    StunBehaviour* stun = Stunner("1");
    EXPECT_EQ(stun->GetPendingTargets().size(), 2u) << "a dead creature is not found";
    // This creature was already found and is still in the pending list. It is left out when its
    // turn comes, so the registry is asked again at the moment of the stun and not just during the
    // search.
    EnemyManager::Instance()->RemoveActive(gone);
    // Five intervals are more than the two pending creatures need, so the list has been worked
    // through before the checks.
    for (int i = 0; i < 5; ++i)
        stun->Update(0.1f);
    EXPECT_FALSE(gone->IsHeld());
    EXPECT_FALSE(dead->IsHeld());
    EXPECT_TRUE(stays->IsHeld());
}

TEST_F(StunTest, WithoutCreaturesNothingIsScheduledAndAnExistingSensorIsUsed)
{
    StunBehaviour* stun = Stunner("0.5");
    EXPECT_TRUE(stun->GetPendingTargets().empty());
    EXPECT_EQ(stun->GetScheduler().PendingCount(), 0u);

    auto* own = new GameObject(true, false);
    // The sensor is attached before the behaviour starts, and the count of one below shows that
    // Start takes it over instead of adding a second.
    own->AddComponent(new EnemySensorBehaviour());
    auto* second = static_cast<StunBehaviour*>(GameBehaviourFactory::Instance()->Create("StunBehaviour"));
    own->AddComponent(second);
    second->Start();
    EXPECT_EQ(own->GetComponents<EnemySensorBehaviour>().size(), 1u);
}

TEST_F(StunTest, TheChanceIsReadAsANumberAndDecidesEachCreatureAlone)
{
    struct Case
    {
        const char* text;
        float chance;
    };
    // A text that reads as 0, or that holds no number such as "often", falls back to the full
    // chance of 1; a chance of 0 can therefore not be configured.
    for (const Case& c : {Case{"0.5", 0.5f}, Case{"0", 1.0f}, Case{"", 1.0f}, Case{"often", 1.0f}, Case{"0.25", 0.25f}})
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Stunner(c.text)->GetChance(), c.chance);
    }
    // A fixed seed makes the draws repeatable, so the bounds at the end cannot fail by chance from
    // one run to the next.
    Random::Seed(77);
    int stunned = 0;
    const int trials = 100;
    for (int t = 0; t < trials; ++t)
    {
        // The group stands far from the origin, where the owners made by the loop above still are,
        // so each trial deals with its own owner and creatures.
        std::vector<BaseMob*> mobs = {Creature(1000, 1000), Creature(1010, 1000), Creature(1000, 1010),
                                      Creature(990, 1000)};
        StunBehaviour* stun = Stunner("0.5", 1000, 1000);
        ASSERT_EQ(stun->GetPendingTargets().size(), 4u);
        // One creature is handled per 0.1 s, so four updates finish the four of a trial.
        for (int i = 0; i < 4; ++i)
            stun->Update(0.1f);
        for (BaseMob* mob : mobs)
        {
            stunned += mob->IsHeld() ? 1 : 0;
            // The creatures must leave both the object manager and the registry, and the update
            // below carries out the destruction; leftovers would be found again and break the
            // count of 4 in the next trial.
            GameObject::Destroy(mob);
            EnemyManager::Instance()->RemoveActive(mob);
        }
        GameObject::Destroy(owner);
        manager->Update(0.0f);
    }
    // Of 400 creatures about 200 should be stunned, and the bounds are 160 and 240. The standard
    // deviation is 10, so they lie four deviations away.
    EXPECT_GT(stunned, trials * 4 * 4 / 10);
    EXPECT_LT(stunned, trials * 4 * 6 / 10);
}

TEST(SpellForbidTest, ARadiusForbidsACircleAndNoRadiusTheObjectsRectangle)
{
    struct Case
    {
        const char* config;
        int32_t radius;
        vec2f point;
        bool forbidden;
    };
    // The object stands at (300, 300) with a 60 x 60 rectangle around it.
    const Case cases[] = {
        {"<c><radius value=\"2.5\"/></c>", 150, {450, 300}, true},
        {"<c><radius value=\"2.5\"/></c>", 150, {300, 450.5f}, false},
        {"<c><radius value=\"2.5\"/></c>", 150, {406, 406}, true},
        {"<c><radius value=\"2.5\"/></c>", 150, {407, 407}, false},
        {nullptr, 0, {330, 330}, true}, // edges belong to the rectangle
        {nullptr, 0, {331, 300}, false},
        {"<c><radius value=\"0.01\"/></c>", 0, {300, 300}, true}, // truncated to 0: the rectangle
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.config ? c.config : "none");
        GameObject object(true, false);
        object.GetTransform()->SetPosition(vec2f(300, 300));
        object.GetSizeRect() = Box(300, 300, 60, 60);
        auto* forbid =
            static_cast<SpellForbidBehaviour*>(GameBehaviourFactory::Instance()->Create("SpellForbidBehaviour"));
        if (c.config)
            forbid->SetConfigText(String(c.config));
        object.AddComponent(forbid);
        // The radius comes from the configuration, so the text is set first, then loaded, and
        // Awake runs last.
        forbid->LoadConfig();
        forbid->Awake();
        EXPECT_EQ(forbid->GetRadius(), c.radius);
        const ISpellForbidable* zone = forbid;
        EXPECT_EQ(zone->IsForbidden(c.point), c.forbidden);
    }
}

class TimedDamageTest : public ::testing::Test
{
protected:
    // The log takes its times from this global clock, so the tests move time by assigning to it.
    // TearDown puts it back to 0 because it would otherwise carry over into later tests.
    void SetUp() override { WorldClock = 1000.0f; }
    void TearDown() override { WorldClock = 0.0f; }
};

TEST_F(TimedDamageTest, TheLogSumsTheWindowAndDropsWhatIsOlderThanItKeeps)
{
    TimedDamageBehaviour log(30.0f);
    log.AddDamage(10.0f); // t = 1000
    WorldClock = 1004.0f;
    log.AddDamage(20.0f); // t = 1004
    // The two hits are 4 s and 0 s old here, so a window of 5 s covers both and one of 3 s covers
    // just the second.
    EXPECT_FLOAT_EQ(log.SumRecent(5.0f), 30.0f);
    EXPECT_FLOAT_EQ(log.SumRecent(3.0f), 20.0f);
    WorldClock = 1031.0f;
    // Summing also prunes, but by the keep time of 30 s and not by the window asked for: the hit
    // of 27 s ago adds nothing to the sum and yet stays in the log.
    EXPECT_FLOAT_EQ(log.SumRecent(5.0f), 0.0f);
    EXPECT_EQ(log.GetLog().size(), 1u) << "the hit of 31 s ago is dropped, the one of 27 s ago kept";
    WorldClock = 1034.0f;
    // The result is not needed; the call is made for its pruning, now that the second hit is
    // exactly 30 s old.
    log.SumRecent(5.0f);
    EXPECT_TRUE(log.GetLog().empty()) << "an entry exactly as old as the window is dropped";
}

TEST_F(TimedDamageTest, ADwarfIgnoresHitsOnceTheLastFiveSecondsPassHalfItsHealth)
{
    Worker dwarf;
    // Health and maximum are both 100, so the limit for the last five seconds is 50. The first hit
    // of 30 stays under it; the second brings the sum to 60 and is refused, leaving the health at
    // 70.
    dwarf.SetHealth(100.0f, 100.0f);
    EXPECT_TRUE(dwarf.TakeDamage(30.0f)) << "sum 30";
    WorldClock += 1.0f;
    EXPECT_FALSE(dwarf.TakeDamage(30.0f)) << "sum 60";
    WorldClock += 1.0f;
    EXPECT_FALSE(dwarf.TakeDamage(30.0f)) << "sum 90, the ignored hits recorded too";
    EXPECT_FLOAT_EQ(dwarf.GetHealth(), 70.0f);
    ASSERT_NE(dwarf.GetComponent<TimedDamageBehaviour>(), nullptr);
    EXPECT_EQ(dwarf.GetComponent<TimedDamageBehaviour>()->GetKeepWindow(), 30.0f);
    // A single huge hit is capped at half the maximum, and that alone is not above half.
    WorldClock += 6.0f;
    // Six seconds later the earlier hits are 6 to 8 s old and outside the window. The 500 is cut
    // to 50, which equals the limit without passing it, so it is taken: 70 - 50 = 20.
    EXPECT_TRUE(dwarf.TakeDamage(500.0f));
    EXPECT_FLOAT_EQ(dwarf.GetHealth(), 20.0f);
}
} // namespace

TEST_F(StunTest, TheRegistryFindsObjectsByTheirNewIdsOnceTheIdsChanged)
{
    BaseMob* a = Creature(0.0f, 0.0f);
    BaseMob* b = Creature(0.0f, 0.0f);
    BaseMob* c = Creature(0.0f, 0.0f);
    // A loaded world gives its objects the ids of the file.
    a->GetIdentity()->SetIdentifier(30);
    b->GetIdentity()->SetIdentifier(10);
    c->GetIdentity()->SetIdentifier(20);
    EnemyManager* registry = EnemyManager::Instance();
    // The sort comes after the ids have changed and before the lookups, which then have to find
    // the objects under their new ids.
    registry->SortRegistry();
    EXPECT_EQ(registry->GetActive(), (std::vector<IEnemyBase*>{a, b, c})) << "the object list keeps its order";
    EXPECT_EQ(registry->FindByIdRef(20), c);
    EXPECT_EQ(registry->FindByIdRef(10), b);
}
