// The running game's own events: the mana ticker's display, the world start's set-up, the reload
// of game data, marking attackable objects dead and sending a dwarf to training.
#include "Source/Game/app/GameHlkClientHost.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/FlyAwayer.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/quests/NotifyManager.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BAEContainer.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/WorldFrameState.h"
#include "core/Config.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "core/NetNotifyFlag.h"
#include "core/Random.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "tests/Game/app/PaintedGameTest.h"

#include <array>
#include <memory>
#include <string>

namespace
{
// Tests paint a tiny world with Paint, call the game's handlers or its network host directly, and
// then read the outcome from the game, its world, its HUD and the process-wide instances. Count
// subscribes Seen to a named global event, so events holds how many times it was sent since the
// subscription. Much of the state lives outside the game object, so the fixture resets the last
// shown mana on both sides of a test and takes its listeners out at the end. The network tests
// further down derive from this fixture and add their own resets. Several tests empty a queue or
// release an instance first, so that what they find afterwards comes only from the call under
// test.
class GameEventsTest : public gametest::PaintedGameTest
{
protected:
    void SetUp() override
    {
        PaintedGameTest::SetUp();
        // The last shown mana is static and the ticker shows the difference from it. Were 3 left
        // over from another test, a ticker at 3 mana would see no change and show no text.
        Game::LastShownMana() = 0.0f;
    }
    void TearDown() override
    {
        // The listeners hold a pointer to this fixture. They have to go while it still exists, or
        // a later send of the event would call Seen on a destroyed object.
        RemoveGlobalEventListeners(this);
        Game::LastShownMana() = 0.0f;
        PaintedGameTest::TearDown();
    }
    // Counts the global event.
    void Count(const char* event)
    {
        // The fixture is passed twice: in the container as the object Seen is called on, and
        // beside it as the owner by which TearDown finds the listener to remove.
        AddGlobalEventListener(
            HashString(event),
            GlobalEventListener{new Container<GameEventsTest, void()>(this, &GameEventsTest::Seen), this});
    }
    void Seen() { ++events; }
    // Gives the HUD a layout with a mana view; its place on the screen.
    vec2f GiveHudManaView(Game* game)
    {
        dir.Write("Layouts/hud_mana.xml", R"(<root size="1280|720">)"
                                          R"(<obj class="object" name="mana" center="100|50" size="10|10" )"
                                          R"(var="mana_count"/></root>)");
        // The bare name stands for the file just written, Layouts/hud_mana.xml. The view's world
        // position is returned, not the centre from the XML, because the ticker places its text
        // relative to that position.
        auto layout = std::make_shared<engLayout>(std::string("hud_mana"));
        layout->Update(0.0f);
        game->GetHud()->SetLayout(layout);
        return layout->FindObject("mana_count")->GetWorldPosition();
    }
    int events = 0;
};

// An attackable object of a player.
struct Target : IEnemyBase
{
    // Construction also enters the object in EnemyManager's registry. The tests use targets on the
    // stack, so they take them out with RemoveActive while the targets are still alive.
    explicit Target(int32_t owner) { SetOwnerPlayerIndex(owner); }
};

TEST_F(GameEventsTest, TheManaTickerShowsEachWholeChangeOnce)
{
    Game* game = Paint({"."});
    const vec2f view = GiveHudManaView(game);
    Count("OneSecondTicker");
    game->SetMana(3.0f);
    // Emptied so that index 0 below is the ticker's own text, whatever was queued while the world
    // and its mana were set up.
    game->GetFlyAwayTexts().clear();

    game->OnManaTicker();
    EXPECT_EQ(events, 1);
    ASSERT_EQ(game->GetFlyAwayTexts().size(), 1u);
    const FlyAwayer& gain = *game->GetFlyAwayTexts()[0];
    EXPECT_EQ(gain.GetText(), String("+3"));
    EXPECT_TRUE(gain.IsGain());
    EXPECT_EQ(gain.GetImage(), String("gfx/ui/icons/mana_blue"));
    EXPECT_EQ(gain.GetPosition(), vec2f(view.x + 20.0f, view.y + 60.0f)) << "20 px right and, for a gain, 60 px down";
    EXPECT_EQ(game->GetHud()->GetRefreshCount("ManaGain"), 1);
    EXPECT_FLOAT_EQ(Game::LastShownMana(), 3.0f);

    // Less than a whole point of change shows nothing; the event is still sent.
    game->SetMana(3.9f);
    game->OnManaTicker();
    EXPECT_EQ(events, 2);
    EXPECT_EQ(game->GetFlyAwayTexts().size(), 1u);

    // The loss is counted from the 3 shown at the first tick: 1 - 3 = -2. Its text keeps the 20 px
    // to the right but starts level with the view, without the 60 px a gain is moved down.
    game->SetMana(1.0f);
    game->OnManaTicker();
    ASSERT_EQ(game->GetFlyAwayTexts().size(), 2u);
    const FlyAwayer& loss = *game->GetFlyAwayTexts()[1];
    EXPECT_EQ(loss.GetText(), String("-2"));
    EXPECT_FALSE(loss.IsGain());
    EXPECT_EQ(loss.GetPosition(), vec2f(view.x + 20.0f, view.y));
    EXPECT_EQ(game->GetHud()->GetRefreshCount("ManaGain"), 1) << "a loss plays no gain feedback";
}

// The HUD gets no layout here, so there is no view to place a text at. The mana display is still
// marked for refresh and the last shown value still moves on to 5, so a later tick does not count
// the same gain again.
TEST_F(GameEventsTest, WithoutAManaViewTheChangeIsShownWithoutAFloatingText)
{
    Game* game = Paint({"."});
    game->SetMana(5.0f);
    game->GetFlyAwayTexts().clear();
    game->OnManaTicker();
    EXPECT_TRUE(game->GetFlyAwayTexts().empty());
    EXPECT_TRUE(game->GetHud()->IsManaRefreshMarked());
    EXPECT_FLOAT_EQ(Game::LastShownMana(), 5.0f);
}

TEST_F(GameEventsTest, APlayerWhoLeftLosesTheRegisteredObjectsOfItsSlot)
{
    Game* game = Paint({"."});
    struct Case
    {
        int32_t slot;
        const char* kept; // of the owners 0, 1, 1, -1
    };
    // The letters stand for the targets by position. Slot 1 loses its two objects in the middle,
    // giving "y..y"; slot -1 takes the objects of all owners, not just the one owned by -1; slot 5
    // owns nothing, so nothing goes.
    for (const Case& c : {Case{1, "y..y"}, Case{0, ".yyy"}, Case{-1, "...."}, Case{5, "yyyy"}})
    {
        Target targets[] = {Target(0), Target(1), Target(1), Target(-1)};
        game->RemovePlayerEntities(c.slot);
        std::string kept;
        for (Target& t : targets)
        {
            kept += t.IsOutOfPlay() ? '.' : 'y';
            // Taken out before the next case makes its own targets; otherwise the array's objects
            // would be gone while the registry still listed them.
            EnemyManager::Instance()->RemoveActive(&t);
        }
        EXPECT_EQ(kept, c.kept) << c.slot;
    }
}

TEST_F(GameEventsTest, AJoinedGameTakesTheHostsDayPhaseAndClock)
{
    Game* game = Paint({"."});
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    ASSERT_NE(world, nullptr);
    // The first two arguments are the phase and the time within it, the third the host's land top
    // row, which the next test relies on. SetDayClock below takes the same pair the other way
    // round, time first.
    world->SetWorldState(World::kPhaseNight, 12.5f, 0, 1, 1, 0, 0);
    EXPECT_EQ(game->GetWorld()->GetDayPhase(), World::kPhaseNight);
    EXPECT_FLOAT_EQ(game->GetWorld()->GetDayNight().GetClock().phaseTimer, 12.5f);
    world->SetDayClock(3.0f, World::kPhaseDawn);
    EXPECT_EQ(game->GetWorld()->GetDayPhase(), World::kPhaseDawn);
    EXPECT_FLOAT_EQ(game->GetWorld()->GetDayNight().GetClock().phaseTimer, 3.0f);
}

TEST_F(GameEventsTest, AJoinedGameKeepsTheHostsLandTopRowAndPortalAreasAndOutlinesItsLandBelowThatRow)
{
    Game* game = Paint(std::vector<std::string>(16, std::string(24, '.')));
    World* own = game->GetWorld();
    // With no row from a host, the land top row follows from this machine's own horizon: one row
    // above where its outline starts, which is kTopBelowHorizon rows under the horizon.
    own->SetHorizonRow(4);
    EXPECT_EQ(own->GetLandTopRow(), 4 + LevelPrism::kTopBelowHorizon - 1) << "above this machine's own outline";
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    ASSERT_NE(world, nullptr);
    // From here the host's row 9 wins over the row worked out from the own horizon, which stays
    // set at 4.
    world->SetWorldState(World::kPhaseDay, 0.0f, 9, 1, 1, 0, 0);
    EXPECT_EQ(own->GetLandTopRow(), 9);
    // A portal-area cell of the host joins the list; one outside the grid is left out.
    own->GetLairs().clear();
    // The grid is 24 cells wide, so columns run from 0 to 23. Column 24 is the first one past the
    // right edge and -1 lies before the left one, so only the first of these three cells is kept.
    world->AddPortalCell(3, 5);
    world->AddPortalCell(24, 5);
    world->AddPortalCell(-1, 0);
    EXPECT_EQ(own->GetLairs(), (std::vector<CellPos>{CellPos{3, 5}}));
    // The settings of message 13 outline the land from the row below the host's land top row: the
    // outline is the one made from that row with the same draws.
    const auto ranges = [](const LevelPrism* prism) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t row = 0; prism && row < prism->GetRows(); ++row)
            out.push_back(prism->GetRowRange(row));
        return out;
    };
    // The outline is drawn with random numbers. Seeding with 11 before each build gives them all
    // the same draws, so any difference between two outlines comes from the row they start at.
    Random::Seed(11);
    // Row 10 is the row below the host's land top row, 9 + 1. The second outline starts where this
    // machine's own horizon would put it.
    const auto expected = ranges(LevelPrism::Build(24, 16, CellPos{15, 10}, CellPos{3, 15}));
    Random::Seed(11);
    const auto fromHorizon =
        ranges(LevelPrism::Build(24, 16, CellPos{15, 4 + LevelPrism::kTopBelowHorizon}, CellPos{3, 15}));
    // Guards the last comparison: if both starting rows gave the same outline, the check after
    // ApplySettings would pass even with the wrong row.
    ASSERT_NE(expected, fromHorizon);
    Random::Seed(11);
    IHLK_ClientHost::Get().ApplySettings(ServerInfo{}, false, false);
    EXPECT_EQ(ranges(LevelPrism::InstanceIfExists()), expected);
    // A new world forgets the host's row.
    own->ClearContents();
    own->SetHorizonRow(4);
    EXPECT_EQ(own->GetLandTopRow(), 4 + LevelPrism::kTopBelowHorizon - 1);
}

TEST_F(GameEventsTest, TheWorldsBlockEffectsToTellGoToTheBatchesOnce)
{
    Game* game = Paint({"."});
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    ASSERT_NE(world, nullptr);
    // A reference to the world's own list, so the assignment below fills the real queue and the
    // later check for emptiness looks at the world, not at a copy.
    std::vector<BAEContainer::PendingEffect>& queued = game->GetWorld()->GetBlockEffects().GetEffectsToSend();
    queued = {{4, 5, 1}, {6, 7, 2}};
    HLK_PendingBatches batches;
    world->TakePending(batches);
    EXPECT_EQ(batches.blockEffects, (std::vector<std::array<int32_t, 3>>{{4, 5, 1}, {6, 7, 2}}));
    EXPECT_TRUE(queued.empty());
    // The same batches are passed again on purpose. TakePending adds to what they already hold, so
    // a size still at 2 shows that the second call found nothing more to take.
    world->TakePending(batches);
    EXPECT_EQ(batches.blockEffects.size(), 2u) << "taken once";
}

TEST_F(GameEventsTest, TheBlockAttacksAndSharedSoundsToTellGoToTheBatchesOnce)
{
    Paint({"."});
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    ASSERT_NE(world, nullptr);
    BlocksManager::PendingAttack attack;
    attack.attacker = {0x11223344u, 0x55667788u};
    attack.cellX = 7;
    attack.cellY = -2;
    attack.spare = {1, 2, 3, 4};
    std::vector<BlocksManager::PendingAttack>& attacks = BlocksManager::Instance()->GetPendingAttacks();
    attacks = {attack};
    std::vector<Sounds::NetworkSound>& sounds = Sounds::Instance()->GetPendingNetworkSounds();
    // The negative id has to come through as it is, so ids are not limited to positive numbers on
    // the way to the batches.
    sounds = {{42, 1.5f, 2.5f}, {-3, 0.0f, 9.0f}};
    HLK_PendingBatches batches;
    world->TakePending(batches);
    ASSERT_EQ(batches.blockAttacks.size(), 1u);
    // The attacker's two words, two zero words, the cell, the four spare words.
    const uint32_t words[10] = {0x11223344u, 0x55667788u, 0, 0, 7, 0xFFFFFFFEu, 1, 2, 3, 4};
    std::array<uint8_t, 40> expected{};
    // Lays the ten words out lowest byte first: byte i is byte i % 4 of word i / 4. The record
    // thus starts 44 33 22 11, and byte 16 is the 7 of cellX. Shifting keeps the expectation
    // independent of this machine's own byte order.
    for (size_t i = 0; i < 40; ++i)
        expected[i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
    EXPECT_EQ(batches.blockAttacks[0], expected) << "message 32's record, word by word";
    ASSERT_EQ(batches.sounds.size(), 2u);
    EXPECT_EQ(batches.sounds[0].id, 42);
    EXPECT_FLOAT_EQ(batches.sounds[0].x, 1.5f);
    EXPECT_FLOAT_EQ(batches.sounds[0].y, 2.5f);
    EXPECT_EQ(batches.sounds[1].id, -3);
    EXPECT_TRUE(attacks.empty());
    EXPECT_TRUE(sounds.empty());
    world->TakePending(batches);
    EXPECT_EQ(batches.blockAttacks.size(), 1u) << "taken once";
    EXPECT_EQ(batches.sounds.size(), 2u);
}

TEST_F(GameEventsTest, ThisMachinesDropsInQueuedCellsGoToTheBatchesWithTheirStateOrMotion)
{
    Game* game = Paint({"....", "...."});
    World* own = game->GetWorld();
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    ASSERT_NE(world, nullptr);
    const float size = static_cast<float>(own->GetCellSize());
    // Puts a drop in the middle of cell x of the top row: for x = 1 that is 1.5 cells across and
    // half a cell down. The owner is set afterwards, as it decides whether the drop is this
    // machine's to send.
    const auto drop = [&](int32_t x, int32_t owner) {
        DynamicEntity* entity = own->SpawnDroppedResource(0, vec2f((x + 0.5f) * size, 0.5f * size), -1);
        EXPECT_NE(entity, nullptr);
        if (entity)
            entity->SetOwner(owner);
        return entity;
    };
    // A drop is this machine's when its owner equals the local player's index. The index is
    // process-wide, so it is put back to -1 at the end.
    NetworkHelper::SetLocalPlayerIndex(2);
    DynamicEntity* made = drop(0, 2);
    DynamicEntity* moving = drop(1, 2);
    drop(2, 5); // another player's, in a queued cell
    drop(3, 2); // this machine's, in no queued cell
    ASSERT_NE(made, nullptr);
    ASSERT_NE(moving, nullptr);
    // Cell 0 stands in both queues, yet its drop goes out only as created, since the full state
    // already covers its motion. Cell 2 is queued but holds another player's drop, and the drop in
    // cell 3 is this machine's but not queued, so neither is sent.
    own->GetDropCellQueue() = {CellPos{0, 0}, CellPos{2, 0}};
    own->GetDynamicCellQueue() = {CellPos{1, 0}, CellPos{0, 0}};
    HLK_PendingBatches batches;
    world->TakePending(batches);
    ASSERT_EQ(batches.droppedCreated.size(), 1u) << "a new drop goes once, with its state";
    const std::array<uint8_t, DynamicEntity::kNetStateSize> state = made->GetNetState();
    // Only the length of the drop's state is compared, from the start of the record.
    EXPECT_TRUE(std::equal(state.begin(), state.end(), batches.droppedCreated[0].begin()));
    EXPECT_EQ(batches.droppedCreated[0][91], 0) << "its resource, 0";
    ASSERT_EQ(batches.droppedMoved.size(), 1u);
    EXPECT_EQ(batches.droppedMoved[0], moving->GetNetMotion());
    EXPECT_TRUE(own->GetDropCellQueue().empty());
    EXPECT_TRUE(own->GetDynamicCellQueue().empty());
    world->TakePending(batches);
    EXPECT_EQ(batches.droppedCreated.size(), 1u) << "taken once";
    EXPECT_EQ(batches.droppedMoved.size(), 1u);
    NetworkHelper::SetLocalPlayerIndex(-1);
}

// The current layer's batches take this machine's drops by id: where a drop lies at the send
// does not matter, and a drop gone before the send is skipped.
TEST_F(GameEventsTest, TheCurrentLayerTakesTheDropsMadeAndMovedByIdWhereverTheyLieNow)
{
    Game* game = Paint({"....", "...."});
    World* own = game->GetWorld();
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    ASSERT_NE(world, nullptr);
    NetworkHelper::SetLocalPlayerIndex(2);
    const float size = static_cast<float>(own->GetCellSize());
    const auto at = [&](int32_t x) { return vec2f((x + 0.5f) * size, 0.5f * size); };
    // Played alone, nothing waits for the network.
    ASSERT_NE(own->SpawnDroppedResource(0, at(0), -1), nullptr);
    EXPECT_TRUE(own->GetFrameState().dropChanges.created.empty());
    own->ClearContents();
    // From here on the world notes which drops are made and moved. Played alone, as above, it
    // leaves that list empty.
    game->SetNetworkMode(Game::kNetworkSecondLayer);
    DynamicEntity* earlier = own->SpawnDroppedResource(0, at(1), -1);
    ASSERT_NE(earlier, nullptr);
    HLK_PendingBatches batches;
    // Selects the sending by drop id instead of by queued cell.
    batches.dropsById = true;
    world->TakePending(batches);
    ASSERT_EQ(batches.droppedCreated.size(), 1u);
    // The earlier drop has now been told as created, so what happens to it next must show up as a
    // move. Clearing leaves only the new entries to count.
    batches.droppedCreated.clear();

    // Made in cell 0 and thrown into cell 3 in the same frame; the earlier drop moves to cell 2
    // and its lifetime is set there.
    DynamicEntity* made = own->SpawnDroppedResource(0, at(0), -1);
    ASSERT_NE(made, nullptr);
    made->SetPosition(at(3));
    earlier->SetPosition(at(2));
    // Two changes to one drop, its place and its lifetime, still make a single entry in the moved
    // batch.
    earlier->SetLifeTime(30.0f, 0.0f);
    world->TakePending(batches);
    ASSERT_EQ(batches.droppedCreated.size(), 1u) << "the new drop goes once, from where it lies now";
    const std::array<uint8_t, DynamicEntity::kNetStateSize> state = made->GetNetState();
    EXPECT_TRUE(std::equal(state.begin(), state.end(), batches.droppedCreated[0].begin()));
    ASSERT_EQ(batches.droppedMoved.size(), 1u);
    EXPECT_EQ(batches.droppedMoved[0], earlier->GetNetMotion());
    EXPECT_TRUE(own->GetDropCellQueue().empty());
    EXPECT_TRUE(own->GetFrameState().dropChanges.created.empty());
    EXPECT_TRUE(own->GetFrameState().dropChanges.moved.empty());
    world->TakePending(batches);
    EXPECT_EQ(batches.droppedCreated.size(), 1u) << "taken once";
    EXPECT_EQ(batches.droppedMoved.size(), 1u);
    batches.droppedCreated.clear();
    batches.droppedMoved.clear();

    // Another player's drop moving here is not this machine's to tell; nor is a move made while
    // a received change is applied.
    made->SetOwner(5);
    // The owner is put back before the send, so the empty batch shows that ownership is judged
    // when the change is made, not when the batches are taken.
    made->SetLifeTime(30.0f, 0.0f);
    made->SetOwner(2);
    // Between this push and its pop, changes are not noted for sending. Without it, a change
    // received from another machine would be sent out again. The two calls have to stay paired.
    PushNetworkSendSwitch();
    made->SetLifeTime(30.0f, 0.0f);
    PopNetworkSendSwitch();
    world->TakePending(batches);
    EXPECT_TRUE(batches.droppedMoved.empty());

    // Drops made and moved, then gone with the world's contents before the send: nothing goes,
    // and a drop made afterwards still does.
    own->SpawnDroppedResource(0, at(1), -1);
    // The drop is still the local player's, so this move is noted; by the send, its drop is gone
    // and the entry has to be skipped.
    made->SetLifeTime(30.0f, 0.0f);
    own->ClearContents();
    DynamicEntity* later = own->SpawnDroppedResource(0, at(2), -1);
    ASSERT_NE(later, nullptr);
    world->TakePending(batches);
    ASSERT_EQ(batches.droppedCreated.size(), 1u);
    const std::array<uint8_t, DynamicEntity::kNetStateSize> laterState = later->GetNetState();
    EXPECT_TRUE(std::equal(laterState.begin(), laterState.end(), batches.droppedCreated[0].begin()));
    EXPECT_TRUE(batches.droppedMoved.empty());
    EXPECT_TRUE(own->GetFrameState().dropChanges.created.empty());
    NetworkHelper::SetLocalPlayerIndex(-1);
}

TEST_F(GameEventsTest, TheThirtySecondTickerSendsItsEvent)
{
    Game* game = Paint({"."});
    Count("ThirtySecondsTicker");
    game->OnFireworksTicker();
    EXPECT_EQ(events, 1);
}

TEST_F(GameEventsTest, MarkEnemiesDeadMatchesTheOwnerOrEveryone)
{
    Game* game = Paint({"."});
    struct Case
    {
        int32_t key;
        const char* alive; // of the owners 0, 1, 1, -1
    };
    // Key -1 marks the objects of all owners dead, and key 5, which no target has, marks none. For
    // key 0 only the first target dies, hence ".yyy".
    for (const Case& c : {Case{1, "y..y"}, Case{0, ".yyy"}, Case{-1, "...."}, Case{5, "yyyy"}})
    {
        Target targets[] = {Target(0), Target(1), Target(1), Target(-1)};
        // Every attackable object joins the registry when it is made; this one has left it.
        Target inactive(1);
        // It has owner 1 like two of the targets, so key 1 and key -1 would both reach it if the
        // marking did not go through the registry.
        EnemyManager::Instance()->RemoveActive(&inactive);
        game->MarkEnemiesDead(c.key);
        std::string alive;
        for (Target& t : targets)
        {
            alive += t.IsAlive() ? 'y' : '.';
            EnemyManager::Instance()->RemoveActive(&t);
        }
        EXPECT_EQ(alive, c.alive) << c.key;
        EXPECT_TRUE(inactive.IsAlive()) << "only registered objects are marked";
    }
}

TEST_F(GameEventsTest, TrainingGoesToTheFirstLivingDwarfWithTheId)
{
    Game* game = Paint({"."});
    Worker dead;
    Worker first;
    Worker second;
    Worker other;
    // The order of adding decides who counts as first. The dead dwarf comes before the others with
    // id 77, so the search has to pass over it, and then stop at the first living one without also
    // ordering the second.
    for (Worker* w : {&dead, &first, &second, &other})
        AIManager::Instance()->AddWorker(w);
    dead.SetIdentity(new BaseIdentifierItem(77));
    dead.SetAlive(false);
    first.SetIdentity(new BaseIdentifierItem(77));
    second.SetIdentity(new BaseIdentifierItem(77));
    other.SetIdentity(new BaseIdentifierItem(78));
    game->SendWorkerToTraining(77);
    EXPECT_TRUE(dead.GetOrders().empty());
    EXPECT_EQ(first.GetOrders(), std::vector<std::string>{"train!"});
    EXPECT_TRUE(second.GetOrders().empty());
    EXPECT_TRUE(other.GetOrders().empty());
    game->SendWorkerToTraining(12345); // nobody
    EXPECT_EQ(first.GetOrders().size(), 1u);
}

TEST_F(GameEventsTest, AStartedWorldLetsTheControlledDwarfGo)
{
    Game* game = Paint({"."});
    Worker dwarf;
    dwarf.SetControlled(true);
    game->SelectWorker(&dwarf);
    // A value the start has to overwrite, so that the configured autosave time read at the end
    // must come from OnWorldStarted.
    game->SetAutosaveCountdown(-1.0f);
    game->OnWorldStarted();
    EXPECT_EQ(game->GetSelectedWorker(), nullptr);
    EXPECT_FALSE(dwarf.IsControlled());
    EXPECT_FLOAT_EQ(game->GetAutosaveCountdown(), Config::Instance()->autosavetime);
}

TEST_F(GameEventsTest, AStartedWorldStartsTheQuestsAfterTheirDelay)
{
    Game* game = Paint({"."});
    Config::Instance()->questactivatedelay = 2.0f;
    QuestsManager* quests = QuestsManager::Instance();
    // A waiting task of the quest file.
    engXml file;
    ASSERT_TRUE(file.Parse(R"(<quest name="first"><require><shop/></require></quest>)"));
    QuestInstance* task = quests->AddInstance("");
    task->SetTextsRead(false);
    task->Parse(file.GetRoot(), true);
    game->OnWorldStarted();
    game->OnWorldStarted(); // queued once
    // The delayed start waits in NotifyManager, so that clock is run rather than the game's
    // frames. 1.5 s is short of the 2 s delay; with 0.6 s more, 2.1 s have passed and the task
    // starts.
    NotifyManager::Instance()->Update(1.5f);
    EXPECT_FALSE(task->IsActive());
    NotifyManager::Instance()->Update(0.6f);
    EXPECT_TRUE(task->IsActive());
    EXPECT_EQ(quests->GetActive().size(), 1u);
}

TEST_F(GameEventsTest, AColonyAtTheWaveLevelCountsDownToAWave)
{
    Game* game = Paint({"."});
    // Drops any countdown left by other code. The next Instance call makes a fresh object, so
    // IsScheduled tells only of what this test did.
    MonstersWaves::ReleaseInstance();
    const int32_t waveLevel = LevelConfig::Instance()->GetInt("params/monstersWaveLevel");
    // One level short of the wave level, so starting the world must not schedule a wave.
    CharLevels::Instance()->SetLevel(waveLevel - 1);
    game->OnWorldStarted();
    EXPECT_FALSE(MonstersWaves::Instance()->IsScheduled());
    // A level gained up to the wave level starts the countdown; so does a world started there.
    ICharLevelsHost::Get()->OnLevelsGained(waveLevel);
    EXPECT_TRUE(MonstersWaves::Instance()->IsScheduled());
    ASSERT_NE(game->GetHud(), nullptr);
    EXPECT_TRUE(game->GetHud()->GetWaveBar().visible);
    // Released again, or the countdown started by the level gain would still be there and hide
    // whether OnWorldStarted starts one itself.
    MonstersWaves::ReleaseInstance();
    CharLevels::Instance()->SetLevel(waveLevel);
    game->OnWorldStarted();
    EXPECT_TRUE(MonstersWaves::Instance()->IsScheduled());
    MonstersWaves::ReleaseInstance();
}

TEST_F(GameEventsTest, ReloadingGameDataRestartsLoadingAndLetsTheDataHoldersGo)
{
    Game* game = Paint({"."});
    // These two calls create the data holders, so that there is something for the reload to let
    // go.
    PlanetTypes::Instance();
    XmlLoader::Instance();
    game->ReloadGameData();
    EXPECT_TRUE(game->IsLoading());
    EXPECT_EQ(game->GetLoadingStep(), -3);
    // InstanceIfExists only looks; Instance would make a new holder and the check could not fail
    // as intended.
    EXPECT_EQ(PlanetTypes::InstanceIfExists(), nullptr);
    EXPECT_EQ(XmlLoader::InstanceIfExists(), nullptr);
}
} // namespace

namespace
{
// Adds the state that network games leave behind: the result code and both blocking flags are
// process-wide, so they are cleared after a test before the base fixture's own teardown runs.
class NetworkEventsTest : public GameEventsTest
{
protected:
    void TearDown() override
    {
        NetworkResultCode = 0;
        StoreAchievements::SetBlockingFlag(0, false);
        StoreAchievements::SetBlockingFlag(1, false);
        GameEventsTest::TearDown();
    }
};

TEST_F(NetworkEventsTest, AHostedWorldThatCannotBeReadLeadsBackToTheStartMenuAlone)
{
    Game* game = Paint({"."});
    game->BeginMultiplayerGame(); // no client: nothing
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_FLOAT_EQ(game->GetRequestedSpeed(), 1.0f);

    HLK_Client* client = HLK_Client::CreateInstance();
    // The server claims to have a world, but no world data is supplied here, so reading it fails
    // and the game takes its way back out.
    HLK_Server::CreateInstance()->SetHasWorld(true);
    Count("Hearthlink_WorldCreated");
    game->BeginMultiplayerGame();
    // The raised speed remains requested although the join failed. The client is closed and marked
    // for release, the game is alone again, and no world-created event was sent.
    EXPECT_FLOAT_EQ(game->GetRequestedSpeed(), 1.5f);
    EXPECT_TRUE(client->IsClosed());
    EXPECT_TRUE(HLK_Client::IsReleaseRequested());
    EXPECT_EQ(game->GetNetworkMode(), Game::kNetworkAlone);
    EXPECT_EQ(NetworkResultCode, kNetworkResultLeft);
    EXPECT_EQ(events, 0);
}

TEST_F(NetworkEventsTest, WithoutAHostedWorldTheClientStartsANetworkWorld)
{
    Game* game = Paint({"."});
    // A client with no server beside it: there is no hosted world to read, so the game goes
    // straight into the network mode, sends the event once and keeps its client.
    HLK_Client::CreateInstance();
    Count("Hearthlink_WorldCreated");
    game->BeginMultiplayerGame();
    EXPECT_EQ(game->GetNetworkMode(), Game::kNetworkSecondLayer);
    EXPECT_FALSE(HLK_Client::IsReleaseRequested());
    EXPECT_EQ(events, 1);
}

TEST_F(NetworkEventsTest, TheEndOfAnOlderLayerGameOpensItsWindowSetsTheCountdownAndDropsTheRewards)
{
    dir.Write("levels/match.xml", R"(<level><mp_awards><award res="stone" count="2 2"/>)"
                                  R"(<award res="stone" count="5 5" winner="1"/></mp_awards></level>)");
    struct Case
    {
        int32_t code;
        bool window;
        float countdown;
        size_t dropped;
    };
    // Codes 0 and 2 open the statistics window, code 1 does not. Codes 0 and 1 start a countdown
    // of 600 and 300 s and drop rewards; code 2 does neither, so the lobby's countdown stays at
    // its unset -1.
    for (const Case& c : {Case{0, true, 600.0f, 2u}, Case{1, false, 300.0f, 2u}, Case{2, true, -1.0f, 0u}})
    {
        SCOPED_TRACE(c.code);
        Game* game = Paint({"...", "..."});
        // The old configuration goes first, then the new one installs itself as the instance while
        // being built, which is why its pointer is not kept. The award count below confirms that
        // the written file was the one read.
        LevelConfig::ReleaseInstance();
        new LevelConfig(String("levels/match.xml"));
        ASSERT_EQ(LevelConfig::Instance()->GetAwards().size(), 2u);
        Lobby* lobby = Lobby::CreateInstance();
        game->SetNetworkMode(Game::kNetworkSecondLayer);
        NetworkResultCode = c.code;
        game->ShowNetworkGameEnd(vec2f(60.0f, 20.0f));
        EXPECT_EQ(game->GetScreenState() == Game::kScreenMatchStatistics, c.window);
        EXPECT_FLOAT_EQ(lobby->GetEndCountdown(), c.countdown);
        EXPECT_EQ(game->GetWorld()->GetDroppedEntities().size(), c.dropped);
        // Each case paints its own game. Releasing the singletons here keeps the lobby,
        // configuration and dropped rewards of one case out of the next.
        gametest::ReleaseGameSingletons();
    }
    // With the older layer switched off nothing happens.
    Game* game = Paint({"."});
    Lobby* lobby = Lobby::CreateInstance();
    Lobby::SetLayerDisabled(true);
    game->ShowNetworkGameEnd(vec2f(0.0f, 0.0f));
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_FLOAT_EQ(lobby->GetEndCountdown(), -1.0f);
}

TEST_F(NetworkEventsTest, AHostingServerGivesTheStartedWorldItsDifficultyAndHumidity)
{
    Game* game = Paint({"."});
    LevelConfig* level = LevelConfig::Instance();
    ASSERT_NE(level->GetHeader(), nullptr);
    // Set to something other than the server's 1, so that the change made by the start can be
    // seen.
    level->GetHeader()->difficulty = 2;
    HLK_Server* server = HLK_Server::CreateInstance();
    server->SetDifficulty(1);
    server->SetHumidity(2);
    game->OnWorldStarted();
    EXPECT_EQ(level->GetHeader()->difficulty, 1);
    EXPECT_TRUE(StoreAchievements::GetBlockingFlag(0));
    EXPECT_TRUE(StoreAchievements::GetBlockingFlag(1));
    // The server's humidity 2 arrives in the level's parameters as the name of a template, not as
    // a number.
    EXPECT_EQ(std::string(level->GetText("params/humidityTemplate").c_str()), "high");
    // A dismissed server changes nothing.
    server->SetDismissed(true);
    // A value different from the 1 already applied, so a dismissed server that was still obeyed
    // would show up as 3.
    server->SetDifficulty(3);
    game->OnWorldStarted();
    EXPECT_EQ(level->GetHeader()->difficulty, 1);
}
} // namespace
