// The horn spell: one horn at a time, moved by a second cast and dismissed by a cast on itself or
// by the click of its "close" animation, refused on hidden cells, gone after its time; and the
// list of horns the dwarves read.
#include "Source/Game/combat/MHorn.h"
#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/WorldCell.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using worldtest::WorldDataTest;

// A horn skeleton whose "close" animation (0.5 s) fires "click" at 0.25 s.
const char* const kHornJson = R"({
  "bones": [{"name": "root"}],
  "events": [{"name": "click"}],
  "animations": [
    {"name": "close", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}],
     "events": [{"time": 0.25, "name": "click"}]}
  ]
})";

class MHornTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        SpineAnimator::ReleaseInstance();
        dir.Write("spine/horn/horn.json", kHornJson);
        dir.Write("data/SpineAnimations.xml", R"(<animations><horn path="spine/horn" json="horn.json"/></animations>)");
        Resources(R"(<resource name="stone"/>)");
        SpineAnimator::Instance();
        dir.Write("data/items.xml",
                  R"(<items><item name="horn" properties="magic_horn,time=5"/>)"
                  R"(<item name="closing_horn" spine="horn" spine_ani="close" properties="magic_horn"/>)"
                  R"(<item name="banner" spine="horn" spine_ani="close" properties="user_color_slot=flag"/>)"
                  R"(</items>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.ClearContents();
        world.Create(8, 2);
        for (int32_t x = 0; x < 8; ++x)
            for (int32_t y = 0; y < 2; ++y)
                world.GetCell(x, y)->flags = 0;
    }
    void TearDown() override
    {
        world.ClearContents();
        SpineAnimator::ReleaseInstance();
        Helper::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    Item* Horn(const char* name = "horn") { return world.FindItem(HashString(name)); }
    // The horns standing (not taken away), as their cells.
    std::vector<vec2i> Standing()
    {
        std::vector<vec2i> cells;
        for (const MHorn* horn : MHorn::GetHorns())
            if (!const_cast<MHorn*>(horn)->IsRemoveMarked())
                cells.push_back(horn->GetCellPos());
        return cells;
    }
};

TEST_F(MHornTest, OneHornStandsAtATimeAndACastOnItTakesItAway)
{
    ASSERT_TRUE(SpellCasts::CastAt(Prop_magic_horn, world, CellPos{2, 1}, Horn()));
    EXPECT_EQ(Standing(), (std::vector<vec2i>{vec2i(2, 1)}));
    EXPECT_FLOAT_EQ(MHorn::GetHorns().front()->GetCountdown(), 5.0f);
    // A second cast moves it.
    EXPECT_TRUE(MHorn::Cast(world, CellPos{5, 1}, Horn()));
    EXPECT_EQ(Standing(), (std::vector<vec2i>{vec2i(5, 1)}));
    EXPECT_EQ(MHorn::GetHorns().size(), 2u) << "the first goes with the world's next entity pass";
    // A cast on the standing horn dismisses it and places none.
    EXPECT_FALSE(MHorn::Cast(world, CellPos{5, 1}, Horn()));
    EXPECT_TRUE(Standing().empty());
    EXPECT_TRUE(Helper::Instance()->GetHints().empty());
    // The list empties as the horns go.
    world.ClearContents();
    EXPECT_TRUE(MHorn::GetHorns().empty());
}

TEST_F(MHornTest, AHiddenCellRefusesWithTooFarYetTheStandingHornGoes)
{
    ASSERT_TRUE(MHorn::Cast(world, CellPos{1, 0}, Horn()));
    world.SetCellFlags(6, 0, CellFlags::kHidden);
    EXPECT_FALSE(MHorn::Cast(world, CellPos{6, 0}, Horn()));
    EXPECT_TRUE(Standing().empty());
    ASSERT_EQ(Helper::Instance()->GetHints().size(), 1u);
    EXPECT_EQ(Helper::Instance()->GetHints()[0].text, "TooFar");
}

TEST_F(MHornTest, TheHornGoesAfterItsTimeOrWhenItsCloseAnimationClicks)
{
    ASSERT_TRUE(MHorn::Cast(world, CellPos{1, 0}, Horn()));
    MHorn* horn = MHorn::GetHorns().front();
    horn->Update(4.5f);
    EXPECT_FALSE(horn->IsRemoveMarked());
    horn->Update(0.5f);
    EXPECT_TRUE(horn->IsRemoveMarked());

    ASSERT_TRUE(MHorn::Cast(world, CellPos{3, 0}, Horn("closing_horn")));
    MHorn* closing = MHorn::GetHorns().back();
    EXPECT_FLOAT_EQ(closing->GetCountdown(), MHorn::kDefaultSeconds);
    ASSERT_TRUE(closing->PrecacheMedia());
    ASSERT_NE(closing->GetSkeleton(), nullptr);
    // The load starts the looping animation at a random point without firing what it skipped;
    // the click comes at 0.25 s of each loop.
    const float start = closing->GetSkeleton()->GetInstance()->GetTime();
    ASSERT_GE(start, 0.0f);
    ASSERT_LT(start, 0.5f);
    const float untilClick = std::fmod(0.25f - start + 0.5f, 0.5f);
    EXPECT_FALSE(closing->IsRemoveMarked()) << "the load fired nothing";
    float elapsed = 0.0f;
    auto step = [&] {
        SpineAnimator::Instance()->Update(0.05f);
        closing->Update(0.05f);
        elapsed += 0.05f;
    };
    while (elapsed + 0.05f < untilClick - 0.01f)
        step();
    EXPECT_FALSE(closing->IsRemoveMarked()) << "before the click";
    for (int i = 0; i < 3; ++i)
        step();
    EXPECT_TRUE(closing->IsRemoveMarked());
}

// Not a horn: a placed skeleton of the same kind starts at a random point of its animation at its
// load, fires nothing it skipped, and takes an owner colour.
TEST_F(MHornTest, APlacedSkeletonStartsAtARandomPointAndTakesAnOwnerColourAtItsLoad)
{
    std::vector<float> starts;
    for (int32_t x = 0; x < 4; ++x)
    {
        ItemEntity* banner = world.CreateItemEntity(Horn("banner"), CellPos{x, 1}, nullptr, -1);
        ASSERT_NE(banner, nullptr);
        ASSERT_TRUE(banner->PrecacheMedia());
        ASSERT_NE(banner->GetSkeleton(), nullptr);
        SpineAnimationEntity* skeleton = banner->GetSkeleton()->GetInstance();
        const float start = skeleton->GetTime();
        EXPECT_GE(start, 0.0f);
        EXPECT_LT(start, 0.5f);
        starts.push_back(start);
        EXPECT_TRUE(skeleton->GetFiredEvents().empty()) << "the jump fires nothing";
        EXPECT_TRUE(skeleton->GetCurrentEvent().empty());
        EXPECT_GE(banner->GetOwnerColour(), 0) << "drawn at the load";
        EXPECT_LT(banner->GetOwnerColour(), 5);
    }
    EXPECT_NE(*std::min_element(starts.begin(), starts.end()), *std::max_element(starts.begin(), starts.end()))
        << "equal entities do not move in step";
}
} // namespace
