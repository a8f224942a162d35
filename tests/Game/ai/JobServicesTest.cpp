// The job manager's end of a build (the block out of the dwarf's hands, the replaced block's
// drops, a cell cleared first), lights going out and on, elf points and the ambush messages, the
// throne rule, the queries over dwarves and registry creatures, the player's creature orders, and
// the services: calls for help, beds, training devices, the alarm.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/IJobCreatures.h"
#include "Source/Game/ai/IJobHints.h"
#include "Source/Game/ai/TaskManager.h"
#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Notes each cell hint as "key:argument", so a hint "a" with argument "b" becomes "a:b" and one
// without an argument ends in a colon. Messages and countdowns are dropped, so an empty list
// proves only that no cell hint was shown.
class HintKeys final : public IJobHints
{
public:
    void ShowCellHint(const std::string& key, const CellPos& cell, const std::string& argument) override
    {
        (void)cell;
        keys.push_back(key + ":" + argument);
    }
    void ShowMessage(const std::string& text, int32_t id, int32_t category) override
    {
        (void)text, (void)id, (void)category;
    }
    void ShowRespawnCountdown(int32_t seconds) override { (void)seconds; }
    std::vector<std::string> keys;
};

// A session source that answers yes to the biome question alone, with network mode 0 and no peers.
// GameSession is handed its address, so whoever installs it must take it out again before it
// leaves scope.
class BiomeGame final : public GameSession::ISource
{
public:
    int32_t GetNetworkMode() const override { return 0; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return true; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

// Shearing answers of a test: the creatures listed can be sheared; held ones are recorded.
class Shearing final : public IJobCreatures
{
public:
    // Compares addresses, so a creature can be sheared only after its test has put that very
    // object into the list; an empty list refuses everyone.
    bool CanBeSheared(AI& creature) const override
    {
        return std::find(shearable.begin(), shearable.end(), &creature) != shearable.end();
    }
    // Only records the call. The creature's own state stays as it was, so tests check this list
    // rather than how the creature stands.
    void HoldForShearing(AI& creature) override { held.push_back(&creature); }
    int64_t MarkNearestPrey(const vec2i& from, int64_t atLeast, float value) override
    {
        (void)from, (void)atLeast, (void)value;
        return -1;
    }
    std::vector<const AI*> shearable;
    std::vector<const AI*> held;
};

// Builds a small world from its own data, with fresh managers for each test. Rows run from 0 to 7
// and columns from 0 to 11, so cells used by the tests must stay inside that grid.
class JobServicesTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The build attribute ties a carried resource to the block it becomes: jobs name "stone"
        // or "planks", while the checks look for "rock" or "boards". Coal builds nothing and
        // enters play only as the yield of a seam.
        Resources(R"(<resource name="stone" build="rock"/><resource name="planks" build="boards"/>
                     <resource name="coal"/><resource name="lamp" build="lampblock"/>)");
        // "coal-2" makes a seam yield two units, which the replace test relies on to fill the
        // hands and still drop one. The 5 in "light=5" comes back as the radius of the lamp's
        // static light.
        Blocks(R"(<block name="rock" properties="can_replace"/><block name="boards" properties="can_replace"/>
                  <block name="seam" resource="coal-2" properties="can_replace,resource"/>
                  <block name="lampblock" properties="light=5"/><block name="lever" properties="switch"/>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.Create(12, 8);
        // Takes the hidden flag off all 96 cells, so that no result depends on whether a cell has
        // been uncovered.
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 12; ++x)
                world.ClearCellFlags(x, y, CellFlags::kHidden);
        objects = std::make_unique<GameObjectManager>();
        // Both interfaces get addresses of fixture members. TearDown installs null in their place,
        // so no pointer is left to a fixture that has gone.
        IJobHints::Install(&hints);
        IJobCreatures::Install(&shearing);
        // A fixed seed makes random choices come out the same on every run.
        Random::Seed(11);
        jobs = AIManager::Instance();
    }
    void TearDown() override
    {
        // The registry keeps the plain pointers handed to it, so the creatures must leave it
        // before owned.clear() destroys them. The other way round, the registry would point at
        // freed objects.
        for (Battle* creature : creatures)
            EnemyManager::Instance()->RemoveActive(creature);
        creatures.clear();
        owned.clear();
        IJobCreatures::Install(nullptr);
        IJobHints::Install(nullptr);
        // The managers are singletons that would otherwise carry jobs, dwarves and level rules
        // into the next test. The job manager goes before the object manager, the reverse of the
        // order in which SetUp makes them.
        AIManager::ReleaseInstance();
        objects.reset();
        EnemyManager::ReleaseInstance();
        TaskManager::ReleaseInstance();
        LevelConfig::ReleaseInstance();
        Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    int32_t Res(const char* name) { return world.FindResourceIndex(HashString(name)); }
    // Writes the block index straight into the cell, without a job or any placing step, so nothing
    // but the front layer changes.
    void Front(int32_t x, int32_t y, const char* block)
    {
        world.GetCell(x, y)->front = static_cast<int16_t>(Block(block).id);
    }
    Worker& Dwarf(const CellPos& cell) { return *jobs->SpawnWorker(cell, false); }
    // A creature of the attackable registry at the cell, with the network id and type code.
    Battle& Creature(const CellPos& cell, uint64_t id, int32_t typeCode)
    {
        // Each creature has its own heap allocation, so references handed out earlier stay good
        // when the vector grows.
        owned.push_back(std::make_unique<Battle>(String(), &world));
        Battle& creature = *owned.back();
        creature.SetCell(cell.x, cell.y);
        creature.SetIdentity(new BaseIdentifierItem(id));
        creature.SetTypeCode(typeCode);
        // Registration follows the order of the calls. Queries that return the first match depend
        // on it, and creatures.back() is the creature made last.
        EnemyManager::Instance()->AddActive(&creature);
        creatures.push_back(&creature);
        return creature;
    }
    // Lists a job the way an order would, with its material and layer set beforehand. The local
    // Ref ends with the call, so the returned pointer is good only while something else, such as
    // the manager's list or a dwarf, still holds the job.
    CharTask* Job(const CellPos& cell, uint32_t type, int32_t resource, int32_t layer)
    {
        Ref<CharTask> job(new CharTask(cell.x, cell.y, type));
        job->placeResource = resource;
        job->layer = layer;
        return jobs->ListTask(job);
    }

    HintKeys hints;
    Shearing shearing;
    std::unique_ptr<GameObjectManager> objects;
    std::vector<std::unique_ptr<Battle>> owned;
    std::vector<Battle*> creatures;
    AIManager* jobs = nullptr;
};

TEST_F(JobServicesTest, ABuildEndsWithTheBlockFromTheDwarfsHandsOrWithoutIt)
{
    for (const bool carries : {true, false})
    {
        SCOPED_TRACE(carries);
        const CellPos cell{4, 3};
        // The first pass leaves rock in the cell. Without this reset the second pass, which
        // expects -1, would find that block and fail.
        world.GetCell(cell.x, cell.y)->front = -1;
        Worker& dwarf = Dwarf(CellPos{3, 3});
        CharTask* job = Job(cell, CharTask::kBuild, Res("stone"), CharTask::kLayerFront);
        dwarf.SetTask(job);
        if (carries)
            dwarf.GetCarried().push_back(Res("stone"));
        jobs->FinishBuild(&dwarf, cell);
        EXPECT_EQ(world.GetFrontBlockIndex(cell.x, cell.y), carries ? Block("rock").id : -1);
        EXPECT_TRUE(dwarf.GetCarried().empty());
        EXPECT_TRUE(jobs->GetTasks().empty()) << "the job goes either way";
        // Each pass spawns a new dwarf at the same place, so this one lets go of its finished job
        // before the next pass begins.
        dwarf.SetTask(nullptr);
    }
    // A missing dwarf must be tolerated: the call only has to return, and there is no result to
    // check.
    jobs->FinishBuild(nullptr, CellPos{4, 3});
}

// Replacing takes two steps: TakeOutReplacedBlock empties the cell and hands out its yield, then
// CompleteBuild uses up the material, sets the new block and removes the job.
TEST_F(JobServicesTest, AReplacedBlockYieldsIntoTheHandsAndTheNewBlockTakesItsPlace)
{
    const CellPos cell{5, 3};
    Front(cell.x, cell.y, "seam");
    Worker& dwarf = Dwarf(CellPos{4, 3});
    CharTask* job = Job(cell, CharTask::kReplace, Res("planks"), CharTask::kLayerFront);
    dwarf.SetTask(job);

    jobs->TakeOutReplacedBlock(&dwarf, cell);
    EXPECT_EQ(world.GetFrontBlockIndex(cell.x, cell.y), Block("seam").id) << "nothing happens without the material";

    // The planks are the job's material, which the first call lacked. The stone is there to fill a
    // second of the three places, so that exactly one of the two coal fits.
    dwarf.GetCarried() = {Res("planks"), Res("stone")};
    jobs->TakeOutReplacedBlock(&dwarf, cell);
    EXPECT_EQ(world.GetFrontBlockIndex(cell.x, cell.y), -1);
    // Two coal: one fits the hands (three units), the other is dropped at the cell.
    EXPECT_EQ(dwarf.GetCarried(), (std::vector<int32_t>{Res("planks"), Res("stone"), Res("coal")}));
    ASSERT_EQ(world.GetDroppedEntities().size(), 1u);
    EXPECT_EQ(world.GetDroppedEntities()[0]->GetResource(), Res("coal"));

    jobs->CompleteBuild(&dwarf, cell);
    EXPECT_EQ(world.GetFrontBlockIndex(cell.x, cell.y), Block("boards").id);
    // Only the planks are used up, and the other two units keep their order.
    EXPECT_EQ(dwarf.GetCarried(), (std::vector<int32_t>{Res("stone"), Res("coal")}));
    EXPECT_TRUE(jobs->GetTasks().empty());

    // A back-layer replace sets the wall.
    CharTask* wall = Job(cell, CharTask::kReplace, Res("stone"), CharTask::kLayerBack);
    // The stone still in the dwarf's hands is the material for this second job, so nothing has to
    // be handed over first.
    dwarf.SetTask(wall);
    jobs->CompleteBuild(&dwarf, cell);
    EXPECT_EQ(world.GetBackBlockIndex(cell.x, cell.y), Block("rock").id);
    EXPECT_TRUE(jobs->GetTasks().empty());
}

TEST_F(JobServicesTest, ACellIsClearedOfDwarvesFirstThenOfCreatures)
{
    const CellPos cell{6, 3};
    Worker& builder = Dwarf(CellPos{5, 3});
    // The builder stands beside the cell at (5,3), so neither it nor anyone else blocks the work.
    // False means that building may go on; true means that somebody was found in the way.
    EXPECT_FALSE(jobs->ClearCellForBuild(cell, &builder)) << "nobody in the way";

    Worker& standing = Dwarf(cell);
    // A new dwarf's arrival sets the colony dancing; this one stands.
    standing.SetStateRaw(AI::kStateStanding);
    EXPECT_TRUE(jobs->ClearCellForBuild(cell, &builder));
    EXPECT_EQ(standing.GetActivity(), AI::kActivityEscaping) << "a standing dwarf escapes";

    // Moves the first dwarf off, so that the next call can only meet the walking one. The walker
    // is later moved away for the same reason before the creature arrives.
    standing.SetCell(9, 3);
    Worker& walking = Dwarf(cell);
    walking.SetStateRaw(Worker::kStateWalking);
    EXPECT_TRUE(jobs->ClearCellForBuild(cell, &builder)) << "in the way, though it does not escape";
    EXPECT_NE(walking.GetActivity(), AI::kActivityEscaping);
    walking.SetCell(9, 5);

    Creature(cell, 5, IEnemyBase::kCategoryCreature);
    EXPECT_TRUE(jobs->ClearCellForBuild(cell, &builder)) << "a creature is sent away";
    // The creature stays in the registry and on the cell, so the false that follows comes from its
    // being dead and not from its absence.
    creatures.back()->MarkDead();
    EXPECT_FALSE(jobs->ClearCellForBuild(cell, &builder)) << "a dead one is not";
}

TEST_F(JobServicesTest, ALightGoesOutAndComesBack)
{
    Front(2, 2, "lampblock");
    Front(3, 2, "rock");
    std::vector<StaticLight>& lights = world.GetStaticLights();
    // Starts from an empty list, so that the sizes below count only what SetLightState adds or
    // removes.
    lights.clear();
    jobs->SetLightState(3, 2, false);
    // Flag 0x40 marks a light that is out: it is set when the lamp goes dark and cleared when it
    // is lit again. A rock in the same call must not get it.
    EXPECT_EQ(world.GetCellFlags(3, 2) & 0x40, 0) << "not a light";

    jobs->SetLightState(2, 2, true);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0].radius, 5);
    EXPECT_FLOAT_EQ(lights[0].intensity, 1.0f);
    jobs->SetLightState(2, 2, false);
    EXPECT_TRUE(lights.empty());
    EXPECT_NE(world.GetCellFlags(2, 2) & 0x40, 0);
    EXPECT_EQ(TaskManager::Instance()->GetTasks().size(), 1u) << "a relight task";
    jobs->SetLightState(2, 2, true);
    EXPECT_EQ(world.GetCellFlags(2, 2) & 0x40, 0);
    // Back to one light rather than two: going out removed the entry, so lighting the lamp again
    // adds a single new one.
    EXPECT_EQ(lights.size(), 1u);
}

TEST_F(JobServicesTest, ElfPointsReleaseOneMoreElfEachWithoutLimit)
{
    std::vector<WorldElfPoint>& points = world.GetRunningState().elfPoints;
    // Six active points in row 0, at columns 0, 2, 4, 6, 8 and 10. Each is approached in its own
    // column by the loop below.
    for (int32_t x = 0; x < 6; ++x)
        points.push_back(WorldElfPoint{CellPos{2 * x, 0}, 1});
    BiomeGame biome;
    GameSession::SetSource(&biome);
    std::vector<int32_t> counts;
    for (int32_t x = 0; x < 6; ++x)
    {
        // Both calls are made before the count is read, so what is pinned is one elf for each
        // point over the two visits, not which visit releases it. A second release from the same
        // point would show as a jump of two.
        jobs->CheckAmbush(CellPos{2 * x, 7});
        jobs->CheckAmbush(CellPos{2 * x, 5});
        counts.push_back(jobs->GetElfCount());
    }
    // The source is a local object, so it is taken out before the end of the test destroys it.
    GameSession::SetSource(nullptr);
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(JobServicesTest, APeersAmbushMessageIsCheckedBeforeItPutsAPointOut)
{
    world.GetRunningState().zombiePoints.push_back(World::ZombiePoint{CellPos{3, 4}, 0, -1, 1, 0});
    world.GetRunningState().elfPoints.push_back(WorldElfPoint{CellPos{5, 1}, 1});
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool applied;
    };
    // A valid message with one byte too many. Everything in it is right except the length, so only
    // a length check can refuse it.
    std::vector<uint8_t> longer = AIManager::AmbushMessage(56, CellPos{5, 1});
    longer.push_back(0);
    // The rows run in order on one world, so their order matters. The refused ones come first and
    // must leave both points lit; "the grave again" fails only because the row before it put that
    // point out. Id 55 addresses graves and 56 elf points, which is why 55 at (5,1), where only an
    // elf point lies, finds nothing.
    const Case cases[] = {
        {"too short", {55, 3, 0, 0, 0, 4, 0, 0}, false},
        {"too long", longer, false},
        {"another id", AIManager::AmbushMessage(57, CellPos{3, 4}), false},
        {"outside the grid", AIManager::AmbushMessage(55, CellPos{3, -4}), false},
        {"no point there", AIManager::AmbushMessage(55, CellPos{5, 1}), false},
        {"a grave", AIManager::AmbushMessage(55, CellPos{3, 4}), true},
        {"the grave again", AIManager::AmbushMessage(55, CellPos{3, 4}), false},
        {"an elf point", AIManager::AmbushMessage(56, CellPos{5, 1}), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jobs->ApplyAmbushMessage(c.bytes.data(), c.bytes.size()), c.applied) << c.what;
    // The length given is not zero, so the null pointer itself has to be caught before any byte is
    // read.
    EXPECT_FALSE(jobs->ApplyAmbushMessage(nullptr, 9));
    EXPECT_EQ(world.GetRunningState().zombiePoints[0].active, 0);
    EXPECT_EQ(world.GetRunningState().elfPoints[0].active, 0);
}

TEST_F(JobServicesTest, TheThroneRuleRefusesOnlyGuardedCellsNearTheThrone)
{
    const CellPos near{4, 4};
    world.SetCellFlags(near.x, near.y, 0x100);
    EXPECT_TRUE(jobs->CanBuildAt(near, Res("stone"))) << "no level rules";
    LevelConfig* level = LevelConfig::Instance();
    // Flag 0x100 stays on the cell throughout. First the level has no special rules, then it has
    // them with kind 6 but the world holds no throne; in both cases building is allowed, and no
    // hint may appear.
    level->specialRules = true;
    level->levelKind = 6;
    EXPECT_TRUE(jobs->CanBuildAt(near, Res("stone"))) << "no throne";
    EXPECT_TRUE(hints.keys.empty());
}

// Of the four dwarves, the held one and the dead one drop out of every count here. The monk counts
// as in play but not for the panel, so the same colony gives 2 and 1. No hero is present, so the
// count without the hero is 2 as well.
TEST_F(JobServicesTest, DwarfCountsLeaveOutTheDeadTheHeldAndTheSpecial)
{
    Worker& plain = Dwarf(CellPos{1, 3});
    Worker& held = Dwarf(CellPos{2, 3});
    held.SetHeld(true);
    Worker& monk = Dwarf(CellPos{3, 3});
    monk.SetMonkKind(1);
    Worker& waiting = Dwarf(CellPos{4, 3});
    waiting.SetStateRaw(AI::kStateDead);
    waiting.SetWaitingToRespawn(true);
    (void)plain;
    EXPECT_EQ(jobs->CountDwarvesInPlay(), 2) << "the plain dwarf and the monk";
    EXPECT_EQ(jobs->CountPanelDwarves(), 1) << "the plain dwarf; the waiting one is not alive";
    EXPECT_EQ(jobs->CountDwarvesWithoutHero(), 2);
}

TEST_F(JobServicesTest, RegistryQueriesFindCreaturesAtCellsAndNearClicks)
{
    const CellPos cell{5, 5};
    // Two creatures share the cell, and the walking one is registered first, so a plain query
    // returns it. Passing it as the second argument skips it and gives the other, and a true third
    // argument passes over it because it walks.
    Battle& walking = Creature(cell, 1, IEnemyBase::kCategoryMonster);
    walking.SetStateRaw(Worker::kStateWalking);
    Battle& standing = Creature(cell, 2, IEnemyBase::kCategoryMonster);
    EXPECT_EQ(jobs->FindEnemiesAtCell(cell), &walking);
    EXPECT_EQ(jobs->FindEnemiesAtCell(cell, &walking), &standing);
    EXPECT_EQ(jobs->FindEnemiesAtCell(cell, nullptr, true), &standing) << "resting only";
    EXPECT_EQ(jobs->FindEnemiesAtCell(CellPos{6, 5}), nullptr);

    EXPECT_EQ(jobs->FindCreatureBoundFor(cell, &walking), &standing);

    // Clicks select registry dwarves (type code 1) within 60 units, the nearest first.
    Battle& far = Creature(CellPos{2, 2}, 3, 1);
    Battle& nearer = Creature(CellPos{3, 2}, 4, 1);
    const float size = static_cast<float>(world.GetCellSize());
    // Measured along the row, the click at 3.2 cells is 0.3 from the middle of column 3 and 0.7
    // from that of column 2, so the nearer dwarf wins. At 8.5 both are at least five cells away,
    // and none is chosen.
    EXPECT_EQ(jobs->FindDwarfNearPoint(vec2f(3.2f * size, 2.5f * size)), &nearer);
    EXPECT_EQ(jobs->FindDwarfNearPoint(vec2f(2.5f * size, 2.5f * size)), &far);
    EXPECT_EQ(jobs->FindDwarfNearPoint(vec2f(8.5f * size, 2.5f * size)), nullptr);
}

TEST_F(JobServicesTest, ACreatureMarkTakenBackReleasesTheDwarvesAttackingIt)
{
    Battle& prey = Creature(CellPos{6, 3}, 40, IEnemyBase::kCategoryAnimal);
    Creature(CellPos{7, 3}, 41, 1062);
    Worker& hunter = Dwarf(CellPos{4, 3});
    // The target is set by hand before any mark exists, so the hunter's release can only come from
    // taking the mark back.
    hunter.SetAttackTarget(&prey);
    EXPECT_EQ(jobs->CountDwarvesTargeting(&prey), 1);

    jobs->ToggleCreatureMark(40);
    EXPECT_TRUE(prey.IsMarked());
    EXPECT_EQ(hunter.GetAttackTarget(), &prey) << "marking keeps the hunters";
    jobs->ToggleCreatureMark(40);
    EXPECT_FALSE(prey.IsMarked());
    EXPECT_EQ(hunter.GetAttackTarget(), nullptr);
    EXPECT_EQ(jobs->CountDwarvesTargeting(&prey), 0);

    jobs->ToggleCreatureMark(41);
    EXPECT_FALSE(creatures.back()->IsMarked()) << "a kind the player cannot mark";
    // No creature has id 99; the call only has to return.
    jobs->ToggleCreatureMark(99);
}

TEST_F(JobServicesTest, CreatureOrdersPlaceAndTakeBackTheirJobs)
{
    Battle& sheep = Creature(CellPos{3, 5}, 50, IEnemyBase::kCategoryAnimal);
    Battle& goat = Creature(CellPos{5, 5}, 51, IEnemyBase::kCategoryAnimal);
    Battle& bird = Creature(CellPos{7, 5}, 52, IEnemyBase::kCategoryAnimal);

    // The order finds the creature by its network id, puts a catch job at its cell and marks it
    // with the lasso. The same order again works as a switch and undoes both.
    jobs->OrderCatch(50);
    ASSERT_EQ(jobs->TasksAt(CellPos{3, 5}, CharTask::kCatch).size(), 1u);
    EXPECT_EQ(jobs->GetTasks()[0]->objectId, 50u);
    EXPECT_TRUE(sheep.IsMarked());
    EXPECT_EQ(sheep.GetMarkKind(), IEnemyBase::kMarkLasso);
    jobs->OrderCatch(50);
    EXPECT_TRUE(jobs->GetTasks().empty()) << "a second catch takes the first back";
    EXPECT_FALSE(sheep.IsMarked());

    // Freeing takes its job out without disturbing the others' order.
    jobs->OrderFree(50);
    jobs->OrderFree(51);
    jobs->OrderFree(52);
    // The jobs stood as 50, 51, 52. Taking out the first must leave 51, 52; filling the gap with
    // the last entry would give 52, 51 and change which job comes first.
    jobs->OrderFree(50);
    ASSERT_EQ(jobs->GetTasks().size(), 2u);
    EXPECT_EQ(jobs->GetTasks()[0]->objectId, 51u);
    EXPECT_EQ(jobs->GetTasks()[1]->objectId, 52u);

    // Shearing needs a creature that can be sheared, which then stands still.
    Battle& wild = Creature(CellPos{9, 5}, 53, IEnemyBase::kCategoryAnimal);
    Battle& woolly = Creature(CellPos{10, 5}, 54, IEnemyBase::kCategoryAnimal);
    shearing.shearable.push_back(&woolly);
    jobs->OrderShear(53);
    EXPECT_TRUE(jobs->TasksAt(CellPos{9, 5}, CharTask::kShear).empty());
    jobs->OrderShear(54);
    // TasksAt filters by cell and kind, since the two freeing jobs from above are still in the
    // manager's list.
    EXPECT_EQ(jobs->TasksAt(CellPos{10, 5}, CharTask::kShear).size(), 1u);
    EXPECT_EQ(shearing.held, (std::vector<const AI*>{&woolly}));
    EXPECT_EQ(woolly.GetMarkKind(), IEnemyBase::kMarkScissors);
    jobs->OrderShear(54);
    EXPECT_TRUE(jobs->TasksAt(CellPos{10, 5}, CharTask::kShear).empty()) << "taken back";
    (void)wild, (void)goat, (void)bird;
    jobs->OrderShear(12345);
}

TEST_F(JobServicesTest, CallsForHelpSendTheDwarvesThatMayCome)
{
    Battle& wolf = Creature(CellPos{6, 3}, 60, IEnemyBase::kCategoryMonster);
    Worker& attacked = Dwarf(CellPos{5, 3});
    Worker& near = Dwarf(CellPos{4, 3});
    Worker& far = Dwarf(CellPos{11, 7});
    Worker& sleeper = Dwarf(CellPos{5, 4});
    sleeper.SetActivity(16);
    // With a radius of 3, the dwarf one cell away takes the target, while the one six columns off
    // does not. The sleeper is just as close, so only its activity keeps it out, and the attacked
    // dwarf does not answer its own call.
    jobs->CallDefenders(&attacked, &wolf, 3);
    EXPECT_EQ(near.GetAttackTarget(), &wolf);
    EXPECT_EQ(far.GetAttackTarget(), nullptr) << "beyond the radius";
    EXPECT_EQ(sleeper.GetAttackTarget(), nullptr) << "asleep";
    EXPECT_EQ(attacked.GetAttackTarget(), nullptr);

    // Clears what the first call set, or the check after CallGuards would see the old target. No
    // time passes in this test, so the dwarf cannot have stood long enough to be picked.
    near.ClearTarget();
    jobs->CallGuards(&attacked, &wolf, 3);
    EXPECT_EQ(near.GetAttackTarget(), nullptr) << "a guard must have stood for 3 s";
}

TEST_F(JobServicesTest, BedsFollowTheirHousesAndGoWithThem)
{
    Worker& owner = Dwarf(CellPos{2, 3});
    Worker& homecomer = Dwarf(CellPos{3, 3});
    Ref<House> house(new House());
    house->built = true;
    // Not one of the house's beds, but at the same cell as one of them. RelinkBeds matches by
    // cell, so the owner moves from this object to the house's own bed at (4,4).
    Ref<HouseItem> oldBed(new HouseItem(CellPos{4, 4}));
    owner.SetBed(oldBed.Get());
    Ref<HouseItem> bed(new HouseItem(CellPos{4, 4}));
    Ref<HouseItem> spare(new HouseItem(CellPos{6, 4}));
    house->beds = {bed, spare};
    // This dwarf has no bed object yet, only a remembered cell. Relinking finds the spare bed
    // there and then resets the cell to (0,0), which stands for nothing pending.
    homecomer.SetPendingBedCell(CellPos{6, 4});
    jobs->RelinkBeds(house.Get());
    EXPECT_EQ(owner.GetBed(), bed.Get());
    EXPECT_EQ(homecomer.GetBed(), spare.Get());
    EXPECT_EQ(homecomer.GetPendingBedCell(), (CellPos{0, 0}));

    // Removal also goes by cell: whoever sleeps at (4,4) loses the bed, and the dwarf at (6,4)
    // keeps his.
    jobs->OnBedRemoved(CellPos{4, 4});
    EXPECT_EQ(owner.GetBed(), nullptr);
    EXPECT_EQ(homecomer.GetBed(), spare.Get());
}

TEST_F(JobServicesTest, TheAlarmReachesEveryDwarfInPlay)
{
    // No growing colony to dance for.
    jobs->SetRecordedWorkerCount(10);
    Worker& awake = Dwarf(CellPos{2, 3});
    Worker& held = Dwarf(CellPos{3, 3});
    held.SetHeld(true);
    jobs->AlarmDwarves();
    EXPECT_GE(awake.GetReactionTimer(), 3.0f);
    // A held dwarf's timer stays below zero, which tells it apart from one that was alarmed and
    // has run down to zero.
    EXPECT_LT(held.GetReactionTimer(), 0.0f) << "out of play";
}
} // namespace
