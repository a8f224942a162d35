// The dwarf's death: the body, its drops and fade, the counters, events and achievements it
// touches, its ghost and its soul, a hero's and a remote copy's death, and the fallen-dwarf
// records of biome levels.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/buildings/TempleEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/DwarfGhost.h"
#include "Source/Game/dwarves/IHero.h"
#include "Source/Game/dwarves/IKillable.h"
#include "Source/Game/dwarves/IWorkerEvents.h"
#include "Source/Game/dwarves/LimitationBehaviour.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Records announcements without acting on them: AddEvent keeps each (kind, cell) pair in call
// order and OnPopulationChanged only counts. A test can thus check how many announcements a death
// made, of what kind and where.
struct Events : IWorkerEvents
{
    void AddEvent(int32_t kind, const vec2i& cell) override { added.push_back({kind, cell}); }
    void OnPopulationChanged() override { ++populationChanges; }
    std::vector<std::pair<int32_t, vec2i>> added;
    int32_t populationChanges = 0;
};

// Carries no behaviour of its own. Adding it to a dwarf is what makes the death a hero's in the
// test below: event kind 43 in place of 18, and a fade that waits 180 seconds.
class HeroMark : public GameBehaviour, public IHero
{
public:
    IHeroStatue* GetStatue() const override { return nullptr; }
    bool IsAlive() const override { return true; }
};

// Counts how often the dying dwarf calls its IKillable components. The test hands it over with
// AddComponent() and reads the count while the dwarf still exists.
class KillListener : public GameBehaviour, public IKillable
{
public:
    void OnKilled() override { ++killed; }
    int killed = 0;
};

// Answers the game's questions about the session. Only mode and biome can vary; the other answers
// are fixed, so a test changes one condition at a time.
class Session : public GameSession::ISource
{
public:
    int32_t GetNetworkMode() const override { return mode; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return biome; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
    // Tests of a network game set this to 2 and must set NetworkHelper's own mode as well, because
    // the two are stored apart.
    int32_t mode = 0;
    bool biome = false;
};

// Builds a 10 x 10 world with the few definitions a death touches, then connects the recorders. A
// test makes a dwarf with NewDwarf(), calls Die() and compares the counters, events, ghosts and
// body. Much of the state lives in singletons, so TearDown has to undo what SetUp and the tests
// changed, or one test's deaths would count in the next.
class WorkerDeathTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        // The base goes first: dir and world, used from here on, come from it.
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/><resource name="bone"/>)");
        // The keeper is recognised by its soul_keep property and the ghost by dwarf_spirit. The
        // ghost's first state leads into a looping one, so its animation does not run out.
        dir.Write("data/items.xml", R"(<items><item name="keeper" size="1,1" properties="soul_keep"/>
            <item name="ghost" size="1,1" properties="dwarf_spirit"><states>
            <state name="arrive" next_state="fly"/><state name="fly" loop="true"/></states></item></items>)");
        Blocks(R"(<block name="rock" resource="stone"/>)");
        LoadResourcesAndBlocks();
        world.LoadItems(String("data/items.xml"));
        world.Create(10, 10);
        // The "resources" parameter names one resource, bone, which is the single drop the first
        // test expects from a body.
        dir.Write("data/creatures.xml", R"(<creatures><creature name="worker"><params>
            <resources value="bone"/></params></creature></creatures>)");
        // The loader is released once the files are written, so the next reader starts with a new
        // one.
        XmlLoader::ReleaseInstance();
        // A fixed wait makes the arrival countdown after a death predictable: 180 seconds in a
        // game played alone.
        Config::Instance()->respawnworkertimeinterval = 180.0f;
        // The order matters: the achievements build on the store, and the callbacks can deliver
        // the statistics only once both are up. TearDown shuts them down in reverse.
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        // Called for its effect only: the manager exists before the board's object is made, and
        // TearDown deletes it.
        GameObjectManager::Instance();
        GameObject* holder = new GameObject(String("board"), true, false);
        holder->AddComponent(new Blackboard());
        // Both registrations keep a raw pointer to a member of this fixture, so they must be
        // withdrawn before the fixture is destroyed.
        IWorkerEvents::Set(&events);
        GameSession::SetSource(&session);
    }
    void TearDown() override
    {
        // The pointers to events and session are withdrawn first, so nothing released below can
        // still reach them.
        IWorkerEvents::Set(nullptr);
        GameSession::SetSource(nullptr);
        // Restored here too, because a test may stop at a failed ASSERT, and the respawn test
        // leaves the network mode and client flag set.
        NetworkHelper::SetHlkClientExists(false);
        NetworkHelper::SetGameNetworkMode(0);
        NetworkHelper::SetLocalPlayerIndex(0);
        StoreAchievements::Shutdown();
        Store::Shutdown();
        AIManager::ReleaseInstance();
        // InstanceIfExists() avoids creating a manager just to delete it; deleting null does
        // nothing.
        delete GameObjectManager::InstanceIfExists();
        DynamicLighting::ReleaseInstance();
        Worker::ResetSharedTables();
        Reciper::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // The cell and the identifier are fixed, and the tests rely on both: (4, 5) is the place of
    // the death event, and 0x1111222233334444 is the name a ghost or a temple carries. A test that
    // needs distinct dwarves replaces the identity.
    Worker* NewDwarf()
    {
        Worker* dwarf = AIManager::Instance()->SpawnWorker(CellPos{4, 5}, false);
        dwarf->SetIdentity(new BaseIdentifierItem(0x1111222233334444ull));
        return dwarf;
    }
    // Has to run before Die(): the death decides there and then whether the soul waits.
    void PlaceKeeper() { world.CreateItemEntity(world.FindItem(HashString("keeper")), CellPos{1, 1}, nullptr, -1); }
    // Finds the ghosts by their dynamic type among the world's item entities. A keeper or a temple
    // fails the cast and is left out. The pointers are borrowed from the world.
    std::vector<DwarfGhost*> Ghosts() const
    {
        std::vector<DwarfGhost*> found;
        for (const Ref<ItemEntity>& entity : world.GetItemEntities())
            if (auto* ghost = dynamic_cast<DwarfGhost*>(entity.Get()))
                found.push_back(ghost);
        return found;
    }
    static int32_t WaveCount() { return Blackboard::GetValue(HashString("dwarfs_dies_into_monsters_wave")).AsInt(0); }

    Events events;
    Session session;
};

TEST_F(WorkerDeathTest, AnOrdinaryDwarfLeavesABodyItsDropsAGhostAndCounts)
{
    // A recipe whose requirement is one dwarf's death.
    dir.Write("data/recipes.xml", R"(<recipes><recipe name="grave" produce="bone" require="worker-1"/></recipes>)");
    // The recipe has to be known before the death, since the requirement is counted as the dwarf
    // dies: "worker-1" asks for one, so a single death meets it.
    world.LoadRecipes(String("data/recipes.xml"));
    Reciper* book = Reciper::Instance();
    Worker* dwarf = NewDwarf();
    auto* listener = new KillListener();
    dwarf->AddComponent(listener);
    // Counts are compared with a value taken before the death, so whatever already lay in the
    // world does not matter.
    const size_t dropsBefore = world.GetDroppedEntities().size();
    // The store's statistics count for the whole program, over every test that ran before.
    std::vector<float> statsBefore;
    for (int32_t i = 0; i < StoreAchievements::kStatCount; ++i)
        statsBefore.push_back(StoreAchievements::GetStatFloat(i));
    dwarf->Die();

    EXPECT_EQ(dwarf->GetState(), AI::kStateDead);
    EXPECT_EQ(dwarf->GetDrawLayer(), 79);
    EXPECT_EQ(dwarf->GetTask(), nullptr);
    EXPECT_EQ(world.GetDroppedEntities().size(), dropsBefore + 1) << "its \"resources\" drop";
    // The qualified name picks the running effects of the base class. Plain GetAnimations() on a
    // Worker gives the sprite animations by slot, which the digging tests fill.
    ASSERT_EQ(dwarf->AnimationContainer::GetAnimations().size(), 1u) << "only the fade of the body";
    EXPECT_EQ(WaveCount(), 1);
    EXPECT_FLOAT_EQ(AIManager::Instance()->GetArrivalCountdown(), 180.0f);
    EXPECT_EQ(AIManager::Instance()->GetDeadWorkerCount(), 1);
    EXPECT_EQ(dwarf->GetDeathNumber(), 1);
    EXPECT_EQ(dwarf->GetSoulState(), 0) << "no soul keeper";
    // An ASSERT, because the next lines read element 0.
    ASSERT_EQ(events.added.size(), 1u);
    EXPECT_EQ(events.added[0].first, 18);
    EXPECT_EQ(events.added[0].second, vec2i(4, 5));
    EXPECT_EQ(listener->killed, 1);
    EXPECT_EQ(events.populationChanges, 1) << "the population display is refreshed";
    ASSERT_NE(Reciper::FindRecipeByName(HashName("grave")), nullptr);
    EXPECT_EQ(Reciper::FindRecipeByName(HashName("grave"))->requirementCount, 1) << "the tree counts the death";
    EXPECT_TRUE(Reciper::FindRecipeByName(HashName("grave"))->requirementMet);
    EXPECT_EQ(book->GetDugCounter(), 0) << "a death is no dug block";
    // Compared with the snapshot rather than with 0, for the reason given where it was taken.
    for (int32_t i = 0; i < StoreAchievements::kStatCount; ++i)
        EXPECT_EQ(StoreAchievements::GetStatFloat(i), statsBefore[static_cast<size_t>(i)])
            << "a death is none of the store's statistics (" << i << ")";
    EXPECT_FALSE(StoreAchievements::IsAchieved("ACH_YOU_WERE_DIGESTED")) << "no zombie held it";
    const std::vector<DwarfGhost*> ghosts = Ghosts();
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_EQ(ghosts[0]->GetDwarfId(), 0x1111222233334444ull);
    // The ghost starts exactly where the body lies, not just in the same cell.
    EXPECT_EQ(ghosts[0]->GetTransform()->GetPosition(), dwarf->GetExactPosition());
    EXPECT_TRUE(NetNotifyFlag);

    // The body stays while its fade is pending, and goes once the fade is over.
    dwarf->Update(1.0f);
    EXPECT_FALSE(dwarf->IsDead());
    // Dropping the pending fade ends the wait at once; the next Update() then finds nothing
    // holding the body and marks it dead.
    dwarf->StopAll();
    dwarf->Update(0.1f);
    EXPECT_TRUE(dwarf->IsDead());
}

// A death may clear the bond between monk and temple only if both ends agree: the dwarf's link
// must find the temple, and the temple must name this dwarf.
TEST_F(WorkerDeathTest, AMonksDeathFreesItsTempleOnlyWhileTheTempleStillNamesIt)
{
    Ref<TempleEntity> temple(new TempleEntity());
    // Links in the table refer to this number: 31 finds the temple and 32 finds none.
    temple->SetIdentifier(31);
    struct Case
    {
        const char* what;
        uint64_t templeNames;
        uint64_t link;
        uint64_t templeAfter;
        uint64_t linkAfter;
    };
    // Row one matches at both ends, so both become 0. In row two the temple names 99, another
    // monk, and clearing it would rob that monk of his place. In row three link 32 leads nowhere,
    // so the temple keeps its name although it is this dwarf's.
    const Case cases[] = {
        {"its own temple", 0x1111222233334444ull, 31, 0, 0},
        {"the temple has another monk", 99, 31, 99, 31},
        {"no such temple", 0x1111222233334444ull, 32, 0x1111222233334444ull, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The same temple serves each row, so its monk is set anew before each death.
        temple->SetMonkId(c.templeNames);
        Worker* dwarf = NewDwarf();
        dwarf->SetTempleLink(c.link);
        dwarf->Die();
        EXPECT_EQ(temple->GetMonkId(), c.templeAfter);
        EXPECT_EQ(dwarf->GetTempleLink(), c.linkAfter);
    }
}

TEST_F(WorkerDeathTest, WithASoulKeeperTheSoulWaitsUnlessTheDwarfIsAMonkOrMayNotKeepIt)
{
    PlaceKeeper();
    Worker* dwarf = NewDwarf();
    dwarf->Die();
    EXPECT_EQ(dwarf->GetSoulState(), 1);
    EXPECT_FLOAT_EQ(dwarf->GetSoulCountdown(), 2.0f);
    // Without a keeper the same death sets 180 seconds, as the first test shows.
    EXPECT_FLOAT_EQ(AIManager::Instance()->GetArrivalCountdown(), 0.0f) << "the keeper holds the arrivals back";

    Worker* monk = NewDwarf();
    monk->SetMonkKind(2);
    monk->Die();
    EXPECT_EQ(monk->GetSoulState(), 0);
    // The second death in this world: a monk is numbered like the others even though his soul is
    // not kept.
    EXPECT_EQ(monk->GetDeathNumber(), 2);

    Worker* bound = NewDwarf();
    auto* limits = new LimitationBehaviour();
    // The two limits act separately: noSoulKeeping keeps the soul state at 0 in spite of the
    // keeper, and noSpirit suppresses the ghost.
    limits->noSoulKeeping = true;
    limits->noSpirit = true;
    bound->AddComponent(limits);
    // Taken just before this death, because the earlier ones may have left ghosts of their own.
    const size_t ghosts = Ghosts().size();
    bound->Die();
    EXPECT_EQ(bound->GetSoulState(), 0);
    EXPECT_EQ(Ghosts().size(), ghosts) << "no spirit leaves it";

    // While the soul waits the body stays; the countdown hands the soul to the keeper.
    dwarf->StopAll();
    dwarf->Update(1.0f);
    EXPECT_FALSE(dwarf->IsDead());
    // The countdown starts at 2.0. After 1.0 it still has a second to go; another 1.5 carries it
    // past zero, and the soul state moves from 1 to 2.
    dwarf->Update(1.5f);
    EXPECT_EQ(dwarf->GetSoulState(), 2);
}

TEST_F(WorkerDeathTest, AHeroFadesLaterAndIsAnnouncedAsAHero)
{
    Worker* hero = NewDwarf();
    hero->AddComponent(new HeroMark());
    hero->Die();
    // Checked before the plain dwarf dies, whose own event would make the count two.
    ASSERT_EQ(events.added.size(), 1u);
    EXPECT_EQ(events.added[0].first, 43);
    ASSERT_EQ(hero->AnimationContainer::GetAnimations().size(), 1u);
    // The fade waits 180 seconds: after 179 it is still whole.
    hero->UpdateAnimations(179.0f);
    EXPECT_EQ(hero->GetColor()->a, 255);
    hero->UpdateAnimations(3.0f);
    EXPECT_LT(hero->GetColor()->a, 255);

    Worker* plain = NewDwarf();
    plain->Die();
    // The ordinary wait is 60 seconds: at 59 the body is whole, and at 59 + 3 = 62 it has begun to
    // fade.
    plain->UpdateAnimations(59.0f);
    EXPECT_EQ(plain->GetColor()->a, 255);
    plain->UpdateAnimations(3.0f);
    EXPECT_LT(plain->GetColor()->a, 255);
}

TEST_F(WorkerDeathTest, ARemoteCopysDeathChangesNothing)
{
    // A copy is a dwarf whose owner is not the local player: here the machine is player 1 and the
    // dwarf belongs to player 2. Its own machine decides its death, so Die() must leave everything
    // here as it was.
    session.mode = 2;
    NetworkHelper::SetGameNetworkMode(2);
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetLocalPlayerIndex(1);
    Worker* remote = NewDwarf();
    remote->SetOwnerPlayerIndex(2);
    remote->Die();
    EXPECT_NE(remote->GetState(), AI::kStateDead);
    EXPECT_EQ(AIManager::Instance()->GetDeadWorkerCount(), 0);
    EXPECT_EQ(WaveCount(), 0);
    EXPECT_TRUE(events.added.empty());
    EXPECT_TRUE(Ghosts().empty());
    session.mode = 0;
    NetworkHelper::SetGameNetworkMode(0);
    NetworkHelper::SetHlkClientExists(false);
    NetworkHelper::SetLocalPlayerIndex(0);
}

TEST_F(WorkerDeathTest, ADeathInANetworkGameTellsTheOtherMachinesOnceAndACopyTellsNothing)
{
    session.mode = 2;
    NetworkHelper::SetGameNetworkMode(2);
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetLocalPlayerIndex(1);
    NetworkHelper::GetSentMessages().clear();
    // Picks the death notices out of the sent messages by their first byte, 37. The empty check
    // must come before that byte is read. The result holds copies, so it outlives the clearing of
    // the message list.
    const auto notices = []() {
        std::vector<std::vector<uint8_t>> found;
        for (const NetworkHelper::SentMessage& sent : NetworkHelper::GetSentMessages())
            if (!sent.bytes.empty() && sent.bytes[0] == 37)
                found.push_back(sent.bytes);
        return found;
    };
    // The copy dies first and its notices are counted at once, so one sent by mistake cannot be
    // taken for the owned dwarf's.
    Worker* remote = NewDwarf();
    remote->SetOwnerPlayerIndex(2);
    remote->SetIdentity(new BaseIdentifierItem(0x77));
    remote->Die();
    const size_t fromCopy = notices().size();
    Worker* owned = NewDwarf();
    owned->SetOwnerPlayerIndex(1);
    owned->SetIdentity(new BaseIdentifierItem(0x1122334455667788ull));
    owned->Die();
    // Collected before the message list is cleared below.
    const std::vector<std::vector<uint8_t>> sent = notices();
    // The network state is put back before the first assertion, so a failed ASSERT cannot skip it.
    session.mode = 0;
    NetworkHelper::SetGameNetworkMode(0);
    NetworkHelper::SetHlkClientExists(false);
    NetworkHelper::SetLocalPlayerIndex(0);
    NetworkHelper::GetSentMessages().clear();

    EXPECT_EQ(fromCopy, 0u);
    ASSERT_EQ(sent.size(), 1u);
    // 21 bytes: the kind of message, then the identifier with its low byte first
    // (0x1122334455667788 becomes 88 77 ... 11), then twelve zero bytes for the three values named
    // below.
    const std::vector<uint8_t> expected = {37, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0, 0,
                                           0,  0,    0,    0,    0,    0,    0,    0,    0,    0};
    EXPECT_EQ(sent[0], expected) << "kind 0, item value 0, value 0.0";
}

TEST_F(WorkerDeathTest, TheNextArrivalWaitsAJoinedGamesRespawnMinutes)
{
    // The game's settings count only while a client of the second layer runs the game.
    GameSession::SetHlkColonyLimits(GameSession::ColonyLimits{4, 5});
    NewDwarf()->Die();
    EXPECT_FLOAT_EQ(AIManager::Instance()->GetArrivalCountdown(), 180.0f) << "alone: the tuning's wait";
    // Reset so that the second reading can come only from the second death.
    AIManager::Instance()->SetArrivalCountdown(0.0f);
    session.mode = 2;
    NetworkHelper::SetGameNetworkMode(2);
    NetworkHelper::SetHlkClientExists(true);
    NewDwarf()->Die();
    // The limits' second value, 5, counts in minutes: 5 x 60 = 300 seconds replace the tuning's
    // 180.
    EXPECT_FLOAT_EQ(AIManager::Instance()->GetArrivalCountdown(), 300.0f);
    session.mode = 0;
    // The limits are held outside the fixture, so they are put back to their defaults for the
    // tests that follow.
    GameSession::SetHlkColonyLimits(GameSession::ColonyLimits{});
}

TEST_F(WorkerDeathTest, TheTenthDeathGetsNumberTenAndBiomeRecordsKeepTheNewestThirty)
{
    session.biome = true;
    Profile* profile = Profile::Instance();
    // The profile is shared by the program, so the list starts from a known empty state.
    profile->GetFallenDwarves().clear();
    for (int i = 1; i <= 31; ++i)
    {
        Worker* dwarf = NewDwarf();
        // The records are identifiers, so each dwarf needs its own: 1 to 31 in order of death.
        // That makes it visible which record was dropped.
        dwarf->SetIdentity(new BaseIdentifierItem(static_cast<uint64_t>(i)));
        dwarf->Die();
        if (i == 10)
        {
            EXPECT_EQ(dwarf->GetDeathNumber(), 10);
        }
    }
    const std::vector<uint64_t>& fallen = profile->GetFallenDwarves();
    // 31 deaths against room for 30: adding the last pushes out the first, so the list runs from 2
    // to 31.
    ASSERT_EQ(fallen.size(), 30u);
    EXPECT_EQ(fallen.front(), 2u) << "the oldest record went";
    EXPECT_EQ(fallen.back(), 31u);
    profile->GetFallenDwarves().clear();
    Profile::ReleaseInstance();
}

TEST_F(WorkerDeathTest, TheStartUpLaysFoundFallenDwarvesDownAgainAndKeepsTheOthers)
{
    Profile* profile = Profile::Instance();
    // Two records, but only dwarf 7 is in the world; 99 shows what happens to a record without a
    // dwarf.
    profile->GetFallenDwarves() = {7u, 99u};
    Worker* fallen = NewDwarf();
    fallen->SetIdentity(new BaseIdentifierItem(7u));
    // The start-up looks for the recorded dwarves among the active ones, so the dwarf has to be
    // listed there before the call. It is taken off again before the manager is released.
    EnemyManager::Instance()->AddActive(fallen);
    Worker::ReapplyFallenDwarves();
    EXPECT_EQ(fallen->GetState(), AI::kStateDead);
    EXPECT_EQ(fallen->GetColor()->a, 0) << "laid down unseen";
    // The record read went; the one of the dwarf not found stays (this death is no biome one).
    EXPECT_EQ(profile->GetFallenDwarves(), std::vector<uint64_t>{99u});
    EnemyManager::Instance()->RemoveActive(fallen);
    EnemyManager::ReleaseInstance();
    profile->GetFallenDwarves().clear();
    Profile::ReleaseInstance();
}
} // namespace
