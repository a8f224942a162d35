// The digging worm: its fresh body and skins, growth and its scaling, bites by distance, leaving by
// revisits, the tunnel refilled behind the tail, turning (the head's quarter circle and the choice
// of the turn) and the widening range, death with its loot and its curl on every segment, the body
// drawn only in the view, and its record with older names and short streams.
#include "Source/Game/races/DigWorm.h"
#include "Source/Game/hud/TargetUIBehaviour.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/WormSlimeRenderer.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Random.h"
#include "tests/Game/creatures/MobTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

using namespace mobtest;
using testsupport::MemoryByteStream;

namespace
{
const char* kWormDefinitions = R"(
    <creature name="worm_dig"><params><ai value="DigWorm"/><healt value="100"/><attack value="10"/>
        <base_length value="5"/><max_length value="10"/><habitat_radius value="20"/>
        <go_away_process value="50"/><enrichment_chance value="1"/><dig_speed value="40"/>
        <head_skin value="h1"/><body_skin value="b1,b2"/><tail_skin value="t1"/></params></creature>
    <creature name="worm_loot"><params><ai value="DigWorm"/><healt value="100"/><base_length value="5"/>
        <habitat_radius value="20"/><spine value="worm"/><resources value="bone-1"/></params>
        <animations><anim name="move" ani="crawl"/><anim name="die" ani="curl"/></animations></creature>
    <creature name="stub"><params><ai value="TestMob"/><healt value="50"/></params></creature>)";

// A segment skeleton with the two animations the worm plays.
const char* const kWormJson = R"({
  "bones": [{"name": "root"}],
  "animations": [
    {"name": "crawl", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]},
    {"name": "curl", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]}
  ]
})";

class DigWormTest : public MobWorldTest
{
protected:
    void SetUp() override
    {
        MobWorldTest::SetUp();
        // No view left by an earlier test: a leaving worm outside the view vanishes at its next
        // leave check, and the tests here watch it fade.
        Frustum::ReleaseInstance();
        Random::Seed(7);
        // 30 by 30 cells: the horizon is row 15, so the worm may tunnel from row 20 down.
        Paint(std::vector<std::string>(30, std::string(30, '.')));
        dir.Write("data/SpineAnimations.xml", R"(<animations><worm path="spine/worm" json="worm.json"/></animations>)");
        dir.Write("spine/worm/worm.json", kWormJson);
        SpineAnimator::Instance();
        Creatures(kWormDefinitions);
    }
    void TearDown() override
    {
        MobWorldTest::TearDown();
        SpineAnimator::ReleaseInstance();
    }
    DigWorm* Worm(const vec2i& cell = vec2i(10, 24), const char* kind = "worm_dig")
    {
        GameObject* object = nullptr;
        MonstersManager::Instance()->CreateCreature(String(kind), cell, true, &object);
        // The second frame wakes the slime overlay the worm made.
        Step(0.0f);
        Step(0.0f);
        return dynamic_cast<DigWorm*>(object);
    }
    void Put(const vec2i& cell, const char* block) { world.GetCell(cell.x, cell.y)->front = Index(block); }
    void Lock(const vec2i& cell)
    {
        Put(cell, "rock");
        world.GetCell(cell.x, cell.y)->flags |= CellFlags::kFrontLocked;
    }
    // Moves the worm's head to the cell's centre.
    static void MoveTo(DigWorm& worm, const vec2i& cell)
    {
        worm.GetTransform()->SetPosition(
            vec2f((static_cast<float>(cell.x) + 0.5f) * 60.0f, (static_cast<float>(cell.y) + 0.5f) * 60.0f));
    }
    static std::vector<uint8_t> Saved(DigWorm& worm)
    {
        MemoryByteStream out;
        worm.SaveState(out);
        return out.Bytes();
    }
};
} // namespace

TEST_F(DigWormTest, AFreshWormLaysItsBaseLengthToTheLeftOfItsHead)
{
    DigWorm* worm = Worm();
    ASSERT_NE(worm, nullptr);
    ASSERT_EQ(worm->GetSegments().size(), 5u);
    const vec2f head = worm->GetTransform()->GetPosition();
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(worm->GetSegments()[i].position.x, head.x - 18.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(worm->GetSegments()[i].position.y, head.y);
    }
    EXPECT_EQ(worm->GetSkins(1), (std::vector<std::string>{"b1", "b2"}));
    EXPECT_EQ(worm->GetHomeCell(), vec2i(10, 24));
    EXPECT_EQ(worm->GetRange(), 2);
    EXPECT_EQ(worm->GetVisitedCells(), std::vector<vec2i>{vec2i(10, 24)});
    EXPECT_EQ(worm->GetTypeCode(), DigWorm::kTypeCode);
    EXPECT_TRUE(worm->IsAlive());
    EXPECT_EQ(worm->GetWay(), -1);
    // The order mark sits on the head, where another mob's sits half its height above its feet.
    const auto* mark = worm->GetComponent<TargetUIBehaviour>();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetOffset().x, 0.0f);
    EXPECT_EQ(mark->GetOffset().y, 0.0f);
    const auto* stubMark = Spawn("stub", vec2i(3, 24))->GetComponent<TargetUIBehaviour>();
    ASSERT_NE(stubMark, nullptr);
    EXPECT_LT(stubMark->GetOffset().y, 0.0f);
    // The scene gets one slime overlay for all its worms.
    EXPECT_NE(worm->GetSlimeRenderer(), nullptr);
}

TEST_F(DigWormTest, SkinsGoByThirdsOfTheBody)
{
    // Head, then body up to trunc((2n - 2) / 3) + 1, then tail.
    struct Case
    {
        int32_t count;
        std::vector<int32_t> groups;
    };
    const Case cases[] = {
        {1, {0}}, {2, {0, 2}}, {3, {0, 1, 2}}, {5, {0, 1, 1, 2, 2}}, {8, {0, 1, 1, 1, 1, 2, 2, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        std::vector<int32_t> groups;
        for (int32_t k = 0; k < c.count; ++k)
            groups.push_back(DigWorm::SkinGroupOf(k, c.count));
        EXPECT_EQ(groups, c.groups);
    }
}

TEST_F(DigWormTest, GrowthStepsFollowTheDugCount)
{
    const std::pair<int32_t, int32_t> cases[] = {{1, 0},   {24, 0},  {25, 1},  {115, 1}, {116, 2},
                                                 {242, 2}, {243, 3}, {411, 3}, {412, 4}};
    for (auto [dug, growth] : cases)
        EXPECT_EQ(DigWorm::GrowthOf(dug), growth) << dug;
}

TEST_F(DigWormTest, DiggingGrowsTheBodyAndScalesItsStrength)
{
    DigWorm* worm = Worm();
    ASSERT_NE(worm, nullptr);
    worm->SetHealt(50.0f);
    // The lengths after the block that makes the dug count reach each value, in order.
    const std::pair<int32_t, size_t> steps[] = {{24, 5}, {25, 6}, {115, 6}, {116, 8}, {411, 8}, {412, 12}, {600, 12}};
    for (auto [dug, length] : steps)
    {
        SCOPED_TRACE(dug);
        worm->SetDugCount(dug - 1);
        Put(worm->GetTransform()->GetCell(), "rock");
        worm->DigCell();
        EXPECT_EQ(world.GetFrontBlockIndex(10, 24), -1);
        EXPECT_EQ(worm->GetDugCount(), dug);
        EXPECT_EQ(worm->GetSegments().size(), length);
        if (length == 6)
        {
            EXPECT_FLOAT_EQ(worm->GetMaxHealt(), 110.0f);
            EXPECT_FLOAT_EQ(worm->GetHealt(), 55.0f);
            EXPECT_FLOAT_EQ(worm->GetDamage(), 11.0f);
        }
    }
    // The length cap is tested before a growth: 8 < 10 let the worm reach 12, and it stays there.
    EXPECT_FLOAT_EQ(worm->GetMaxHealt(), 170.0f);
}

TEST_F(DigWormTest, PassThroughDirtIsNeitherDugNorCounted)
{
    DigWorm* worm = Worm();
    ASSERT_NE(worm, nullptr);
    world.GetBlockType(Index("dirt"))->through = 1;
    Put(vec2i(10, 24), "dirt");
    worm->DigCell();
    EXPECT_EQ(world.GetFrontBlockIndex(10, 24), Index("dirt"));
    EXPECT_EQ(worm->GetDugCount(), 0);
    EXPECT_TRUE(worm->GetDugDirt().empty());
}

TEST_F(DigWormTest, BitesWeakenWithDistance)
{
    const std::pair<float, float> cases[] = {
        {0.0f, 10.0f}, {60.0f, 7.5f}, {102.0f, 5.75f}, {120.0f, 5.0f}, {500.0f, 5.0f}};
    for (auto [distance, damage] : cases)
        EXPECT_FLOAT_EQ(DigWorm::BiteDamage(distance, 10.0f), damage) << distance;
}

TEST_F(DigWormTest, EachBiteHitsTheDwarvesInReachOnce)
{
    DigWorm* worm = Worm(vec2i(5, 24));
    ASSERT_NE(worm, nullptr);
    MobGameObject* dwarf = Spawn("stub", vec2i(6, 24));
    MobGameObject* far = Spawn("stub", vec2i(8, 24));
    MobGameObject* beast = Spawn("stub", vec2i(5, 24));
    ASSERT_TRUE(dwarf && far && beast);
    dwarf->SetTypeCode(1);
    far->SetTypeCode(41);
    beast->SetTypeCode(0x4000);
    Step(0.0f);
    EXPECT_TRUE(worm->Attack());
    // 60 units away: three quarters of the damage; beyond 102 units and non-dwarves: nothing.
    EXPECT_FLOAT_EQ(dwarf->GetHealt(), 50.0f - 7.5f);
    EXPECT_FLOAT_EQ(far->GetHealt(), 50.0f);
    EXPECT_FLOAT_EQ(beast->GetHealt(), 50.0f);
    EXPECT_TRUE(worm->Attack());
    EXPECT_FLOAT_EQ(dwarf->GetHealt(), 50.0f - 15.0f);
    dwarf->SetTypeCode(0x4000);
    EXPECT_FALSE(worm->Attack());
}

TEST_F(DigWormTest, LeavesWhenItRevisitsTooMuch)
{
    // visited × share / 100 below the revisits.
    struct Case
    {
        size_t visited;
        int32_t share, revisits;
        bool leaves;
    };
    const Case cases[] = {
        {11, 50, 5, false}, {11, 50, 6, true}, {10, 50, 10, false}, {40, 0, 1, true}, {40, 100, 40, false}};
    for (const Case& c : cases)
        EXPECT_EQ(DigWorm::ShouldLeave(c.visited, c.share, c.revisits), c.leaves) << c.visited << " " << c.revisits;
}

TEST_F(DigWormTest, ALeavingWormIsUnattackableAndGoneWithinFiveSeconds)
{
    DigWorm* worm = Worm();
    ASSERT_NE(worm, nullptr);
    worm->SetHealt(0.0f);
    Step(0.1f);
    EXPECT_TRUE(worm->IsLeaving());
    EXPECT_FALSE(worm->IsAlive());
    for (int i = 0; i < 25; ++i)
        Step(0.1f);
    EXPECT_TRUE(worm->IsFading());
    for (int i = 0; i < 30 && !DigWorm::GetLiveWorms().empty(); ++i)
        Step(0.1f);
    EXPECT_TRUE(DigWorm::GetLiveWorms().empty());
}

TEST_F(DigWormTest, AKilledWormDropsItsLootOncePerSegmentAndCurlsEverySegment)
{
    DigWorm* worm = Worm(vec2i(10, 24), "worm_loot");
    ASSERT_NE(worm, nullptr);
    ASSERT_EQ(worm->GetSegments().size(), 5u);
    for (const DigWorm::Segment& segment : worm->GetSegments())
        ASSERT_NE(segment.skeleton, nullptr);
    const size_t before = world.GetDroppedEntities().size();
    worm->SetHealt(0.0f);
    Step(0.1f);
    EXPECT_EQ(world.GetDroppedEntities().size() - before, 5u) << "one drop a segment";
    for (const DigWorm::Segment& segment : worm->GetSegments())
        EXPECT_EQ(segment.skeleton->GetCurrentAnimationName(), String("curl"));
    // Only the first frame of its death drops anything.
    Step(0.1f);
    Step(0.1f);
    EXPECT_EQ(world.GetDroppedEntities().size() - before, 5u);
    EXPECT_FALSE(worm->IsAlive());
}

TEST_F(DigWormTest, OnlySegmentsInTheViewAndOutsideHiddenCellsAreDrawnAndNoneWhenZoomedFarOut)
{
    static World* s_shown = nullptr;
    s_shown = &world;
    IRenderWorld* (*const previousSource)() = IRenderWorld::GetCurrentSource();
    IRenderWorld::SetCurrentSource([]() -> IRenderWorld* { return s_shown; });
    // A view of 600 by 600 units over columns 5-14 and rows 20-29; a segment is drawn within one
    // cell of it.
    world.SetScreenSize(600, 600);
    world.UpdateView();
    world.SetCameraOffset(-300.0f, -1200.0f);
    DigWorm* worm = Worm(vec2i(10, 24), "worm_loot");
    ASSERT_NE(worm, nullptr);
    ASSERT_EQ(worm->GetSegments().size(), 5u);
    Frustum::Instance();
    struct Case
    {
        vec2i cell;
        bool drawn;
        const char* what;
    };
    const Case cases[] = {{vec2i(10, 24), true, "the head in the view"},
                          {vec2i(15, 24), true, "within a cell beyond the view's edge"},
                          {vec2i(12, 24), false, "in a hidden cell"},
                          {vec2i(20, 24), false, "far outside the view"},
                          {vec2i(10, 18), false, "two rows above the view"}};
    for (size_t i = 0; i < std::size(cases); ++i)
        worm->GetSegments()[i].position = vec2f((static_cast<float>(cases[i].cell.x) + 0.5f) * 60.0f,
                                                (static_cast<float>(cases[i].cell.y) + 0.5f) * 60.0f);
    // The painted ground is still unexplored: the view's cells are uncovered but one.
    for (int32_t y = 15; y < 30; ++y)
        for (int32_t x = 0; x < 30; ++x)
            world.GetCell(x, y)->flags &= static_cast<uint16_t>(~CellFlags::kHidden);
    world.GetCell(12, 24)->flags |= CellFlags::kHidden;

    // Zoomed far out nothing of the body is drawn.
    Scale* scale = Scale::Instance();
    scale->SetIndex(Scale::kLiveZoomIndex);
    scale->SetZoomEntry(Scale::kLiveZoomIndex, 0.3f);
    worm->DrawSegments();
    for (const DigWorm::Segment& segment : worm->GetSegments())
        EXPECT_EQ(segment.skeleton->GetDrawCount(), 0);
    Scale::ReleaseInstance();

    worm->DrawSegments();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(worm->GetSegments()[i].skeleton->GetDrawCount(), cases[i].drawn ? 1 : 0) << cases[i].what;
    Frustum::ReleaseInstance();
    IRenderWorld::SetCurrentSource(previousSource);
    s_shown = nullptr;
}

TEST_F(DigWormTest, AQuarterTurnFollowsAQuarterCircleOfOneSpacingAtAnySpeed)
{
    struct Case
    {
        float speed;
        float turn;
    };
    // The spacing is 18 at a cell size of 60; the turn takes 18 × 2π / 4 / speed seconds, and the
    // head ends a quarter circle of radius 18 away: (18, 18) turning right from heading 0, (18, -18)
    // turning left.
    const Case cases[] = {{20.0f, 90.0f}, {40.0f, 90.0f}, {80.0f, 90.0f}, {40.0f, -90.0f}};
    constexpr float kStep = 1.0f / 60.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.speed) + " " + std::to_string(c.turn));
        DigWorm* worm = Worm();
        ASSERT_NE(worm, nullptr);
        worm->SetHeading(0.0f);
        worm->SetTargetHeading(c.turn);
        worm->SetSpeed(c.speed);
        const vec2f start = worm->GetTransform()->GetPosition();
        int32_t steps = 0;
        for (; steps < 600 && worm->GetHeading() != c.turn; ++steps)
            worm->FixedUpdate(kStep);
        const float expected = 18.0f * 2.0f * 3.14159265f * 0.25f / c.speed;
        EXPECT_NEAR(static_cast<float>(steps) * kStep, expected, kStep * 1.5f);
        const vec2f end = worm->GetTransform()->GetPosition();
        EXPECT_NEAR(end.x - start.x, 18.0f, 1.0f);
        EXPECT_NEAR(end.y - start.y, c.turn > 0.0f ? 18.0f : -18.0f, 1.0f);
        EXPECT_FLOAT_EQ(worm->GetSpeed(), c.speed) << "a kept speed stays";
        GameObject::Destroy(worm);
        Step(0.0f);
    }
}

TEST_F(DigWormTest, DugDirtIsRefilledAndSlimedOnceTheTailPassesIt)
{
    DigWorm* worm = Worm();
    ASSERT_NE(worm, nullptr);
    Put(vec2i(10, 24), "dirt");
    worm->DigCell();
    ASSERT_EQ(worm->GetDugDirt().size(), 1u);
    EXPECT_EQ(world.GetFrontBlockIndex(10, 24), -1);
    // The head moves on; the tunnel stays open while the tail is elsewhere.
    MoveTo(*worm, vec2i(11, 24));
    worm->OnEnterCell();
    EXPECT_EQ(world.GetFrontBlockIndex(10, 24), -1);
    worm->GetSegments().back().position = vec2f(10.5f * 60.0f, 24.5f * 60.0f);
    MoveTo(*worm, vec2i(12, 24));
    worm->OnEnterCell();
    // No resource block lies near, so the dirt itself comes back.
    EXPECT_EQ(world.GetFrontBlockIndex(10, 24), Index("dirt"));
    EXPECT_TRUE(worm->GetDugDirt().empty());
    EXPECT_EQ(worm->GetRestoreCell(), vec2i(10, 24));
    ASSERT_NE(worm->GetSlimeRenderer(), nullptr);
    EXPECT_TRUE(worm->GetSlimeRenderer()->HasSlime(vec2i(10, 24)));
    // A slimed cell is no longer free, but stays enterable.
    MoveTo(*worm, vec2i(9, 24));
    EXPECT_EQ(worm->CountFreeSteps(vec2i(1, 0), 1), 0);
    EXPECT_TRUE(worm->IsCellOpen(vec2i(10, 24)));
    // Entering a visited cell counts a revisit.
    MoveTo(*worm, vec2i(11, 24));
    worm->OnEnterCell();
    EXPECT_EQ(worm->GetRevisits(), 1);
}

TEST_F(DigWormTest, TurnsOnlyIntoOpenCellsAndLeavesWithoutOne)
{
    DigWorm* worm = Worm();
    ASSERT_NE(worm, nullptr);
    worm->SetHeading(0.0f);
    // Ahead (x + 1) and left (y - 1) closed: right of heading 0 is the row below.
    Lock(vec2i(11, 24));
    Lock(vec2i(10, 23));
    EXPECT_EQ(worm->ChooseDirection(), 90);
    // Heading down, the rows above the horizon margin close the way up.
    worm->SetHeading(270.0f);
    MoveTo(*worm, vec2i(3, 20));
    Lock(vec2i(2, 20));
    EXPECT_EQ(worm->ChooseDirection(), 90);
    EXPECT_FALSE(worm->IsLeaving());
    MoveTo(*worm, vec2i(10, 24));
    worm->SetHeading(0.0f);
    Lock(vec2i(10, 25));
    EXPECT_EQ(worm->ChooseDirection(), 0);
    EXPECT_TRUE(worm->IsLeaving());
}

TEST_F(DigWormTest, OutsideItsRangeTheRangeWidensUpToTheHabitat)
{
    DigWorm* worm = Worm();
    ASSERT_NE(worm, nullptr);
    worm->SetHeading(0.0f);
    const std::pair<int32_t, int32_t> cases[] = {{5, 6}, {19, 20}, {25, 20}};
    for (auto [away, range] : cases)
    {
        worm->SetRange(2);
        MoveTo(*worm, vec2i(2, 24));
        worm->SetHomeCell(vec2i(2 + away, 24));
        worm->ChooseDirection();
        EXPECT_EQ(worm->GetRange(), range) << away;
    }
    // Heading away from home with home below the row: the right turn (down) leads home and wins
    // about 20 to 1 against the left.
    MoveTo(*worm, vec2i(10, 24));
    worm->SetHomeCell(vec2i(10, 29));
    int32_t right = 0;
    for (int i = 0; i < 200; ++i)
    {
        worm->SetRange(2);
        if (worm->ChooseDirection() == 90)
            ++right;
    }
    EXPECT_GT(right, 120);
}

TEST_F(DigWormTest, TheRecordRoundTripsAndDropsUnknownResources)
{
    DigWorm* worm = Worm();
    ASSERT_NE(worm, nullptr);
    Put(vec2i(10, 24), "dirt");
    worm->DigCell();
    MoveTo(*worm, vec2i(11, 24));
    worm->OnEnterCell();
    worm->SetHeading(90.0f);
    worm->SetTargetHeading(180.0f);
    const std::vector<uint8_t> first = Saved(*worm);

    auto again = std::make_unique<DigWorm>();
    MemoryByteStream in(first);
    ASSERT_TRUE(again->LoadState(in));
    EXPECT_EQ(again->GetVisitedCells(), worm->GetVisitedCells());
    EXPECT_EQ(again->GetDugDirt().size(), 1u);
    EXPECT_FLOAT_EQ(again->GetTargetHeading(), 180.0f);
    EXPECT_EQ(Saved(*again), first);

    // Every shorter stream fails.
    for (size_t cut : {first.size() - 1, first.size() - 9, first.size() / 2})
    {
        std::vector<uint8_t> part(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(cut));
        MemoryByteStream shortIn(part);
        auto broken = std::make_unique<DigWorm>();
        EXPECT_FALSE(broken->LoadState(shortIn)) << cut;
    }
}

TEST_F(DigWormTest, AWormLoadedFromItsRecordStartsWithTheVisitedCellsItSaved)
{
    DigWorm* worm = Worm();
    ASSERT_NE(worm, nullptr);
    MoveTo(*worm, vec2i(11, 24));
    worm->OnEnterCell();
    const std::vector<vec2i> visited = worm->GetVisitedCells();
    ASSERT_EQ(visited.size(), 2u) << "the home cell, then the cell entered";
    const std::vector<uint8_t> saved = Saved(*worm);

    // As a world load makes it: the record is read before the worm's first update starts it.
    GameObject* object = nullptr;
    MonstersManager::Instance()->CreateCreature(String("worm_dig"), vec2i(11, 24), true, &object);
    auto* loaded = dynamic_cast<DigWorm*>(object);
    ASSERT_NE(loaded, nullptr);
    MemoryByteStream in(saved);
    ASSERT_TRUE(loaded->LoadState(in));
    Step(0.0f);
    Step(0.0f);
    EXPECT_EQ(loaded->GetVisitedCells(), visited) << "the home cell is not counted a second time";
}

TEST_F(DigWormTest, TheWormFieldsFollowTheMobRecordFieldByField)
{
    DigWorm* worm = Worm();
    ASSERT_NE(worm, nullptr);
    MemoryByteStream mobPart;
    worm->MobGameObject::SaveState(mobPart);
    // The worm's fields as the record lays them out: a known and an unknown eaten resource, one
    // dug cell and one segment with a trail of two points.
    objtest::Bytes fields;
    fields.I32(10).I32(24).F32(90.0f).F32(180.0f).I32(4).I32(2).I32(7).F32(-1.0f).F32(1.0f).I32(3).I32(30).U8(0);
    fields.I32(2).I32(10).I32(24).I32(10).I32(25);
    fields.I32(2).Str("meat").Str("stardust");
    fields.I32(1).I32(10).I32(25).I32(Index("dirt"));
    fields.I32(1).F32(630.0f).F32(1530.0f).F32(90.0f).I32(2).F32(630.0f).F32(1530.0f).F32(630.0f).F32(1512.0f);
    std::vector<uint8_t> bytes = mobPart.Bytes();
    bytes.insert(bytes.end(), fields.Get().begin(), fields.Get().end());

    auto loaded = std::make_unique<DigWorm>();
    MemoryByteStream in(bytes);
    ASSERT_TRUE(loaded->LoadState(in));
    EXPECT_EQ(loaded->GetHomeCell(), vec2i(10, 24));
    EXPECT_FLOAT_EQ(loaded->GetHeading(), 90.0f);
    EXPECT_EQ(loaded->GetRange(), 4);
    EXPECT_EQ(loaded->GetLongestRun(), 7);
    EXPECT_EQ(loaded->GetPreferredSigns(), vec2f(-1.0f, 1.0f));
    EXPECT_EQ(loaded->GetRevisits(), 3);
    EXPECT_EQ(loaded->GetDugCount(), 30);
    EXPECT_EQ(loaded->GetVisitedCells(), (std::vector<vec2i>{vec2i(10, 24), vec2i(10, 25)}));
    // "stardust" names no resource any more and is dropped.
    ASSERT_EQ(loaded->GetEatenResources().size(), 1u);
    EXPECT_EQ(VoduvResource::GetNameTextAt(loaded->GetEatenResources()[0]), "meat");
    ASSERT_EQ(loaded->GetDugDirt().size(), 1u);
    EXPECT_EQ(loaded->GetDugDirt()[0].cell, vec2i(10, 25));
    // The body is rebuilt from the saved segments when the worm starts: the saved one first, the
    // rest up to the base length new.
    loaded->Instantiate();
    loaded->Start();
    ASSERT_EQ(loaded->GetSegments().size(), 5u);
    EXPECT_EQ(loaded->GetSegments()[0].position, vec2f(630.0f, 1530.0f));
    EXPECT_EQ(loaded->GetSegments()[0].trail.size(), 2u);

    // A count that cannot fit into what is left fails the load.
    std::vector<uint8_t> huge = mobPart.Bytes();
    objtest::Bytes bad;
    bad.I32(10).I32(24).F32(0.0f).F32(0.0f).I32(2).I32(0).I32(0).F32(1.0f).F32(0.0f).I32(0).I32(0).U8(0).I32(
        0x10000000);
    huge.insert(huge.end(), bad.Get().begin(), bad.Get().end());
    MemoryByteStream hugeIn(huge);
    EXPECT_FALSE(std::make_unique<DigWorm>()->LoadState(hugeIn));
}
