// The dwarf spawner: the first dwarf of a colony at once through the warehouse, the waits of later
// ones, a new level's extra dwarf, the trimming of too many, called and owed dwarves, monks from a
// temple and revivals.
#include "Source/Game/dwarves/DwarfSpawner.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/MainWarehouseEntity.h"
#include "Source/Game/buildings/TempleEntity.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/HeroBehaviour.h"
#include "Source/Game/dwarves/HeroStatueBehaviour.h"
#include "Source/Game/dwarves/LimitationBehaviour.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "core/Config.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using Task = DwarfSpawner::Task;

// A world with one kind of dwarf, a colony at level 1 and no warehouse until a test builds one.
// Tests call Replan to fill the task list, then run frames to see tasks start and leave.
class DwarfSpawnerTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources("<resource name=\"stone\"/>");
        Blocks("<block name=\"rock\" resource=\"stone\"/>");
        LoadResourcesAndBlocks();
        world.Create(12, 12);
        dir.Write("data/creatures.xml",
                  R"(<creatures><creature name="worker"><params><ai value="worker"/><healt value="40"/>
            </params></creature><creature name="worker_female" from="worker"><params><gender value="female"/>
            </params></creature></creatures>)");
        dir.Write(Skills::kFile, R"(<skills><skill name="smith" properties="smith=1"/></skills>)");
        Skills::LoadDefinitions();
        // Drops the loader's instance, so the files just written are read and not something kept
        // from before.
        XmlLoader::ReleaseInstance();
        manager = std::make_unique<GameObjectManager>();
        config = new Config();
        // The long wait for replacing a lost dwarf, in seconds, set here so that tests can expect
        // 60.
        config->respawnworkertimefreq = 60.0f;
        CharLevels::Instance()->SetLevel(1);
        // Called, owed and highest-level counts are shared by all spawners of the program, so they
        // are reset both before and after each test.
        DwarfSpawner::ResetCounts();
        AIManager::Instance();
    }
    void TearDown() override
    {
        // The buildings go first, while the managers they may still reach exist.
        warehouse.Reset();
        temples.clear();
        manager.reset();
        AIManager::ReleaseInstance();
        CharLevels::ReleaseInstance();
        Config::ReleaseInstance();
        DwarfSpawner::ResetCounts();
        Worker::ResetSharedTables();
        WorldDataTest::TearDown();
    }
    void BuildWarehouse()
    {
        warehouse = new MainWarehouseEntity();
        warehouse->SetCellXY(4, 5);
        // One update is enough for the warehouse to become the colony's main one, which the
        // spawner needs for its arrivals.
        warehouse->Update(0.0f);
        ASSERT_EQ(MainWarehouseEntity::GetMain(), warehouse.Get());
    }
    // One frame of the spawner and then of the warehouse, whose portal lets a pending dwarf out at
    // once and closes again (its skeleton's "event_spawn" and the end of its portal animation).
    void Frame(float dt)
    {
        // The order matters: the spawner hands over a dwarf, the warehouse lets it out in the same
        // frame, and the finished task is removed only when the next frame's spawner update finds
        // the warehouse free.
        spawner.Update(dt);
        if (warehouse)
        {
            warehouse->Update(dt);
            warehouse->SpawnArrival();
            warehouse->SetState(MainWarehouseEntity::kIdle);
        }
    }
    // Reduces the tasks to kind and remaining seconds for comparing. As the tests below show, kind
    // 0 is a dwarf, 1 a monk, 2 a statue's hero and 3 a revival.
    static std::vector<std::pair<int32_t, float>> Plan(const DwarfSpawner& s)
    {
        std::vector<std::pair<int32_t, float>> out;
        for (const Task& task : s.GetTasks())
            out.emplace_back(task.kind, task.time);
        return out;
    }
    static size_t Dwarves() { return AIManager::Instance()->GetWorkers().size(); }
    using Plan_t = std::vector<std::pair<int32_t, float>>;

    std::unique_ptr<GameObjectManager> manager;
    Config* config = nullptr;
    DwarfSpawner spawner;
    Ref<MainWarehouseEntity> warehouse;
    std::vector<Ref<TempleEntity>> temples;
};

// A game of the second network layer.
struct JoinedSession final : GameSession::ISource
{
    // This mode alone makes the game a joined one; whether this machine is a client, and already
    // playing, is set apart from it through NetworkHelper.
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};
} // namespace

TEST_F(DwarfSpawnerTest, TheFirstDwarfOfAColonyArrivesAtOnceThroughTheWarehouse)
{
    BuildWarehouse();
    spawner.Replan();
    // A colony with no dwarf at all does not wait: its first task starts at 0 seconds.
    EXPECT_EQ(Plan(spawner), (Plan_t{{0, 0.0f}}));
    Frame(0.016f);
    ASSERT_EQ(Dwarves(), 1u);
    // A warehouse without a skeleton leaves the new dwarf at its own cell.
    EXPECT_EQ(AIManager::Instance()->GetWorkers()[0]->GetCell(), vec2i(4, 5));
    EXPECT_FALSE(warehouse->IsBusy());
    Frame(0.016f);
    EXPECT_TRUE(spawner.GetTasks().empty()) << "removed once the warehouse is free";
    spawner.Replan();
    EXPECT_TRUE(spawner.GetTasks().empty()) << "level 1 has its one dwarf";
}

TEST_F(DwarfSpawnerTest, WithoutAWarehouseTheDwarfWaits)
{
    spawner.Replan();
    for (int i = 0; i < 3; ++i)
        Frame(0.5f);
    ASSERT_EQ(spawner.GetTasks().size(), 1u);
    EXPECT_FALSE(spawner.GetTasks()[0].started);
    EXPECT_EQ(Dwarves(), 0u);
    // The time runs on below zero while nothing can take the dwarf: 0 - 3 * 0.5 = -1.5. The task
    // stays due, so the first frame with a warehouse delivers it.
    EXPECT_FLOAT_EQ(AIManager::Instance()->GetArrivalCountdown(), -1.5f);
    BuildWarehouse();
    Frame(0.1f);
    EXPECT_EQ(Dwarves(), 1u);
}

TEST_F(DwarfSpawnerTest, ANewLevelQueuesItsDwarvesShortlyAndALostOneAfterTheLongWait)
{
    BuildWarehouse();
    spawner.Replan();
    Frame(0.0f);
    Frame(0.0f);
    ASSERT_EQ(Dwarves(), 1u);
    CharLevels::Instance()->SetLevel(3);
    spawner.Replan();
    // Level 3 wants three dwarves and one is there, so two are queued, with the short wait because
    // the level is a new highest.
    EXPECT_EQ(Plan(spawner), (Plan_t{{0, 2.0f}, {0, 2.0f}}));
    spawner.Replan();
    EXPECT_EQ(spawner.GetTasks().size(), 2u) << "queued tasks count as members";
    // Both tasks are due after 2 seconds but share one portal, so they arrive one after the other;
    // six seconds leave room for that.
    for (int i = 0; i < 6; ++i)
        Frame(1.0f);
    ASSERT_EQ(Dwarves(), 3u);
    EXPECT_TRUE(spawner.GetTasks().empty());

    // A dwarf whose soul is gone frees its place; the level is no new highest any more.
    Worker* lost = AIManager::Instance()->GetWorkers()[0];
    lost->SetStateRaw(AI::kStateDead);
    // Soul state 0 means that nothing is left to bring back, so the dead dwarf stops counting and
    // a replacement is queued. State 1 keeps the place taken.
    lost->SetSoulState(0, 0.0f);
    spawner.Replan();
    EXPECT_EQ(Plan(spawner), (Plan_t{{0, 60.0f}}));
    // A dead dwarf whose soul waits still counts.
    lost->SetSoulState(1, 0.0f);
    // The queued replacement would count as a member itself and hide whether the dead dwarf does.
    spawner.GetTasks().clear();
    spawner.Replan();
    EXPECT_TRUE(spawner.GetTasks().empty());
}

TEST_F(DwarfSpawnerTest, TooManyMembersDropOneQueuedDwarfPerPass)
{
    for (int i = 0; i < 2; ++i)
        AIManager::Instance()->SpawnWorker(CellPos{1, 1}, false);
    // Two living dwarves already exceed level 1, so both queued dwarves are too many. Each pass
    // drops the first task of kind 0, the 30 and then the 40. The monk's task stays, and the third
    // pass finds nothing more to drop.
    spawner.GetTasks() = {Task{0, 30.0f, false, {}}, Task{1, 10.0f, false, {}}, Task{0, 40.0f, false, {}}};
    spawner.Replan();
    EXPECT_EQ(Plan(spawner), (Plan_t{{1, 10.0f}, {0, 40.0f}}));
    spawner.Replan();
    EXPECT_EQ(Plan(spawner), (Plan_t{{1, 10.0f}}));
    spawner.Replan();
    EXPECT_EQ(Plan(spawner), (Plan_t{{1, 10.0f}}));
}

// At level 1 a single dwarf fills the colony, so one queued task means that the transformed dwarf
// was not counted. Carrying is shown by a creature whose transform hangs on the dwarf's.
TEST_F(DwarfSpawnerTest, ATransformedDwarfIsNoMemberUnlessItCarriesACreature)
{
    Worker* dwarf = AIManager::Instance()->SpawnWorker(CellPos{1, 1}, false);
    struct Case
    {
        const char* what;
        bool active;
        bool carries;
        size_t queued;
    } cases[] = {
        {"a member", true, false, 0},
        {"transformed: its place is free", false, false, 1},
        {"transformed, carrying a creature", false, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        spawner.GetTasks().clear();
        dwarf->SetCreatureActive(c.active);
        std::unique_ptr<Battle> mob;
        if (c.carries)
        {
            mob = std::make_unique<Battle>();
            mob->GetTransform()->SetParent(dwarf->GetTransform());
        }
        spawner.Replan();
        EXPECT_EQ(spawner.GetTasks().size(), c.queued);
        // Unhooked before mob is destroyed at the end of the case, so the dwarf is left without a
        // child that no longer exists.
        if (mob)
            mob->GetTransform()->SetParent(nullptr);
    }
    dwarf->SetCreatureActive(true);
}

TEST_F(DwarfSpawnerTest, AJoinedGamesLimitCapsTheColonyAndItsRespawnTimeIsTheLongWait)
{
    JoinedSession session;
    // This machine's player's own dwarf.
    AIManager::Instance()->SpawnWorker(CellPos{1, 1}, false)->SetOwnerPlayerIndex(NetworkHelper::GetLocalPlayerIndex());
    CharLevels::Instance()->SetLevel(5);
    // At most 2 dwarves, and 3 minutes between them, which becomes the 180 seconds expected below.
    // The limits take effect only once the client exists and plays.
    GameSession::SetHlkColonyLimits(GameSession::ColonyLimits{2, 3});
    GameSession::SetSource(&session);
    spawner.Replan();
    EXPECT_EQ(Plan(spawner), (Plan_t{{0, 2.0f}, {0, 2.0f}, {0, 2.0f}, {0, 2.0f}}))
        << "without a client the level counts in full";
    spawner.GetTasks().clear();
    NetworkHelper::SetHlkClientExists(true);
    spawner.Replan();
    EXPECT_TRUE(spawner.GetTasks().empty()) << "a client plans nothing before it plays";
    NetworkHelper::SetHlkClientPlaying(true);
    spawner.Replan();
    // Level 5 would want four more, but the limit of 2 leaves room for one beside the dwarf
    // already there.
    EXPECT_EQ(Plan(spawner), (Plan_t{{0, 180.0f}})) << "two dwarves at most, three minutes apart";
    // Below the limit the level counts, unless the game's resources are unlimited: then the limit
    // is the colony's size whatever its level.
    spawner.GetTasks().clear();
    CharLevels::Instance()->SetLevel(1);
    spawner.Replan();
    EXPECT_TRUE(spawner.GetTasks().empty()) << "level 1: the one dwarf is enough";
    GameSession::SetUnlimitedResources(true);
    spawner.Replan();
    ASSERT_EQ(spawner.GetTasks().size(), 1u) << "unlimited resources: up to the limit of two";
    EXPECT_EQ(Plan(spawner)[0].first, 0);
    GameSession::SetUnlimitedResources(false);
    NetworkHelper::SetHlkClientPlaying(false);
    NetworkHelper::SetHlkClientExists(false);
    // session is a local, so the game must let go of it before the test returns.
    GameSession::SetSource(nullptr);
    GameSession::SetHlkColonyLimits(GameSession::ColonyLimits{});
}

TEST_F(DwarfSpawnerTest, CalledAndOwedDwarvesAreQueued)
{
    AIManager::Instance()->SpawnWorker(CellPos{1, 1}, false);
    CharLevels::Instance()->SetLevel(2);
    // This pass uses up the short wait of the new level; its task is thrown away, so the next pass
    // shows only the called and owed dwarves.
    spawner.Replan();
    spawner.GetTasks().clear();
    DwarfSpawner::RequestDwarf();
    DwarfSpawner::AddOwedDwarves(2);
    spawner.Replan();
    EXPECT_EQ(DwarfSpawner::GetRequestedCount(), 0);
    EXPECT_EQ(DwarfSpawner::GetOwedCount(), 2) << "owed dwarves wait for an empty list";
    // Members: 1 dwarf + the called one = level 2.
    EXPECT_EQ(Plan(spawner), (Plan_t{{0, 5.0f}}));
    spawner.GetTasks().clear();
    spawner.Replan();
    EXPECT_EQ(DwarfSpawner::GetOwedCount(), 1);
    EXPECT_EQ(Plan(spawner), (Plan_t{{0, 1.0f}}));
}

TEST_F(DwarfSpawnerTest, OnABiomeLevelOnlyCalledAndOwedDwarvesAreQueued)
{
    // The level description marks a biome by the element alone: it carries no number.
    LevelConfig::ReleaseInstance();
    // An empty text still creates the element, and its presence is what makes this a biome level.
    LevelConfig::Instance()->SetText("params/isBiome", String());
    CharLevels::Instance()->SetLevel(3);
    spawner.Replan();
    EXPECT_TRUE(Plan(spawner).empty()) << "the colony's level plans no dwarf on a biome level";
    DwarfSpawner::AddOwedDwarves(2);
    spawner.Replan();
    EXPECT_EQ(Plan(spawner), (Plan_t{{0, 1.0f}}));
    EXPECT_EQ(DwarfSpawner::GetOwedCount(), 1);
    // The list still holds the first owed dwarf, so this pass leaves both the list and the count
    // alone.
    spawner.Replan();
    EXPECT_EQ(Plan(spawner), (Plan_t{{0, 1.0f}})) << "the next owed dwarf waits for an empty list";
    LevelConfig::ReleaseInstance();
}

TEST_F(DwarfSpawnerTest, AnActiveTempleBringsAMonk)
{
    BuildWarehouse();
    AIManager::Instance()->SpawnWorker(CellPos{1, 1}, false);
    CharLevels::Instance()->SetLevel(1);
    Ref<TempleEntity> temple(new TempleEntity());
    temples.push_back(temple);
    temple->SetCellXY(8, 2);
    temple->SetElement(TempleEntity::kFire);
    temple->SetActivated(true);
    temple->SetIdentifier(0x5151);
    spawner.Replan();
    EXPECT_EQ(Plan(spawner), (Plan_t{{1, 0.0f}})) << "a new temple: the short wait, 0 at level 1";
    // The monk appears at the temple's cell, 8, 2, and not at the warehouse, so nothing has to be
    // free first and the task is gone in the same frame.
    Frame(0.1f);
    ASSERT_EQ(Dwarves(), 2u);
    Worker* monk = AIManager::Instance()->GetWorkers()[1];
    EXPECT_EQ(monk->GetMonkKind(), 1);
    EXPECT_EQ(monk->GetCell(), vec2i(8, 2));
    EXPECT_NE(temple->GetMonkId(), 0u);
    EXPECT_EQ(monk->GetTempleLink(), 0x5151u) << "the monk knows its temple";
    EXPECT_TRUE(spawner.GetTasks().empty()) << "a monk's task ends at once";
    spawner.Replan();
    // Dwarf and monk are two workers at level 1, yet nothing is queued or trimmed: the monk takes
    // no place of the colony's.
    EXPECT_TRUE(spawner.GetTasks().empty()) << "the monk counts for its temple";
    EXPECT_EQ(TempleEntity::FindWithoutMonk(), nullptr);

    // Without a free temple the monk's task is dropped.
    spawner.GetTasks() = {Task{1, 0.0f, false, {}}};
    Frame(0.1f);
    EXPECT_TRUE(spawner.GetTasks().empty());
    EXPECT_EQ(Dwarves(), 2u);
}

TEST_F(DwarfSpawnerTest, ADwarfAskedBackArrivesByItsName)
{
    BuildWarehouse();
    Worker* dead = AIManager::Instance()->SpawnWorker(CellPos{1, 1}, false);
    dead->SetDwarfName("Brannoc");
    dead->SetStateRaw(AI::kStateDead);
    // Soul state 3 is a dwarf asked back; starting its task moves it on to 4.
    dead->SetSoulState(3, 0.0f);
    CharLevels::Instance()->SetLevel(2);
    spawner.Replan();
    // The reviving dwarf takes the level's first place; the second is a new dwarf.
    EXPECT_EQ(Plan(spawner), (Plan_t{{0, 2.0f}, {3, 5.0f}}));
    // Leaves the revival alone in the list, so the new dwarf, due earlier, does not take the
    // warehouse first.
    spawner.GetTasks().erase(spawner.GetTasks().begin());
    // The spawner is updated directly, because Frame would empty the portal at once and the busy
    // warehouse could not be seen.
    spawner.Update(5.0f);
    EXPECT_EQ(dead->GetSoulState(), 4);
    EXPECT_EQ(warehouse->GetPendingKind(), "Brannoc");
    EXPECT_TRUE(warehouse->IsBusy());
    EXPECT_EQ(spawner.GetTasks().size(), 1u) << "kept while the warehouse is busy";
    warehouse->SpawnArrival();
    spawner.Update(0.0f);
    EXPECT_TRUE(spawner.GetTasks().empty());
}

TEST_F(DwarfSpawnerTest, AStatueWithoutALivingHeroBringsItsHeroThroughTheWarehouse)
{
    dir.Write("data/creatures.xml",
              R"(<creatures><creature name="worker"><params><ai value="worker"/><healt value="40"/>
        </params></creature><creature name="hero_a"><params><ai value="worker"/><healt value="90"/></params>
        <hero><behaviour value="LimitationBehaviour"/><behaviour value="HeroBehaviour"><skills value="smith"/>
        </behaviour></hero></creature></creatures>)");
    XmlLoader::ReleaseInstance();
    // Level 0 plans no dwarf of the colony's own, so the hero's task is the only one.
    CharLevels::Instance()->SetLevel(0);
    auto* holder = new GameObject(String("statue"), true, false);
    auto* statue = new HeroStatueBehaviour();
    statue->GetParams().Get(HashString("hero")) = "hero_a";
    holder->AddComponent(statue);
    // Called by hand, as no running world does it here, and matched by OnDestroy at the end.
    statue->Awake();

    spawner.Replan();
    EXPECT_EQ(Plan(spawner), (Plan_t{{2, DwarfSpawner::kShortWait}})) << "a new statue calls its hero soon";
    BuildWarehouse();
    // Seven seconds of small frames, enough for the short wait to run out and for the warehouse to
    // let the hero out.
    for (int i = 0; i < 70; ++i)
        Frame(0.1f);
    ASSERT_EQ(Dwarves(), 1u);
    Worker* hero = AIManager::Instance()->GetWorkers()[0];
    EXPECT_EQ(hero->GetName(), "hero_a") << "named for its statue, which finds it by that name";
    EXPECT_NE(hero->GetComponent<HeroBehaviour>(), nullptr);
    EXPECT_NE(hero->GetComponent<LimitationBehaviour>(), nullptr);
    spawner.Replan();
    EXPECT_TRUE(spawner.GetTasks().empty()) << "the statue has its hero";
    statue->OnDestroy();
}

TEST_F(DwarfSpawnerTest, AnotherPlayersDwarfShownHereLeavesThisColonysPlaceFree)
{
    JoinedSession session;
    GameSession::SetSource(&session);
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetHlkClientPlaying(true);
    const int32_t localBefore = NetworkHelper::GetLocalPlayerIndex();
    NetworkHelper::SetLocalPlayerIndex(1);
    Worker* shown = AIManager::Instance()->SpawnWorker(CellPos{1, 1}, false);
    // The dwarf belongs to player 0 while this machine plays as 1, so it stands in the world but
    // fills no place. With none of its own, the colony plans its first dwarf at once.
    shown->SetOwnerPlayerIndex(0);
    spawner.Replan();
    EXPECT_EQ(Plan(spawner), (Plan_t{{0, 0.0f}})) << "the host's dwarf is no member of the joined colony";
    spawner.GetTasks().clear();
    shown->SetOwnerPlayerIndex(1);
    spawner.Replan();
    EXPECT_TRUE(spawner.GetTasks().empty()) << "this player's own dwarf fills the place";
    NetworkHelper::SetLocalPlayerIndex(localBefore);
    NetworkHelper::SetHlkClientPlaying(false);
    NetworkHelper::SetHlkClientExists(false);
    GameSession::SetSource(nullptr);
}

TEST_F(DwarfSpawnerTest, ANewMemberOfAJoinedGameIsOwedItsLevelsDwarvesInThePermanentDeathMode)
{
    auto* level = new LevelConfig(String("levels/1.xml"));
    // Switches on the permanent-death mode, in which the level alone plans no dwarves. They have
    // to be owed instead, two for level 2.
    level->GetHeader()->secondValue = 1;
    BuildWarehouse();
    CharLevels::Instance()->SetLevel(2);
    spawner.Replan();
    EXPECT_TRUE(spawner.GetTasks().empty()) << "no dwarf of the level's own in this mode";
    DwarfSpawner::OweStartingDwarves();
    EXPECT_EQ(DwarfSpawner::GetOwedCount(), 2);
    // Planning is repeated every round because owed dwarves are queued singly, and a task that has
    // started leaves the list only in the next frame. Two arrivals therefore need more than two
    // rounds; the limit of 6 ends the loop if none come.
    for (int32_t i = 0; i < 6 && Dwarves() < 2; ++i)
    {
        spawner.Replan();
        Frame(1.0f);
    }
    EXPECT_EQ(Dwarves(), 2u) << "each owed dwarf arrives through the warehouse";
    EXPECT_EQ(DwarfSpawner::GetOwedCount(), 0);
    // The last arrival's task leaves once the warehouse is free.
    Frame(0.0f);
    spawner.Replan();
    EXPECT_TRUE(spawner.GetTasks().empty()) << "nothing more is planned";
    LevelConfig::ReleaseInstance();
}

TEST_F(DwarfSpawnerTest, TheColonyHasALivingDwarfOnlyWhileOneIsNeitherDeadNorHeld)
{
    AIManager& jobs = *AIManager::Instance();
    EXPECT_FALSE(jobs.HasLivingWorker());
    Worker* dead = jobs.SpawnWorker(CellPos{1, 1}, false);
    dead->SetStateRaw(AI::kStateDead);
    Worker* held = jobs.SpawnWorker(CellPos{2, 1}, false);
    held->SetHeld(true);
    // Both workers are still in the manager's list; they are left out by state, one as dead and
    // one as held.
    EXPECT_EQ(jobs.CountLivingWorkers(), 0);
    EXPECT_FALSE(jobs.HasLivingWorker()) << "a dead and a held dwarf";
    Worker* living = jobs.SpawnWorker(CellPos{3, 1}, false);
    EXPECT_EQ(jobs.CountLivingWorkers(), 1);
    EXPECT_TRUE(jobs.HasLivingWorker());
    living->SetStateRaw(AI::kStateDead);
    EXPECT_FALSE(jobs.HasLivingWorker()) << "the last living dwarf died";
}
