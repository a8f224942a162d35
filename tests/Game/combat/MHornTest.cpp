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

// A horn with a body (a 20 x 30 region on a bone 15 units off the root) and a close control (a
// bounding box of 8 x 8 around a bone 30 units off the root, 10 to the side), an idle loop and a
// "close" animation (0.3 s) that fires "click" at 0.2 s.
const char* const kPointedHornJson = R"({
  "bones": [{"name": "root"}, {"name": "body", "parent": "root", "y": 15},
            {"name": "close", "parent": "root", "x": 10, "y": 30}],
  "slots": [{"name": "body", "bone": "body", "attachment": "body"},
            {"name": "close", "bone": "close", "attachment": "close"}],
  "skins": [{"name": "default", "attachments": [
    {"slot": "body", "name": "body", "width": 20, "height": 30},
    {"slot": "close", "name": "close", "type": "boundingbox", "vertices": [-4, -4, 4, -4, 4, 4, -4, 4]}]}],
  "events": [{"name": "click"}],
  "animations": [
    {"name": "idle", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]},
    {"name": "close", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 0.3, "angle": 0}]}],
     "events": [{"time": 0.2, "name": "click"}]}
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
        dir.Write("spine/pointed_horn/pointed_horn.json", kPointedHornJson);
        dir.Write("data/SpineAnimations.xml", R"(<animations><horn path="spine/horn" json="horn.json"/>)"
                                              R"(<pointed_horn path="spine/pointed_horn" json="pointed_horn.json"/>)"
                                              R"(</animations>)");
        Resources(R"(<resource name="stone"/>)");
        SpineAnimator::Instance();
        dir.Write("data/items.xml",
                  R"(<items><item name="horn" properties="magic_horn,time=5"/>)"
                  R"(<item name="closing_horn" spine="horn" spine_ani="close" properties="magic_horn"/>)"
                  R"(<item name="pointed_horn" spine="pointed_horn" spine_ani="idle" properties="magic_horn"/>)"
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

namespace
{
// The skeleton's point test as placed: mirrored, turned, at a scale, hidden slots and one slot.
TEST_F(MHornTest, ASkeletonAnswersThePointTestOnItsShownSlotsAsPlaced)
{
    SpineAnimator* skeletons = SpineAnimator::Instance();
    Ref<SpineAnimationEntity> horn =
        skeletons->CreateEntityFromResource(skeletons->FindResource(HashString("pointed_horn")), 0);
    ASSERT_TRUE(horn && horn->EnsureLoaded());
    // The body's centre is 15 units off the origin along the skeleton's y; find which way it is
    // drawn from the close control's side, then test around it.
    const vec2f origin(100.0f, 100.0f);
    const float ySign =
        horn->HitTest(SpineAnimationEntity::kHitTestPoint, vec2f(100.0f, 85.0f), origin, 1.0f, false, 0.0f) == 1 ? -1.0f
                                                                                                                 : 1.0f;
    auto at = [&](float x, float y) { return vec2f(origin.x + x, origin.y + ySign * y); };
    struct Case
    {
        const char* what;
        int32_t kind;
        vec2f point;
        float scale;
        bool mirror;
        float angle;
        const char* slot;
        int32_t expected;
    };
    const Case cases[] = {
        {"the body's centre", 4, at(0.0f, 15.0f), 1.0f, false, 0.0f, "", 1},
        {"inside the body's edge", 4, at(9.0f, 29.0f), 1.0f, false, 0.0f, "", 1},
        {"beside the body", 4, at(-11.0f, 15.0f), 1.0f, false, 0.0f, "", 0},
        {"the close control", 4, at(10.0f, 30.0f), 1.0f, false, 0.0f, "", 1},
        {"the close control by name", 4, at(10.0f, 30.0f), 1.0f, false, 0.0f, "CLOSE", 1},
        {"the body is not the close control", 4, at(0.0f, 15.0f), 1.0f, false, 0.0f, "close", 0},
        {"past the close control's corner", 4, at(15.0f, 30.0f), 1.0f, false, 0.0f, "", 0},
        {"the close control mirrored", 4, at(-10.0f, 30.0f), 1.0f, true, 0.0f, "close", 1},
        {"the unmirrored side when mirrored", 4, at(10.0f, 30.0f), 1.0f, true, 0.0f, "close", 0},
        {"twice the size", 4, at(20.0f, 60.0f), 2.0f, false, 0.0f, "close", 1},
        {"turned half round", 4, at(-10.0f, -30.0f), 1.0f, false, 180.0f, "close", 1},
        {"another kind", 1, at(0.0f, 15.0f), 1.0f, false, 0.0f, "", 0},
        {"a slot it does not have", 4, at(0.0f, 15.0f), 1.0f, false, 0.0f, "flag", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(horn->HitTest(c.kind, c.point, origin, c.scale, c.mirror, c.angle, c.slot), c.expected) << c.what;
    ASSERT_TRUE(horn->SetSlotVisible(HashString("close"), false));
    EXPECT_EQ(horn->HitTest(4, at(13.0f, 30.0f), origin, 1.0f, false, 0.0f), 0) << "a hidden slot is not hit";
}

// The horn is picked through its skeleton, and a press on its close control plays "close", whose
// click dismisses it; a press elsewhere on it is not taken.
TEST_F(MHornTest, APressOnTheCloseControlPlaysItsCloseAnimationAndItsClickDismissesTheHorn)
{
    ASSERT_TRUE(MHorn::Cast(world, CellPos{1, 0}, Horn()));
    MHorn* plain = MHorn::GetHorns().back();
    EXPECT_FALSE(plain->HitTest(plain->GetTransform()->GetPosition())) << "no skeleton: nothing is picked";
    EXPECT_EQ(plain->GetCloseControl(), -1);

    ASSERT_TRUE(MHorn::Cast(world, CellPos{4, 1}, Horn("pointed_horn")));
    MHorn* horn = MHorn::GetHorns().back();
    ASSERT_TRUE(horn->PrecacheMedia());
    ASSERT_GE(horn->GetCloseControl(), 0);
    SpineAnimationEntity* skeleton = horn->GetSkeleton()->GetInstance();
    // The skeleton stands on the bottom edge of the horn's cell.
    const vec2f foot = horn->GetTransform()->GetPosition() + vec2f(0.0f, world.GetCellSize() * 0.5f);
    const float ySign = skeleton->HitTest(4, foot + vec2f(0.0f, -15.0f), foot, 1.0f, false, 0.0f) == 1 ? -1.0f : 1.0f;
    const vec2f body = foot + vec2f(0.0f, ySign * 15.0f);
    const vec2f close = foot + vec2f(13.0f, ySign * 30.0f);
    EXPECT_TRUE(horn->HitTest(body));
    EXPECT_TRUE(horn->HitTest(close));
    EXPECT_FALSE(horn->HitTest(foot + vec2f(30.0f, ySign * 15.0f)));

    auto press = [&](const vec2f& point, int32_t kind = 4) {
        const vec2f screen = world.WorldToScreen(point);
        return horn->OnPointer(kind, static_cast<int32_t>(std::lround(screen.x)),
                               static_cast<int32_t>(std::lround(screen.y)));
    };
    EXPECT_FALSE(press(body)) << "the body is not the close control";
    EXPECT_FALSE(press(close, 1)) << "a release does not close";
    EXPECT_EQ(skeleton->GetCurrentAnimationName(), String("idle"));
    EXPECT_TRUE(press(close));
    EXPECT_EQ(skeleton->GetCurrentAnimationName(), String("close"));
    EXPECT_TRUE(press(close)) << "a second press is taken and changes nothing";
    for (int i = 0; i < 3 && !horn->IsRemoveMarked(); ++i)
    {
        SpineAnimator::Instance()->Update(0.05f);
        horn->Update(0.05f);
    }
    EXPECT_FALSE(horn->IsRemoveMarked()) << "before the click";
    for (int i = 0; i < 4 && !horn->IsRemoveMarked(); ++i)
    {
        SpineAnimator::Instance()->Update(0.05f);
        horn->Update(0.05f);
    }
    EXPECT_TRUE(horn->IsRemoveMarked());
}
} // namespace
