// The fish: the factory's "fish" row, the hooked state, the swim to a bait, suffocation out of
// the water and the fishing catch table.
#include "Source/Game/races/Fish.h"
#include "Source/Game/ai/BlockWaterPond.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/Config.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
class FishTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        Resources(R"(<resource name="fish"/>)");
        LoadResourcesAndBlocks();
        ASSERT_GE(world.FindResourceIndex(HashString("fish")), 0);
        Paint({"........", "........", "........", "########"});
        // A pond over the two rows above the floor.
        for (int32_t x = 0; x < 8; ++x)
            for (int32_t y = 1; y < 3; ++y)
                Water::SetCellWater(world, CellPos{x, y}, 5);
        Config::Instance()->workerruntotaltimelimit = 1000;
        new GameObjectManager();
        Definitions(R"(<creature name="minnow"><params><ai value="fish"/><healt value="2"/>
                         <walk_speed value="40"/><resources value="fish"/></params></creature>)");
    }
    void TearDown() override
    {
        MonstersManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    void Definitions(const std::string& creatures)
    {
        dir.Write("data/creatures.xml", "<creatures>" + creatures + "</creatures>");
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
    }
    Fish* Make(const vec2i& cell)
    {
        return dynamic_cast<Fish*>(MonstersManager::Instance()->CreateCreature(String("minnow"), cell, true, nullptr));
    }
    vec2f Centre(const vec2i& cell) const
    {
        const float size = static_cast<float>(world.GetCellSize());
        return vec2f((cell.x + 0.5f) * size, (cell.y + 0.5f) * size);
    }
};
} // namespace

TEST_F(FishTest, TheFishRowMakesANeutralWaterCreature)
{
    Fish* fish = Make(vec2i(2, 2));
    ASSERT_NE(fish, nullptr);
    EXPECT_EQ(fish->GetMoveWorld(), &world);
    EXPECT_TRUE(fish->IsType(MonstersManager::kCategoryFish));
    EXPECT_EQ(fish->GetKind(), Fish::kNeutral);
    EXPECT_EQ(fish->GetSide(), Fish::kSideNeutral);
    EXPECT_TRUE(fish->IsWaterImmune());
    ASSERT_EQ(fish->GetDrops().size(), 1u);
    EXPECT_EQ(fish->GetDrops()[0].resource, world.FindResourceIndex(HashString("fish")));
}

TEST_F(FishTest, AHookedFishStaysOnTheLineThenIsIdleAgainAndADeadOneIsNotHooked)
{
    Fish* fish = Make(vec2i(2, 2));
    ASSERT_NE(fish, nullptr);
    fish->OnBait(vec2i(5, 2));
    ASSERT_TRUE(fish->Hook(vec2f(100.0f, 40.0f)));
    EXPECT_EQ(fish->GetState(), Fish::kStateHooked);
    EXPECT_FALSE(fish->HasBait()) << "the hook ends the swim to the bait";
    EXPECT_EQ(fish->GetPosition(), vec2f(100.0f, 40.0f));
    // A bait while on the line is ignored.
    fish->OnBait(vec2i(5, 2));
    EXPECT_FALSE(fish->HasBait());
    // Out of the water on the line it does not suffocate; after half a second it is idle.
    fish->Update(0.3f);
    EXPECT_EQ(fish->GetState(), Fish::kStateHooked);
    EXPECT_EQ(fish->GetPosition(), vec2f(100.0f, 40.0f)) << "the dwarf moves it, not the fish";
    fish->Update(0.3f);
    EXPECT_EQ(fish->GetState(), AI::kStateStanding);
    EXPECT_EQ(fish->GetActivity(), Creature::kActivityNone);

    fish->Die();
    EXPECT_FALSE(fish->Hook(vec2f(0.0f, 0.0f)));
    EXPECT_NE(fish->GetState(), Fish::kStateHooked);
}

TEST_F(FishTest, ABaitedFishSwimsStraightToTheCellsCentre)
{
    Fish* fish = Make(vec2i(1, 2));
    ASSERT_NE(fish, nullptr);
    fish->SetPosition(Centre(vec2i(1, 2)));
    fish->OnBait(vec2i(4, 1));
    const vec2f goal = Centre(vec2i(4, 1));
    float last = 1e9f;
    for (int i = 0; i < 200 && fish->HasBait(); ++i)
    {
        fish->Update(0.1f);
        const vec2f& at = fish->GetPosition();
        const float left = std::hypot(goal.x - at.x, goal.y - at.y);
        if (i > 0)
        {
            // Every step brings it closer; the frame that finds it within reach only ends the swim.
            if (fish->HasBait())
                EXPECT_LT(left, last);
            else
                EXPECT_LE(left, last);
            // No step is longer than the walk speed allows.
            EXPECT_LE(last - left, 40.0f * 0.1f + 0.01f);
        }
        last = left;
    }
    EXPECT_FALSE(fish->HasBait());
    EXPECT_LE(last, Fish::kBaitReach);
    EXPECT_EQ(fish->GetFacing(), 1);
    EXPECT_FALSE(fish->IsDead());
}

TEST_F(FishTest, AFishOutOfTheWaterSuffocatesAfterOneSecond)
{
    Fish* fish = Make(vec2i(2, 0));
    ASSERT_NE(fish, nullptr);
    fish->SetPosition(Centre(vec2i(2, 0)));
    // A bait along the dry row: the fish swims on, out of the water.
    fish->OnBait(vec2i(6, 0));
    // The first frame out of the water starts the timer at 1; it dies once it passes 2.
    fish->Update(0.25f);
    EXPECT_FLOAT_EQ(fish->GetDryTimer(), 1.0f);
    for (int i = 0; i < 3; ++i)
        fish->Update(0.25f);
    EXPECT_NE(fish->GetState(), AI::kStateDead);
    fish->Update(0.3f);
    EXPECT_EQ(fish->GetState(), AI::kStateDead);
    EXPECT_FALSE(fish->HasBait());

    // Back in the water the timer starts again from nothing.
    Fish* other = Make(vec2i(3, 0));
    ASSERT_NE(other, nullptr);
    other->SetPosition(Centre(vec2i(3, 0)));
    other->Update(0.1f);
    other->SetPosition(Centre(vec2i(3, 2)));
    other->Update(0.1f);
    EXPECT_FLOAT_EQ(other->GetDryTimer(), 0.0f);
}

TEST_F(FishTest, TheCatchTableHoldsTheFishKindsByDepth)
{
    Definitions(R"(<creature name="minnow"><params><ai value="fish"/></params></creature>
                   <creature name="eel" from="minnow"><params><deep value="true"/></params></creature>
                   <creature name="ghost_carp"><disabled/><params><ai value="fish"/></params></creature>
                   <creature name="hen"><params><ai value="chicken"/></params></creature>
                   <creature name="pike"><params><ai value="fish"/><deep value="false"/></params></creature>)");
    std::vector<std::string> names;
    for (const Fish::CatchKind& kind : Fish::LoadCatchTable())
        names.push_back(std::string(kind.name.c_str()) + (kind.deep ? "+deep" : ""));
    // The inherited kind is resolved at the end of the document.
    EXPECT_EQ(names, (std::vector<std::string>{"minnow", "pike", "eel+deep"}));

    std::vector<String> shallow;
    std::vector<String> deep;
    Fish::CollectCatchKinds(false, shallow);
    Fish::CollectCatchKinds(true, deep);
    ASSERT_EQ(shallow.size(), 2u);
    EXPECT_EQ(shallow[1], String("pike"));
    ASSERT_EQ(deep.size(), 1u);
    EXPECT_EQ(deep[0], String("eel"));

    // Without definitions the table is empty.
    Definitions("");
    EXPECT_TRUE(Fish::LoadCatchTable().empty());
}

TEST_F(FishTest, TheDwarvesFishingServicesAskTheFish)
{
    const Worker::TaskServices& services = Worker::GetTaskServices();
    ASSERT_TRUE(services.callNearestFish && services.hookFish && services.collectCatchKinds &&
                services.findFishInPond && services.collectFishDrops);
    Fish* far = Make(vec2i(1, 2));
    Fish* near = Make(vec2i(5, 2));
    // A fish outside the pond is not called.
    Fish* other = Make(vec2i(7, 0));
    ASSERT_TRUE(far && near && other);
    Ref<BlockWaterPond> pond(new BlockWaterPond());
    pond->Build(CellPos{3, 2}, 5);
    ASSERT_TRUE(pond->Contains(CellPos{1, 2}));
    ASSERT_FALSE(pond->Contains(CellPos{7, 0}));
    EXPECT_NE(services.findFishInPond(*pond), nullptr);

    services.callNearestFish(*pond, CellPos{6, 1});
    EXPECT_TRUE(near->HasBait());
    EXPECT_EQ(near->GetBaitCell(), vec2i(6, 1));
    EXPECT_FALSE(far->HasBait());
    EXPECT_FALSE(other->HasBait());

    EXPECT_TRUE(services.hookFish(*near, vec2f(10.0f, 20.0f)));
    EXPECT_EQ(near->GetState(), Fish::kStateHooked);
    std::vector<int32_t> drops;
    services.collectFishDrops(*near, drops);
    EXPECT_EQ(drops, (std::vector<int32_t>{world.FindResourceIndex(HashString("fish"))}));

    std::vector<String> kinds;
    services.collectCatchKinds(false, kinds);
    EXPECT_EQ(kinds, (std::vector<String>{String("minnow")}));

    // A fish far from this machine's view is in view within the share of a networked player's.
    ASSERT_TRUE(services.isInAnyView);
    std::vector<NetworkHelper::PlayerView>& views = NetworkHelper::GetPlayerViews();
    const bool local = far->IsNearView(0.7f, false);
    const vec2f at = far->GetPosition();
    views.push_back(NetworkHelper::PlayerView{1, at.x + 60.0f, at.y, 100.0f, 100.0f});
    EXPECT_TRUE(services.isInAnyView(*far, 0.7f));
    EXPECT_EQ(services.isInAnyView(*far, 0.5f), local) << "60 units off: outside half of the view";
    views.clear();
    EXPECT_EQ(services.isInAnyView(*far, 0.7f), local);
}

TEST_F(FishTest, AFishIsDrawnTiltedAlongItsSwimmingDirection)
{
    // Screen y grows downward: up-right and down-left tilt one way, up-left and down-right the
    // other; a fish without horizontal speed is level.
    struct Case
    {
        vec2f velocity;
        float degrees;
    };
    const Case cases[] = {
        {{40.0f, 0.0f}, 0.0f},      {{-40.0f, 0.0f}, 0.0f},
        {{0.0f, 30.0f}, 0.0f},      {{40.0f, 40.0f}, -45.0f},
        {{-40.0f, -40.0f}, -45.0f}, {{40.0f, -40.0f}, 45.0f},
        {{-40.0f, 40.0f}, 45.0f},   {{30.0f, -10.0f * 1.7320508f}, 30.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.velocity.x) + ", " + std::to_string(c.velocity.y));
        EXPECT_NEAR(Fish::TiltDegrees(c.velocity), c.degrees, 0.01f);
    }
    Fish* fish = Make(vec2i(2, 2));
    ASSERT_NE(fish, nullptr);
    fish->SetVelocity(vec2f(40.0f, -40.0f));
    fish->Draw(vec2f(0.0f, 0.0f));
    EXPECT_NEAR(fish->GetAngle(), 45.0f, 0.01f) << "the drawing takes the tilt";
}

TEST_F(FishTest, ADeadFishFadesOutOverASecondAndIsGone)
{
    Fish* fish = Make(vec2i(2, 2));
    ASSERT_NE(fish, nullptr);
    fish->Die();
    EXPECT_EQ(fish->GetState(), AI::kStateDead);
    EXPECT_EQ(fish->Count(), 1u) << "the fade alone";
    fish->Die();
    EXPECT_EQ(fish->Count(), 1u) << "a second death starts no second fade";
    fish->Update(0.6f);
    EXPECT_FALSE(fish->IsRemovable()) << "still fading";
    fish->Update(0.6f);
    fish->Update(0.0f);
    EXPECT_TRUE(fish->IsRemovable()) << "the fade has ended: the fish is gone";
}
