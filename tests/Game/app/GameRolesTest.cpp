// The running game's role tests, camera glides, touch gestures, HUD notifications, ticker events
// and the reaction to a lost connection.
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/menus/ShopDialog.h"
#include "Source/Game/quests/Seasons.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "tests/Game/app/GameTestSupport.h"

#include <cmath>

using gametest::GameTest;

namespace
{
// Picks what SetUpRoles does with the Lobby singleton. None creates no lobby at all, while each
// other value creates one and then sets its connection state, its owner flag and its dismissed
// flag. Together with ClientSetup and the server flags it makes up one row of the role table,
// which runs through SetUpRoles into the five role questions asked of Game.
enum class LobbySetup
{
    None,
    Running,
    RunningOwner,
    Waiting,
    Dismissed,
};
// The same choice for the HLK_Client singleton: None creates none, Plain creates one with both
// flags off, and the other two switch on exactly one flag.
enum class ClientSetup
{
    None,
    Plain,
    WithLobby,
    Dismissed,
};

// One row of the role table. The field serverDismissed counts only when server is true, and
// expected must keep the order in which the test fills its array of answers.
struct RoleCase
{
    const char* what;
    int32_t mode;
    LobbySetup lobby;
    ClientSetup client;
    bool server;
    bool serverDismissed;
    // IsNetworkGame, IsNetworkPeerWithoutLobby, IsNetworkPeerWithLobby, HasOlderLobby,
    // HasNetworkServer.
    std::array<bool, 5> expected;
};

// Builds the singletons that a row asks for and touches no others. It doesn't remove existing
// ones, so the caller has to release the singletons of the row before.
void SetUpRoles(Game* game, const RoleCase& c)
{
    game->SetNetworkMode(c.mode);
    if (c.lobby != LobbySetup::None)
    {
        Lobby* lobby = Lobby::CreateInstance();
        // A dismissed lobby gets the in-game state too, so its row differs from the running peer's
        // row by the dismissed flag alone.
        lobby->SetConnectionState(c.lobby == LobbySetup::Waiting ? 2 : Lobby::kStateInGame);
        lobby->SetWorldOwner(c.lobby == LobbySetup::RunningOwner);
        lobby->SetDismissed(c.lobby == LobbySetup::Dismissed);
    }
    if (c.client != ClientSetup::None)
    {
        HLK_Client* client = HLK_Client::CreateInstance();
        client->SetHasLobby(c.client == ClientSetup::WithLobby);
        client->SetDismissed(c.client == ClientSetup::Dismissed);
    }
    if (c.server)
        HLK_Server::CreateInstance()->SetDismissed(c.serverDismissed);
}
} // namespace

// Mode 1 takes its answers from the lobby, mode 2 from the client and the server. The rows also
// hold the uneven cases: a waiting lobby exists but is no network game yet, and mode 2 stays a
// network game even when its client and server are both dismissed.
TEST_F(GameTest, TheRoleTestsForEveryNetworkRole)
{
    // clang-format off
    const RoleCase cases[] = {
        {"single play", 0, LobbySetup::None, ClientSetup::None, false, false, {false, false, false, false, false}},
        {"older layer, joined peer", 1, LobbySetup::Running, ClientSetup::None, false, false, {true, true, false, true, false}},
        {"older layer, world owner", 1, LobbySetup::RunningOwner, ClientSetup::None, false, false, {true, false, true, true, false}},
        {"older layer, waiting room", 1, LobbySetup::Waiting, ClientSetup::None, false, false, {false, false, false, true, false}},
        {"older layer, lobby given up", 1, LobbySetup::Dismissed, ClientSetup::None, false, false, {false, false, false, false, false}},
        {"second layer, joined client", 2, LobbySetup::None, ClientSetup::Plain, false, false, {true, true, false, false, false}},
        {"second layer, host", 2, LobbySetup::None, ClientSetup::WithLobby, true, false, {true, false, true, false, true}},
        {"second layer, all given up", 2, LobbySetup::None, ClientSetup::Dismissed, true, true, {true, false, false, false, false}},
    };
    // clang-format on
    for (const RoleCase& c : cases)
    {
        // Without this a lobby, client or server made for one row would still exist in the next.
        // The Game is fetched only afterwards, because the release ends the old one.
        gametest::ReleaseGameSingletons();
        Game* game = Game::Instance();
        SetUpRoles(game, c);
        const std::array<bool, 5> actual{game->IsNetworkGame(), game->IsNetworkPeerWithoutLobby(),
                                         game->IsNetworkPeerWithLobby(), game->HasOlderLobby(),
                                         game->HasNetworkServer()};
        EXPECT_EQ(actual, c.expected) << c.what;
        EXPECT_FALSE(game->IsBiome()) << c.what;
        EXPECT_FALSE(game->IsTouchDevice()) << c.what;
    }
}

TEST_F(GameTest, BiomeTouchAndHeldInputTests)
{
    Game* game = Game::Instance();
    // Makes the level configuration exist, so that the biome question is asked with one present.
    LevelConfig::Instance();
    EXPECT_FALSE(game->IsBiome());
    // The class changes after the game was made, so the answer has to follow the engine's present
    // value.
    engine.ints[ENG_DEVICE_CLASS] = 2;
    EXPECT_TRUE(game->IsTouchDevice());
    engine.ints[ENG_DEVICE_CLASS] = 0;
    EXPECT_FALSE(game->IsWorldInputHeld());
    game->SetPaused(true);
    EXPECT_TRUE(game->IsWorldInputHeld());
    // The pause is taken back first, so that the next held input can only come from the blocking
    // flag.
    game->SetPaused(false);
    game->SetBlockInput(true);
    EXPECT_TRUE(game->IsWorldInputHeld());
    EXPECT_FALSE(game->HasInventoryDialog());
}

// The camera offset is the negated world point in the view's top left corner. To centre a point P
// at zoom 1 the offset becomes (400 - P.x, 300 - P.y), held within -3200 to 0 across and -1400 to
// 0 down. The numbers in the camera tests follow from this.
class CameraTest : public GameTest
{
protected:
    // A 100 x 50 world of 40-pixel cells seen through an 800 x 600 window at zoom 1.
    Game* MakeGame()
    {
        // The window size is set before the game is made and before UpdateView runs, so that both
        // find 800 x 600.
        engine.videoWidth = 800;
        engine.videoHeight = 600;
        Game* game = PlayingGame();
        World* world = game->GetWorld();
        world->Create(100, 50);
        world->UpdateView();
        // Drops the frustum, so that the next one is made after the window size and the world's
        // size are known.
        Frustum::ReleaseInstance();
        return game;
    }
};

TEST_F(CameraTest, AVisiblePointWithoutForceChangesNothing)
{
    Game* game = MakeGame();
    World* world = game->GetWorld();
    // At this offset the view covers x from 400 to 1200 and y from 200 to 800, so the point (700,
    // 500) lies inside it.
    world->SetCameraOffset(-400.0f, -200.0f);
    game->ScrollCameraTo(vec2f(700.0f, 500.0f), false);
    EXPECT_EQ(world->GetCameraOffset(), vec2f(-400.0f, -200.0f));
    EXPECT_EQ(game->GetCameraAnimation().Count(), 0u);
}

TEST_F(CameraTest, ForceRecentresWithAGlideEvenWithoutAMove)
{
    Game* game = MakeGame();
    World* world = game->GetWorld();
    world->SetCameraOffset(-400.0f, -200.0f);
    // The point already in the middle: the offset stays, a glide from (0, 0) to (0, 0) is added.
    game->ScrollCameraTo(vec2f(800.0f, 500.0f), true);
    EXPECT_EQ(world->GetCameraOffset(), vec2f(-400.0f, -200.0f));
    ASSERT_EQ(game->GetCameraAnimation().Count(), 1u);
    EXPECT_EQ(game->GetCameraAnimation().GetPosition(), vec2f(0.0f, 0.0f));

    // A far point: the view jumps there and the glide starts from the difference.
    game->ScrollCameraTo(vec2f(2000.0f, 1000.0f), false);
    // Centring gives 400 - 2000 = -1600 and 300 - 1000 = -700. The glide starts at the old offset
    // minus the new one, -400 + 1600 = 1200 and -200 + 700 = 500, so the picture seems to stand
    // still at first and then slides to the new place.
    EXPECT_EQ(world->GetCameraOffset(), vec2f(-1600.0f, -700.0f));
    EXPECT_EQ(game->GetCameraAnimation().GetPosition(), vec2f(1200.0f, 500.0f));
    // After 0.2 s the glide has arrived and left the container.
    game->GetCameraAnimation().UpdateAnimations(0.1f);
    const vec2f halfway = game->GetCameraAnimation().GetPosition();
    // Half of the 0.2 s has passed. The glide follows a quarter sine wave, so 1 - sin(45 degrees),
    // about 0.293, of the way is left: roughly 351 of 1200 pixels, less than the half that an even
    // speed would leave.
    EXPECT_NEAR(halfway.x, 1200.0f * (1.0f - std::sin(3.14159265f / 4.0f)), 0.01f);
    game->GetCameraAnimation().UpdateAnimations(0.1f);
    // This step adds no time. It gives the container one more pass in which a glide that has ended
    // can be taken out.
    game->GetCameraAnimation().UpdateAnimations(0.0f);
    EXPECT_EQ(game->GetCameraAnimation().GetPosition(), vec2f(0.0f, 0.0f));
    EXPECT_FALSE(game->GetCameraAnimation().IsAnyPlaying());
}

TEST_F(CameraTest, APointNearTheEdgeIsClampedAndTheGlideStartsFromTheClampedMove)
{
    Game* game = MakeGame();
    World* world = game->GetWorld();
    world->SetCameraOffset(-1000.0f, -600.0f);
    game->ScrollCameraTo(vec2f(10.0f, 10.0f), false);
    EXPECT_EQ(world->GetCameraOffset(), vec2f(0.0f, 0.0f));
    // Centring (10, 10) would need the offset (390, 290), which is clamped to (0, 0). The glide is
    // the old offset minus the clamped one. Taken from the unclamped target it would start at
    // (-1390, -890) and the picture would jump.
    EXPECT_EQ(game->GetCameraAnimation().GetPosition(), vec2f(-1000.0f, -600.0f));
    // The far corner: 100 x 40 - 800 and 50 x 40 - 600.
    game->ScrollCameraToCell(CellPos{99, 49}, false);
    // The cell begins at pixel (3960, 1960). Centring even that corner would ask for (-3560,
    // -1660), beyond the last offset that still fills the window.
    EXPECT_EQ(world->GetCameraOffset(), vec2f(-3200.0f, -1400.0f));
}

TEST_F(CameraTest, AVisibleCellWithoutForceChangesNothing)
{
    Game* game = MakeGame();
    // The cell covers the pixels from 120 to 160 both ways, which the view shows from the start.
    game->ScrollCameraToCell(CellPos{3, 3}, false);
    EXPECT_EQ(game->GetCameraAnimation().Count(), 0u);
    game->ScrollCameraToCell(CellPos{3, 3}, true);
    EXPECT_EQ(game->GetCameraAnimation().Count(), 1u);
}

// Drives the game's input listener directly with made-up fingers. TouchGame must run before the
// first Touch, and again after each release of the singletons, because m_listener points into the
// game that was released.
class TouchTest : public CameraTest
{
protected:
    Game* TouchGame()
    {
        // Set before the game is made, so that the game is a touch device from its start.
        engine.ints[ENG_DEVICE_CLASS] = 2;
        Game* game = MakeGame();
        m_listener = game->GetInputListener();
        // EXPECT is used because an ASSERT macro returns without a value, which doesn't compile in
        // a function that returns a pointer.
        EXPECT_NE(m_listener, nullptr);
        return game;
    }
    // Phase 0 puts a finger down, 1 moves it and 2 lifts it. OnEvent takes the id before the
    // phase, the other way round from this helper.
    void Touch(int32_t phase, int32_t id, int32_t x, int32_t y) { m_listener->OnEvent(id, phase, x, y); }
    Game::InputListener* m_listener = nullptr;
};

TEST_F(TouchTest, PinchZoomFollowsTheFingersWithinItsLimits)
{
    Game* game = TouchGame();
    Scale* scale = Scale::Instance();
    scale->SetZoomEntry(5, 0.5f);
    Touch(0, 1, 300, 300);
    Touch(0, 2, 400, 300);
    EXPECT_EQ(game->GetTouchCount(), 2);
    // Twice as far apart: the live zoom doubles and becomes the current one.
    Touch(1, 2, 500, 300);
    EXPECT_EQ(scale->GetIndex(), 5);
    // The distance grows from 100 to 200 pixels, so the zoom goes from 0.5 to 0.5 x 2 = 1.0.
    EXPECT_FLOAT_EQ(scale->GetZoomEntry(5), 1.0f);
    EXPECT_TRUE(game->IsInputBlocked());
    // Six times as far: capped at 1.8.
    Touch(1, 2, 1500, 300);
    // From 200 to 1200 pixels the factor is 6, which would give 6.0 without the cap.
    EXPECT_FLOAT_EQ(scale->GetZoomEntry(5), 1.8f);
    // Drawn together: stops at 0.3.
    Touch(1, 2, 301, 300);
    // From 1200 pixels to 1 the zoom would fall to 1.8 / 1200, far below the lower limit.
    EXPECT_FLOAT_EQ(scale->GetZoomEntry(5), 0.3f);
    // The second finger onto the first: its previous point now equals the first finger's, so the
    // next step has no distance before it and is skipped (it would otherwise jump to 1.8).
    Touch(1, 2, 300, 300);
    Touch(1, 2, 310, 300);
    EXPECT_FLOAT_EQ(scale->GetZoomEntry(5), 0.3f);
}

TEST_F(TouchTest, PinchKeepsTheWorldPointUnderTheMidpoint)
{
    Game* game = TouchGame();
    World* world = game->GetWorld();
    Scale::Instance()->SetZoomEntry(5, 1.0f);
    world->SetCameraOffset(-400.0f, -200.0f);
    Touch(0, 1, 300, 300);
    Touch(0, 2, 500, 300);
    Touch(1, 2, 600, 300); // 200 -> 300 apart: zoom 1.5, midpoint (450, 300)
    EXPECT_FLOAT_EQ(Scale::Instance()->GetZoomEntry(5), 1.5f);
    // The world point under the midpoint is midpoint / zoom - offset. Before the pinch that is 450
    // + 400 = 850. Afterwards the offset is -550 and 450 / 1.5 + 550 is 850 again. Down the screen
    // the point stays at 500 in the same way.
    EXPECT_NEAR(world->GetCameraOffset().x, -400.0f - 450.0f + 450.0f / 1.5f, 0.001f);
    EXPECT_NEAR(world->GetCameraOffset().y, -200.0f - 300.0f + 300.0f / 1.5f, 0.001f);
}

TEST_F(TouchTest, OneFingerAndDialogsAndLoadingOnlyKeepRecords)
{
    Game* game = TouchGame();
    const float zoom = Scale::Instance()->GetZoomEntry(5);
    Touch(0, 1, 100, 100);
    // A single finger's move updates its record but neither scrolls nor zooms, as the checks below
    // show.
    Touch(1, 1, 180, 100);
    ASSERT_EQ(m_listener->GetTouches().size(), 1u);
    EXPECT_EQ(m_listener->GetTouches()[0].current, vec2i(180, 100));
    EXPECT_EQ(game->GetWorld()->GetPendingScroll(), vec2f(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(Scale::Instance()->GetZoomEntry(5), zoom);
    // A dialog holds the screen: the move changes nothing, not even the record.
    game->SetScreenState(Game::kScreenDiary);
    Touch(1, 1, 250, 100);
    EXPECT_EQ(m_listener->GetTouches()[0].current, vec2i(180, 100));
    // Back to play before loading is switched on, so that loading alone is what stops the next
    // move.
    game->SetScreenState(Game::kScreenPlay);
    game->SetLoading(true);
    Touch(1, 1, 250, 100);
    EXPECT_EQ(m_listener->GetTouches()[0].current, vec2i(180, 100));
}

TEST_F(TouchTest, TwoFingersMovingAlikeScrollAndFeedTheFling)
{
    Game* game = TouchGame();
    GameSettings::SetTwoTouchScroll(true);
    World* world = game->GetWorld();
    // The test sets the engine's clock by hand, because the fling's speed depends on the time
    // between two scroll steps.
    engine.totalTime = 1.0f;
    Touch(0, 1, 100, 100);
    Touch(0, 2, 200, 100);
    // Only one finger has moved: nothing yet.
    Touch(1, 1, 110, 100);
    EXPECT_EQ(world->GetPendingScroll(), vec2f(0.0f, 0.0f));
    // Both moved the same way: scroll by the first finger's step.
    engine.totalTime = 1.5f;
    Touch(1, 2, 210, 100);
    EXPECT_EQ(m_listener->GetScrollMode(), 1);
    // The first finger went from 100 to 110. The two fingers' steps are not added up, so the
    // scroll is 10 pixels and not 20.
    EXPECT_EQ(world->GetPendingScroll(), vec2f(10.0f, 0.0f));
    EXPECT_TRUE(game->IsInputBlocked());
    EXPECT_FLOAT_EQ(game->GetLastPanTime(), 1.5f);
    // The first scroll step has no earlier one to measure its time from, so it gives no speed yet.
    EXPECT_FALSE(game->IsFlingActive());
    // The next step 0.5 s later gives a sample of 20 pixels per second.
    engine.totalTime = 2.0f;
    Touch(1, 1, 120, 100);
    Touch(1, 2, 220, 100);
    // The pending scroll adds up: 10 pixels from the first pair of moves and 10 from this one. A
    // pair of moves scrolls once, not once for each finger.
    EXPECT_EQ(world->GetPendingScroll(), vec2f(20.0f, 0.0f));
    EXPECT_TRUE(game->IsFlingActive());
    // 10 pixels in the 0.5 s since the last pan make 20 pixels per second.
    EXPECT_EQ(game->GetFlingVelocity(), vec2f(20.0f, 0.0f));
    // Releasing one finger where the other rests elsewhere keeps the fling.
    Touch(2, 2, 220, 100);
    // The active flag and the velocity are separate: lifting the finger clears the flag, while the
    // speed that was gathered remains.
    EXPECT_FALSE(game->IsFlingActive());
    EXPECT_EQ(game->GetFlingVelocity(), vec2f(20.0f, 0.0f));
    EXPECT_EQ(m_listener->GetScrollMode(), 0);
    EXPECT_FALSE(game->GetInputSwitch());
    EXPECT_EQ(game->GetTouchCount(), 1);
}

TEST_F(TouchTest, AStartedScrollHoldsUpToTheWiderAngle)
{
    TouchGame();
    GameSettings::SetTwoTouchScroll(true);
    // Each case moves both fingers by a step whose angle between them is given; the listener
    // first scrolls (angle 0), then sees the case's angle.
    struct Case
    {
        float angle;
        uint8_t mode;
    } cases[] = {{0.3f, 1}, {0.6f, 1}, {0.9f, 0}};
    for (const Case& c : cases)
    {
        // Each case needs a listener that isn't scrolling yet, so the singletons are made anew,
        // and the listener pointer and the scroll setting are renewed with them.
        gametest::ReleaseGameSingletons();
        TouchGame();
        GameSettings::SetTwoTouchScroll(true);
        Touch(0, 1, 500, 500);
        Touch(0, 2, 700, 500);
        // Both fingers move 10 pixels to the left, an angle of 0, which starts the scroll that the
        // case then tries to hold.
        Touch(1, 1, 490, 500);
        Touch(1, 2, 690, 500);
        ASSERT_EQ(m_listener->GetScrollMode(), 1);
        // The first finger moves left by 100, the second by 100 turned by the angle.
        Touch(1, 1, 390, 500);
        // Touch points are whole pixels, so the turned step is rounded: for 0.6 it is 83 left and
        // 56 up, an angle of about 0.593. The tested angles must therefore keep some distance from
        // the listener's limits.
        Touch(1, 2, 690 - static_cast<int32_t>(std::lround(100.0 * std::cos(c.angle))),
              500 - static_cast<int32_t>(std::lround(100.0 * std::sin(c.angle))));
        EXPECT_EQ(m_listener->GetScrollMode(), c.mode) << c.angle;
    }
    // A pair that starts at 0.6 does not begin to scroll.
    gametest::ReleaseGameSingletons();
    TouchGame();
    GameSettings::SetTwoTouchScroll(true);
    Touch(0, 1, 500, 500);
    Touch(0, 2, 700, 500);
    Touch(1, 1, 400, 500);
    Touch(1, 2, 700 - static_cast<int32_t>(std::lround(100.0 * std::cos(0.6))),
          500 - static_cast<int32_t>(std::lround(100.0 * std::sin(0.6))));
    // This is the angle that the running scroll above survived.
    EXPECT_EQ(m_listener->GetScrollMode(), 0);
}

TEST_F(TouchTest, ReleasingWhereTheOtherFingerRestsDropsTheFling)
{
    Game* game = TouchGame();
    GameSettings::SetTwoTouchScroll(true);
    engine.totalTime = 1.0f;
    Touch(0, 1, 100, 100);
    Touch(0, 2, 200, 100);
    // The first round only starts the scroll. The later ones, 0.5 s apart, give the speed samples
    // that the release has to drop.
    for (int step = 1; step <= 3; ++step)
    {
        engine.totalTime += 0.5f;
        Touch(1, 1, 100 + 10 * step, 100);
        Touch(1, 2, 200 + 10 * step, 100);
    }
    // Checked first, since an empty sample list after the release proves nothing unless there were
    // samples before it.
    ASSERT_TRUE(game->IsFlingActive());
    ASSERT_FALSE(game->GetPointerSamples().empty());
    // The first finger rests at (130, 100); the second is lifted at that very point.
    Touch(2, 2, 130, 100);
    // Unlike a release away from the other finger, which keeps the velocity, this one clears the
    // samples and the velocity as well as the active flag.
    EXPECT_TRUE(game->GetPointerSamples().empty());
    EXPECT_EQ(game->GetFlingVelocity(), vec2f(0.0f, 0.0f));
    EXPECT_FALSE(game->IsFlingActive());
}

// A notification goes into the manager's queue and reaches the HUD only when Update has used up
// its delay. The HUD counts its refreshes by name, and the tests read those counts. Flush passes
// 10 s at once, well beyond the 2 s that the dwarf list waits.
class NotifyTest : public GameTest
{
protected:
    // Fires everything queued.
    void Flush() { NotifyManager::Instance()->Update(10.0f); }
};

TEST_F(NotifyTest, TheNotificationsPostTheirHudRefreshes)
{
    Game* game = Game::Instance();
    FastPanelDialog* hud = game->GetHud();
    game->NotifyDwarfListChanged();
    game->NotifyDwarfListChanged(); // replaces the queued one
    ASSERT_EQ(NotifyManager::Instance()->GetQueue().size(), 1u);
    EXPECT_FLOAT_EQ(NotifyManager::Instance()->GetQueue()[0]->GetDelay(), 2.0f);
    NotifyManager::Instance()->Update(1.5f);
    EXPECT_EQ(hud->GetRefreshCount("UpdateDwarfList"), 0);
    // 1.5 s and 0.5 s make exactly the delay of 2 s, and the item fires at that moment, not on a
    // later update.
    NotifyManager::Instance()->Update(0.5f);
    EXPECT_EQ(hud->GetRefreshCount("UpdateDwarfList"), 1);

    // The population item is queued between the two quest items, so merging must find an equal
    // item anywhere in the queue and not only at its end.
    game->NotifyQuestCountChanged();
    game->NotifyPopulationChanged();
    game->NotifyQuestCountChanged(); // merged into the queued one
    Flush();
    EXPECT_EQ(hud->GetRefreshCount("UpdateQuestCount"), 1);
    EXPECT_EQ(hud->GetRefreshCount("UpdatePopulation"), 1);
}

TEST_F(NotifyTest, MoneyPostsASecondItemOnlyWithAShop)
{
    Game* game = Game::Instance();
    game->NotifyMoneyChanged();
    EXPECT_EQ(NotifyManager::Instance()->GetQueue().size(), 1u);
    Flush();
    // The reference keeps the dialog alive until its own refresh count is read at the end.
    Ref<ShopDialog> shop(new ShopDialog());
    game->SetDialog(Game::kSlotShop, shop.Get());
    game->NotifyMoneyChanged();
    EXPECT_EQ(NotifyManager::Instance()->GetQueue().size(), 2u);
    Flush();
    // The HUD's count covers both calls, the shop's only the second, because no shop was set at
    // the first.
    EXPECT_EQ(game->GetHud()->GetRefreshCount("UpdateMoney"), 2);
    EXPECT_EQ(shop->GetMoneyRefreshes(), 1);
}

TEST_F(NotifyTest, TheIconsOfADwarfTheHudDoesNotShowPostNothing)
{
    Game* game = Game::Instance();
    Worker shown;
    Worker other;
    game->GetHud()->SelectCharacter(&shown);
    game->NotifyCharHIcons(&other);
    game->NotifyCharFIcons(&other);
    // A null dwarf is no match for the selected one, so it posts nothing either.
    game->NotifyCharHIcons(nullptr);
    EXPECT_TRUE(NotifyManager::Instance()->GetQueue().empty());
    game->NotifyCharHIcons(&shown);
    game->NotifyCharFIcons(&shown);
    Flush();
    EXPECT_EQ(game->GetHud()->GetRefreshCount("UpdateCharHIcons"), 1);
    EXPECT_EQ(game->GetHud()->GetRefreshCount("UpdateCharFIcons"), 1);
}

TEST_F(GameTest, TheTickersSendTheirGlobalEvents)
{
    struct Counter
    {
        std::vector<std::string> events;
        void Five() { events.push_back("five"); }
        void Fifteen() { events.push_back("fifteen"); }
        void Minute() { events.push_back("minute"); }
    } counter;
    // Each method is wrapped in a Container and registered under the hash of its event's name. The
    // counter's address goes along as the owner, by which all three listeners are removed again.
    for (auto [name, method] :
         {std::pair{"FiveSecondsTicker", &Counter::Five}, std::pair{"FifteenSecondsTicker", &Counter::Fifteen},
          std::pair{"MinuteTicker", &Counter::Minute}})
        AddGlobalEventListener(HashString(name),
                               GlobalEventListener{new Container<Counter, void()>(&counter, method), &counter});
    Game* game = Game::Instance();
    game->OnFiveSecondsTick();
    game->OnFifteenSecondsTick();
    game->OnMinuteTick();
    // Comparing the whole list shows that each tick sent its own event once and neither of the
    // others.
    EXPECT_EQ(counter.events, (std::vector<std::string>{"five", "fifteen", "minute"}));
    // The counter lives on this test's stack. Listeners left registered would call into it after
    // the test has returned.
    RemoveGlobalEventListeners(&counter);
}

TEST_F(GameTest, AConnectionFailureLeavesTheNetworkGame)
{
    Game* game = PlayingGame();
    game->SetNetworkMode(2);
    HLK_Client* client = HLK_Client::CreateInstance();
    // Switched off beforehand, so that the 1 checked below can only come from leaving the network
    // game.
    game->GetHud()->m_dragEnabled = 0;
    Ref<Dialog> extra(new Dialog(String("extra")));
    // The failure arrives as a global event and not as a direct call, so the test also covers the
    // game's own registration for it.
    SendGlobalEvent(HashString("Hearthlink_ConnectionFailure"));
    EXPECT_TRUE(client->IsDismissed());
    EXPECT_EQ(game->GetNetworkMode(), 0);
    EXPECT_EQ(game->GetHud()->GetRefreshCount("UpdateExpBars"), 1);
    EXPECT_EQ(game->GetHud()->m_dragEnabled, 1);
    // The dialogs above the HUD went; the start menu opened over the world.
    ASSERT_EQ(DialogManager::Instance()->GetDialogs().size(), 2u);
    // The HUD keeps its place at the bottom of the list although it is no longer shown. The second
    // entry is the start menu.
    EXPECT_EQ(DialogManager::Instance()->GetDialogs()[0], game->GetHud());
    EXPECT_EQ(game->GetScreenState(), Game::kScreenStartDialog);
    EXPECT_FALSE(game->GetHud()->IsShown());
}

// The client is dismissed here too, but nothing else follows: the network mode, the statistics
// screen and the window requests stay as they were.
TEST_F(GameTest, AConnectionFailureUnderTheEndStatisticsKeepsThem)
{
    Game* game = PlayingGame();
    game->SetNetworkMode(2);
    HLK_Client* client = HLK_Client::CreateInstance();
    game->SetScreenState(Game::kScreenNetworkEndStatistics);
    game->LeaveNetworkGame();
    EXPECT_TRUE(client->IsDismissed());
    EXPECT_EQ(game->GetNetworkMode(), 2);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenNetworkEndStatistics);
    EXPECT_TRUE(game->GetWindowRequests().empty());
}

TEST_F(GameTest, ScreenEffectsAreSetUpOnce)
{
    Game* game = Game::Instance();
    // The layer is disabled first, so that the check below shows the set-up switching it on.
    Render::Instance()->SetLayerDisabled(14, true);
    game->SetupScreenEffects();
    EXPECT_FALSE(Render::Instance()->IsLayerDisabled(14));
    EXPECT_EQ(Messager::Instance()->GetCategoryMask(), 16);
    EXPECT_EQ(game->GetHud()->GetCharTimer(), -1);
    EXPECT_EQ(game->GetHud()->GetRefreshCount("UpdateLevelView"), 1);
    // No skeleton catalogue yet: no flyer.
    EXPECT_FALSE(game->GetSkeletonOverlay().entity);
}

// The dates run from 29 October to 4 November, both included, and the rows test the day on either
// side of each end. Outside them a 13th counts only with weekday 5: 13 March is true with 5 and
// false with 4, and the 12th is false even with 5.
TEST(Seasons, HalloweenDates)
{
    struct Case
    {
        int month, day, weekday;
        bool expected;
    } cases[] = {{10, 28, 2, false}, {10, 29, 3, true}, {10, 31, 5, true}, {11, 4, 2, true},
                 {11, 5, 3, false},  {3, 13, 5, true},  {3, 13, 4, false}, {6, 12, 5, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsHalloweenDate(c.month, c.day, c.weekday), c.expected)
            << c.month << "/" << c.day << " " << c.weekday;
}
