// The full world update: every manager once a frame in its fixed order, the ambient flyer, the
// gameplay music, timed spawns, flying pickups and the controlled dwarf's camera.
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/app/FlyingPickup.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/ActionMenu.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/AniMove.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/Sprite.h"
#include "core/Config.h"
#include "core/Random.h"
#include "core/SimpleVariant.h"
#include "core/UpdateTrace.h"
#include "tests/Game/app/GameTestSupport.h"

using gametest::GameTest;

namespace
{
// The object manager's recorder: a behaviour that writes itself into the trace.
class Recorder : public GameBehaviour
{
public:
    // The behaviour signs with the manager's name, so its entry stands in the trace where the
    // object manager updates its objects. Without a live object carrying it, that name is missing
    // from the trace.
    void Update(float dt) override { UpdateTrace::Record("GameObjectManager", dt); }
};

class WorldUpdateTest : public GameTest
{
protected:
    Game* Play()
    {
        Game* game = PlayingGame();
        game->GetWorld()->Create(50, 40);
        return game;
    }
    // Keeps the trace's order and its repeats and drops names not in the list. A manager that ran
    // twice shows up twice, so comparing the result with kManagerOrder checks both order and
    // count.
    std::vector<std::string> Names(const std::vector<UpdateTrace::Entry>& trace, std::vector<std::string> keep)
    {
        std::vector<std::string> names;
        for (const UpdateTrace::Entry& e : trace)
            if (std::find(keep.begin(), keep.end(), e.name) != keep.end())
                names.push_back(e.name);
        return names;
    }

    // A flyer that reports its arrival after a number of steps.
    struct Flyer : PickupFlyer
    {
        explicit Flyer(int steps) : left(steps) {}
        void Step(float) override { --left; }
        // Arrival depends on steps and not on time: Flyer(2) has left = 1 after its first step and
        // arrives with the second, whatever dt the frames had.
        bool HasArrived() const override { return left <= 0; }
        int left;
    };
};

// clang-format off
const std::vector<std::string> kManagerOrder = {
    "Mana",          "LuaGameScript",  "PrizeManager", "GameObjectManager", "Animator",      "SpineAnimator",
    "World",         "AIManager",      "MonstersManager", "Weather",        "Water",         "TaskManager",
    "Effecter",      "BlocksManager",  "EventsManager", "QuestsManager",    "EventsManager.FirstUpdate",
    "Backgrounds",   "FarmManager",    "MiniMap",      "FireManager",       "ActionMenu",    "GameplayMusic"};
// clang-format on
} // namespace

// The whole filtered trace is compared with the list, so a manager that is missing, repeated or
// out of place fails the test.
TEST_F(WorldUpdateTest, EveryManagerRunsOnceInItsFixedOrder)
{
    Game* game = Play();
    GameObjectManager::Instance();
    GameObject* object = new GameObject(String("recorder"), true, false);
    object->AddComponent(new Recorder());
    GameObjectManager::Instance()->Update(0.0f); // awake and start it
    // The fire manager is made on demand and its step is skipped while there is none, so it has to
    // exist before the traced frame.
    FireManager::Instance();
    game->SetActionMenu(new ActionMenu());
    UpdateTrace::Start();
    game->Update(1.0f / 60.0f);
    const std::vector<UpdateTrace::Entry> trace = UpdateTrace::Stop();
    // Guards the list itself: the next test expects 20 names, which is these 23 less the object
    // manager, the fire manager and the action menu.
    ASSERT_EQ(kManagerOrder.size(), 23u);
    EXPECT_EQ(Names(trace, kManagerOrder), kManagerOrder);
    // The action menu answered that it is done and was let go; the first update is marked.
    EXPECT_FALSE(game->HasActionMenu());
    EXPECT_TRUE(EventsManager::Instance()->IsFirstUpdateDone());
}

TEST_F(WorldUpdateTest, WithoutAFireManagerOrAnActionMenuThoseStepsAreSkipped)
{
    Game* game = Play();
    UpdateTrace::Start();
    game->Update(1.0f / 60.0f);
    const std::vector<std::string> names = Names(UpdateTrace::Stop(), kManagerOrder);
    EXPECT_EQ(names.size(), 20u); // no object behaviour, no fire, no menu
    EXPECT_EQ(std::count(names.begin(), names.end(), "FireManager"), 0);
    // InstanceIfExists looks without creating. Instance() would make the manager here and defeat
    // the check.
    EXPECT_EQ(FireManager::InstanceIfExists(), nullptr);
}

TEST_F(WorldUpdateTest, ManaIsClampedIntoItsRange)
{
    Game* game = Play();
    // One value above the range and one below it: after a frame 25 has become 10 and -3 has become
    // 0.
    game->SetMana(25.0f);
    game->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(game->GetMana(), 10.0f);
    EXPECT_TRUE(game->GetHud()->IsManaRefreshMarked());
    game->SetMana(-3.0f);
    game->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(game->GetMana(), 0.0f);
}

TEST_F(WorldUpdateTest, TheGameplayMusicFollowsTheDayPhase)
{
    Game* game = Play();
    gametest::UseTestSounds();
    World* world = game->GetWorld();
    // The world's day and night cycle runs in its update: phases long enough to stay put.
    Config::Instance()->risefalltime = 1000.0f;
    Config::Instance()->nighttime = 1000.0f;
    // Phase 1 puts the day track into slot 0, and phase 3 further down puts the night track into
    // slot 1.
    world->SetDayPhase(1);
    game->Update(1.0f / 60.0f);
    ASSERT_TRUE(game->GetAmbientSounds()[0]);
    EXPECT_EQ(game->GetAmbientSounds()[0]->GetName(), "day_gameplay");
    // The address is kept because a restarted track would have the same name. Comparing pointers
    // shows that the second frame left the playing instance alone.
    SoundInstance* day = game->GetAmbientSounds()[0].Get();
    game->Update(1.0f / 60.0f);
    EXPECT_EQ(game->GetAmbientSounds()[0].Get(), day); // still playing: kept
    // One update makes the whole change: slot 0 is emptied and slot 1 filled in the same frame.
    world->SetDayPhase(3);
    game->Update(1.0f / 60.0f);
    EXPECT_FALSE(game->GetAmbientSounds()[0]);
    ASSERT_TRUE(game->GetAmbientSounds()[1]);
    EXPECT_EQ(game->GetAmbientSounds()[1]->GetName(), "night_gameplay");
}

TEST_F(WorldUpdateTest, AWavesStartSoundHoldsTheGameplayMusicBack)
{
    Game* game = Play();
    gametest::UseTestSounds();
    GameObjectManager::Instance()->GetOrCreateSingleton(new Blackboard(), String(), false);
    Config::Instance()->risefalltime = 1000.0f;
    Config::Instance()->nighttime = 1000.0f;
    game->GetWorld()->SetDayPhase(1);
    // The board joins the scene in the next frame; the music that frame starts is stopped again.
    game->Update(1.0f / 60.0f);
    // Slot 0 has to be empty before the flag is set. A day track left over from the first frame
    // would still sit there, and the check below could not tell whether the flag held anything
    // back.
    game->StopAmbientSounds();
    Blackboard::SetValue(HashString("monsters_wave_sound_play"), SimpleVariant(true));
    // Reading the value back proves that the board is in place and took it. Otherwise the missing
    // music below would say nothing about the flag.
    ASSERT_TRUE(Blackboard::GetValue(HashString("monsters_wave_sound_play")).AsBool(false));
    game->Update(1.0f / 60.0f);
    EXPECT_FALSE(game->GetAmbientSounds()[0]);
    Blackboard::SetValue(HashString("monsters_wave_sound_play"), SimpleVariant(false));
    game->Update(1.0f / 60.0f);
    ASSERT_TRUE(game->GetAmbientSounds()[0]);
    EXPECT_EQ(game->GetAmbientSounds()[0]->GetName(), "day_gameplay");
}

TEST_F(WorldUpdateTest, TheAmbientFlyerCrossesTheSkyAndWaitsAtTheEdges)
{
    Game* game = Play();
    World* world = game->GetWorld();
    // The flyer's height is counted in rows above the horizon: 6 to 9 rows above row 20 put it
    // between rows 11 and 14 of the world.
    world->SetHorizonRow(20);
    Game::SkeletonOverlay& flyer = game->GetSkeletonOverlay();
    flyer.entity = new SpineAnimationEntity(String("bird"));
    flyer.speed = 150.0f;
    // The seed makes the drawn row, speed factor and wait repeatable. The checks still use ranges,
    // so they do not depend on the exact numbers drawn.
    Random::Seed(7);
    const float cell = static_cast<float>(world->GetCellSize());
    game->Update(0.1f);
    const float rows = 20.0f - flyer.point.y / cell;
    EXPECT_GE(rows, 6.0f);
    EXPECT_LE(rows, 9.0f);
    EXPECT_GE(flyer.speedFactor, 0.5f);
    EXPECT_LT(flyer.speedFactor, 1.0f);
    // 75 to 150 world units a second.
    EXPECT_NEAR(flyer.point.x, 0.1f * 150.0f * flyer.speedFactor, 0.001f);
    // Past the right edge: it turns, drops its row and waits 5 to 25 s.
    flyer.point.x = static_cast<float>(world->GetWidth()) * cell - 1.0f;
    // One unit short of the edge is close enough for a single frame: even at the lowest factor the
    // flyer covers 0.1 x 150 x 0.5 = 7.5 units.
    game->Update(0.1f);
    EXPECT_FLOAT_EQ(flyer.speed, -150.0f);
    EXPECT_FLOAT_EQ(flyer.point.y, 0.0f);
    EXPECT_GE(flyer.wait, 5.0f);
    EXPECT_LT(flyer.wait, 25.0f);
    const float x = flyer.point.x;
    game->SetPaused(true);
    // 30 s is more than the longest wait of 25 s, so a wait that ran on during the pause would be
    // over by the end of this frame.
    game->Update(30.0f);
    EXPECT_FLOAT_EQ(flyer.point.x, x); // the paused world stands still
}

TEST_F(WorldUpdateTest, TimedSpawnsRunOnRealTimeAndLeaveWhenDue)
{
    Game* game = Play();
    // Double speed tells the two clocks apart. Game time would take 0.12 from the delay of 0.1 and
    // finish the record in the first frame; real time takes 0.06 and leaves 0.04.
    game->SetRequestedSpeed(2.0f);
    game->GetRecruitRecords().push_back(
        Game::RecruitRecord{0.1f, 3, vec2i(60, 60), vec2i(120, 60), String("no_such_kind")});
    game->Update(0.06f);
    ASSERT_EQ(game->GetRecruitRecords().size(), 1u);
    EXPECT_FLOAT_EQ(game->GetRecruitRecords()[0].delay, 0.04f);
    game->Update(0.06f);
    // A kind that cannot be made gives no creature; the record goes all the same.
    EXPECT_TRUE(game->GetRecruitRecords().empty());
}

TEST_F(WorldUpdateTest, AFlyingPickupWithoutATrailBouncesItsTargetOnArrival)
{
    Game* game = Play();
    gametest::UseTestSounds();
    int completions = 0;
    FlyingPickup pickup;
    // The first frame of 0.03 leaves 0.02 of the delay, and the second uses it up, so the flyer
    // takes its first step in that second frame.
    pickup.delay = 0.05f;
    pickup.flyer = new Flyer(2);
    pickup.targetKind = FlyingPickup::kTargetCharacters;
    pickup.slotIndex = 4;
    // The sound belongs to the take-off and not to the creation of the pickup: the count is 0
    // while the delay runs and 1 once it flies.
    pickup.soundPending = true;
    pickup.completion = [&]() { ++completions; };
    // The list gets a copy, so the checks below look at the game's list and not at the local
    // pickup. The completion still reaches the local counter, which it captured by reference.
    game->GetFlyingPickups().push_back(pickup);
    auto flySounds = []() {
        const auto& live = Sounds::Instance()->GetLive();
        return std::count_if(live.begin(), live.end(),
                             [](const Ref<SoundInstance>& s) { return s->GetName() == "item_fly"; });
    };
    game->Update(0.03f); // waiting
    EXPECT_EQ(flySounds(), 0);
    game->Update(0.03f); // flies one step, plays its sound
    ASSERT_EQ(game->GetFlyingPickups().size(), 1u);
    EXPECT_EQ(flySounds(), 1);
    game->Update(0.03f); // arrives
    EXPECT_TRUE(game->GetFlyingPickups().empty());
    // The bounced element follows targetKind, here the characters, while the highlighted slot
    // comes from slotIndex.
    EXPECT_EQ(game->GetHud()->GetRefreshCount("Bounce.characters"), 1);
    EXPECT_TRUE(game->GetHud()->IsSlotHighlighted(4));
    EXPECT_EQ(completions, 1);
}

TEST_F(WorldUpdateTest, AProductFlyingToAQuickSlotLandsAfterItsFlightAndLightsTheSlot)
{
    Game* game = Play();
    ASSERT_NE(IHudHost::Get(), nullptr);
    Ref<Sprite> icon(new Sprite());
    icon->AddAnimation(new AniMove(vec2f(400.0f, 300.0f), vec2f(100.0f, 560.0f), 1.5f));
    IHudHost::Get()->AddHudFlight(icon, 0, 6);
    ASSERT_EQ(game->GetFlyingPickups().size(), 1u);
    // Two frames of 0.7 make 1.4 s, just short of the move's 1.5 s, and the 0.2 below brings it to
    // 1.6 s. Such long frames count in full because the test calls Game::Update directly; the
    // clamp on the frame time is in QuarrymootApp::Update.
    game->Update(0.7f);
    game->Update(0.7f);
    ASSERT_EQ(game->GetFlyingPickups().size(), 1u) << "still on its way";
    EXPECT_FALSE(game->GetHud()->IsSlotHighlighted(6));
    game->Update(0.2f);
    EXPECT_TRUE(game->GetFlyingPickups().empty());
    EXPECT_TRUE(game->GetHud()->IsSlotHighlighted(6));
    // The flight time is overrun by 0.1 s, yet the icon rests exactly on the end point and is not
    // carried past it.
    EXPECT_EQ(icon->GetPosition(), vec2f(100.0f, 560.0f));
    // A quick slot has no element of its own to bounce.
    for (const char* bounce : {"Bounce.inventory", "Bounce.characters", "Bounce.diamonds_view"})
        EXPECT_EQ(game->GetHud()->GetRefreshCount(bounce), 0) << bounce;
}

TEST_F(WorldUpdateTest, APickupThatWaitsWhilePausedKeepsItsDelay)
{
    Game* game = Play();
    FlyingPickup pickup;
    pickup.delay = 1.0f;
    pickup.flyer = new Flyer(1);
    // The same 0.5 s is run twice, first paused and then not. The delay stays at 1.0 the first
    // time and drops to 0.5 the second, so the pause alone makes the difference.
    pickup.waitsWhilePaused = true;
    game->GetFlyingPickups().push_back(pickup);
    game->SetPaused(true);
    game->Update(0.5f);
    EXPECT_FLOAT_EQ(game->GetFlyingPickups()[0].delay, 1.0f);
    game->SetPaused(false);
    game->Update(0.5f);
    EXPECT_FLOAT_EQ(game->GetFlyingPickups()[0].delay, 0.5f);
}

TEST_F(WorldUpdateTest, AControlledDwarfSteersByKeysAndTheCameraFollowsIt)
{
    Game* game = Play();
    World* world = game->GetWorld();
    world->SetScreenSize(800, 600);
    world->UpdateView();
    // The centre is half the screen less the offset: 400 + 400 = 800 and 300 + 300 = 600.
    world->SetCameraOffset(-400.0f, -300.0f); // centre (800, 600)
    Worker dwarf;
    dwarf.SetControlled(true);
    dwarf.SetExactPosition(vec2f(1000.0f, 600.0f));
    // The facing matters for the jump below: with no direction key held, space gives a horizontal
    // control of -1, the way the dwarf faces.
    dwarf.SetFacing(-1);
    game->SelectWorker(&dwarf);
    engInput* input = engInput::Instance();
    input->keys['D'] = 1;
    // The dwarf stands 200 units to the right of the centre, so 15 % of the way is 30 units and
    // the centre comes to 830.
    game->Update(0.05f);
    // k = 3 x 0.05: the centre moves 15 % of the way to the dwarf.
    EXPECT_NEAR(world->GetScreenCenterWorld().x, 830.0f, 0.01f);
    EXPECT_EQ(dwarf.controlHorizontal, 1);
    EXPECT_EQ(dwarf.controlVertical, 0);
    input->keys['D'] = 0;
    input->keys[Game::kKeySpace] = 1;
    game->Update(0.05f);
    EXPECT_EQ(dwarf.controlHorizontal, -1);
    EXPECT_EQ(dwarf.controlVertical, -1);
    // The key table belongs to the shared input instance, so a key left down would still be held
    // in later tests.
    input->keys[Game::kKeySpace] = 0;
    // Leaving control mode ends the control.
    dwarf.SetControlled(false);
    game->Update(0.05f);
    EXPECT_EQ(game->GetSelectedWorker(), nullptr);
}

TEST_F(WorldUpdateTest, InANetworkGameControlCostsManaUntilItRunsOut)
{
    Game* game = Play();
    // Mode 2 makes this a networked game, the case in which control has a price.
    game->SetNetworkMode(2);
    Worker dwarf;
    dwarf.SetControlled(true);
    game->SelectWorker(&dwarf);
    game->SetMana(0.1f);
    game->Update(0.25f); // 0.3 x 0.25 = 0.075 taken
    EXPECT_NEAR(game->GetMana(), 0.025f, 0.0001f);
    EXPECT_EQ(game->GetSelectedWorker(), &dwarf);
    // Set to exactly 0 so that the check does not depend on how a remainder too small for a full
    // frame's cost is treated.
    game->SetMana(0.0f);
    game->Update(0.25f);
    EXPECT_EQ(game->GetSelectedWorker(), nullptr);
}
