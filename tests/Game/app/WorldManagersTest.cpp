// The per-world managers' table: the order in which each start makes them, the world file's
// sections they write and read (bytes as each manager writes its own), the new colony's reset and
// the program end's releases.
#include "Source/Game/app/WorldManagers.h"
#include "Source/Game/buildings/CrashVisitHistory.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/environment/CreepPlantsManager.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/items/FarmManager.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/races/BeetleHiveRegistry.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/WorldReadyHooks.h"
#include "core/SaveVersion.h"
#include "tests/Game/app/GameTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

namespace
{
using WorldManagers::Release;
using WorldManagers::Stage;
using WorldManagers::Start;
using Names = std::vector<std::string>;

// Checks the table that makes, saves, loads, resets and releases the per-world managers. Orders
// are compared as lists of names, effects through the singletons: a different Instance() means a
// manager was replaced, a null InstanceIfExists() that it was let go. SectionsByHand() writes the
// records without the table, so it serves both as the reference for Save() and as the input for
// Load(). The managers outlive a single test, so TearDown releases four of them before the base
// class does its own cleanup.
class WorldManagersTest : public gametest::GameTest
{
protected:
    void TearDown() override
    {
        CrashVisitHistory::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        CreepPlantsManager::ReleaseInstance();
        Reciper::ReleaseInstance();
        GameTest::TearDown();
    }

    // The sections as each manager writes its own, in the world file's order; quests only in a
    // file that has them.
    static std::vector<uint8_t> SectionsByHand(bool withQuests)
    {
        // The records follow each other in one stream, so the order of these calls is the file
        // layout. It has to match SectionOrder(), and a manager added to the table needs its line
        // here at the same place.
        testsupport::MemoryByteStream stream;
        EXPECT_TRUE(AIManager::Instance()->SaveState(stream));
        EXPECT_TRUE(Reciper::Instance()->SaveState(stream));
        EXPECT_TRUE(CharLevels::Instance()->SaveState(stream));
        // Quests sit in the middle of the layout. Without them the creeping plants' record
        // directly follows the character levels, as in a file from before that section.
        if (withQuests)
        {
            EXPECT_TRUE(QuestsManager::Instance()->SaveState(stream));
        }
        EXPECT_TRUE(CreepPlantsManager::Instance()->SaveState(stream));
        EXPECT_TRUE(CrashVisitHistory::Instance()->SaveState(stream));
        EXPECT_TRUE(TaskManager::Instance()->Save(stream));
        EXPECT_TRUE(PrizeManager::Instance()->SaveState(stream));
        return stream.Bytes();
    }
};

TEST_F(WorldManagersTest, EachStartMakesItsManagersInItsOwnOrder)
{
    struct Case
    {
        Start start;
        Stage stage;
        Names names;
    };
    // The order within a list matters, not just its members: a lobby game makes Effecter before
    // AIManager, while a new game and a network world make them the other way round. Only a new
    // game has PrizeManager in its play stage, and a loaded world makes everything in its world
    // stage, leaving the other two empty.
    const Case cases[] = {
        {Start::kNewGame,
         Stage::kWorld,
         {"BlocksManager", "CreepPlantsManager", "FarmManager", "MonstersManager", "CrashVisitHistory", "EnemyManager",
          "AIManager", "Effecter"}},
        {Start::kNewGame,
         Stage::kPlay,
         {"EventsManager", "TaskManager", "Reciper", "NotifyManager", "Helper", "Weather", "PrizeManager"}},
        {Start::kNewGame, Stage::kQuests, {"QuestsManager"}},
        {Start::kLobbyGame,
         Stage::kWorld,
         {"BlocksManager", "CreepPlantsManager", "FarmManager", "MonstersManager", "CrashVisitHistory", "EnemyManager",
          "Effecter", "AIManager"}},
        {Start::kLobbyGame,
         Stage::kPlay,
         {"EventsManager", "TaskManager", "Reciper", "NotifyManager", "Helper", "Weather"}},
        {Start::kLobbyGame, Stage::kQuests, {"QuestsManager"}},
        {Start::kNetworkWorld,
         Stage::kWorld,
         {"BlocksManager", "CreepPlantsManager", "FarmManager", "MonstersManager", "CrashVisitHistory", "EnemyManager",
          "AIManager", "Effecter"}},
        {Start::kNetworkWorld,
         Stage::kPlay,
         {"EventsManager", "TaskManager", "Reciper", "NotifyManager", "Helper", "Weather"}},
        {Start::kNetworkWorld, Stage::kQuests, {"QuestsManager"}},
        {Start::kLoadedWorld,
         Stage::kWorld,
         {"EnemyManager", "MonstersManager", "EventsManager", "AIManager", "TaskManager", "Effecter", "NotifyManager",
          "BlocksManager", "CreepPlantsManager", "FarmManager", "Helper", "QuestsManager", "Reciper", "Weather"}},
        {Start::kLoadedWorld, Stage::kPlay, {}},
        {Start::kLoadedWorld, Stage::kQuests, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WorldManagers::MadeOrder(c.start, c.stage), c.names)
            << "start " << static_cast<int>(c.start) << ", stage " << static_cast<int>(c.stage);
}

TEST_F(WorldManagersTest, MakingReplacesThePreviousWorldsManagersOnly)
{
    // Plain pointers keep the old addresses for the comparison after Make().
    AIManager* jobs = AIManager::Instance();
    EventsManager* events = EventsManager::Instance();
    PrizeManager* prizes = PrizeManager::Instance();
    CharLevels* levels = CharLevels::Instance();
    // Kept alive, so a new instance cannot take the old one's address.
    const Ref<AIManager> heldJobs(jobs);
    const Ref<EventsManager> heldEvents(events);
    WorldManagers::Make(Start::kLoadedWorld, Stage::kWorld);
    EXPECT_NE(AIManager::Instance(), jobs);
    EXPECT_NE(EventsManager::Instance(), events);
    // PrizeManager and CharLevels are absent from the loaded world's list, so Make() must leave
    // their instances untouched.
    EXPECT_EQ(PrizeManager::Instance(), prizes) << "a loaded world keeps the prizes";
    EXPECT_EQ(CharLevels::Instance(), levels) << "the colony's progress is kept";
}

TEST_F(WorldManagersTest, AReadyWorldAndANewWorldsBlocksMakeTheirOwnManagers)
{
    // The world's ready pass asks for its managers through the hook the table installs: the last
    // world's fires are out.
    EXPECT_EQ(WorldManagers::ReadyOrder(), Names{"FireManager"});
    // A burning cell marks the old manager. Once the hook has run, the same cell no longer burns,
    // which shows the state was replaced without comparing addresses.
    FireManager::Instance()->SetBurning(CellPos{1, 1}, true);
    WorldReadyHooks::MakeManagers();
    EXPECT_FALSE(FireManager::Instance()->IsBurning(CellPos{1, 1}));

    // With the blocks come the creeping plants' manager and room for the new world's farms.
    CreepPlantsManager* plants = CreepPlantsManager::Instance();
    // Holding the old manager keeps its address occupied, so the inequality below cannot fail by
    // chance.
    const Ref<CreepPlantsManager> heldPlants(plants);
    // Called only to create an instance, so that Make() has one to remove.
    FarmManager::Instance();
    WorldManagers::Make(Start::kNewGame, Stage::kWorld);
    EXPECT_NE(CreepPlantsManager::InstanceIfExists(), plants);
    // FarmManager is named in the world stage's list, yet for it the step only clears the old
    // instance. InstanceIfExists() is used because Instance() would create a new one and hide
    // that.
    EXPECT_EQ(FarmManager::InstanceIfExists(), nullptr) << "the new world's first farm block makes its own";
}

TEST_F(WorldManagersTest, TheGameDataLetsTheWavesGo)
{
    EXPECT_EQ(WorldManagers::ReleaseOrder(Release::kGameData), Names{"MonstersWaves"});
    // Creates the waves first; otherwise the null check after the release would pass without
    // anything being released.
    MonstersWaves::Instance();
    WorldManagers::ReleaseAt(Release::kGameData);
    EXPECT_EQ(MonstersWaves::InstanceIfExists(), nullptr);
}

TEST_F(WorldManagersTest, TheSectionsAreTheManagersOwnRecordsInTheWorldFilesOrder)
{
    EXPECT_EQ(WorldManagers::SectionOrder(),
              (Names{"AIManager", "Reciper", "CharLevels", "QuestsManager", "CreepPlantsManager", "CrashVisitHistory",
                     "TaskManager", "PrizeManager"}));
    // A colony level other than the default makes the character levels' record its own.
    CharLevels::Instance()->SetLevel(7);
    // SectionsByHand() saves the same live managers, so level, experience and the task must all be
    // set before either side writes.
    CharLevels::Instance()->SetExperience(250.0f);
    // A running task of the quests.
    QuestsManager::Instance()->ActivateTask(QuestsManager::Instance()->AddInstance("research"));
    testsupport::MemoryByteStream saved;
    ASSERT_TRUE(WorldManagers::Save(saved));
    // The comparison covers every byte, so a swapped, missing or extra section shows up even where
    // the records are empty.
    EXPECT_EQ(saved.Bytes(), SectionsByHand(true));

    // Read back into the managers of a loaded world, every byte is taken and the colony level
    // and the running task come back.
    CharLevels::Instance()->SetLevel(1);
    // The reading side starts from a new quests manager with no active task, so the one found
    // below can only have come from the stream. The level is set back to 1 for the same reason.
    new QuestsManager();
    saved.Rewind();
    ASSERT_TRUE(WorldManagers::Load(saved, SaveVersion::kCurrent));
    // A reader that takes too few or too many bytes would shift every later section, so the
    // position must end exactly at the size.
    EXPECT_EQ(saved.Tell(), static_cast<int>(saved.Bytes().size()));
    EXPECT_EQ(CharLevels::Instance()->GetLevel(), 7);
    ASSERT_EQ(QuestsManager::Instance()->GetActive().size(), 1u);
    EXPECT_EQ(QuestsManager::Instance()->GetActive()[0]->GetName(), "research");
}

TEST_F(WorldManagersTest, AFileOlderThanTheQuestsSectionIsReadWithoutIt)
{
    testsupport::MemoryByteStream old(SectionsByHand(false));
    // One version below the first with quests is the newest that must skip the section. If the
    // loader read it anyway, it would take the creeping plants' bytes for quests.
    ASSERT_TRUE(WorldManagers::Load(old, SaveVersion::kWorldQuests - 1));
    EXPECT_EQ(old.Tell(), static_cast<int>(old.Bytes().size()));
}

TEST_F(WorldManagersTest, ACutFileStopsAtTheSectionThatFails)
{
    std::vector<uint8_t> bytes = SectionsByHand(true);
    // The job manager's record is the first: cut inside it, nothing after it is read.
    bytes.resize(8);
    // Set after the bytes were made, so level 4 is not what the file holds. If loading went on
    // past the failed first record, the character levels' record could overwrite it.
    CharLevels::Instance()->SetLevel(4);
    testsupport::MemoryByteStream cut(bytes);
    EXPECT_FALSE(WorldManagers::Load(cut, SaveVersion::kCurrent));
    EXPECT_EQ(CharLevels::Instance()->GetLevel(), 4);
}

TEST_F(WorldManagersTest, ANewColonyResetsTheKeptProgress)
{
    EXPECT_EQ(WorldManagers::ResetOrder(), (Names{"CharLevels", "MonstersWaves", "BeetleHiveRegistry"}));
    CharLevels::Instance()->SetLevel(9);
    CharLevels::Instance()->SetExperience(30.0f);
    MonstersWaves* waves = MonstersWaves::Instance();
    // Gives the reset a countdown to clear.
    waves->ScheduleNextWave();
    WorldManagers::ResetForNewColony();
    EXPECT_EQ(CharLevels::Instance()->GetLevel(), 1);
    EXPECT_FLOAT_EQ(CharLevels::Instance()->GetExperience(), 0.0f);
    // The last colony's wave countdown goes with it.
    EXPECT_FALSE(MonstersWaves::Instance()->IsScheduled());
    // The waves are released here and again at the end, so no instance made by this test stays
    // behind.
    MonstersWaves::ReleaseInstance();
    // So do the last world's beetle hives.
    BeetleHiveRegistry::AddHive(vec2f(4.0f, 4.0f), true);
    WorldManagers::ResetForNewColony();
    EXPECT_TRUE(BeetleHiveRegistry::GetHives().empty());
    MonstersWaves::ReleaseInstance();
}

TEST_F(WorldManagersTest, TheProgramsEndLetsEachStageGo)
{
    EXPECT_EQ(WorldManagers::ReleaseOrder(Release::kBeforeObjects), (Names{"AIManager", "MonstersManager"}));
    EXPECT_EQ(WorldManagers::ReleaseOrder(Release::kBeforeGame), (Names{"CharLevels", "NotifyManager"}));
    EXPECT_EQ(WorldManagers::ReleaseOrder(Release::kAfterGame), Names{"EventsManager"});
    // One manager from each of the three stages is alive, and two from the middle one, so that
    // releasing a stage shows both what goes and what stays.
    AIManager::Instance();
    CharLevels::Instance();
    NotifyManager::Instance();
    EventsManager::Instance();
    // The middle stage is released first on purpose of the check: the managers of the other two
    // stages must survive it.
    WorldManagers::ReleaseAt(Release::kBeforeGame);
    EXPECT_EQ(CharLevels::InstanceIfExists(), nullptr);
    EXPECT_EQ(NotifyManager::InstanceIfExists(), nullptr);
    // InstanceIfExists() is needed in these checks, since Instance() would make the manager anew
    // and the test could not see a release.
    EXPECT_NE(AIManager::InstanceIfExists(), nullptr);
    EXPECT_NE(EventsManager::InstanceIfExists(), nullptr);
    // Created only now, so that the stage before the objects has both of its managers to release.
    MonstersManager::Instance();
    WorldManagers::ReleaseAt(Release::kBeforeObjects);
    WorldManagers::ReleaseAt(Release::kAfterGame);
    EXPECT_EQ(MonstersManager::InstanceIfExists(), nullptr);
    EXPECT_EQ(AIManager::InstanceIfExists(), nullptr);
    EXPECT_EQ(EventsManager::InstanceIfExists(), nullptr);
}
} // namespace
