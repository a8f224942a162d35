// The running game object: a fresh game's defaults, the singleton rule, what construction sets up
// and destruction takes down, and its small operations.
#include "Source/Game/buildings/StaticPortalEntity.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/menus/InventoryDialog.h"
#include "Source/Game/net/GameModes.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "framework/engTimerManager.h"
#include "tests/Game/app/GameTestSupport.h"

using gametest::GameTest;

namespace
{
// Two tests walk this list, one lookup per name: once to see that each ticker runs after
// construction, and again to see that none is left after release. A ticker missing from the list
// is checked by neither loop.
constexpr const char* kTickerNames[] = {Game::kOneSecondTicker, Game::kFiveSecondsTicker, Game::kThirtySecondsTicker,
                                        Game::kFifteenSecondsTicker, Game::kMinuteTicker};

// Builds the raw event that engInput takes. The signed id and coordinates are cast to unsigned
// words, so a negative value keeps its bit pattern rather than being clamped.
Tarnex::EngineEvent TouchEvent(uint32_t phase, int32_t id, int32_t x, int32_t y)
{
    Tarnex::EngineEvent e;
    e.words[0] = Tarnex::kEventTouch;
    e.words[2] = phase;
    e.words[3] = static_cast<uint32_t>(id);
    e.words[4] = static_cast<uint32_t>(x);
    e.words[5] = static_cast<uint32_t>(y);
    return e;
}

// Lives at namespace scope, so its value outlasts a test run in the same process. The test that
// uses it sets it to zero first.
int s_minuteEvents = 0;
struct MinuteCounter
{
    void OnMinute() { ++s_minuteEvents; }
};
} // namespace

TEST_F(GameTest, AFreshGameHasItsDefaults)
{
    // The window size has to be set before the first Game::Instance() call, because the world made
    // during construction is expected to carry it.
    engine.videoWidth = 1024;
    engine.videoHeight = 600;
    Game* game = Game::Instance();
    EXPECT_FLOAT_EQ(game->GetMana(), 10.0f);
    EXPECT_FLOAT_EQ(game->GetMaxMana(), 10.0f);
    EXPECT_FLOAT_EQ(game->GetGameSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(game->GetRequestedSpeed(), 1.0f);
    EXPECT_EQ(game->GetScreenState(), 16);
    EXPECT_EQ(game->GetLoadingStep(), -4);
    EXPECT_TRUE(game->IsLoading());
    EXPECT_EQ(game->GetCurrentLevel(), 1);
    EXPECT_EQ(game->GetNetworkMode(), 0);
    EXPECT_EQ(game->GetSiegeMode(), 0);
    EXPECT_FALSE(game->IsPaused());
    EXPECT_TRUE(game->GetInputSwitch());
    EXPECT_EQ(game->GetModifierKeys(), (std::array<uint8_t, 7>{0, 0, 0, 0, 0, 0, 1}));
    // The world is the current world, with an empty grid and the window's size.
    ASSERT_NE(game->GetWorld(), nullptr);
    EXPECT_EQ(CurrentWorld, game->GetWorld());
    EXPECT_EQ(game->GetWorld()->GetWidth(), 0);
    EXPECT_EQ(game->GetWorld()->GetScreenWidth(), 1024);
    EXPECT_EQ(game->GetWorld()->GetScreenHeight(), 600);
    ASSERT_NE(game->GetHud(), nullptr);
    EXPECT_EQ(FastPanelDialog::Current(), game->GetHud());
    ASSERT_NE(game->GetFadeLayout(), nullptr);
    EXPECT_EQ(game->GetCameraAnimation().GetScale(), 1.0f);
    EXPECT_EQ(*game->GetCameraAnimation().GetColor(), (Color4i{255, 255, 255, 255}));
    // A desktop engine makes no touch listener.
    EXPECT_EQ(game->GetInputListener(), nullptr);
}

TEST_F(GameTest, ASecondGameReplacesTheFirst)
{
    Game* first = Game::Instance();
    // A second Instance() call hands back the same object, so it takes the explicit new below to
    // make another game.
    EXPECT_EQ(Game::Instance(), first);
    // The settings window's changes to the modes last until the next game is made.
    GameModes::GetModes()[0].enabled = false;
    // GetOrder() and GetModes() give access to shared static lists, so these edits outlive the
    // first game and are undone only when the next one is constructed.
    GameModes::GetOrder() = {3, 2, 1, 0};
    // The constructor itself registers the new game as the singleton. The test doesn't delete it,
    // as the fixture's teardown releases it, and `first` must not be used from here on.
    Game* second = new Game();
    EXPECT_EQ(Game::Instance(), second);
    EXPECT_EQ(CurrentWorld, second->GetWorld());
    ASSERT_EQ(GameModes::GetModes().size(), 4u);
    EXPECT_TRUE(GameModes::GetModes()[0].enabled);
    EXPECT_EQ(GameModes::GetOrder(), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(GameTest, ConstructionStartsTheTickersAndDestructionRemovesThem)
{
    engTimerManager* timers = engTimerManager::Instance();
    Game::Instance();
    for (const char* name : kTickerNames)
    {
        // Timers are looked up by the hash of their name, not by the text.
        engTimer* timer = timers->Find(HashString(name).Hash());
        ASSERT_NE(timer, nullptr) << name;
        EXPECT_TRUE(timer->IsRunning()) << name;
    }
    // No update has run since construction, so each ticker still has its full period left.
    EXPECT_FLOAT_EQ(timers->Find(HashString(Game::kMinuteTicker).Hash())->GetRemaining(), 60.0f);
    EXPECT_FLOAT_EQ(timers->Find(HashString(Game::kFiveSecondsTicker).Hash())->GetRemaining(), 5.0f);

    MinuteCounter counter;
    // &counter is passed twice: as the object to call, and as the owner under which the listener
    // is later removed.
    AddGlobalEventListener(
        HashString("MinuteTicker"),
        GlobalEventListener{new Container<MinuteCounter, void()>(&counter, &MinuteCounter::OnMinute), &counter});
    s_minuteEvents = 0;
    timers->Update(30.0f);
    // 30 + 30.5 = 60.5 seconds passes the 60 second mark once, so exactly one event is due. The
    // extra half second keeps the result from hanging on an exact float comparison.
    timers->Update(30.5f);
    EXPECT_EQ(s_minuteEvents, 1);

    // The counter stays registered while the game goes, so a tick sent by a leftover timer would
    // still be counted.
    Game::ReleaseInstance();
    // Nothing fires for the dead game, and the next update drops the tickers.
    timers->Update(60.0f);
    EXPECT_EQ(s_minuteEvents, 1);
    for (const char* name : kTickerNames)
        EXPECT_EQ(timers->Find(HashString(name).Hash()), nullptr) << name;
    // The counter is a local, so its listener must go before the function returns. Only EXPECT
    // checks follow the registration, and they don't return early, so this line is reached even
    // when one fails.
    RemoveGlobalEventListeners(&counter);
}

TEST_F(GameTest, DestructionRemovesTheGlobalListenersAndClearsTheWorld)
{
    Game::Instance()->SetNetworkMode(2);
    // The client is made separately from the game and outlives its release, which lets the test
    // look at it after the event is sent.
    HLK_Client::CreateInstance();
    Game::ReleaseInstance();
    EXPECT_EQ(CurrentWorld, nullptr);
    EXPECT_EQ(FastPanelDialog::Current(), nullptr);
    // A connection failure raised now finds no listener of the game.
    SendGlobalEvent(HashString("Hearthlink_ConnectionFailure"));
    EXPECT_FALSE(HLK_Client::Instance()->IsDismissed());
}

TEST_F(GameTest, ATouchDeviceGetsATouchListenerThatLeavesWithTheGame)
{
    // Set before the game exists, because construction decides whether a touch listener is made.
    // The engine belongs to the fixture, so the value doesn't carry over to other tests.
    engine.ints[ENG_DEVICE_CLASS] = 2;
    Game* game = Game::Instance();
    ASSERT_NE(game->GetInputListener(), nullptr);
    // The event goes in through engInput rather than the game, so a touch count of 1 shows that
    // the listener is registered and passes touches on.
    engInput::Instance()->HandleEvent(TouchEvent(Tarnex::kTouchDown, 7, 10, 20));
    EXPECT_EQ(game->GetTouchCount(), 1);
    Game::ReleaseInstance();
    // The listener is gone with the game: a later touch reaches nothing (ASan would see it).
    engInput::Instance()->HandleEvent(TouchEvent(Tarnex::kTouchUp, 7, 10, 20));
}

TEST_F(GameTest, CloseDialogsAboveBottomKeepsOnlyTheFirstDialog)
{
    Game* game = Game::Instance();
    DialogManager* manager = DialogManager::Instance();
    // The HUD is the first dialog.
    ASSERT_EQ(manager->GetDialogs().size(), 1u);
    game->CloseDialogsAboveBottom();
    EXPECT_EQ(manager->GetDialogs().size(), 1u);
    // A dialog joins the manager's list when constructed, so the list is now the HUD, a, b. The
    // cut drops both, though only a is shown. The Ref keeps a alive for the check after it has
    // left the list.
    Ref<Dialog> a(new Dialog(String("a")));
    Ref<Dialog> b(new Dialog(String("b")));
    a->SetShown(true);
    game->CloseDialogsAboveBottom();
    ASSERT_EQ(manager->GetDialogs().size(), 1u);
    EXPECT_EQ(manager->GetDialogs()[0], game->GetHud());
    // Dropped from the list, not closed.
    EXPECT_TRUE(a->IsShown());
    // Empties the list, so the next call has no bottom dialog to keep and must cope with that.
    manager->Truncate(0);
    game->CloseDialogsAboveBottom();
    EXPECT_TRUE(manager->GetDialogs().empty());
}

TEST_F(GameTest, CloseAllDialogsClosesBottomFirstAndGivesTheStatesBack)
{
    Game* game = PlayingGame();
    Ref<Dialog> first(new Dialog(String("first")));
    Ref<Dialog> second(new Dialog(String("second")));
    first->SetShown(true);
    first->SetStateTag(6);
    second->SetShown(true);
    // The tags differ to reveal the order: closing first and then second ends in state 0, while
    // the reverse would end in state 6.
    second->SetStateTag(0);
    game->CloseAllDialogs();
    EXPECT_FALSE(first->IsShown());
    EXPECT_FALSE(second->IsShown());
    // The last dialog closed gives its state back.
    EXPECT_EQ(game->GetScreenState(), 0);
}

TEST_F(GameTest, FindStaticPortalAtAsksNoPortalOutsideTheGrid)
{
    Game* game = Game::Instance();
    game->GetWorld()->Create(10, 8);
    // The portals are never handed to the game, yet the lookup finds them, so constructing one is
    // enough to register it.
    StaticPortalEntity far(vec2i(6, 4));
    StaticPortalEntity near(vec2i(2, 2));
    // A running total shared by the portals. Comparing it before and after shows that cells
    // outside the grid are turned down before any portal is asked. On a 10 by 8 grid the four
    // cells each lie one step past a different edge.
    const int tests = StaticPortalEntity::GetAreaTests();
    for (CellPos outside : {CellPos{-1, 2}, CellPos{2, -1}, CellPos{10, 2}, CellPos{2, 8}})
        EXPECT_EQ(game->FindStaticPortalAt(outside), nullptr) << outside.x << "," << outside.y;
    EXPECT_EQ(StaticPortalEntity::GetAreaTests(), tests);
    EXPECT_EQ(game->FindStaticPortalAt(CellPos{2, 2}), &near);
    EXPECT_EQ(game->FindStaticPortalAt(CellPos{6, 4}), &far);
    EXPECT_EQ(game->FindStaticPortalAt(CellPos{5, 1}), nullptr);
}

TEST_F(GameTest, CanActAtCellByNetworkMode)
{
    Game* game = Game::Instance();
    World* world = game->GetWorld();
    world->Create(4, 4);
    // Cell (1,1) belongs to player 3, made the local player below, while (2,2) is given no owner.
    // Outside network play that difference is ignored.
    world->SetCellPlayer(1, 1, 3);
    NetworkHelper::SetLocalPlayerIndex(3);
    EXPECT_TRUE(game->CanActAtCell(CellPos{2, 2}));
    game->SetNetworkMode(1);
    EXPECT_TRUE(game->CanActAtCell(CellPos{2, 2})); // no lobby: not networked
    // With a lobby in the game state, mode 1 counts as networked, and from then on cell ownership
    // decides.
    Lobby::CreateInstance()->SetConnectionState(Lobby::kStateInGame);
    EXPECT_FALSE(game->CanActAtCell(CellPos{2, 2}));
    EXPECT_TRUE(game->CanActAtCell(CellPos{1, 1}));
    game->SetNetworkMode(2);
    EXPECT_FALSE(game->CanActAtCell(CellPos{2, 2}));
    EXPECT_TRUE(game->CanActAtCell(CellPos{1, 1}));
}

TEST_F(GameTest, StopAmbientSoundsFadesThemOut)
{
    Game* game = Game::Instance();
    gametest::UseTestSounds();
    Ref<SoundInstance> day = Sounds::Instance()->Play(String("day_gameplay"), vec2f(), vec2f());
    ASSERT_TRUE(day);
    // The game gets the sound in slot 0, and the test's own Ref keeps it alive once that slot is
    // emptied. Slot 1 stays empty, so stopping must cope with an unused slot.
    game->SetAmbientSound(0, day.Get());
    game->StopAmbientSounds();
    EXPECT_EQ(day->GetState(), SoundInstance::kFadingOut);
    EXPECT_FLOAT_EQ(day->GetFadeTime(), 5.0f);
    EXPECT_FALSE(game->GetAmbientSounds()[0]);
    EXPECT_FALSE(game->GetAmbientSounds()[1]);
}

TEST_F(GameTest, ResetInventorySelectionForgetsThePage)
{
    Game* game = Game::Instance();
    // The page is static state, so it is set to something other than -1 to make the reset visible.
    InventoryDialog::SetRememberedPage(4);
    Profile::Instance()->SetFlagByte(0);
    game->ResetInventorySelection();
    EXPECT_EQ(InventoryDialog::GetRememberedPage(), -1);
    EXPECT_EQ(Profile::Instance()->GetFlagByte(), 1);
}

TEST_F(GameTest, TypedTextReachesTheShownDialogsTopDown)
{
    // Logs the dialog's name with the character, so one list records both who got the text and in
    // which order. The log is declared before the dialogs and so outlives them.
    struct Typist : Dialog
    {
        explicit Typist(std::vector<std::string>* log, const char* name) : Dialog(String(name)), m_log(log) {}
        void OnTextInput(int32_t character) override { m_log->push_back(GetLayoutName() + ":" + char(character)); }
        std::vector<std::string>* m_log;
    };
    Game* game = Game::Instance();
    std::vector<std::string> log;
    Ref<Dialog> lower(new Typist(&log, "lower"));
    Ref<Dialog> hidden(new Typist(&log, "hidden"));
    Ref<Dialog> upper(new Typist(&log, "upper"));
    lower->SetShown(true);
    upper->SetShown(true);
    // Upper comes first as the last one made, and it doesn't keep the character from lower. The
    // dialog between them was never shown and is skipped.
    game->OnTextInput('k');
    EXPECT_EQ(log, (std::vector<std::string>{"upper:k", "lower:k"}));
}

TEST_F(GameTest, PointerSamplesKeepTheLastTenAndAverageThem)
{
    Game* game = Game::Instance();
    // With no samples the average is zero rather than a division by zero.
    EXPECT_EQ(game->AveragePointerSample(), vec2f(0.0f, 0.0f));
    for (int i = 1; i <= 11; ++i)
        game->AddPointerSample(vec2f(static_cast<float>(i), -2.0f));
    ASSERT_EQ(game->GetPointerSamples().size(), 10u);
    EXPECT_EQ(game->GetPointerSamples().front(), vec2f(2.0f, -2.0f));
    // Of the eleven samples, the first is pushed out, leaving x from 2 to 11: 65 / 10 = 6.5.
    EXPECT_EQ(game->AveragePointerSample(), vec2f(6.5f, -2.0f));
}

TEST(GameHelpers, VectorAngleAndIdsAndRecipeIndices)
{
    EXPECT_FLOAT_EQ(VectorAngle(vec2i(1, 0), vec2i(0, 1)), 1.5707964f);
    // Vectors of different length but equal direction give zero, so length has no effect on the
    // angle.
    EXPECT_FLOAT_EQ(VectorAngle(vec2i(3, 0), vec2i(5, 0)), 0.0f);
    EXPECT_FLOAT_EQ(VectorAngle(vec2i(1, 1), vec2i(-1, -1)), 3.1415927f);
    EXPECT_TRUE(IsEmptyId(0));
    // Only the upper 32 bits are set here, so a check that cut the id down to 32 bits would
    // wrongly call it empty.
    EXPECT_FALSE(IsEmptyId(1ull << 32));
    EXPECT_FALSE(IsEmptyId(1));
    std::vector<Recipe> recipes(3);
    EXPECT_FALSE(IsValidRecipeIndex(recipes, -1));
    EXPECT_TRUE(IsValidRecipeIndex(recipes, 0));
    EXPECT_TRUE(IsValidRecipeIndex(recipes, 2));
    EXPECT_FALSE(IsValidRecipeIndex(recipes, 3));
}
