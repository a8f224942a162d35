// The cannon and the ship's fire control on the test figure's skeleton (its "arm" is the barrel):
// the trajectory's first points and its ends, the barrel turning until the shot lands or gives up,
// the shot at the attack event with its direction and ammunition, the warning, the record, a
// cannon without animation, and the ship's countdown aiming at home with unlimited ammunition.
#include "Source/Game/combat/CannonBehaviour.h"
#include "Source/Game/combat/IProjectile.h"
#include "Source/Game/combat/ShipCannonBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/world/World.h"
#include "Tarnex/libs/skeleton/Bone.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "framework/engXml.h"
#include "tests/Game/render/SpineTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The projectile is made by name inside the cannon, so the test has no pointer to it. The
// directions are gathered here instead, and SetUp empties the list before each test.
std::vector<vec2f> g_cannonShots;

class ShotProbe : public GameBehaviour, public IProjectile
{
public:
    void SetDirection(const vec2f& direction) override { g_cannonShots.push_back(direction); }
};
// Registered under its class name, which is the name the projectile list of the cannon's
// configuration uses.
REGISTER_GAME_BEHAVIOUR(ShotProbe)

constexpr const char* kCannonStates = R"(<states>
    <state name="idle" ani="idle" loop="true"/>
    <state name="reload" ani="walk" next="aim"/>
    <state name="aim" ani="idle" loop="true"/>
    <state name="attack" ani="attack" next="idle"/>
    <state name="warning" ani="idle" loop="true"/>
</states>)";

class CannonTest : public spinetest::SpineFixture
{
protected:
    void SetUp() override
    {
        SpineFixture::SetUp();
        manager = new GameObjectManager();
        // All cannons made within one test share this skeleton, so a bone turned by one cannon is
        // still turned when the next is made.
        skeleton = Instance(Figure().Get());
        ASSERT_TRUE(skeleton->EnsureLoaded());
        g_cannonShots.clear();
        // A fixed seed makes the random draws, such as the ship's countdown, the same in every
        // run.
        Random::Seed(5);
    }
    void TearDown() override
    {
        // Deleting null does nothing, so this also holds when no manager exists. It runs before
        // the base class takes down its part.
        delete GameObjectManager::InstanceIfExists();
        SpineFixture::TearDown();
    }
    // A cannon at (600, 600) with the keys, started on the figure (without animation: none).
    CannonBehaviour* Cannon(const std::string& keys, bool animated = true)
    {
        // The members holder and animation are overwritten by each call and refer to the cannon
        // made last. A test that makes two cannons must not use them for the first.
        holder = new GameObject(true, false);
        holder->GetTransform()->SetPosition(vec2f(600.0f, 600.0f));
        if (animated)
        {
            animation = new AnimationBehaviour();
            engXml doc;
            EXPECT_TRUE(doc.Parse(kCannonStates));
            animation->LoadStates(doc.GetRoot());
            // The states and the skeleton are set before the cannon starts, so a complete
            // animation is already on the holder when the cannon awakes.
            animation->SetSkeleton(skeleton.Get());
            holder->AddComponent(animation);
        }
        auto* cannon = new CannonBehaviour();
        cannon->SetConfigText(String(("<c><rotate_bone value=\"arm\"/>" + keys + "</c>").c_str()));
        // The configuration is read before Awake and Start, so that the barrel's bone and the
        // test's own keys are known when they run.
        cannon->LoadConfig();
        holder->AddComponent(cannon);
        cannon->Awake();
        cannon->Start();
        return cannon;
    }
    // Needs a cannon made with animation; for one made without it there is no state to read.
    std::string State() const { return animation->GetCurrentState().Text().c_str(); }

    GameObjectManager* manager = nullptr;
    Ref<SpineAnimationEntity> skeleton;
    GameObject* holder = nullptr;
    AnimationBehaviour* animation = nullptr;
};
} // namespace

// The curve begins at (600, 630), which is 30 units or half a 60-unit cell below the holder. Its
// first step goes 45 units sideways and 1 down. A target on the left mirrors the sideways part
// only.
TEST_F(CannonTest, TheTrajectoryStartsHalfACellDownAndEndsWhereItCrossesTheTarget)
{
    CannonBehaviour* cannon = Cannon("");
    cannon->ComputeTrajectory(900.0f);
    const std::vector<vec2f>& right = cannon->GetTrajectory();
    ASSERT_GE(right.size(), 3u);
    EXPECT_FLOAT_EQ(right[0].x, 600.0f);
    EXPECT_FLOAT_EQ(right[0].y, 630.0f);
    EXPECT_NEAR(right[1].x - right[0].x, 45.0f, 1e-3f);
    EXPECT_NEAR(right[1].y - right[0].y, 1.0f, 1e-3f);
    // At steps of 45 units from 600 the points would fall on 870 and 915, so the last one is
    // placed on the target's x and not on a whole step.
    EXPECT_FLOAT_EQ(right.back().x, 900.0f) << "the crossing ends it";

    cannon->ComputeTrajectory(300.0f);
    ASSERT_GE(cannon->GetTrajectory().size(), 2u);
    EXPECT_NEAR(cannon->GetTrajectory()[1].x - cannon->GetTrajectory()[0].x, -45.0f, 1e-3f) << "to the left";

    // Beyond the 20 cells of reach nothing crosses: the points stop within the reach.
    cannon->ComputeTrajectory(5000.0f);
    const vec2f last = cannon->GetTrajectory().back();
    EXPECT_LT(last.x, 5000.0f);
    // The reach is 20 cells of 60 units, 1200 in all, measured from the first point of the curve
    // and not from the holder's own position.
    EXPECT_LE(std::hypot(last.x - 600.0f, last.y - 630.0f), 1200.0f);
}

// A cannon at rest that has a target reloads, then turns its barrel while aiming. It fires when
// the curve meets the target, and returns to idle without a target when the angle goes too far. A
// positive angle points down and a negative one up.
TEST_F(CannonTest, TheBarrelTurnsUntilTheShotLandsOrGivesUpBeyondSeventyDegrees)
{
    struct Case
    {
        const char* what;
        vec2f target;
        float dt;
        std::string state;
        float angleSign;
        bool kept;
    };
    for (const Case& c : {Case{"level", vec2f(900.0f, 680.0f), 0.1f, "attack", 0.0f, true},
                          Case{"below: down", vec2f(900.0f, 900.0f), 0.1f, "aim", 1.0f, true},
                          Case{"above: up", vec2f(900.0f, 300.0f), 0.1f, "aim", -1.0f, true},
                          Case{"unreachable", vec2f(900.0f, 5000.0f), 8.0f, "idle", 1.0f, false}})
    {
        // The bone is put back to its rest rotation because the previous case left it turned, and
        // the cannon made next measures its angle from the rotation it finds.
        skeleton->FindBone("arm")->rotation = 30.0f;
        CannonBehaviour* cannon = Cannon("");
        EXPECT_EQ(State(), "idle");
        cannon->SetTarget(c.target);
        cannon->Update(0.01f);
        EXPECT_EQ(State(), "reload") << c.what;
        EXPECT_FLOAT_EQ(cannon->GetBarrelAngle(), 0.0f) << c.what << ": a barrel at rest reads 0";
        // Goes straight to aiming, so the test need not wait for the reload animation to run out.
        animation->SetState(HashString("aim"));
        // One update of 0.1 s is too short for the high and low targets, which leaves the cannon
        // still aiming. The 8 s of the last case turn the barrel past 70 degrees in a single call.
        cannon->Update(c.dt);
        EXPECT_EQ(State(), c.state) << c.what;
        EXPECT_EQ(cannon->HasTarget(), c.kept) << c.what;
        if (c.angleSign == 0.0f)
        {
            EXPECT_FLOAT_EQ(cannon->GetBarrelAngle(), 0.0f) << c.what;
        }
        else
        {
            // The product is positive only if the angle has the expected sign, so one check serves
            // both directions.
            EXPECT_GT(cannon->GetBarrelAngle() * c.angleSign, 0.0f) << c.what;
        }
        // The bone shows the angle: rest rotation 30, unflipped.
        EXPECT_NEAR(skeleton->FindBone("arm")->rotation, 30.0f - cannon->GetBarrelAngle(), 1e-3f) << c.what;
    }
}

// The state alone does not fire; the event of the animation does. A shot costs one unit of
// ammunition and ends the target even when the list names no projectile.
TEST_F(CannonTest, TheAttackEventFiresTheProjectileAlongTheBarrelAndCountsTheShot)
{
    struct Case
    {
        const char* what;
        const char* list;
        size_t shots;
    };
    for (const Case& c : {Case{"a projectile", R"(<b value="ShotProbe"/>)", 1}, Case{"none in the list", "", 0}})
    {
        CannonBehaviour* cannon = Cannon(std::string(R"(<attack_event value="fire"/><projectile_behaviours>)") +
                                         c.list + "</projectile_behaviours>");
        cannon->SetAmmunition(4.0f);
        // Left of the cannon at x = 600, so the sideways part of the direction must come out
        // negative.
        cannon->SetTarget(vec2f(300.0f, 650.0f));
        cannon->SetBarrelAngle(30.0f);
        animation->SetState(HashString("attack"));
        cannon->Update(0.01f);
        EXPECT_FLOAT_EQ(cannon->GetAmmunition(), 4.0f) << c.what << ": no event, no shot";
        skeleton->SetCurrentEvent(String("fire"));
        cannon->Update(0.01f);
        EXPECT_FLOAT_EQ(cannon->GetAmmunition(), 3.0f) << c.what;
        EXPECT_FALSE(cannon->HasTarget()) << c.what;
        // The cannon clears the event it has used, so the same event cannot fire again in the next
        // update.
        EXPECT_TRUE(skeleton->GetCurrentEvent().empty()) << c.what;
        ASSERT_EQ(g_cannonShots.size(), c.shots) << c.what;
        if (c.shots)
        {
            // At 30 degrees the direction is about (-0.866, 0.5). The factor 0.017453292 turns
            // degrees into radians, and a positive y points down.
            EXPECT_NEAR(g_cannonShots[0].x, -std::cos(30.0f * 0.017453292f), 1e-5f) << "towards the target on the left";
            EXPECT_NEAR(g_cannonShots[0].y, std::sin(30.0f * 0.017453292f), 1e-5f);
        }
        // The list outlives the case, so it is emptied here; otherwise the case without a
        // projectile would still see the earlier shot.
        g_cannonShots.clear();
    }
}

TEST_F(CannonTest, AWarningCannonWaitsForAmmunition)
{
    CannonBehaviour* cannon = Cannon("");
    animation->SetState(HashString("warning"));
    cannon->Update(0.01f);
    EXPECT_EQ(State(), "warning");
    // A single unit is enough to end the warning, and the next update takes the cannon back to
    // idle.
    cannon->SetAmmunition(1.0f);
    cannon->Update(0.01f);
    EXPECT_EQ(State(), "idle");
}

TEST_F(CannonTest, TheRecordKeepsTheAmmunitionAloneAndNotTheAim)
{
    CannonBehaviour* cannon = Cannon(R"(<max_ammunition value="7"/><max_distance value="3"/>)");
    EXPECT_FLOAT_EQ(cannon->GetMaxAmmunition(), 7.0f);
    // The distance is configured in cells and kept in units: 3 * 60 = 180.
    EXPECT_FLOAT_EQ(cannon->GetMaxDistance(), 180.0f);
    cannon->SetAmmunition(6.5f);
    cannon->SetTarget(vec2f(100.0f, 100.0f));
    cannon->SetBarrelAngle(12.0f);
    testsupport::MemoryByteStream stream;
    cannon->SaveState(stream);
    EXPECT_EQ(stream.Bytes().size(), 4u) << "one float, not even the enabled byte";
    stream.Rewind();
    // A second cannon reads the record, so what it shows can only come from the stream. Target and
    // angle stay at their starting values.
    CannonBehaviour* loaded = Cannon("");
    ASSERT_TRUE(loaded->LoadState(stream));
    EXPECT_FLOAT_EQ(loaded->GetAmmunition(), 6.5f);
    EXPECT_FALSE(loaded->HasTarget());
    EXPECT_FLOAT_EQ(loaded->GetBarrelAngle(), 0.0f);
    testsupport::MemoryByteStream shortRecord;
    // One byte cannot hold the four of the float, so loading reports failure.
    FileUtils::WriteRaw8(shortRecord, 1);
    shortRecord.Rewind();
    EXPECT_FALSE(loaded->LoadState(shortRecord));
}

TEST_F(CannonTest, ACannonWithoutAnimationSaysSoAndNeverActs)
{
    CannonBehaviour* cannon = Cannon("", false);
    EXPECT_EQ(cannon->GetAnimation(), nullptr);
    cannon->SetTarget(vec2f(900.0f, 600.0f));
    // The target is kept and no curve is computed: without animation the update neither aims nor
    // gives up.
    cannon->Update(0.1f);
    EXPECT_TRUE(cannon->HasTarget());
    EXPECT_TRUE(cannon->GetTrajectory().empty());
}

TEST_F(CannonTest, TheShipAimsAtHomeOncePerCountdownAndKeepsItsCannonFull)
{
    World world;
    world.Create(20, 20);
    world.SetHomeCell(CellPos{4, 7});
    CannonBehaviour* cannon = Cannon("");
    // The ship takes the home cell from the holder's world, so the world must be set before the
    // ship checks its aim.
    holder->SetWorld(&world);
    auto* ship = new ShipCannonBehaviour();
    ship->SetConfigText(String(R"(<c><interval value="1"/></c>)"));
    ship->LoadConfig();
    holder->AddComponent(ship);
    ship->Awake();
    ship->Start();
    EXPECT_FLOAT_EQ(ship->GetCountdown(), 60.0f) << "one number sets both ends";
    EXPECT_TRUE(ship->IsActive());
    // One second of the 60 is left, so the ship is not ready. The cannon's ammunition and its
    // maximum are already raised to 999, which does not wait for the countdown.
    ship->Update(59.0f);
    EXPECT_FALSE(ship->IsReady());
    EXPECT_FLOAT_EQ(cannon->GetAmmunition(), 999.0f);
    EXPECT_FLOAT_EQ(cannon->GetMaxAmmunition(), 999.0f);
    ship->Update(1.5f);
    EXPECT_TRUE(ship->IsReady());
    ship->Check();
    // The aim is the middle of the home cell: (4, 7) gives 4 * 60 + 30 = 270 and 7 * 60 + 30 =
    // 450.
    EXPECT_FLOAT_EQ(cannon->GetTarget().x, 4 * 60.0f + 30.0f);
    EXPECT_FLOAT_EQ(cannon->GetTarget().y, 7 * 60.0f + 30.0f);
    EXPECT_FALSE(ship->IsReady());
    cannon->SetTarget(vec2f(1.0f, 1.0f));
    // The check above began a new countdown of 60 s, which these 61 s use up. The cannon is still
    // busy with the target set by hand, so the ship stays ready and its aim is put off, not lost.
    ship->Update(61.0f);
    ship->Check();
    EXPECT_FLOAT_EQ(cannon->GetTarget().x, 1.0f) << "a cannon with a target keeps it";
    EXPECT_TRUE(ship->IsReady());
    // The world is a local of this test and ends with it, while the holder lives on, so the link
    // is cut first.
    holder->SetWorld(nullptr);
}

TEST_F(CannonTest, TheShipsDefaultIntervalRunsFromFiveToTenMinutes)
{
    Cannon("");
    auto* ship = new ShipCannonBehaviour();
    holder->AddComponent(ship);
    ship->Awake();
    for (int i = 0; i < 20; ++i)
    {
        // Each start draws a new countdown. No configuration is loaded, so the twenty draws show
        // the default range, from 300 s up to but not including 600 s.
        ship->Start();
        EXPECT_GE(ship->GetCountdown(), 300.0f);
        EXPECT_LT(ship->GetCountdown(), 600.0f);
    }
}
