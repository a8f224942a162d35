// Missiles: the hit chance over distance, the launch and the flight's start, and their catch by
// behaviours and attackable entities (two catchers in one step, a refused shooter, a gone shooter).
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/combat/BattleEntity.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/combat/MissileCatchBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/World.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
using worldtest::WorldDataTest;

// An attackable game object that counts the damage it takes and may refuse to attack.
class Target : public GameObject, public IEnemyBase
{
public:
    Target() : GameObject(true, false) {}
    // Keeps the last attacker and kind, but sums the damage and counts the calls separately. One
    // hit of 6 can thus be told from two hits of 3.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override
    {
        lastAttacker = attacker;
        lastKind = kind;
        taken += amount;
        ++hits;
    }
    // The missile tests switch this answer on the shooter, not on the struck target: a missile is
    // caught only if its shooter may attack. A target never accepts itself.
    bool CanAttack(const IEnemyBase* other) const override { return allowed && other != this; }
    IEnemyBase* lastAttacker = nullptr;
    int32_t lastKind = -1;
    float taken = 0.0f;
    int hits = 0;
    bool allowed = true;
};

class MissileWeaponTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The arrow has no life of its own and the bolt has one of 4 s, which gives the lifetime
        // checks both cases.
        Resources(R"(<resource name="arrow" properties="arrow,attack=3"/>
                     <resource name="bolt" properties="life=4"/>)");
        Blocks(R"(<block name="rock" resource="arrow"/>)");
        LoadResourcesAndBlocks();
        world.Create(20, 20);
        // Names can be turned into indices only after the resources are loaded, so this lookup has
        // to follow the load.
        arrow = ResourceIndex("arrow");
        shooter = std::unique_ptr<Target>(new Target());
        shooter->GetTransform()->SetPosition(vec2f(30.0f, 30.0f));
    }
    void TearDown() override
    {
        world.ClearContents();
        WorldDataTest::TearDown();
    }
    // A launched missile standing at the point, with the chance and range.
    MissileWeapon* FlyingAt(const vec2f& at, float chance, float range)
    {
        // The missile is launched but never started here, so it stays frozen at its starting point
        // and a catcher placed there is sure to meet it. The target point 100 units to the right
        // only supplies a level direction.
        MissileWeapon::Launch launch;
        launch.shooter = shooter.get();
        launch.from = at;
        launch.to = at + vec2f(100.0f, 0.0f);
        launch.ammunition = arrow;
        launch.damage = 6.0f;
        launch.size = 18;
        launch.elevation = -0.02f;
        launch.hitChance = chance;
        // The range is a whole number of cells in the launch, so a fraction passed by a caller is
        // cut off.
        launch.fullAccuracyCells = static_cast<int32_t>(range);
        return MissileWeapon::Fire(launch);
    }

    int32_t arrow = -1;
    std::unique_ptr<Target> shooter;
};

TEST(MissileHitChanceTest, TheChanceFallsOffBeyondTheShootersRange)
{
    struct Case
    {
        const char* what;
        float accuracy;
        float range;
        int64_t cellDistanceSq;
        int64_t root;
        float chance;
    };
    // The values follow accuracy * (1 - (root - range) / range) beyond the range. For a squared
    // distance of 36 and a range of 4 the root is 6, two cells too far, which leaves 0.7 * (1 - 2
    // / 4) = 0.35. A range of zero or less cannot go through that division and is decided apart:
    // full accuracy in the own cell, nothing beyond it.
    const Case cases[] = {
        {"the own cell", 0.7f, 4.0f, 0, 0, 0.7f},
        {"within the range", 0.7f, 4.0f, 8, 3, 0.7f},
        {"15 rounds to the range", 0.7f, 4.0f, 15, 4, 0.7f},
        {"at the range", 0.7f, 4.0f, 16, 4, 0.7f},
        {"half the range beyond", 0.7f, 4.0f, 36, 6, 0.35f},
        {"twice the range: never", 0.7f, 4.0f, 64, 8, 0.0f},
        {"no range, own cell: full accuracy", 0.7f, 0.0f, 0, 0, 0.7f},
        {"no range, beyond it: never", 0.7f, 0.0f, 1, 1, 0.0f},
        {"a negative range, beyond it: never", 0.7f, -2.0f, 4, 2, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The root is checked on its own so that a rounding error is not mistaken for a wrong
        // fall-off. Small values go to the nearest integer: 8 gives 3 and 15 gives 4, where
        // cutting off would give 2 and 3.
        EXPECT_EQ(MissileWeapon::IntegerSqrt(c.cellDistanceSq), c.root) << c.what;
        EXPECT_NEAR(MissileWeapon::HitChance(c.accuracy, c.range, c.cellDistanceSq), c.chance, 1e-6f) << c.what;
    }
    // A negative square has no root and yields 0.
    EXPECT_EQ(MissileWeapon::IntegerSqrt(-5), 0);
    EXPECT_EQ(MissileWeapon::IntegerSqrt(36), 6);
    // The distance of a shooter without an object is the largest value: no overflow, no hit.
    EXPECT_EQ(MissileWeapon::IntegerSqrt(std::numeric_limits<int64_t>::max()), 3037000499);
    // The chance is not held at zero. Past twice the range it goes below, and it falls further
    // with the distance.
    EXPECT_LT(MissileWeapon::HitChance(0.7f, 4.0f, std::numeric_limits<int64_t>::max()), 0.0f);
}

TEST_F(MissileWeaponTest, AFiredMissileFliesFromItsStartWithItsArc)
{
    // The shot covers 100 units straight to the right, so its unit direction is (1, 0). The
    // elevation times the distance, capped at 6 units, is added to y: -0.02 * 6 = -0.12.
    // Multiplied by the speed of 500 this gives (500, -60), and y grows downwards, so the missile
    // rises at first.
    Ref<MissileWeapon> missile =
        MissileWeapon::Fire(shooter.get(), vec2f(10.0f, 50.0f), vec2f(110.0f, 50.0f), arrow, 6.0f, 18.0f, -0.02f);
    EXPECT_EQ(missile->GetFlightState(), MissileWeapon::kFlying);
    EXPECT_TRUE(missile->IsLanded()) << "frozen until it starts";
    EXPECT_FALSE(missile->Bounces());
    EXPECT_FLOAT_EQ(missile->GetVelocity().x, 500.0f);
    EXPECT_FLOAT_EQ(missile->GetVelocity().y, -60.0f) << "raised by 6 * 0.02 * 500";
    // The acceleration points down and bends the raised start into an arc.
    EXPECT_EQ(missile->GetAcceleration(), vec2f(0.0f, 150.0f));
    EXPECT_EQ(missile->GetSizeRect().GetSize(), vec2f(5.0f, 5.0f));
    EXPECT_EQ(missile->GetTransform()->GetPosition(), vec2f(10.0f, 50.0f));
    // This form of Fire takes no hit chance, so it stays zero; a launch description can set one.
    EXPECT_EQ(missile->GetHitChance(), 0.0f);
    EXPECT_EQ(missile->GetShooter(), shooter.get());

    // A close shot: the arc shrinks with the distance below six units.
    Ref<MissileWeapon> close =
        MissileWeapon::Fire(shooter.get(), vec2f(0.0f, 0.0f), vec2f(3.0f, 4.0f), arrow, 1.0f, 18.0f, -0.02f);
    // The distance is 5, so the direction is (0.6, 0.8) and the arc takes 5 * 0.02 = 0.1 from y.
    // The velocity becomes (300, 350), still downwards.
    EXPECT_FLOAT_EQ(close->GetVelocity().x, 0.6f * 500.0f);
    EXPECT_FLOAT_EQ(close->GetVelocity().y, (0.8f - 5.0f * 0.02f) * 500.0f);

    // The world has to be set before the start, because Start enters the missile in the world's
    // dropped entities as well as in the list of missiles in flight.
    missile->SetWorld(&world);
    missile->Start();
    EXPECT_FALSE(missile->IsLanded());
    EXPECT_EQ(missile->GetLifeTime(), 13.0f + 1.5f) << "no life of its own: 13 s and the fade";
    // Asserted rather than expected, since back() on an empty container is undefined.
    ASSERT_FALSE(world.GetDroppedEntities().empty());
    EXPECT_EQ(world.GetDroppedEntities().back().Get(), missile.Get());
    ASSERT_FALSE(MissileWeapon::InFlight().empty());
    EXPECT_EQ(MissileWeapon::InFlight().back(), missile.Get());
}

TEST_F(MissileWeaponTest, AMissileWithoutShooterOrResourceIsNotLaunched)
{
    struct Case
    {
        const char* what;
        bool withShooter;
        int32_t resource;
    };
    // Each row breaks one condition only: the first lacks the shooter, the others have one but
    // name an index past the end or below zero.
    const Case cases[] = {{"no shooter", false, 0}, {"no such resource", true, 99}, {"a negative index", true, -1}};
    for (const Case& c : cases)
    {
        // Fire hands back an object even when the launch is refused. Callers must look at the
        // flight state, not for a null result.
        Ref<MissileWeapon> missile = MissileWeapon::Fire(c.withShooter ? shooter.get() : nullptr, vec2f(10.0f, 10.0f),
                                                         vec2f(100.0f, 10.0f), c.resource, 5.0f, 18.0f, -0.02f);
        EXPECT_NE(missile->GetFlightState(), MissileWeapon::kFlying) << c.what;
        EXPECT_EQ(missile->GetVelocity(), vec2f(0.0f, 0.0f)) << c.what;
        // A shooter that was passed in is not kept either when the resource is bad.
        EXPECT_EQ(missile->GetShooter(), nullptr) << c.what;
        missile->SetWorld(&world);
        // Starting a refused missile still adds it to the world, where it lies as an ordinary
        // dropped entity instead of flying.
        missile->Start();
        EXPECT_FALSE(missile->IsInFlight()) << c.what;
        EXPECT_EQ(world.GetDroppedEntities().back().Get(), missile.Get()) << c.what << ": a dropped entity";
    }
    // A resource's own life.
    Ref<MissileWeapon> bolt = MissileWeapon::Fire(shooter.get(), vec2f(10.0f, 10.0f), vec2f(100.0f, 10.0f),
                                                  ResourceIndex("bolt"), 5.0f, 18.0f, -0.02f);
    bolt->SetWorld(&world);
    bolt->Start();
    EXPECT_EQ(bolt->GetLifeTime(), 4.0f + 1.5f);
}

TEST_F(MissileWeaponTest, TheFirstOfTwoCatchersResolvesTheMissile)
{
    // The record of launches is shared by all missiles and may hold entries of earlier tests. It
    // is emptied so that the count below belongs to this launch alone.
    MissileWeapon::Launches().clear();
    MissileWeapon* missile = FlyingAt(vec2f(300.0f, 300.0f), 1.0f, 20.0f);
    ASSERT_NE(missile, nullptr);
    EXPECT_EQ(MissileWeapon::Launches().size(), 1u) << "the launch is recorded";
    std::unique_ptr<Target> first(new Target());
    std::unique_ptr<Target> second(new Target());
    // Both targets cover the missile's point, so only the order decides. The first catcher has run
    // its step before the second target is even set up.
    for (Target* target : {first.get(), second.get()})
    {
        target->GetTransform()->SetPosition(vec2f(300.0f, 300.0f));
        target->GetSizeRect().SetSize(40.0f, 40.0f);
        // A count above zero makes the outcome visible: the hit sets it back to 0 for the first
        // target, while the second keeps its 3.
        target->SetMissCount(3);
        auto* catcher = new MissileCatchBehaviour();
        target->AddComponent(catcher);
        catcher->Start();
        // The catcher finds the attackable side of its own object when it starts, so it has to be
        // added before Start is called.
        ASSERT_EQ(catcher->GetEnemy(), target);
        catcher->FixedUpdate(0.02f);
    }
    EXPECT_EQ(first->hits, 1);
    EXPECT_EQ(first->taken, 6.0f);
    EXPECT_EQ(first->lastKind, 183) << "an arrow";
    EXPECT_EQ(first->lastAttacker, shooter.get());
    EXPECT_EQ(first->GetMissCount(), 0);
    EXPECT_EQ(second->hits, 0) << "resolved by the first";
    EXPECT_EQ(second->GetMissCount(), 3);
    EXPECT_EQ(missile->GetFlightState(), MissileWeapon::kResolved);
    EXPECT_TRUE(missile->IsHidden()) << "a hit hides the missile";
}

TEST_F(MissileWeaponTest, ARefusedOrGoneShootersMissileFliesOn)
{
    std::unique_ptr<Target> target(new Target());
    target->GetTransform()->SetPosition(vec2f(300.0f, 300.0f));
    target->GetSizeRect().SetSize(40.0f, 40.0f);
    // The box is taken once, after position and size are set. The target does not move, so it
    // serves every catch below.
    BBox box;
    target->GetBounds(box);

    MissileWeapon* refused = FlyingAt(vec2f(300.0f, 300.0f), 1.0f, 20.0f);
    shooter->allowed = false;
    // The refusal leaves the missile in flight, so it can still be caught later. It is not used up
    // as a miss would be.
    EXPECT_EQ(MissileWeapon::CatchMissiles(*target, box, MissileWeapon::CatchRule{}), 0);
    EXPECT_EQ(refused->GetFlightState(), MissileWeapon::kFlying) << "not caught";
    EXPECT_EQ(target->hits, 0);

    // A missile that misses (chance 0) is resolved but stays visible.
    shooter->allowed = true;
    // This clears away the first missile, which still stands at the same point. Otherwise the next
    // catch would find two missiles and its result could not be put down to the one that misses.
    MissileWeapon::CatchMissiles(*target, box, MissileWeapon::CatchRule{});
    ASSERT_EQ(target->hits, 1) << "the earlier missile, now allowed";
    MissileWeapon* missed = FlyingAt(vec2f(300.0f, 300.0f), 0.0f, 20.0f);
    // The result is 0 although the missile was resolved, so a miss does not enter the returned
    // count.
    EXPECT_EQ(MissileWeapon::CatchMissiles(*target, box, MissileWeapon::CatchRule{}), 0);
    EXPECT_EQ(missed->GetFlightState(), MissileWeapon::kResolved);
    EXPECT_FALSE(missed->IsHidden());

    MissileWeapon* orphan = FlyingAt(vec2f(300.0f, 300.0f), 1.0f, 20.0f);
    // The missile must not keep a dangling pointer: once the object is gone it reports no shooter.
    // Without one there is nobody to ask for permission, so the missile is left flying. No further
    // launch is possible after this, because FlyingAt uses the same shooter.
    shooter.reset();
    EXPECT_EQ(orphan->GetShooter(), nullptr) << "the shooter's object is gone";
    EXPECT_EQ(MissileWeapon::CatchMissiles(*target, box, MissileWeapon::CatchRule{}), 0);
    EXPECT_EQ(orphan->GetFlightState(), MissileWeapon::kFlying);
    EXPECT_EQ(target->hits, 1);
}

TEST_F(MissileWeaponTest, AnAttackableEntityTakesPlainDamageAndKeepsNoShooter)
{
    Ref<BattleEntity> entity(new BattleEntity());
    entity->SetPosition(vec2f(300.0f, 300.0f));
    entity->SetHealth(20.0f);
    // A box of 60 units around (300, 300) reaches 30 to each side. This missile is 20 and 10 units
    // off and lies inside; the next is 40 off and lies outside.
    MissileWeapon* missile = FlyingAt(vec2f(320.0f, 290.0f), 1.0f, 20.0f);
    MissileWeapon* outside = FlyingAt(vec2f(340.0f, 300.0f), 1.0f, 20.0f);
    entity->UpdateMissileHits();
    EXPECT_EQ(entity->GetHealth(), 14.0f);
    EXPECT_EQ(missile->GetFlightState(), MissileWeapon::kResolved);
    EXPECT_EQ(missile->GetShooter(), nullptr) << "a hit takes the shooter from the missile";
    // Unlike a hit through the catching behaviour, one on this entity leaves the missile visible.
    EXPECT_FALSE(missile->IsHidden());
    EXPECT_EQ(outside->GetFlightState(), MissileWeapon::kFlying) << "beyond the 60-unit box";
}
} // namespace
