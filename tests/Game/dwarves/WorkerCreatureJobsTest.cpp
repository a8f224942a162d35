// The dwarf and the creatures: the messages that seize and release it (riders, zombies, the soul
// keeper), freeing a captive and shearing a woolly animal.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Config.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "core/SimpleVariant.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Drives a dwarf through its dealings with other creatures: being seized and released by messages,
// freeing a captive, and shearing an animal. Test creatures record the messages they hear and
// supply the answers for shearing, which the fixture wires into the shared task services of
// Worker. For a job, Arrive lists it, has the dwarf take it and puts the dwarf in the arrived
// state. DispatchActivity then either starts timed work, follows the creature or ends the job, and
// further calls let the time run out. Managers, services and statistics are shared, so the fixture
// restores or releases them after a test.
constexpr uint32_t kJobsRiderParam = HashName(Worker::kParamCatchByRider);
constexpr uint32_t kJobsZombieParam = HashName(Worker::kParamCatchByZombie);

// A creature that keeps the messages it hears and answers the shearing questions.
class JobsTestCreature : public Battle
{
public:
    explicit JobsTestCreature(World* world) : Battle(String("test_creature"), world) {}
    // Replaces the base handling altogether, so a message leaves no trace but these two lists.
    // They grow together: entry i of one belongs to entry i of the other. A value that gives no
    // integer is stored as -99, which tells it apart from a real index.
    void OnMessage(const String& message, const SimpleVariant& value) override
    {
        messages.emplace_back(message.c_str());
        values.push_back(value.AsInt(-99));
    }
    std::vector<std::string> messages;
    std::vector<int32_t> values;
    // The answer to whether the animal can be shorn now, asked through the services set up in the
    // fixture.
    bool ready = true;
    bool woolly = true;
    // Starts at 3 and is set to 0 when the wool is taken, so a 3 after a test shows that no
    // shearing took place.
    int32_t stage = 3;
    // An entry holds the resource, the smallest and largest count, and the chance, in that order:
    // 2, 4, 100 gives between 2 and 4 pieces.
    std::vector<Worker::CreatureDrop> drops;
};

// Gives null for an AI of another class, which the services below treat as not ready, without
// drops and without wool.
JobsTestCreature* AsJobsTestCreature(AI& creature) { return dynamic_cast<JobsTestCreature*>(&creature); }

class WorkerCreatureJobsTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/><resource name="wool"/><resource name="release_process"/>)");
        Blocks(R"(<block name="rock" resource="stone" extract="3" properties="stone"/>)");
        LoadResourcesAndBlocks();
        dir.Write("data/items.xml", R"(<items><item name="keeper" size="1,1" properties="soul_keep"/></items>)");
        world.LoadItems(String("data/items.xml"));
        world.Create(12, 12);
        for (int32_t x = 0; x < 12; ++x)
            world.GetCell(CellPos{x, 9})->front = static_cast<int16_t>(world.FindBlockTypeIndex(HashString("rock")));
        // A fixed seed makes the drop counts the same in each run of a test.
        Random::Seed(7);
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        GameObjectManager::Instance();
        manager = AIManager::Instance();
        enemies = EnemyManager::Instance();
        // A copy, taken before the shared services are overwritten, as the next lines work on the
        // original through a reference.
        savedServices = Worker::GetTaskServices();
        Worker::TaskServices& services = Worker::GetTaskServices();
        // Resets all the services to their defaults first, so that no answer set elsewhere takes
        // part in these tests.
        services = Worker::TaskServices();
        services.isReadyToShear = [](AI& a) { return AsJobsTestCreature(a) && AsJobsTestCreature(a)->ready; };
        services.collectShearDrops = [](AI& a, std::vector<Worker::CreatureDrop>& out) {
            if (AsJobsTestCreature(a))
                out = AsJobsTestCreature(a)->drops;
        };
        // Reports whether wool was taken. A refusal leaves the stage as it was.
        services.takeWool = [](AI& a) {
            if (!AsJobsTestCreature(a) || !AsJobsTestCreature(a)->woolly)
                return false;
            AsJobsTestCreature(a)->stage = 0;
            return true;
        };
    }
    void TearDown() override
    {
        // The enemy manager was handed plain pointers, so the creatures leave its list before the
        // memory goes.
        for (auto& creature : creatures)
            enemies->RemoveActive(creature.get());
        creatures.clear();
        dwarves.clear();
        // The services outlive the fixture. Without this, later tests would call the lambdas set
        // up here.
        Worker::GetTaskServices() = savedServices;
        AIManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        StoreAchievements::Shutdown();
        Store::Shutdown();
        Config::ReleaseInstance();
        RemoveGlobalEventListeners(this);
        WorldDataTest::TearDown();
    }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    Worker& Dwarf(int32_t x)
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetCell(x, 8);
        // Gives 1001 for the first dwarf, 1002 for the next. The test creatures use ids below
        // 1000, so an id never fits both a dwarf and a creature.
        dwarf.SetIdentity(new BaseIdentifierItem(1000 + dwarves.size()));
        dwarf.GetAnimations().resize(static_cast<size_t>(Worker::kAnimationSlots));
        // Fills the slots with fake animations, so code that plays one finds an object there.
        for (auto& slot : dwarf.GetAnimations())
            slot = Ref<IAnimation>(new FakeAnimation());
        manager->AddWorker(&dwarf);
        return dwarf;
    }
    JobsTestCreature& Creature(int32_t x, uint64_t id, int32_t side, bool marked)
    {
        creatures.push_back(std::make_unique<JobsTestCreature>(&world));
        JobsTestCreature& creature = *creatures.back();
        creature.SetCell(x, 8);
        creature.SetIdentity(new BaseIdentifierItem(id));
        creature.SetSide(side);
        // The same mark is used for captives and for animals to be shorn; the job type tells the
        // two apart.
        creature.SetMark(marked, IEnemyBase::kMarkRelease);
        enemies->AddActive(&creature);
        return creature;
    }
    // The dwarf takes a creature job aimed at the id and stands arrived on the cell it reached.
    CharTask* Arrive(Worker& dwarf, uint32_t type, uint64_t id, int32_t activity)
    {
        const vec2i here = dwarf.GetOccupiedCell();
        Ref<CharTask> listed(new CharTask(here.x, here.y, type));
        // The job names its creature by id, not by pointer, so the creature can move or vanish
        // while the job is open.
        listed->objectId = id;
        // The returned job is the one used from here on, since the tests look for that address in
        // the manager's list.
        CharTask* job = manager->ListTask(listed);
        Ref<AIManager::Candidate> offer(new AIManager::Candidate());
        offer->worker = &dwarf;
        offer->task = Ref<CharTask>(job);
        offer->goal = job->GetCell();
        EXPECT_TRUE(dwarf.TakeTask(*offer));
        PathMan* planner = dwarf.GetPathPlanner();
        // Answers the path requests by hand as found, with a length of 1, so the start of the job
        // does not wait for a search.
        for (size_t i = 0; i < planner->Count(); ++i)
        {
            planner->At(i)->done = 1;
            planner->At(i)->container->found = 1;
            planner->At(i)->container->length = 1;
        }
        dwarf.UpdateJobStart();
        EXPECT_EQ(dwarf.GetActivity(), activity);
        // The walk ends on the dwarf's own cell and may end nowhere else. Tests about stopping
        // beside the goal replace this path afterwards.
        dwarf.SetPath(std::vector<vec2i>{here}, here, AI::kArriveOnGoal, true);
        dwarf.SetStateRaw(AI::kStateArrived);
        return job;
    }
    // Compares addresses and doesn't read the job passed in, so it can be asked about a job that
    // has already been removed.
    bool IsListed(const CharTask* job) const
    {
        for (const Ref<CharTask>& task : manager->GetTasks())
            if (task.Get() == job)
                return true;
        return false;
    }
    // Counts over the whole world, wherever the items lie. Drops of earlier rounds in the same
    // test are included.
    size_t DropsOf(int32_t resource) const
    {
        size_t count = 0;
        for (const Ref<DynamicEntity>& item : world.GetDroppedEntities())
            if (item && item->GetResource() == resource)
                ++count;
        return count;
    }

    // The running game's answers, put back after each test.
    Worker::TaskServices savedServices;
    AIManager* manager = nullptr;
    EnemyManager* enemies = nullptr;
    // Holding the objects by pointer keeps the references returned by Dwarf and Creature valid
    // while the vectors grow. Clearing a vector ends them.
    std::vector<std::unique_ptr<Worker>> dwarves;
    std::vector<std::unique_ptr<JobsTestCreature>> creatures;
};
} // namespace

// ---- Held states ----

TEST_F(WorkerCreatureJobsTest, AZombieHoldsTheDwarfUntilItLetsGoAndTellsThePeersOnlyChanges)
{
    Worker& dwarf = Dwarf(5);
    // Casts sideways, from one base of the dwarf to another, which needs the dynamic cast and
    // gives null if the dwarf lacks that base.
    MsgExchange* receiver = dynamic_cast<MsgExchange*>(static_cast<IEnemyBase*>(&dwarf));
    ASSERT_NE(receiver, nullptr) << "the holders reach the dwarf through its message part";
    receiver->Post(String("catch_by_zombie"));
    EXPECT_TRUE(dwarf.IsHeldByZombie());
    EXPECT_TRUE(dwarf.IsOutOfPlay());
    EXPECT_EQ(dwarf.GetAnimationIndex(), -1);
    // The fallback is the opposite of the expected value here and in the check after the release,
    // so a parameter that was not set would fail the test.
    EXPECT_TRUE(dwarf.GetBool(kJobsZombieParam, false));
    EXPECT_TRUE(dwarf.IsParamDirty(kJobsZombieParam));
    // Sending clears the dirty mark, so a mark seen after the second seizure would have to come
    // from that seizure.
    dwarf.SendDirtyParams();

    receiver->Post(String("catch_by_zombie"));
    EXPECT_FALSE(dwarf.IsParamDirty(kJobsZombieParam)) << "a second seizure changes nothing to send";
    receiver->Post(String("catch_by_zombie_free"));
    EXPECT_FALSE(dwarf.IsHeldByZombie());
    EXPECT_FALSE(dwarf.GetBool(kJobsZombieParam, true));
    EXPECT_TRUE(dwarf.IsParamDirty(kJobsZombieParam));
    EXPECT_FALSE(dwarf.IsHeldByRider());
}

TEST_F(WorkerCreatureJobsTest, ARiderPausesTheDwarfAndItsReleaseClearsOnlyTheFlag)
{
    {
        // The rider's names are heard only with their argument.
        Worker& dwarf = Dwarf(5);
        dwarf.SetActivity(Worker::kActivityWalkTo);
        // The qualified call goes to the version in AI even if Worker has one of its own. The raw
        // value differs from what GetFacing on the dwarf reports, as the turning test shows.
        dwarf.AI::SetFacing(-1);
        // Post brings no argument here, and the two names are then ignored. The walk and the
        // facing set above must survive unchanged.
        dwarf.Post(String("catch_by_rider"));
        dwarf.Post(String("set_way"));
        EXPECT_FALSE(dwarf.IsHeldByRider());
        EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityWalkTo);
        EXPECT_EQ(dwarf.AI::GetFacing(), -1);
    }
    {
        // Destroys the dwarf of the first block, so the second starts from a fresh one on the same
        // cell.
        dwarves.clear();
        Worker& dwarf = Dwarf(5);
        dwarf.SetActivity(Worker::kActivityWalkTo);
        dwarf.OnMessage(String("catch_by_rider"), SimpleVariant(static_cast<int32_t>(5)));
        EXPECT_TRUE(dwarf.IsHeldByRider());
        EXPECT_TRUE(dwarf.GetBool(kJobsRiderParam, false));
        EXPECT_EQ(dwarf.GetAnimationIndex(), -1);
        // The seizure cancels the walk instead of suspending it: the dwarf idles for 2 seconds,
        // and what it would resume afterwards is no activity, standing.
        EXPECT_EQ(dwarf.GetActivity(), AI::kActivityTimedIdle);
        EXPECT_EQ(dwarf.GetState(), AI::kStateTimedIdle);
        EXPECT_FLOAT_EQ(dwarf.GetIdleTimer(), 2.0f);
        EXPECT_EQ(dwarf.GetResumeActivity(), AI::kActivityNone);
        EXPECT_EQ(dwarf.GetResumeState(), AI::kStateStanding);

        dwarf.Post(String("catch_by_rider_free"));
        EXPECT_FALSE(dwarf.IsHeldByRider());
        EXPECT_FALSE(dwarf.GetBool(kJobsRiderParam, true));
        EXPECT_EQ(dwarf.GetState(), AI::kStateTimedIdle) << "the release clears the flag alone";
    }
}

TEST_F(WorkerCreatureJobsTest, TheRiderTurnsTheCarriedDwarf)
{
    struct Case
    {
        const char* what;
        SimpleVariant argument;
        int8_t facing;
        // What GetFacing reports, as opposed to the stored byte: a stored 0 counts as right, so it
        // reads as 1.
        int32_t side;
    } cases[] = {
        {"-1 faces left", SimpleVariant(static_cast<int32_t>(-1)), -1, -1},
        {"1 faces right", SimpleVariant(static_cast<int32_t>(1)), 1, 1},
        {"a text takes the default 0 (right)", SimpleVariant("left"), 0, 1},
        {"an integer is cut to a signed byte", SimpleVariant(static_cast<int32_t>(255)), -1, -1},
    };
    Worker& dwarf = Dwarf(5);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // No case expects 7, so a message that was ignored would be noticed.
        dwarf.AI::SetFacing(7);
        dwarf.OnMessage(String("set_way"), c.argument);
        EXPECT_EQ(dwarf.AI::GetFacing(), c.facing);
        EXPECT_EQ(dwarf.GetFacing(), c.side);
    }
    // Neither a soul message nor an unknown name may touch the two holds.
    dwarf.OnMessage(String("soul_keep"), SimpleVariant());
    dwarf.Post(String("unknown"));
    EXPECT_FALSE(dwarf.IsHeldByRider());
    EXPECT_FALSE(dwarf.IsHeldByZombie());
}

TEST_F(WorkerCreatureJobsTest, TheSoulIsKeptOnlyWhileItWaitsAndAKeeperExists)
{
    struct Case
    {
        const char* what;
        // 0 means no soul waits, 1 that it waits, 2 that it is kept. The message can move a 1 to 2
        // or to 0 and leaves the other two alone.
        int32_t before;
        bool keeper;
        int32_t after;
    } cases[] = {
        {"a waiting soul with a keeper is kept", 1, true, 2},
        {"a waiting soul without a keeper is lost", 1, false, 0},
        {"no soul waits: nothing changes", 0, true, 0},
        {"a kept soul stays kept", 2, false, 2},
    };
    Worker& dwarf = Dwarf(5);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ItemEntity* keeper = nullptr;
        if (c.keeper)
            keeper = world.CreateItemEntity(world.FindItem(HashString("keeper")), InvalidCellPosition, nullptr, -1);
        dwarf.SetSoulState(c.before, 10.0f);
        dwarf.Post(String("soul_keep"));
        EXPECT_EQ(dwarf.GetSoulState(), c.after);
        // Removed before the next round, since a keeper left over would spoil the case that
        // expects none.
        if (keeper)
            GameObject::Destroy(keeper);
    }
}

// ---- Freeing captives ----

TEST_F(WorkerCreatureJobsTest, ACaptiveIsFreedAfterTenSecondsWithItsLiberatorsIndex)
{
    struct Case
    {
        const char* what;
        int32_t type;
        int32_t statistic;
    } cases[] = {
        {"a prisoner counts for the liberator statistic", Worker::kTypePrisoner, 1},
        {"another creature is freed without counting", 0x4000, 0},
    };
    uint64_t id = 500;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The statistic keeps counting across the cases, so the difference is checked and not the
        // total.
        const int32_t before = StoreAchievements::GetStat(0);
        Worker& dwarf = Dwarf(5);
        // This index is the value that the freed captive must receive with its message.
        dwarf.SetOwnerPlayerIndex(2);
        JobsTestCreature& captive = Creature(5, ++id, Worker::kSideCaptive, true);
        captive.SetTypeCode(c.type);
        CharTask* job = Arrive(dwarf, CharTask::kFree, id, Worker::kActivityFree);
        // On arrival the first call checks the captive and starts the timed work. The captive
        // hears nothing yet.
        dwarf.DispatchActivity(0.1f);
        ASSERT_EQ(dwarf.GetState(), Worker::kStateTimedWork);
        EXPECT_FLOAT_EQ(dwarf.GetWorkTime(), Worker::kReleaseTime);
        EXPECT_EQ(job->placeResource, Res("release_process")) << "the job shows the release icon";
        EXPECT_EQ(dwarf.GetTargetCreatureId(), id);

        // After 9.5 seconds the work is still open. The next 0.5 completes the 10 seconds, and the
        // message, the mark and the job are settled in that same call.
        dwarf.DispatchActivity(9.5f);
        EXPECT_TRUE(captive.messages.empty());
        dwarf.DispatchActivity(0.5f);
        EXPECT_EQ(captive.messages, (std::vector<std::string>{"you_free"}));
        EXPECT_EQ(captive.values, (std::vector<int32_t>{2}));
        EXPECT_FALSE(captive.IsMarked());
        EXPECT_EQ(StoreAchievements::GetStat(0) - before, c.statistic);
        EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
        EXPECT_EQ(dwarf.GetState(), AI::kStateStanding);
        EXPECT_EQ(dwarf.GetTask(), nullptr);
        EXPECT_FALSE(IsListed(job));
    }
}

TEST_F(WorkerCreatureJobsTest, AMovedCaptiveIsFollowedAndTheWorkStartsOnlyOnItsCell)
{
    Worker& dwarf = Dwarf(5);
    // The captive stands one cell beyond the place where the dwarf arrived, and the path from
    // Arrive doesn't allow ending beside the goal, so the work can't start.
    JobsTestCreature& captive = Creature(6, 77, Worker::kSideCaptive, true);
    CharTask* job = Arrive(dwarf, CharTask::kFree, 77, Worker::kActivityFree);
    dwarf.DispatchActivity(0.1f);
    EXPECT_EQ(job->GetCell(), (CellPos{6, 8})) << "the job moves to the captive";
    EXPECT_NE(dwarf.GetState(), Worker::kStateTimedWork);
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityWalkToJob) << "the job is taken again, to its new cell";
    EXPECT_TRUE(IsListed(job));

    // The walk's arrival hands the job back to its routine.
    captive.SetCell(5, 8);
    // Skips the second walk by setting the state it would end in. With the captive back at x 5, it
    // shares the dwarf's cell and the work begins.
    dwarf.SetActivity(Worker::kActivityFree);
    dwarf.SetStateRaw(AI::kStateArrived);
    dwarf.DispatchActivity(0.1f);
    EXPECT_EQ(dwarf.GetState(), Worker::kStateTimedWork);
}

TEST_F(WorkerCreatureJobsTest, AWalkEndedBesideTheCaptivesCellStartsTheWorkThere)
{
    // The dwarf stands at x 5; the walk's goal was the captive's cell at x 6.
    struct Case
    {
        const char* what;
        int32_t captiveX;
        bool works;
    } cases[] = {
        {"the captive on the goal beside the dwarf", 6, true},
        {"the captive on the dwarf's own cell", 5, true},
        {"the captive moved on past the goal", 8, false},
    };
    uint64_t id = 900;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& dwarf = Dwarf(5);
        Creature(c.captiveX, ++id, Worker::kSideCaptive, true);
        CharTask* job = Arrive(dwarf, CharTask::kFree, id, Worker::kActivityFree);
        // Both flags together allow a walk to end on the goal or next to it, so this path, which
        // stops at x 5 for a goal at x 6, is a proper arrival.
        dwarf.SetPath(std::vector<vec2i>{vec2i(5, 8)}, vec2i(6, 8), AI::kArriveOnGoal | AI::kArriveBesideGoal, true);
        dwarf.SetStateRaw(AI::kStateArrived);
        dwarf.DispatchActivity(0.1f);
        EXPECT_EQ(dwarf.GetState() == Worker::kStateTimedWork, c.works);
        EXPECT_TRUE(IsListed(job)) << "the job stays: worked at or followed";
        // With the captive at x 8, neither the goal nor the dwarf's cell matches. The job is moved
        // to x 8 and stays listed, so the captive is still to be freed.
        if (!c.works)
        {
            EXPECT_EQ(job->GetCell(), (CellPos{c.captiveX, 8})) << "the job follows the captive";
        }
    }
}

TEST_F(WorkerCreatureJobsTest, AReleaseWithoutAHeldCaptiveEndsTheJob)
{
    struct Case
    {
        const char* what;
        bool exists;
        int32_t side;
        bool marked;
        bool unmarked;
    } cases[] = {
        {"no such creature", false, Worker::kSideCaptive, true, false},
        {"not on the captive side", true, 1, true, true},
        {"not marked", true, Worker::kSideCaptive, false, true},
    };
    uint64_t id = 900;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& dwarf = Dwarf(5);
        // The id advances only when a creature is made. Without one, the job aims at 4242, an id
        // that no creature here has.
        JobsTestCreature* captive = c.exists ? &Creature(5, ++id, c.side, c.marked) : nullptr;
        CharTask* job = Arrive(dwarf, CharTask::kFree, c.exists ? id : 4242, Worker::kActivityFree);
        dwarf.DispatchActivity(0.1f);
        EXPECT_NE(dwarf.GetState(), Worker::kStateTimedWork);
        EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
        EXPECT_FALSE(IsListed(job));
        // An id of 0 means no target. The dwarf must not keep aiming at a creature whose job has
        // ended.
        EXPECT_EQ(dwarf.GetTargetCreatureId(), 0u);
        if (captive)
        {
            // The creature on the wrong side came in marked and loses its mark with the job; the
            // third case had none to lose.
            EXPECT_FALSE(captive->IsMarked());
            EXPECT_TRUE(captive->messages.empty());
        }
    }
}

TEST_F(WorkerCreatureJobsTest, ACaptiveGoneWhenTheWorkEndsHearsNothing)
{
    const int32_t before = StoreAchievements::GetStat(0);
    Worker& dwarf = Dwarf(5);
    JobsTestCreature& captive = Creature(5, 55, Worker::kSideCaptive, true);
    captive.SetTypeCode(Worker::kTypePrisoner);
    CharTask* job = Arrive(dwarf, CharTask::kFree, 55, Worker::kActivityFree);
    dwarf.DispatchActivity(0.1f);
    ASSERT_EQ(dwarf.GetState(), Worker::kStateTimedWork);
    // Takes the captive out of the manager but not out of memory, so the dwarf can't find it by id
    // while the test can still read its messages.
    enemies->RemoveActive(&captive);
    // 11 seconds outlast the 10 of the release. The job still ends normally, but without a message
    // or a point in the statistic.
    dwarf.DispatchActivity(11.0f);
    EXPECT_TRUE(captive.messages.empty());
    EXPECT_EQ(StoreAchievements::GetStat(0), before);
    EXPECT_EQ(dwarf.GetState(), AI::kStateStanding);
    EXPECT_FALSE(IsListed(job));
}

// ---- Shearing ----

TEST_F(WorkerCreatureJobsTest, AReadyAnimalIsShornInTwentySecondsAndDropsItsWool)
{
    Worker& dwarf = Dwarf(5);
    JobsTestCreature& sheep = Creature(5, 31, 1, true);
    // Equal bounds of 2 and 2 with chance 100 make the wool count exact. The stone entry, with
    // chance 0, checks that the chance is applied entry by entry.
    sheep.drops = {{Res("wool"), 2, 2, 100}, {Res("stone"), 1, 1, 0}};
    CharTask* job = Arrive(dwarf, CharTask::kShear, 31, Worker::kActivityShear);
    dwarf.DispatchActivity(0.1f);
    ASSERT_EQ(dwarf.GetState(), Worker::kStateTimedWork);
    EXPECT_FLOAT_EQ(dwarf.GetWorkTime(), Worker::kShearTime);
    EXPECT_EQ(job->placeResource, Res("wool")) << "the job shows the first drop";

    // 19 seconds leave the wool on the animal, and one more makes the full 20. Wool, mark, drops
    // and job then change together.
    dwarf.DispatchActivity(19.0f);
    EXPECT_EQ(sheep.stage, 3);
    dwarf.DispatchActivity(1.0f);
    EXPECT_EQ(sheep.stage, 0) << "the wool is gone";
    EXPECT_FALSE(sheep.IsMarked());
    EXPECT_EQ(DropsOf(Res("wool")), 2u);
    EXPECT_EQ(DropsOf(Res("stone")), 0u) << "chance 0 drops only on a draw of exactly 0";
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
    EXPECT_EQ(dwarf.GetState(), AI::kStateStanding);
    EXPECT_FALSE(IsListed(job));
}

TEST_F(WorkerCreatureJobsTest, ADropBetweenItsMinimumAndMaximum)
{
    std::vector<size_t> seen;
    // Twelve draws from the seeded sequence are enough to meet both ends of the range. Changing
    // the number of random draws made before or during a shearing shifts the sequence and can
    // change which counts appear.
    for (int run = 0; run < 12; ++run)
    {
        dwarves.clear();
        // The same order as in TearDown: off the manager's list first, then destroyed.
        for (auto& creature : creatures)
            enemies->RemoveActive(creature.get());
        creatures.clear();
        // The world keeps the wool of earlier runs, so the count of this run is the difference.
        const size_t before = DropsOf(Res("wool"));
        Worker& dwarf = Dwarf(5);
        JobsTestCreature& sheep = Creature(5, 40 + static_cast<uint64_t>(run), 1, true);
        sheep.drops = {{Res("wool"), 2, 4, 100}};
        Arrive(dwarf, CharTask::kShear, sheep.GetIdentity()->GetIdentifier(), Worker::kActivityShear);
        dwarf.DispatchActivity(0.1f);
        dwarf.DispatchActivity(20.0f);
        const size_t count = DropsOf(Res("wool")) - before;
        EXPECT_GE(count, 2u);
        EXPECT_LE(count, 4u);
        seen.push_back(count);
    }
    // Both ends must turn up, which shows that the minimum and the maximum can themselves be
    // drawn.
    EXPECT_NE(std::find(seen.begin(), seen.end(), 2u), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), 4u), seen.end());
}

TEST_F(WorkerCreatureJobsTest, AnAnimalThatCannotBeShornEndsTheJobAtArrival)
{
    struct Case
    {
        const char* what;
        bool ready;
        // The dwarf stands at x 5 with a path that must end on its goal, so an animal at x 6 is
        // out of reach. Unlike a captive, it is not followed.
        int32_t column;
        bool marked;
        bool withDrops;
        bool loosesMark;
    } cases[] = {
        {"not ready (no wool yet)", false, 5, true, true, true},
        {"moved away", true, 6, true, true, true},
        {"not marked", true, 5, false, true, true},
        {"no drop entries", true, 5, true, false, false},
    };
    uint64_t id = 60;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& dwarf = Dwarf(5);
        JobsTestCreature& sheep = Creature(c.column, ++id, 1, c.marked);
        sheep.ready = c.ready;
        if (c.withDrops)
            sheep.drops = {{Res("wool"), 1, 1, 100}};
        CharTask* job = Arrive(dwarf, CharTask::kShear, id, Worker::kActivityShear);
        dwarf.DispatchActivity(0.1f);
        EXPECT_NE(dwarf.GetState(), Worker::kStateTimedWork);
        EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
        EXPECT_FALSE(IsListed(job)) << "the job is removed, not handed out again";
        // An animal that is not ready or has moved loses its mark, while one without drop entries
        // keeps it: marked and not loosesMark gives true for the last case alone.
        EXPECT_EQ(sheep.IsMarked(), c.marked && !c.loosesMark);
        EXPECT_EQ(sheep.stage, 3);
    }
}

TEST_F(WorkerCreatureJobsTest, AWalkEndedBesideTheAnimalsCellStartsTheShearingThere)
{
    // The dwarf stands at x 5; the walk's goal was the animal's cell at x 6.
    struct Case
    {
        const char* what;
        int32_t animalX;
        bool shears;
    } cases[] = {
        {"the animal on the goal beside the dwarf", 6, true},
        {"the animal on the dwarf's own cell", 5, true},
        {"the animal moved on past the goal", 8, false},
    };
    uint64_t id = 700;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& dwarf = Dwarf(5);
        JobsTestCreature& sheep = Creature(c.animalX, ++id, 1, true);
        sheep.drops = {{Res("wool"), 1, 1, 100}};
        CharTask* job = Arrive(dwarf, CharTask::kShear, id, Worker::kActivityShear);
        dwarf.SetPath(std::vector<vec2i>{vec2i(5, 8)}, vec2i(6, 8), AI::kArriveOnGoal | AI::kArriveBesideGoal, true);
        dwarf.SetStateRaw(AI::kStateArrived);
        dwarf.DispatchActivity(0.1f);
        EXPECT_EQ(dwarf.GetState() == Worker::kStateTimedWork, c.shears);
        // Here the job ends when the animal has moved on to x 8, where a release job would have
        // followed its captive.
        EXPECT_EQ(IsListed(job), c.shears);
        EXPECT_EQ(sheep.IsMarked(), c.shears) << "an animal not shorn loses its mark";
    }
    // A walk that may not end beside its goal does not count there.
    Worker& dwarf = Dwarf(5);
    // The animal stands on the walk's goal, as in the first case above. The one difference is the
    // missing flag for ending beside the goal, so that flag decides whether the shearing starts.
    Creature(6, ++id, 1, true).drops = {{Res("wool"), 1, 1, 100}};
    Arrive(dwarf, CharTask::kShear, id, Worker::kActivityShear);
    dwarf.SetPath(std::vector<vec2i>{vec2i(5, 8)}, vec2i(6, 8), AI::kArriveOnGoal, true);
    dwarf.SetStateRaw(AI::kStateArrived);
    dwarf.DispatchActivity(0.1f);
    EXPECT_NE(dwarf.GetState(), Worker::kStateTimedWork);
}

TEST_F(WorkerCreatureJobsTest, AnAnimalGoneWhenTheShearingEndsDropsNothing)
{
    Worker& dwarf = Dwarf(5);
    JobsTestCreature& sheep = Creature(5, 90, 1, true);
    sheep.drops = {{Res("wool"), 1, 1, 100}};
    CharTask* job = Arrive(dwarf, CharTask::kShear, 90, Worker::kActivityShear);
    dwarf.DispatchActivity(0.1f);
    ASSERT_EQ(dwarf.GetState(), Worker::kStateTimedWork);
    // The animal disappears from the manager during the work. When the 20 seconds are over its id
    // leads nowhere, so no wool falls, yet the dwarf is released and the job removed.
    enemies->RemoveActive(&sheep);
    dwarf.DispatchActivity(20.0f);
    EXPECT_EQ(DropsOf(Res("wool")), 0u);
    EXPECT_EQ(dwarf.GetState(), AI::kStateStanding);
    EXPECT_FALSE(IsListed(job));
}
