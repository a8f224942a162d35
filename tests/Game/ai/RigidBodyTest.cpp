// The simple rigid body on small grids drawn as text: fall and speed cap, parameters, contact
// callbacks and friction, random bounces, water splashes, crushing, and the stuck watch.
#include "Source/Game/ai/CollideBoxWithCells.h"
#include "Source/Game/ai/RigidBodySimplyfied.h"
#include "Source/Game/ai/RigidbodyStuckDetector.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Scale.h"
#include "core/BBox.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "framework/engParticleManager.h"
#include "tests/Game/world/GridTable.h"
#include "tests/framework/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// These tests advance one body in fixed steps of a sixtieth of a second over painted grids whose
// cells are 60 units wide. The fixture's Body builds a game object with a body on it, and the
// tests then set the velocity by hand, call FixedUpdate and compare velocity, position, contact
// state and callbacks with values worked out from the same formulas. Y grows downwards, so gravity
// and depth into a floor are positive. The objects stay alive in the fixture until TearDown, so
// the plain body pointers remain valid for a whole test. The box contact function is also tested
// directly, without a body.
constexpr float kStep = 1.0f / 60.0f;

class RigidBodyTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        // Centre, the floor tops and the water line all multiply by a literal 60, so the
        // configured cell size has to be the same number or every expected position would be off.
        Config::Instance()->blocksize = 60;
        GridTableTest::SetUp();
    }
    void TearDown() override
    {
        // The objects go first, while the singletons still exist. The effecter holds a plain
        // pointer to the catalogue, so it is released before the catalogue is destroyed.
        objects.clear();
        Effecter::ReleaseInstance();
        Scale::ReleaseInstance();
        catalogue.reset();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }

    // An object with a 30 x 30 box centred on the point and a body configured by the parameters.
    RigidBodySimplyfied* Body(const vec2f& at, const std::vector<std::pair<const char*, const char*>>& params = {})
    {
        // The fixture's list owns the object, and the body handed back is only borrowed: it is
        // valid until TearDown clears the list. Half of the box is 15 units, the number the tests
        // add to or take from the centre to find an edge.
        auto object = std::make_unique<GameObject>(true, false);
        object->GetSizeRect().SetSize(30.0f, 30.0f);
        object->GetTransform()->SetPosition(at);
        object->SyncSizeToTransform();
        auto* body = new RigidBodySimplyfied();
        // The parameters must be in place before AddComponent and Awake, because the parameter
        // test reads the parsed values as soon as this method returns, without a step in between.
        for (const auto& [key, value] : params)
            body->GetParams().Get(HashString(key)) = String(value);
        object->AddComponent(body);
        body->Awake();
        objects.push_back(std::move(object));
        return body;
    }
    // The centre of a table cell.
    vec2f Centre(int32_t x, int32_t y) const
    {
        // At turns a table position into a cell of the world, so the result holds wherever the
        // table was painted. A world cell with x = 2 gives 2 x 60 + 30 = 150.
        const CellPos c = At(x, y);
        return vec2f(static_cast<float>(c.x) * 60.0f + 30.0f, static_cast<float>(c.y) * 60.0f + 30.0f);
    }
    static void Steps(RigidBodySimplyfied* body, int n)
    {
        for (int i = 0; i < n; ++i)
            body->FixedUpdate(kStep);
    }
    // An effect registry whose catalogue knows the two splashes.
    void Splashes()
    {
        // The picture and both effect texts are put in place before the catalogue that has to find
        // them is created. The effecter gets the catalogue as a plain pointer and is let go
        // through ReleaseInstance.
        engine.AddPicture(u"gfx/particles/dot", 16, 16);
        engine.existing.insert(u"gfx/particles/dot.png");
        particletest::EffectText splash;
        dir.Write("gfx/particles/water_splash.xml", splash.Text());
        dir.Write("gfx/particles/water_splash_big.xml", splash.Text());
        catalogue = std::make_unique<engParticleManager>();
        effects = new Effecter();
        effects->SetCatalogue(catalogue.get());
    }
    // The name hashes of the effects playing now.
    std::vector<uint32_t> Playing()
    {
        std::vector<uint32_t> names;
        // A slot may have no record, or a record whose effect is over; both are skipped. The names
        // come in slot order, and a name appears once for each slot that plays it.
        for (int32_t i = 0; i < effects->GetSlotCount(); ++i)
            if (const Effecter::Record* record = effects->GetRecord(i); record && effects->IsAlive(i))
                names.push_back(record->nameHash);
        return names;
    }
    static uint32_t Hash(const char* name) { return HashString(name).Hash(); }

    // Keeps the objects of all the bodies a test makes, including those of earlier cases in a
    // loop.
    std::vector<std::unique_ptr<GameObject>> objects;
    // Lent to the effecter as a plain pointer, so it has to outlive it.
    std::unique_ptr<engParticleManager> catalogue;
    // Null until Splashes has run, so Playing may only be called after it.
    Effecter* effects = nullptr;
};

TEST_F(RigidBodyTest, FallsWithGravityUpToTheSpeedCap)
{
    // The table must be high enough for the whole fall: 171 steps cover about 1608 units, and 40
    // rows give 2400. A floor in the way would spoil the measured top speed.
    Paint(std::vector<std::string>(40, "..."));
    RigidBodySimplyfied* body = Body(Centre(1, 0));
    const float startY = body->GetTransform()->GetPosition().y;
    body->FixedUpdate(kStep);
    // Gravity is added before the move, so the first step already travels with the new speed: 400
    // / 60 = 6.67 units a second, which is 0.11 units in that step.
    EXPECT_FLOAT_EQ(body->m_velocity.y, 400.0f / 60.0f);
    EXPECT_FLOAT_EQ(body->GetTransform()->GetPosition().y, startY + 400.0f / 60.0f / 60.0f);
    // The last position is the one from before the step.
    EXPECT_EQ(body->GetLastPosition().y, startY);
    float fastest = 0.0f;
    for (int i = 0; i < 170; ++i)
    {
        body->FixedUpdate(kStep);
        fastest = std::max(fastest, body->m_velocity.y);
    }
    // Each step adds 6.67, so step 150 would reach 1000 and is cut to 999. The 171 steps therefore
    // include some at the cap.
    EXPECT_NEAR(fastest, 999.0f, 0.01f);
    EXPECT_FALSE(body->GetOwner()->IsDestroyed());

    // The cap holds the length of the velocity, not each component.
    RigidBodySimplyfied* sideways = Body(Centre(1, 0), {{"gravity", "0"}, {"max_velocity", "100"}});
    // The length is 500 and the cap 100, so both components are scaled by 0.2 to 60 and 80.
    // Capping each component alone would give 100 and 100. Gravity is off so that it adds nothing
    // to the sum.
    sideways->m_velocity = vec2f(300.0f, 400.0f);
    sideways->FixedUpdate(kStep);
    EXPECT_NEAR(sideways->m_velocity.x, 60.0f, 1e-3f);
    EXPECT_NEAR(sideways->m_velocity.y, 80.0f, 1e-3f);
}

TEST_F(RigidBodyTest, ParametersKeepTheirDefaultsUnlessGivenExactly)
{
    Paint({"..."});
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> params;
        bool damping;
        vec2f bounceRatio;
        float maxVelocity;
        vec2f gravity;
    };
    // Damping is on when the parameter is absent, but once it is given only the exact text "true"
    // keeps it on. A speed cap of 0 or one that is no number counts as not given, and a single
    // number for a pair sets both components.
    const Case cases[] = {
        {"no parameters", {}, true, {0.7f, 0.7f}, 999.0f, {0.0f, 400.0f}},
        {"exact true", {{"dampingByWater", "true"}}, true, {0.7f, 0.7f}, 999.0f, {0.0f, 400.0f}},
        {"capital True", {{"dampingByWater", "True"}}, false, {0.7f, 0.7f}, 999.0f, {0.0f, 400.0f}},
        {"digit 1", {{"dampingByWater", "1"}}, false, {0.7f, 0.7f}, 999.0f, {0.0f, 400.0f}},
        {"one number sets both", {{"bounceRatio", "0.5"}}, true, {0.5f, 0.5f}, 999.0f, {0.0f, 400.0f}},
        {"two numbers",
         {{"bounceRatio", "0.2,0.9"}, {"gravity", "10,-20"}},
         true,
         {0.2f, 0.9f},
         999.0f,
         {10.0f, -20.0f}},
        {"zero cap keeps 999", {{"max_velocity", "0"}}, true, {0.7f, 0.7f}, 999.0f, {0.0f, 400.0f}},
        {"unreadable cap keeps 999", {{"max_velocity", "fast"}}, true, {0.7f, 0.7f}, 999.0f, {0.0f, 400.0f}},
        {"cap", {{"max_velocity", "250"}}, true, {0.7f, 0.7f}, 250.0f, {0.0f, 400.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const RigidBodySimplyfied* body = Body(Centre(1, 0), c.params);
        EXPECT_EQ(body->IsDampedByWater(), c.damping);
        EXPECT_EQ(body->GetBounceRatio(), c.bounceRatio);
        EXPECT_EQ(body->GetMaxVelocity(), c.maxVelocity);
        EXPECT_EQ(body->GetGravity(), c.gravity);
        // No case gives these three parameters, so the same defaults must hold whatever else was
        // set.
        EXPECT_EQ(body->GetBounceVelocityClamp(), vec2f(80.0f, 80.0f));
        EXPECT_EQ(body->GetVelocityDamping(), vec2f(2000.0f, 2000.0f));
        EXPECT_EQ(body->GetRandomBounce(), vec2f(0.0f, 0.0f));
    }
}

TEST_F(RigidBodyTest, RestingOnAFloorEntersOnceAndCollidesEveryStep)
{
    Paint({"...", "...", "###"}, {}, 1);
    // Standing on the floor: its box's bottom on the floor's top.
    const float floorTop = static_cast<float>(At(0, 2).y) * 60.0f;
    // Half the box is 15, so the bottom edge just touches the floor. The first step's gravity
    // moves it 0.11 units in, which makes the first contact.
    RigidBodySimplyfied* body = Body(vec2f(Centre(1, 1).x, floorTop - 15.0f));
    std::vector<std::string> calls;
    body->m_enterCallbacks.push_back([&](const vec2f&) { calls.push_back("enter"); });
    int firsts = 0;
    body->m_firstCollisionCallbacks.push_back([&](const vec2f&) { ++firsts; });
    // The collision callback receives the depth, which points down into the floor here, while the
    // exit callback receives a zero vector because nothing is touched any more.
    body->m_collisionCallbacks.push_back([&](const vec2f& d) {
        EXPECT_GT(d.y, 0.0f);
        calls.push_back("collide");
    });
    body->m_exitCallbacks.push_back([&](const vec2f& d) {
        EXPECT_TRUE(d.IsZero());
        calls.push_back("exit");
    });
    Steps(body, 30);
    // Resting: gravity pushes the box a little into the floor each step and the contact pushes it
    // back, leaving no speed.
    EXPECT_NEAR(body->GetOwner()->GetSizeRect().GetMax().y, floorTop, 0.2f);
    // The bounce would send back 0.7 of 6.67, about 4.67 units a second. That is below the clamp
    // of 80, so the speed becomes exactly zero.
    EXPECT_EQ(body->m_velocity, vec2f(0.0f, 0.0f));
    EXPECT_TRUE(body->IsInContact());
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "enter");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "enter"), 1);
    const size_t before = calls.size();
    Steps(body, 10);
    // Ten steps add exactly ten entries, so each step reports one collision and neither enter nor
    // exit runs between them.
    EXPECT_EQ(calls.size(), before + 10);
    EXPECT_EQ(calls.back(), "collide");

    // Thrown upwards out of contact: the exit callbacks run once.
    body->m_velocity = vec2f(0.0f, -300.0f);
    // The first step lifts the box by about 4.9 units, clear of the floor. The second one shows
    // that exit is not repeated while the body stays in the air.
    Steps(body, 2);
    EXPECT_FALSE(body->IsInContact());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "exit"), 1);

    // Landing again (with its bounces) enters again, but the first collision of the body's life
    // was the first one.
    Steps(body, 240);
    // Impacts at about 300, 210, 147 and 103 are each sent back at 0.7, and the last leaves about
    // 72, under the clamp of 80. The flights last about 3.8 seconds together, so 240 steps are
    // enough to come to rest.
    EXPECT_TRUE(body->IsInContact());
    EXPECT_GE(std::count(calls.begin(), calls.end(), "enter"), 2);
    EXPECT_EQ(firsts, 1);
    EXPECT_TRUE(body->HasCollided());
}

TEST_F(RigidBodyTest, FloorContactBrakesBouncesAndClampsSlowSpeeds)
{
    Paint({"....", "####"}, {}, 1);
    struct Case
    {
        const char* what;
        vec2f velocity;
        std::vector<std::pair<const char*, const char*>> params;
    };
    // The body starts with its bottom 1 unit into the floor.
    const Case cases[] = {
        // k = v / |v| x 2000 / 60 along x; the bounce reverses 0.7 of y; below the clamp of 80 a
        // component stops dead.
        {"slow slide stops dead", {50.0f, 0.0f}, {}},
        {"fast slide brakes", {600.0f, 0.0f}, {{"bounceVelocityClamp", "0"}}},
        {"fall bounces", {0.0f, 300.0f}, {{"bounceVelocityClamp", "0"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        vec2f at = Centre(1, 0);
        at.y += 16.0f;
        RigidBodySimplyfied* body = Body(at, c.params);
        body->m_velocity = c.velocity;
        // The expected velocity after one step, from the formulas with gravity applied first.
        vec2f v = c.velocity + vec2f(0.0f, 400.0f * kStep);
        // Never zero here: gravity has already added 6.67 to y, even for the slides that start
        // without vertical speed.
        const float s = std::sqrt(v.x * v.x + v.y * v.y);
        const float kx = v.x / s * 2000.0f * kStep;
        // Braking stops at zero and never turns the slide round. For the fast slide k is about
        // 33.3, so 600 becomes about 566.7; for the fall x and k are both 0 and x stays 0, while y
        // goes from 306.67 to about -214.67.
        vec2f expected(std::fabs(v.x) > std::fabs(kx) ? v.x - kx : 0.0f, -v.y * 0.7f);
        // The slow slide is braked from 50 to about 17, below 80, and so ends at 0. A clamp of 0
        // switches this off, since 0 is never greater than an absolute value.
        if (body->GetBounceVelocityClamp().x > std::fabs(expected.x))
            expected.x = 0.0f;
        if (body->GetBounceVelocityClamp().y > std::fabs(expected.y))
            expected.y = 0.0f;
        body->FixedUpdate(kStep);
        EXPECT_TRUE(body->IsInContact());
        EXPECT_NEAR(body->m_velocity.x, expected.x, 1e-3f);
        EXPECT_NEAR(body->m_velocity.y, expected.y, 1e-3f);
        // Pushed back out of the floor.
        EXPECT_LE(body->GetTransform()->GetPosition().y + 15.0f, static_cast<float>(At(0, 1).y) * 60.0f + 0.01f);
    }
}

TEST_F(RigidBodyTest, WallContactReversesAndBrakesAlongTheWall)
{
    Paint({"..#", "..#", "..#"}, {}, 1);
    vec2f at = Centre(1, 1);
    // The right edge now lies 1 unit short of the wall. The step moves the box 300 / 60 = 5 units,
    // so it ends 4 units inside.
    at.x += 14.0f;
    RigidBodySimplyfied* body = Body(at, {{"gravity", "0"}, {"bounceVelocityClamp", "0"}});
    body->m_velocity = vec2f(300.0f, 400.0f);
    body->FixedUpdate(kStep);
    const float s = 500.0f;
    // Against a wall the axes swap roles: x is reversed to -210, and y, which runs along the wall,
    // is braked by 0.8 x 33.33 = 26.67 to about 373.33.
    const float ky = 400.0f / s * 2000.0f * kStep;
    EXPECT_NEAR(body->m_velocity.x, -300.0f * 0.7f, 1e-3f);
    EXPECT_NEAR(body->m_velocity.y, 400.0f - ky, 1e-3f);
}

TEST_F(RigidBodyTest, ARandomBounceIsAddedOnlyToAComponentLeftAtZero)
{
    Paint({"....", "####"}, {}, 1);
    // The seed makes the run repeatable; the checks only ask for a value other than zero within a
    // bound, not for a particular number.
    Random::Seed(7);
    vec2f at = Centre(1, 0);
    at.y += 16.0f;
    const std::vector<std::pair<const char*, const char*>> params = {{"randomBounce", "1,0"},
                                                                     {"bounceVelocityClamp", "0"}};
    RigidBodySimplyfied* straight = Body(at, params);
    straight->m_velocity = vec2f(0.0f, 300.0f);
    straight->FixedUpdate(kStep);
    EXPECT_NE(straight->m_velocity.x, 0.0f);
    // With a factor of 1 for x, the random part may be as large as the bounced vertical speed,
    // about 214.67, but no larger.
    EXPECT_LE(std::fabs(straight->m_velocity.x), std::fabs(straight->m_velocity.y) + 1e-3f);

    RigidBodySimplyfied* sliding = Body(at, params);
    sliding->m_velocity = vec2f(200.0f, 300.0f);
    const vec2f v = sliding->m_velocity + vec2f(0.0f, 400.0f * kStep);
    const float kx = v.x / std::sqrt(v.x * v.x + v.y * v.y) * 2000.0f * kStep;
    sliding->FixedUpdate(kStep);
    // Braking leaves about 181.8 of the 200, so x is not zero and gets no random part. Any such
    // addition would show against the exact braking formula.
    EXPECT_NEAR(sliding->m_velocity.x, v.x - kx, 1e-3f);
}

TEST_F(RigidBodyTest, AtRestInContactTheBodyIsNotBrakedByANaN)
{
    Paint({"....", "####"}, {}, 1);
    vec2f at = Centre(1, 0);
    at.y += 16.0f;
    RigidBodySimplyfied* body = Body(at, {{"gravity", "0"}});
    body->m_velocity = vec2f(0.0f, 0.0f);
    // Pushed into the floor with no speed: no axis is tested, so nothing collides and nothing
    // divides by the zero speed.
    body->FixedUpdate(kStep);
    EXPECT_FALSE(std::isnan(body->m_velocity.x));
    EXPECT_FALSE(std::isnan(body->m_velocity.y));
    // A speed so small that its square underflows: the contact sees a length of 0 and must not
    // divide by it.
    body->m_velocity = vec2f(0.0f, 1e-30f);
    // The square of 1e-30 is 1e-60, far below the smallest float of about 1.4e-45, so the squared
    // length is 0 although the speed itself is not.
    body->FixedUpdate(kStep);
    EXPECT_FALSE(std::isnan(body->m_velocity.x));
    EXPECT_FALSE(std::isnan(body->m_velocity.y));
}

TEST_F(RigidBodyTest, ABodyNeverTunnelsThroughAThinFloor)
{
    Paint({"...", "...", "###", "..."}, {}, 1);
    RigidBodySimplyfied* body = Body(Centre(1, 1));
    // At the cap the body moves 999 / 60 = 16.65 units a step. That is less than its own 30 and
    // the floor's 60, so at least one step must end with the box overlapping the floor.
    body->m_velocity = vec2f(0.0f, 999.0f);
    Steps(body, 60);
    EXPECT_LT(body->GetTransform()->GetPosition().y, static_cast<float>(At(0, 2).y) * 60.0f);
    EXPECT_FALSE(body->GetOwner()->IsDestroyed());
}

TEST_F(RigidBodyTest, EnteringWaterSplashesOnceBySpeedAndHalvesTheSpeed)
{
    Splashes();
    struct Case
    {
        const char* what;
        float speed;
        const char* params;
        const char* effect;
        bool halved;
    };
    // The size of the splash depends on the speed alone; the damping parameter decides only
    // whether the speed is halved.
    const Case cases[] = {
        {"fast entry", 300.0f, "true", "water_splash_big", true},
        {"slow entry", 30.0f, "true", "water_splash", true},
        {"no damping", 300.0f, "false", "water_splash_big", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Paint({"...", "...", "...", "###"}, {}, 1);
        for (int32_t x = 0; x < 3; ++x)
            for (int32_t y = 1; y < 3; ++y)
                world.GetCell(At(x, y))->water = 0x1F;
        // A new effecter for each case keeps the splash of the case before out of Playing.
        Effecter::ReleaseInstance();
        effects = new Effecter();
        effects->SetCatalogue(catalogue.get());
        vec2f at = Centre(1, 0);
        // The centre starts 0.25 units above the water row, so even the slow body crosses the line
        // in one step: 30 / 60 = 0.5. The lower part of the box reaches into that row from the
        // start.
        at.y = static_cast<float>(At(0, 1).y) * 60.0f - 0.25f;
        RigidBodySimplyfied* body = Body(at, {{"gravity", "0"}, {"dampingByWater", c.params}});
        body->m_velocity = vec2f(0.0f, c.speed);
        body->FixedUpdate(kStep);
        EXPECT_EQ(Playing(), std::vector<uint32_t>{Hash(c.effect)});
        EXPECT_FLOAT_EQ(body->m_velocity.y, c.halved ? c.speed / 2.0f : c.speed);
        // Staying in the water splashes no more.
        Steps(body, 5);
        // Even undamped, six steps at 300 move the body only 30 units, so it is still in the two
        // rows of water and has not reached the floor.
        EXPECT_EQ(Playing().size(), 1u);
    }
}

TEST_F(RigidBodyTest, ABlockBuiltIntoItsCellCrushesTheBody)
{
    Paint({"...", "...", "###"}, {}, 1);
    RigidBodySimplyfied* body = Body(Centre(1, 1));
    // The body lands on step 16 at about 106.7 units a second. The bounce of about 74.7 is under
    // the clamp, so it stands still well before step 30, and ordinary floor contact has not
    // destroyed it.
    Steps(body, 30);
    EXPECT_FALSE(body->GetOwner()->IsDestroyed());
    const vec2i cell = body->GetTransform()->GetCell();
    // The cell is read after the fall, so the block appears exactly where the body now stands. The
    // fixture still owns the object, so it can be asked whether it is destroyed after the step.
    world.GetCell(CellPos{cell.x, cell.y})->front = legendFront['#'];
    body->FixedUpdate(kStep);
    EXPECT_TRUE(body->GetOwner()->IsDestroyed());
}

TEST_F(RigidBodyTest, BoxContactsReportTheShallowAxisOfTheLeadingSide)
{
    Paint({"...", ".#.", "..."}, {}, 1);
    const CellPos rock = At(1, 1);
    const float left = static_cast<float>(rock.x) * 60.0f;
    const float top = static_cast<float>(rock.y) * 60.0f;
    struct Case
    {
        const char* what;
        vec2f corner;
        vec2f velocity;
        vec2f depth;
        vec2i direction;
    };
    // The box is 30 wide, so its far edge is the corner plus 30: top - 25 + 30 lies 5 inside the
    // rock. In the corner case the overlap is 10 across and 2 down, and the smaller one is
    // reported. Moving away gives no contact despite an overlap of 4, and neither does an edge
    // that lies exactly on the rock's side.
    const Case cases[] = {
        {"falling onto the top", {left + 15.0f, top - 25.0f}, {0.0f, 10.0f}, {0.0f, 5.0f}, {0, 1}},
        {"moving right into the side", {left - 26.0f, top + 15.0f}, {10.0f, 0.0f}, {4.0f, 0.0f}, {1, 0}},
        {"moving away", {left - 26.0f, top + 15.0f}, {-10.0f, 0.0f}, {0.0f, 0.0f}, {0, 0}},
        {"corner deeper across than along", {left - 20.0f, top - 28.0f}, {10.0f, 10.0f}, {0.0f, 2.0f}, {0, 1}},
        {"touching edge only", {left - 30.0f, top + 15.0f}, {10.0f, 0.0f}, {0.0f, 0.0f}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const BBox box = BBox::FromCornerSize(c.corner, vec2f(30.0f, 30.0f));
        vec2f depth(0.0f, 0.0f);
        vec2i direction(0, 0);
        EXPECT_EQ(CollideBoxWithCells(box, c.velocity, depth, direction, world), !c.depth.IsZero());
        EXPECT_NEAR(depth.x, c.depth.x, 1e-3f);
        EXPECT_NEAR(depth.y, c.depth.y, 1e-3f);
        EXPECT_EQ(direction, c.direction);
    }
}

TEST_F(RigidBodyTest, TheStuckWatchReportsFromTheThresholdOnEveryStep)
{
    Paint({"..#", "..#", "###"}, {}, 1);
    vec2f at = Centre(1, 1);
    at.x += 14.0f;
    at.y += 14.0f;
    // The box starts 1 unit from the wall and 1 above the floor. With no gravity it never touches
    // the floor, and a bounce ratio of 0 keeps the wall from throwing it back.
    RigidBodySimplyfied* body = Body(at, {{"gravity", "0"}, {"bounceRatio", "0"}});
    auto* detector = new RigidbodyStuckDetector();
    body->GetOwner()->AddComponent(detector);
    detector->Start();
    ASSERT_EQ(detector->GetBody(), body);
    std::vector<std::pair<float, float>> reports;
    detector->m_stuckCallbacks.push_back([&](float x, float y) { reports.emplace_back(x, y); });
    for (int i = 0; i < 8; ++i)
    {
        // Pushing right into the wall every step.
        body->m_velocity = vec2f(200.0f, 0.0f);
        // The contact in this step takes away the speed towards the wall, so the push is set once
        // more before the detector looks at the body.
        body->FixedUpdate(kStep);
        body->m_velocity = vec2f(200.0f, 0.0f);
        detector->FixedUpdate(kStep);
    }
    // The first step sets the reference (far from the start value 0); the fifth stuck step after
    // it reports, and every one after that.
    ASSERT_EQ(reports.size(), 3u);
    // Steps 2 to 5 count 1 to 4 without a report, and steps 6, 7 and 8 report 5, 6 and 7. The y
    // count stays 0 because nothing pushes that way.
    EXPECT_EQ(reports[0], std::make_pair(5.0f, 0.0f));
    EXPECT_EQ(reports[2], std::make_pair(7.0f, 0.0f));
    // Stopping the push starts the count again.
    body->m_velocity = vec2f(0.0f, 0.0f);
    detector->FixedUpdate(kStep);
    EXPECT_EQ(detector->GetStuckStepsX(), 0.0f);

    // A detector on an object without a body does nothing.
    GameObject bare(true, false);
    auto* lonely = new RigidbodyStuckDetector();
    bare.AddComponent(lonely);
    lonely->Start();
    lonely->FixedUpdate(kStep);
    EXPECT_EQ(lonely->GetBody(), nullptr);
}

TEST_F(RigidBodyTest, TheBodyIsCreatedByItsClassName)
{
    // The factory is asked with the name in lower case. The caller owns what Create returns, and
    // the cast checks that it is the right class and not just some behaviour.
    std::unique_ptr<GameBehaviour> made(GameBehaviourFactory::Instance()->Create("rigidbodysimplyfied"));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<RigidBodySimplyfied*>(made.get()), nullptr);
}
} // namespace
