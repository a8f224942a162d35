// The scroll's guardian finder: the nearest guardian on a hidden cell with the first listed on
// ties, the light that uncovers it and the camera sent there after two seconds, and a scroll that
// finds none still going.
#include "Source/Game/combat/MagicFindGuardianBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Stands in for the game's camera and records where it was sent instead of moving, keeping the
// force flag of the last call.
class GuardianCamera : public IGameCamera
{
public:
    AnimationContainer& GetCameraAnimation() override { return animations; }
    void ScrollCameraTo(const vec2f& point, bool force) override
    {
        points.push_back(point);
        forced = force;
    }
    AnimationContainer animations;
    std::vector<vec2f> points;
    bool forced = false;
};

class MagicFindGuardianTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        // Matches the 60 used to place objects below, so that a position turns back into the cell
        // it came from.
        Config::Instance()->blocksize = 60;
        // Everything hidden but the left five columns.
        std::vector<std::string> flags(12, std::string(5, '.') + std::string(25, 'H'));
        // 12 rows of 30 columns. Columns 0 to 4 are open and 5 to 29 hidden, which decides whether
        // a guardian counts.
        Paint(std::vector<std::string>(12, std::string(30, '.')), flags);
        CurrentWorld = &world;
        objects = new GameObjectManager();
        IGameCamera::Set(&camera);
    }
    void TearDown() override
    {
        // The camera is a member of the fixture, so the global pointer must be cleared before it
        // goes. The objects are deleted while their world is still set and filled.
        IGameCamera::Set(nullptr);
        delete GameObjectManager::InstanceIfExists();
        CurrentWorld = nullptr;
        Config::ReleaseInstance();
        world.ClearContents();
        GridTableTest::TearDown();
    }
    GameObject* Guardian(const vec2i& cell)
    {
        auto* guardian = new GameObject(true, false);
        guardian->SetWorld(&world);
        guardian->GetTransform()->SetPosition(vec2f(cell.x * 60.0f + 30.0f, cell.y * 60.0f + 30.0f));
        // The finder goes by this tag. It is set before the flush, so the guardian is complete
        // when it joins the manager's objects.
        guardian->AddTag(HashString("scroll_guardian"));
        objects->FlushPending();
        return guardian;
    }
    GameObject* Scroll(const vec2i& cell)
    {
        scroll = new GameObject(true, false);
        scroll->SetWorld(&world);
        scroll->GetTransform()->SetPosition(vec2f(cell.x * 60.0f + 30.0f, cell.y * 60.0f + 30.0f));
        finder = new MagicFindGuardianBehaviour();
        scroll->AddComponent(finder);
        objects->FlushPending();
        // Started by hand, as no game loop runs here; it comes after the flush, when the scroll is
        // among the manager's objects.
        finder->Start();
        return scroll;
    }
    GameObjectManager* objects = nullptr;
    GuardianCamera camera;
    GameObject* scroll = nullptr;
    MagicFindGuardianBehaviour* finder = nullptr;
};
} // namespace

TEST_F(MagicFindGuardianTest, TheNearestHiddenGuardianIsFoundAndTheFirstListedOnTies)
{
    GameObject* open = Guardian(vec2i(3, 5));
    GameObject* tieFirst = Guardian(vec2i(14, 5));
    GameObject* tieSecond = Guardian(vec2i(10, 9));
    Guardian(vec2i(25, 5));
    (void)open;
    (void)tieSecond;
    // From (10, 5): the open one at 49 does not count; (14, 5) and (10, 9) are both at 16.
    EXPECT_EQ(MagicFindGuardianBehaviour::FindGuardian(&world, vec2i(10, 5)), tieFirst);
    // From (24, 5) the guardian at (25, 5) is at 1 and (14, 5) at 100, so the answer follows the
    // starting cell and not just the list order.
    EXPECT_EQ(MagicFindGuardianBehaviour::FindGuardian(&world, vec2i(24, 5))->GetTransform()->GetCell(), vec2i(25, 5));
}

TEST_F(MagicFindGuardianTest, AfterTwoSecondsTheGuardianIsUncoveredAndTheCameraGoesThere)
{
    Guardian(vec2i(20, 6));
    Scroll(vec2i(2, 6));
    // Short of the two seconds nothing may happen yet; the next step brings the total to 2.1.
    finder->Update(1.9f);
    EXPECT_TRUE(camera.points.empty());
    EXPECT_FALSE(scroll->IsDestroyed());
    finder->Update(0.2f);
    ASSERT_EQ(camera.points.size(), 1u);
    // The camera goes to the cell's centre, 1230 across and 390 down, not to its corner.
    EXPECT_FLOAT_EQ(camera.points[0].x, 20 * 60.0f + 30.0f);
    EXPECT_FLOAT_EQ(camera.points[0].y, 6 * 60.0f + 30.0f);
    EXPECT_TRUE(camera.forced);
    EXPECT_FALSE(world.IsCellHidden(CellPos{20, 6})) << "the light uncovered it";
    // Destroying only flags the scroll at this point, so it can still be asked.
    EXPECT_TRUE(scroll->IsDestroyed());
}

TEST_F(MagicFindGuardianTest, AScrollThatFindsNoHiddenGuardianStillGoes)
{
    // Column 2 is open, so this guardian is in plain sight and does not count.
    Guardian(vec2i(2, 2));
    Scroll(vec2i(4, 4));
    finder->Update(2.1f);
    // The time is up, yet without a find the camera is left alone; the scroll is used up all the
    // same.
    EXPECT_TRUE(camera.points.empty());
    EXPECT_TRUE(scroll->IsDestroyed());
}
