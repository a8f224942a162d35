// The creature's body on small grids: falls past the fall height onto dry ground and into deep
// water, liquid damage of water and lava, floating below the surface, the landing flag, ladders
// while dropping, and the clamp of a long frame.
#include "Source/Game/ai/AI.h"
#include "Source/Game/environment/DynamicWater.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/Config.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Remembers whether the landing flag was up when the animation step of a frame came.
class LandingProbe : public AI
{
public:
    using AI::AI;
    void OnAnimationEvent(float dt) override
    {
        sawLanding = sawLanding || IsLanding();
        AI::OnAnimationEvent(dt);
    }
    bool sawLanding = false;
};

class AIPhysicsTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        // The grid blocks with lava ("L", a liquid the body passes into) and water ("~" in the
        // tables, five fifths in an empty cell).
        WorldDataTest::SetUp();
        Resources("");
        Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="lava" through="true" properties="lava"/>)");
        LoadResourcesAndBlocks();
        legendFront['#'] = Index("rock");
        legendFront['l'] = Index("ladder");
        legendFront['L'] = Index("lava");
        Config::Instance()->waterslowdown = 0.6f;
    }
    void TearDown() override
    {
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    void PaintWithWater(const std::vector<std::string>& rows)
    {
        Paint(rows, {}, 1);
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                if (rows[y][x] == '~')
                    Water::SetCellWater(world, At(static_cast<int32_t>(x), static_cast<int32_t>(y)), 5);
    }
    template <class T = AI>
    std::unique_ptr<T> Make(float maxHealth = 40.0f)
    {
        auto creature = std::make_unique<T>(String("probe"), &world);
        creature->SetSize(20, 30);
        creature->SetMaxHealth(maxHealth);
        creature->SetHealth(maxHealth);
        creature->SetFallHeight(2);
        return creature;
    }
    float Size() const { return static_cast<float>(world.GetCellSize()); }
    // The y at which the 30-pixel creature rests on the floor below the table row.
    float RestY(int32_t row) const { return static_cast<float>(At(0, row).y + 1) * Size() - 15.0f; }
    float CentreX(int32_t column) const { return (static_cast<float>(At(column, 0).x) + 0.5f) * Size(); }
    static void Run(AI& creature, float seconds, float frame = 1.0f / 30.0f)
    {
        for (float t = 0.0f; t < seconds; t += frame)
            creature.Update(frame);
    }
};

TEST_F(AIPhysicsTest, AFallPastTheFallHeightStunsAndHurtsOnDryGroundButNotInDeepWater)
{
    struct Case
    {
        const char* what;
        const char* bottom;
        float maxHealth;
        float lost;
        bool stunned;
    };
    // Seven rows: the creature starts in row 0 and falls five cells, three past its fall height
    // of 2, onto the floor below row 5.
    const Case cases[] = {
        {"dry ground: one health per cell past the fall height", ".", 40.0f, 3.0f, true},
        {"dry ground: at most a quarter of the maximum health", ".", 8.0f, 2.0f, true},
        {"deep water: no damage and no stun", "~", 40.0f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string b = c.bottom;
        PaintWithWater({"...", "...", "...", "." + b + ".", "." + b + ".", "." + b + ".", "###"});
        auto creature = Make(c.maxHealth);
        creature->SetWaterDieTime(0.0f);
        creature->SetActivity(7);
        // Five and a half rows up from its resting place, so that the fall counts five cells.
        creature->PlaceAtPoint(vec2f(CentreX(1), RestY(5) - 4.5f * Size()));
        // A surface over the water rows: each splash adds its velocity to the springs under it.
        GameObjectManager::Instance();
        GameObject surfaceObject(true, false);
        auto* surface = new DynamicWater(vec2f(0.0f, static_cast<float>(At(0, 2).y) * Size()),
                                         vec2f(static_cast<float>(world.GetWidth()) * Size(), 4.0f * Size()), "", 92);
        surfaceObject.AddComponent(surface);
        surface->Start();
        bool fell = false;
        for (int i = 0; i < 120 && creature->GetState() != AI::kStateTimedIdle; ++i)
        {
            creature->Update(1.0f / 30.0f);
            fell = fell || creature->GetState() == AI::kStateFalling;
        }
        EXPECT_TRUE(fell);
        EXPECT_FLOAT_EQ(creature->GetHealth(), c.maxHealth - c.lost);
        if (c.stunned)
        {
            EXPECT_EQ(creature->GetLastFall(), 5);
            EXPECT_EQ(creature->GetState(), AI::kStateTimedIdle);
            EXPECT_EQ(creature->GetActivity(), AI::kActivityTimedIdle);
            Run(*creature, 4.8f);
            EXPECT_EQ(creature->GetState(), AI::kStateTimedIdle) << "still down before 5 s";
            Run(*creature, 0.4f);
            EXPECT_EQ(creature->GetState(), AI::kStateStanding);
            EXPECT_EQ(creature->GetActivity(), 7) << "resumes its activity";
        }
        else
        {
            const std::vector<float>& v = surface->GetVelocities();
            EXPECT_EQ(*std::max_element(v.begin(), v.end()), 30.0f) << "one splash on entering";
            EXPECT_TRUE(creature->IsInLiquid());
            Run(*creature, 3.0f);
            EXPECT_NE(creature->GetState(), AI::kStateTimedIdle);
            EXPECT_FLOAT_EQ(creature->GetHealth(), c.maxHealth);
        }
    }
}

TEST_F(AIPhysicsTest, WaterSparesTheImmuneAndLavaBurnsEveryoneThreeTimesAsFast)
{
    struct Case
    {
        const char* what;
        char liquid;
        bool immune;
        float lostPerSecond;
    };
    // Maximum health 40, water die time 30 s.
    const Case cases[] = {
        {"immune in water of level 5", '~', true, 0.0f},
        {"not immune in water of level 5", '~', false, 40.0f / 30.0f},
        {"immune in lava", 'L', true, 40.0f / 10.0f},
        {"not immune in lava", 'L', false, 40.0f / 10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PaintWithWater({std::string(".") + c.liquid + ".", "###"});
        auto creature = Make();
        creature->SetWaterImmune(c.immune);
        creature->PlaceAtPoint(vec2f(CentreX(1), RestY(0)));
        Run(*creature, 1.0f, 0.1f);
        EXPECT_NEAR(creature->GetHealth(), 40.0f - c.lostPerSecond * 1.0f, 0.15f);
        EXPECT_GT(creature->GetTimeInLiquid(), 0.9f);
    }
}

TEST_F(AIPhysicsTest, ASwimmerDroppedIntoDeepWaterRisesAndFloatsSixPixelsBelowTheSurface)
{
    PaintWithWater({"...", "...", ".~.", ".~.", ".~.", "###"});
    auto creature = Make();
    creature->SetCanSwim(true);
    creature->SetDiving(false);
    creature->SetWaterDieTime(0.0f);
    creature->PlaceAtPoint(vec2f(CentreX(1), RestY(4)));
    Run(*creature, 8.0f);
    const float surface = static_cast<float>(At(0, 2).y) * Size();
    EXPECT_EQ(creature->GetSurface(), static_cast<int32_t>(surface));
    EXPECT_TRUE(creature->IsSwimming());
    EXPECT_TRUE(creature->IsInLiquid());
    // The float pulls toward 6 pixels below the surface while gravity (slowed by the water) pulls
    // on: the body settles a frame's pull lower, 480 * dt * 0.6 / 5 pixels.
    EXPECT_NEAR(creature->GetExactPosition().y, surface + 6.0f + 480.0f / 30.0f * 0.6f / 5.0f, 0.05f);
    EXPECT_EQ(creature->GetCell().y, At(0, 2).y) << "a swimmer counts in the row of the surface";
}

TEST_F(AIPhysicsTest, AThirtyPixelFallSetsTheLandingFlagUnlessTheCreatureWasWalking)
{
    const struct
    {
        const char* what;
        int32_t state;
        bool landing;
    } cases[] = {{"walking", AI::kStateWalking, false}, {"standing", AI::kStateStanding, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Paint({"...", "...", "###"}, {}, 1);
        auto creature = Make<LandingProbe>();
        creature->SetFollowsPath(false);
        creature->PlaceAtPoint(vec2f(CentreX(1), RestY(1) - 30.0f));
        creature->SetState(c.state);
        Run(*creature, 1.0f);
        EXPECT_EQ(creature->GetState(), c.state) << "back to the state before the fall";
        EXPECT_EQ(creature->sawLanding, c.landing);
        EXPECT_FALSE(creature->IsLanding()) << "without a landing animation the flag ends at once";
        EXPECT_FLOAT_EQ(creature->GetHealth(), 40.0f);
    }
}

TEST_F(AIPhysicsTest, ALadderHoldsABodyComingDownUnlessItIsDropping)
{
    for (const bool dropping : {false, true})
    {
        SCOPED_TRACE(dropping ? "dropping" : "not dropping");
        Paint({"...", ".l.", "...", "...", "###"}, {}, 1);
        auto creature = Make();
        creature->SetFallHeight(5);
        const CellPos ladder = At(1, 1);
        creature->SetCell(ladder.x, ladder.y);
        if (dropping)
            creature->SetDropping(true, vec2i(ladder.x, ladder.y));
        Run(*creature, 2.0f);
        if (dropping)
        {
            EXPECT_EQ(creature->GetCell(), vec2i(ladder.x, At(0, 3).y)) << "down to the floor";
            EXPECT_NEAR(creature->GetExactPosition().y, RestY(3), 0.5f);
        }
        else
        {
            EXPECT_EQ(creature->GetCell(), vec2i(ladder.x, ladder.y));
            EXPECT_NEAR(creature->GetExactPosition().y, RestY(1), 0.5f) << "stands on the row below the ladder";
            EXPECT_TRUE(creature->IsOnGround());
        }
        EXPECT_FLOAT_EQ(creature->GetHealth(), 40.0f);
    }
}

TEST_F(AIPhysicsTest, TheOccupiedCellFollowsAFallingBodyOnlyWhileTheCellFollowFlagIsSet)
{
    for (const bool follows : {true, false})
    {
        SCOPED_TRACE(follows ? "following" : "held back");
        Paint({"...", "...", "...", "...", "###"}, {}, 1);
        auto creature = Make();
        creature->SetFallHeight(5);
        const CellPos top = At(1, 0);
        creature->SetCell(top.x, top.y);
        creature->SetCellFollowsPosition(follows);
        Run(*creature, 2.0f);
        EXPECT_NEAR(creature->GetExactPosition().y, RestY(3), 0.5f) << "the body falls either way";
        EXPECT_EQ(creature->GetCell(), follows ? vec2i(top.x, At(0, 3).y) : vec2i(top.x, top.y));
        // Taking a cell makes it the occupied one where the body is.
        creature->TakeCell(vec2i(top.x, At(0, 3).y));
        EXPECT_EQ(creature->GetCell(), vec2i(top.x, At(0, 3).y));
        EXPECT_NEAR(creature->GetExactPosition().y, RestY(3), 0.5f);
    }
}

TEST_F(AIPhysicsTest, OnlyATimedIdleThatFreezesItsAnimationHoldsTheAnimation)
{
    Paint({"...", "###"}, {}, 1);
    for (const bool freeze : {false, true})
    {
        SCOPED_TRACE(freeze ? "freezing" : "not freezing");
        auto creature = Make();
        EXPECT_FALSE(creature->IsAnimationHeld());
        creature->ResetToIdle(1.0f, AI::kActivityNone, AI::kStateStanding, freeze);
        EXPECT_EQ(creature->IsAnimationHeld(), freeze);
        Run(*creature, 1.5f);
        EXPECT_FALSE(creature->IsAnimationHeld()) << "the idle is over";
    }
}

TEST_F(AIPhysicsTest, ALongFrameMovesAFallingBodyOnlyPointOneFiveSecondsWorth)
{
    Paint({"...", "...", "...", "...", "###"}, {}, 1);
    auto creature = Make();
    const float y0 = RestY(0);
    creature->PlaceAtPoint(vec2f(CentreX(1), y0));
    creature->Update(1.0f);
    // One step of gravity over 0.15 s: 480 * 0.15 * 0.15 pixels.
    EXPECT_NEAR(creature->GetExactPosition().y - y0, 480.0f * 0.15f * 0.15f, 0.01f);
    EXPECT_NEAR(creature->GetPhysicsVelocity().y, 480.0f * 0.15f, 0.01f);
}
// A body taller than two cells stands on flat ground however long its steps: its box reaches two
// rows below its position's cell, and the floor there holds it up instead of being found only
// once the body has sunk a quarter cell into it.
TEST_F(AIPhysicsTest, ATallBodyStandsOnFlatGroundAtEveryStepLength)
{
    for (const float frame : {1.0f / 60.0f, 0.05f, 0.15f})
    {
        SCOPED_TRACE(frame);
        Paint({"...", "...", "...", "...", "###"}, {}, 1);
        auto creature = Make();
        const int32_t height = static_cast<int32_t>(2.5f * Size());
        creature->SetSize(20, height);
        // The box's bottom lies half the height below the position: on the floor's top edge.
        const float floorTop = static_cast<float>(At(0, 4).y) * Size();
        const float restY = floorTop - 0.5f * static_cast<float>(height);
        creature->PlaceAtPoint(vec2f(CentreX(1), restY));
        ASSERT_EQ(creature->GetCell().y + 2, At(0, 4).y) << "the floor lies two rows below the body's cell";
        bool fell = false;
        float lowest = restY;
        for (float t = 0.0f; t < 2.0f; t += frame)
        {
            creature->Update(frame);
            fell = fell || creature->GetState() == AI::kStateFalling;
            lowest = std::max(lowest, creature->GetExactPosition().y);
        }
        EXPECT_FALSE(fell);
        EXPECT_TRUE(creature->IsOnGround());
        EXPECT_LT(lowest - restY, 1.0f) << "sank into the floor";
        EXPECT_NEAR(creature->GetExactPosition().y, restY, 0.5f);
    }
}
} // namespace
