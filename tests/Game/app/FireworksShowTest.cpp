// The running game's side of a fireworks show: opening the event brings the camera to the
// launchers and the game back to normal speed unless the camera is already moving, and the
// thirty-second tick offers a show while an idle launcher stands in the world.
#include "Source/Game/items/FireworksEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/quests/FireworksEvent.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/world/World.h"
#include "tests/Game/app/GameTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using gametest::GameTest;

// A 100 x 50 world of 40-pixel cells seen through an 800 x 600 window, played at double speed.
class FireworksShowTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        engine.videoWidth = 800;
        engine.videoHeight = 600;
        game = PlayingGame();
        world = game->GetWorld();
        world->Create(100, 50);
        world->UpdateView();
        Frustum::ReleaseInstance();
        game->SetGameSpeed(2.0f);
        item = new Item();
        item->name = HashString("rockets");
        item->properties.ParseText(String("fireworks"));
    }
    void TearDown() override
    {
        world->ClearContents();
        DynamicLighting::ReleaseInstance();
        GameTest::TearDown();
    }
    FireworksEntity* Idle(int32_t x, int32_t y)
    {
        auto* launcher =
            dynamic_cast<FireworksEntity*>(world->CreateItemEntity(item.Get(), CellPos{x, y}, nullptr, -1));
        EXPECT_NE(launcher, nullptr);
        launcher->SetState(FireworksEntity::kIdle);
        return launcher;
    }
    int SpeedRefreshes() const { return game->GetHud()->GetRefreshCount("UpdateSpeedIndicator"); }

    Game* game = nullptr;
    World* world = nullptr;
    Ref<Item> item;
};

TEST_F(FireworksShowTest, OneLauncherStartsAtOnceWithTheCameraFiveCellsAboveIt)
{
    FireworksEntity* launcher = Idle(20, 30);
    const int refreshes = SpeedRefreshes();
    FireworksEvent().OnClick();
    EXPECT_EQ(launcher->GetStartTimer(), 0.0f);
    // The view is centred on (20 x 40 + 20, 25 x 40 + 20) with a glide.
    const vec2f& view = world->GetViewSize();
    EXPECT_EQ(world->GetCameraOffset(), vec2f(view.x * 0.5f - 820.0f, view.y * 0.5f - 1020.0f));
    EXPECT_EQ(game->GetCameraAnimation().Count(), 1u);
    EXPECT_EQ(game->GetGameSpeed(), 1.0f);
    EXPECT_EQ(game->GetRequestedSpeed(), 1.0f);
    EXPECT_EQ(SpeedRefreshes(), refreshes + 1);
}

TEST_F(FireworksShowTest, WhileTheCameraMovesTheShowStartsWithoutMovingItOrTheSpeed)
{
    FireworksEntity* launcher = Idle(20, 30);
    world->SetCameraOffset(-400.0f, -200.0f);
    game->GetCameraAnimation().AddAnimation(new AniShake(5.0f, 2.0f, 0.3f, 0));
    const int refreshes = SpeedRefreshes();
    FireworksEvent().OnClick();
    EXPECT_EQ(launcher->GetStartTimer(), 0.0f);
    EXPECT_EQ(world->GetCameraOffset(), vec2f(-400.0f, -200.0f));
    EXPECT_EQ(game->GetCameraAnimation().Count(), 1u);
    EXPECT_EQ(game->GetGameSpeed(), 2.0f);
    EXPECT_EQ(SpeedRefreshes(), refreshes);
}

TEST_F(FireworksShowTest, TheThirtySecondTickOffersAShowOnlyForAnIdleLauncher)
{
    game->OnThirtySecondsTick();
    EXPECT_TRUE(EventsManager::Instance()->GetEvents().empty()) << "no launcher";
    FireworksEntity* launcher = Idle(20, 30);
    game->SetScreenState(Game::kScreenPlay + 1);
    game->OnThirtySecondsTick();
    EXPECT_TRUE(EventsManager::Instance()->GetEvents().empty()) << "not in play";
    game->SetScreenState(Game::kScreenPlay);
    game->OnThirtySecondsTick();
    game->OnThirtySecondsTick();
    ASSERT_EQ(EventsManager::Instance()->GetEvents().size(), 1u) << "the second offer replaces the first";
    EXPECT_EQ(EventsManager::Instance()->GetEvents()[0]->GetKind(), FireworksEvent::kKind);
    // Opening it starts the launcher, which is then no longer idle.
    EXPECT_TRUE(EventsManager::Instance()->OpenNewest(FireworksEvent::kKind));
    EXPECT_EQ(launcher->GetStartTimer(), 0.0f);
    launcher->SetState(FireworksEntity::kAction);
    game->OnThirtySecondsTick();
    ASSERT_EQ(EventsManager::Instance()->GetEvents().size(), 1u) << "no new offer without an idle launcher";
    EXPECT_FALSE(EventsManager::Instance()->GetEvents()[0]->IsActive()) << "the clicked entry waits inactive";
}
} // namespace
