// The parachute of a falling creature: it opens only near the ground, carries the creature down at
// a fixed speed without fall damage, lands and folds; the drift away from walls and its cap; a
// replica following "ParachuteState"; a resource that makes no skeleton.
#include "Source/Game/combat/ParachuteImpl.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/Random.h"
#include "framework/engXml.h"
#include "tests/Game/creatures/CreatureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using creaturetest::CreatureWorldTest;
using creaturetest::RecordingCreature;

namespace
{
// Drives a ParachuteImpl bound to a recording creature frame by frame through painted grids and
// checks its state, glide, drift and animations. The fixture registers one small skeleton with a
// "main" and a "landing" animation, and Faller pairs a new creature with a new parachute that is
// already switched on. In the falling tests UpdateFall runs first and sets the velocity that the
// creature's own Update then moves by. The replica test calls the parachute's Update instead,
// which takes the state from the received parameter.
const char* kChuteJson = R"({
  "bones": [{"name": "root"}, {"name": "canopy", "parent": "root", "y": 60}, {"name": "end", "parent": "root", "x": 6}],
  "animations": [
    {"name": "main", "bones": [{"bone": "canopy", "rotate": [{"time": 0, "angle": -5}, {"time": 1, "angle": 5}]}]},
    {"name": "landing", "bones": [{"bone": "canopy", "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 60}]}]}
  ]
})";

class ParachuteTest : public CreatureWorldTest
{
protected:
    // The skeleton file is written before the catalogue that names it is loaded. The fixed seed
    // makes the random drift draws repeat from run to run.
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // With a block of 60 the creature defined below, 40 wide and 60 high, is exactly one cell
        // tall, so counts of free cells can be read straight off the painted rows.
        Config::Instance()->blocksize = 60;
        dir.Write("spine/parashute/parashute.json", kChuteJson);
        engXml catalogue;
        // A failed parse leaves SetUp here and gtest then skips the test body, so no test runs
        // without its skeleton.
        ASSERT_TRUE(
            catalogue.Parse(R"(<animations><parashute path="spine/parashute" json="parashute.json"/></animations>)"));
        SpineAnimator::Instance()->LoadFrom(catalogue.GetRoot().Element());
        Random::Seed(3);
        Creatures(R"(<creature name="para"><params><width value="40"/><height value="60"/></params></creature>)");
    }
    void TearDown() override
    {
        // The animator is a singleton; releasing it keeps this catalogue out of the next test.
        SpineAnimator::ReleaseInstance();
        CreatureWorldTest::TearDown();
    }
    // A shaft of the height over a floor, the horizon far below unless given.
    void Shaft(int32_t height, int32_t horizon)
    {
        // Shaft(4, 40) gives open rows 0 to 3 and a solid floor in row 4, each 31 columns wide.
        std::vector<std::string> rows(static_cast<size_t>(height), std::string(31, '.'));
        rows.push_back(std::string(31, '#'));
        Paint(rows);
        world.SetHorizonRow(horizon);
    }
    // A creature falling from the cell with a parachute switched on.
    RecordingCreature* Faller(const vec2i& cell, const char* definition = nullptr)
    {
        RecordingCreature* creature = Make("para", cell);
        // The assignment destroys the parachute of an earlier call, so chute belongs to the
        // creature made last.
        chute = std::make_unique<ParachuteImpl>(creature);
        engXml xml;
        // ASSERT_TRUE cannot be used here because it returns void from a function that must return
        // a pointer.
        EXPECT_TRUE(xml.Parse(definition ? definition : "<creature/>"));
        chute->LoadParams(xml.GetRoot().Element());
        chute->SetActive(true);
        // The long fall compares against this 50 to show that landing cost no health.
        creature->SetHealth(50.0f);
        return creature;
    }
    // One frame: the parachute's step, then the creature's.
    void Frame(RecordingCreature& creature, float dt = 0.05f)
    {
        // The order matters: the glide velocity has to be set before the creature moves by it.
        chute->UpdateFall(dt);
        creature.Update(dt);
    }

    std::unique_ptr<ParachuteImpl> chute;
};
} // namespace

// A bare definition leaves the built-in names. The second one replaces each of the three, and they
// read back although the catalogue holds no "chute2".
TEST_F(ParachuteTest, TheDefinitionNamesTheSkeletonAndItsAnimations)
{
    Shaft(4, 40);
    Faller(vec2i(5, 0));
    EXPECT_EQ(chute->GetResource(), "parashute");
    EXPECT_EQ(chute->GetIdleAnimation(), "main");
    EXPECT_EQ(chute->GetLandingAnimation(), "landing");
    Faller(vec2i(5, 0), R"(<creature><params><parachute><spine value="chute2"><idle value="glide"/>
        <landing value="touch"/></spine></parachute></params></creature>)");
    EXPECT_EQ(chute->GetResource(), "chute2");
    EXPECT_EQ(chute->GetIdleAnimation(), "glide");
    EXPECT_EQ(chute->GetLandingAnimation(), "touch");
}

TEST_F(ParachuteTest, ALongFallOpensOnlyNearTheGroundAndEndsWithoutDamage)
{
    Shaft(30, 200);
    RecordingCreature* creature = Faller(vec2i(15, 0));
    creature->SetState(AI::kStateFalling);
    bool opened = false;
    for (int i = 0; i < 600; ++i)
    {
        // The landed flag stays set until the creature falls with more than 6 free cells below.
        const int32_t free = creature->CountOpenCellsInColumn(creature->GetOccupiedCell(), 10);
        // The two halves of Frame are written out so that the velocity can be checked between
        // them.
        chute->UpdateFall(0.05f);
        const float before = creature->GetExactPosition().y;
        if (chute->IsGliding())
        {
            EXPECT_FLOAT_EQ(creature->GetVelocity().y, ParachuteImpl::kGlideSpeed);
            // A fall distance held at zero during the glide is what leaves nothing to charge as
            // damage on landing.
            EXPECT_FLOAT_EQ(creature->GetFallDistance(), 0.0f);
        }
        creature->Update(0.05f);
        if (chute->IsGliding())
        {
            EXPECT_LE(free, 5) << "opened at row " << creature->GetOccupiedCell().y;
            EXPECT_FALSE(creature->HasGravity());
            // One step may sink by the glide speed times 0.05 s; the extra 0.01 absorbs float
            // rounding.
            EXPECT_LE(creature->GetExactPosition().y - before, ParachuteImpl::kGlideSpeed * 0.05f + 0.01f)
                << "it sinks no faster than the glide";
            EXPECT_EQ(chute->GetState(), ParachuteImpl::kGliding);
            // The fallback of -1 tells a parameter that was never set from a real state 0.
            EXPECT_EQ(creature->GetIntParam(HashString("ParachuteState").Hash(), -1), 1);
            opened = true;
        }
        // The landed flag is already set at the start, so without the check on opened the loop
        // would stop before the glide.
        if (opened && chute->IsLanded())
            break;
    }
    // Had it never opened, the checks inside the loop would have passed without testing anything.
    ASSERT_TRUE(opened);
    EXPECT_TRUE(chute->IsLanded());
    EXPECT_EQ(chute->GetState(), ParachuteImpl::kLanding);
    EXPECT_TRUE(creature->HasGravity());
    // 40 frames of 0.05 s make 2 s, well past the 0.5 s landing animation.
    for (int i = 0; i < 40; ++i)
        Frame(*creature);
    EXPECT_FALSE(creature->IsDead());
    EXPECT_FLOAT_EQ(creature->GetHealth(), 50.0f) << "no fall damage";
    EXPECT_EQ(chute->GetState(), ParachuteImpl::kFolded) << "folded once the landing has played";
    EXPECT_TRUE(chute->IsIdle());
    EXPECT_EQ(creature->GetIntParam(HashString("ParachuteState").Hash(), -1), 0);
}

TEST_F(ParachuteTest, HighAboveTheHorizonAWallOnTheRightDriftsItLeft)
{
    // The creature glides over a ledge; a wall stands right of it, the ground falls away to its
    // left; the horizon lies far below.
    std::vector<std::string> rows;
    for (int y = 0; y < 15; ++y)
    {
        std::string row(13, '.');
        // The wall fills column 10, three columns right of the creature in column 7. The ledge in
        // row 8 spans columns 6 to 8.
        row[10] = '#';
        if (y == 8)
            row.replace(6, 3, "###");
        rows.push_back(row);
    }
    rows.push_back(std::string(13, '#'));
    Paint(rows);
    world.SetHorizonRow(70);
    RecordingCreature* creature = Faller(vec2i(7, 0));
    creature->SetState(AI::kStateFalling);
    // This first step is taken in row 0, with rows 1 to 7 free, to clear the landed flag; a glide
    // cannot start while it is set.
    chute->UpdateFall(0.01f);
    EXPECT_FALSE(chute->IsLanded()) << "seven free cells below clear the landing";
    EXPECT_FALSE(chute->IsGliding());
    // From row 4 only rows 5 to 7 are free, and three cells are near enough to open.
    creature->SetCell(7, 4);
    chute->UpdateFall(0.01f);
    ASSERT_TRUE(chute->IsGliding());
    EXPECT_GE(chute->GetDriftDirection(), -1.0f);
    EXPECT_LE(chute->GetDriftDirection(), -0.5f);
    EXPECT_FLOAT_EQ(chute->GetDriftTimer(), 1.0f);
    EXPECT_LT(chute->GetDriftSpeed(), 0.0f);

    // Nearer the horizon the side is drawn at random and the next decision comes in 2 to 4 s.
    world.SetHorizonRow(20);
    // A new creature and parachute repeat the same two steps, high up and then near the ledge, so
    // the drift is decided afresh under the new horizon.
    RecordingCreature* low = Faller(vec2i(7, 0));
    low->SetState(AI::kStateFalling);
    chute->UpdateFall(0.01f);
    low->SetCell(7, 4);
    chute->UpdateFall(0.01f);
    ASSERT_TRUE(chute->IsGliding());
    EXPECT_TRUE(chute->GetDriftDirection() == -1.0f || chute->GetDriftDirection() == 1.0f);
    EXPECT_GE(chute->GetDriftTimer(), 2.0f);
    EXPECT_LT(chute->GetDriftTimer(), 4.0f);
}

TEST_F(ParachuteTest, TheDriftSpeedStopsGrowingAtItsCap)
{
    Shaft(10, 12);
    RecordingCreature* creature = Faller(vec2i(5, 0));
    creature->SetState(AI::kStateFalling);
    chute->UpdateFall(0.01f);
    // Row 8 leaves one free cell above the floor in row 10, so the next step opens the parachute.
    creature->SetCell(5, 8);
    const vec2f held = creature->GetExactPosition();
    float widest = 0.0f;
    // 200 steps of 0.1 s give the drift 20 s to grow.
    for (int i = 0; i < 200; ++i)
    {
        // Held in the air: the glide goes on while the creature does not move.
        creature->SetExactPosition(held);
        chute->UpdateFall(0.1f);
        // The drift may go to either side, so its size is compared without the sign.
        widest = std::max(widest, std::fabs(chute->GetDriftSpeed()));
    }
    EXPECT_GE(widest, ParachuteImpl::kDriftCap);
    // The speed may pass the cap by the growth of one 0.1 s step, at up to 1.5 times the
    // acceleration.
    EXPECT_LE(widest, ParachuteImpl::kDriftCap + 0.1f * 1.5f * ParachuteImpl::kDriftAcceleration);
}

TEST_F(ParachuteTest, AReplicaFollowsTheStateItReceives)
{
    Shaft(4, 40);
    RecordingCreature* creature = Faller(vec2i(5, 0));
    const uint32_t state = HashString("ParachuteState").Hash();
    chute->Update(0.01f);
    EXPECT_TRUE(chute->IsIdle());

    creature->ReceiveParam(state, NetParamValue{NetParamValue::kInt, 1, 0});
    chute->Update(0.01f);
    EXPECT_EQ(chute->GetState(), ParachuteImpl::kGliding);
    EXPECT_FALSE(chute->IsLanded());
    EXPECT_FALSE(chute->IsIdle());

    creature->ReceiveParam(state, NetParamValue{NetParamValue::kInt, 2, 0});
    chute->Update(0.01f);
    EXPECT_EQ(chute->GetState(), ParachuteImpl::kLanding);
    EXPECT_TRUE(chute->IsLanded());
    // No new value arrives during this second, which outlasts the 0.5 s landing, so the replica
    // folds by itself.
    for (int i = 0; i < 20; ++i)
        chute->Update(0.05f);
    EXPECT_EQ(chute->GetState(), ParachuteImpl::kFolded) << "the landing plays once, then it folds";

    // A value outside 0 to 2 is kept as the state and plays nothing.
    creature->ReceiveParam(state, NetParamValue{NetParamValue::kInt, 7, 0});
    chute->Update(0.01f);
    EXPECT_EQ(chute->GetState(), 7);
    EXPECT_TRUE(chute->IsIdle());
}

TEST_F(ParachuteTest, WithoutASkeletonThereIsNoGlide)
{
    Shaft(30, 200);
    RecordingCreature* creature =
        Faller(vec2i(5, 0), R"(<creature><params><parachute><spine value="nothing"/></parachute></params></creature>)");
    creature->SetState(AI::kStateFalling);
    for (int i = 0; i < 400; ++i)
    {
        Frame(*creature);
        EXPECT_FALSE(chute->IsGliding());
    }
    // Faller switched the parachute on, so being inactive here is the result of a resource that
    // gives no skeleton.
    EXPECT_FALSE(chute->IsActive());
    EXPECT_EQ(chute->GetSkeleton(), nullptr);
}
