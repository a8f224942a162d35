// A dropped item that a dwarf sent to collect it cannot reach: the dwarf is listed on the item and
// not sent again while the others still are; once every living dwarf failed, the list empties,
// one complaint and one notice follow, the item waits out its timer and the claims around it go.
// The list keeps object ids, so a dwarf that goes leaves nothing behind that points at it.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/TaskCandidate.h"
#include "Source/Game/dwarves/IWorkerEvents.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/WorldClock.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/AllocationProbe.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// The program's allocations are counted by the replaced operator new of CharLevelsTest.cpp (a
// program has one).

namespace
{
class WorkerCollectUnreachableTest : public worldtest::WorldDataTest
{
protected:
    struct Events : IWorkerEvents
    {
        void AddEvent(int32_t kind, const vec2i& cell) override { added.push_back({kind, cell}); }
        std::vector<std::pair<int32_t, vec2i>> added;
    };

    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone" build="rock"/>)");
        Blocks(R"(<block name="rock"/>)");
        LoadResourcesAndBlocks();
        world.Create(16, 12);
        const int32_t rock = world.FindBlockTypeIndex(HashString("rock"));
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 16; ++x)
            {
                world.GetCell(CellPos{x, y})->flags = 0;
                world.GetCell(CellPos{x, y})->front = static_cast<int16_t>(y >= 9 ? rock : -1);
            }
        Config::Instance()->itemscollectdistance = 20;
        // The dwarves' object ids tell them apart on an item's list.
        objects = std::make_unique<GameObjectManager>();
        manager = AIManager::Instance();
        // Only collecting is drawn.
        manager->GetPresets().GetCurrent().weights = {0, 0, 1, 0, 0, 0, 0, 0, 0};
        Random::Seed(3);
        WorldClock = 100.0f;
        Worker::ResetSpeechTimes();
        IWorkerEvents::Set(&events);
    }
    void TearDown() override
    {
        IWorkerEvents::Set(nullptr);
        dwarves.clear();
        AIManager::ReleaseInstance();
        objects.reset();
        Config::ReleaseInstance();
        world.ClearContents();
        WorldClock = 0.0f;
        WorldDataTest::TearDown();
    }
    Worker& Dwarf(CellPos cell)
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetBaseCapacity(1);
        dwarf.SetCell(cell.x, cell.y);
        manager->AddWorker(&dwarf);
        return dwarf;
    }
    // A settled drop that the colony knows, at the centre of the cell.
    DynamicEntity* Drop(CellPos cell)
    {
        const float size = static_cast<float>(world.GetCellSize());
        DynamicEntity* item = world.SpawnDroppedResource(
            world.FindResourceIndex(HashString("stone")),
            vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size), -1);
        item->Stop();
        item->SetLanded(true);
        item->SetReady(true);
        // Past its fresh time, when only a dwarf right beside it would be sent.
        item->Update(DynamicEntity::kFreshSeconds + 0.1f);
        return item;
    }
    // The dwarf is sent for the item and its search ends, with a way or without one.
    static void Send(Worker& dwarf, DynamicEntity* item, bool found)
    {
        ASSERT_TRUE(dwarf.TakeCollectTask(item, 0));
        PathMan* planner = dwarf.GetPathPlanner();
        for (size_t i = 0; i < planner->Count(); ++i)
        {
            planner->At(i)->done = 1;
            planner->At(i)->container->found = found ? 1 : 0;
            planner->At(i)->container->length = 3;
        }
        dwarf.UpdateJobStart();
    }
    static int32_t Id(const Worker& dwarf) { return dwarf.GetTransform()->GetId(); }
    // The dwarves the assignment pass would send for the item.
    std::vector<const Worker*> OfferedFor(const DynamicEntity* item)
    {
        for (const std::unique_ptr<Worker>& dwarf : dwarves)
            dwarf->SetStateRaw(AI::kStateStanding);
        manager->CollectCandidates();
        std::vector<const Worker*> out;
        for (const TaskCandidate& candidate : manager->GetTaskCandidates())
            if (candidate.item.Get() == item)
                out.push_back(static_cast<const Worker*>(candidate.dwarf));
        return out;
    }

    Events events;
    std::unique_ptr<GameObjectManager> objects;
    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(WorkerCollectUnreachableTest, ADwarfThatFindsNoWayIsListedAndNotSentAgainWhileAnotherStillIs)
{
    Worker& a = Dwarf(CellPos{2, 8});
    Worker& b = Dwarf(CellPos{11, 8});
    DynamicEntity* item = Drop(CellPos{6, 8});
    item->worker = &a;
    Send(a, item, false);

    EXPECT_EQ(a.GetActivity(), AI::kActivityNone);
    EXPECT_EQ(a.GetState(), Worker::kStateWalking) << "the dwarf walks on";
    EXPECT_EQ(a.GetCollectTarget(), nullptr);
    EXPECT_TRUE(item->IsUnreachableFor(Id(a)));
    EXPECT_FALSE(item->IsUnreachableFor(Id(b)));
    EXPECT_TRUE(item->IsCollectBlocked());
    EXPECT_EQ(item->worker, nullptr) << "the item no longer waits for the dwarf";
    EXPECT_FALSE(item->IsWaitTimerRunning()) << "one of two dwarves failed: no wait yet";
    EXPECT_FALSE(Worker::WasSaid("SpeechPathNotFound"));
    EXPECT_TRUE(events.added.empty());

    Send(a, item, false);
    EXPECT_EQ(item->scratch.size(), 1u) << "each dwarf once";
    EXPECT_EQ(OfferedFor(item), std::vector<const Worker*>{&b}) << "only the other dwarf is sent";

    // The other dwarf reaches it and claims it.
    Send(b, item, true);
    EXPECT_EQ(b.GetActivity(), Worker::kActivityCollect);
    EXPECT_EQ(item->GetClaimant(), &b);
}

TEST_F(WorkerCollectUnreachableTest, OnceEveryLivingDwarfFailedTheListEmptiesAndTheItemWaitsOutItsTimer)
{
    Worker& a = Dwarf(CellPos{2, 8});
    Worker& b = Dwarf(CellPos{4, 8});
    Worker& claimer = Dwarf(CellPos{12, 8});
    DynamicEntity* item = Drop(CellPos{6, 8});
    DynamicEntity* beside = Drop(CellPos{7, 8});
    DynamicEntity* far = Drop(CellPos{10, 8});
    Worker& farClaimer = Dwarf(CellPos{13, 8});
    // Two dwarves failed the item earlier and then set out for the items beside it and far off.
    Send(claimer, item, false);
    Send(farClaimer, item, false);
    Send(claimer, beside, true);
    Send(farClaimer, far, true);
    ASSERT_EQ(beside->GetClaimant(), &claimer);
    ASSERT_EQ(far->GetClaimant(), &farClaimer);
    ASSERT_EQ(claimer.GetActivity(), Worker::kActivityCollect);

    Send(a, item, false);
    EXPECT_EQ(item->scratch.size(), 3u);
    EXPECT_FALSE(Worker::WasSaid("SpeechPathNotFound")) << "three of four dwarves failed";
    Send(b, item, false);

    EXPECT_TRUE(item->scratch.empty()) << "the last living dwarf's failure empties the list";
    EXPECT_TRUE(Worker::WasSaid("SpeechPathNotFound"));
    ASSERT_EQ(events.added.size(), 1u);
    EXPECT_EQ(events.added[0].first, IWorkerEvents::kJobUnreachableEvent);
    EXPECT_EQ(events.added[0].second, vec2i(6, 8));
    EXPECT_TRUE(item->IsWaitTimerRunning());
    EXPECT_EQ(claimer.GetActivity(), AI::kActivityNone) << "a claim within reach of the item is given up";
    EXPECT_EQ(farClaimer.GetActivity(), Worker::kActivityCollect) << "a claim farther off stays";

    EXPECT_TRUE(OfferedFor(item).empty()) << "nobody is sent while the timer runs";
    WorldClock += DynamicEntity::kUnreachableWait;
    EXPECT_TRUE(OfferedFor(item).empty());
    WorldClock += 0.5f;
    EXPECT_FALSE(item->IsWaitTimerRunning());
    EXPECT_EQ(OfferedFor(item).size(), 4u) << "every free dwarf may be sent again once it ran out";
}

TEST_F(WorkerCollectUnreachableTest, ADwarfThatGoesLeavesNoPointerOnTheItemAndNoLongerCounts)
{
    Worker& gone = Dwarf(CellPos{2, 8});
    Worker& stays = Dwarf(CellPos{11, 8});
    DynamicEntity* item = Drop(CellPos{6, 8});
    Send(gone, item, false);
    const int32_t goneId = Id(gone);
    ASSERT_TRUE(item->IsUnreachableFor(goneId));
    // The pass sends the dwarf again once it is off the list: the item records it as its collector.
    item->ClearUnreachable();
    stays.SetStateRaw(Worker::kStateWalking);
    gone.SetStateRaw(AI::kStateStanding);
    manager->AssignTasks();
    ASSERT_EQ(item->worker, &gone);
    Send(gone, item, false);
    item->worker = &gone;

    std::erase_if(dwarves, [&](const std::unique_ptr<Worker>& dwarf) { return dwarf.get() == &gone; });
    EXPECT_EQ(item->worker, nullptr) << "the collector left with the dwarf";
    EXPECT_TRUE(item->IsUnreachableFor(goneId)) << "an id, which names nobody now";
    // The one living dwarf fails as well: the gone dwarf's entry does not count, the list is full.
    Send(stays, item, false);
    EXPECT_TRUE(item->scratch.empty());
    EXPECT_TRUE(item->IsWaitTimerRunning());
    WorldClock += DynamicEntity::kUnreachableWait + 1.0f;
    stays.SetStateRaw(AI::kStateStanding);
    manager->AssignTasks();
    EXPECT_EQ(item->worker, &stays);
}

TEST_F(WorkerCollectUnreachableTest, TheRecordKeepsItsLayoutWithTheBlockedFlagAndLeavesTheListAndTimerOut)
{
    Worker& a = Dwarf(CellPos{2, 8});
    DynamicEntity* item = Drop(CellPos{6, 8});
    testsupport::MemoryByteStream before;
    item->SaveState(before);
    Send(a, item, false);
    ASSERT_TRUE(item->IsWaitTimerRunning());
    testsupport::MemoryByteStream after;
    item->SaveState(after);
    const std::vector<uint8_t> was = before.Bytes();
    const std::vector<uint8_t> now = after.Bytes();
    ASSERT_EQ(now.size(), was.size());
    size_t differing = 0;
    for (size_t i = 0; i < was.size(); ++i)
        differing += was[i] != now[i] ? 1 : 0;
    EXPECT_EQ(differing, 1u) << "only the blocked flag's byte";

    Ref<DynamicEntity> loaded(new DynamicEntity());
    loaded->SetWorld(&world);
    testsupport::MemoryByteStream in(now);
    ASSERT_TRUE(loaded->LoadState(in));
    EXPECT_TRUE(loaded->IsCollectBlocked());
    EXPECT_FALSE(loaded->IsWaitTimerRunning());
    EXPECT_TRUE(loaded->scratch.empty());
}

// A dwarf that claims items again and again (its claims given up between): once the first claim
// made the job record and the copy of the drops, the later claims take their kept storage.
TEST_F(WorkerCollectUnreachableTest, RepeatedCollectClaimsAllocateNothingOnceWarm)
{
    Worker& a = Dwarf(CellPos{2, 8});
    a.SetBaseCapacity(3);
    DynamicEntity* first = Drop(CellPos{6, 8});
    DynamicEntity* second = Drop(CellPos{7, 8});
    Ref<PathContainer> path(new PathContainer());
    int allocations = 0;
    for (int round = 0; round < 4; ++round)
    {
        ASSERT_TRUE(a.TakeCollectTask(first, 0));
        if (round >= 2)
            testsupport::allocprobe::Arm();
        const bool claimed = a.ClaimCollectTarget(path.Get());
        if (round >= 2)
            allocations += testsupport::allocprobe::Disarm();
        ASSERT_TRUE(claimed);
        EXPECT_EQ(first->GetClaimant(), &a);
        EXPECT_EQ(second->GetClaimant(), &a) << "the neighbour within reach is claimed too";
        ASSERT_NE(a.GetCurrentTask(), nullptr);
        a.ReleaseTask();
        first->SetClaimant(nullptr);
        second->SetClaimant(nullptr);
    }
    EXPECT_EQ(allocations, 0);
}

// Items that no dwarf could reach, one after the other: the list of the dwarves that failed is
// made with room for a colony, and an item that goes leaves it to the next.
TEST_F(WorkerCollectUnreachableTest, TheListOfDwarvesThatFailedTakesTheStorageOfAnItemThatWent)
{
    {
        Ref<DynamicEntity> gone(new DynamicEntity(world.FindResourceIndex(HashString("stone")), -1));
        gone->AddUnreachableFor(1);
    }
    DynamicEntity* item = Drop(CellPos{6, 8});
    testsupport::allocprobe::Arm();
    for (int32_t id = 1; id <= 40; ++id)
    {
        item->AddUnreachableFor(id);
        item->AddUnreachableFor(id);
    }
    const int allocations = testsupport::allocprobe::Disarm();
    EXPECT_EQ(item->scratch.size(), 40u) << "each dwarf once";
    EXPECT_TRUE(item->IsUnreachableFor(40));
    EXPECT_FALSE(item->IsUnreachableFor(41));
    EXPECT_EQ(allocations, 0);
}

// Dwarves that find the item claimed wait for it: a waiting dwarf's reference takes the kept block
// of one that an item that went left, the item and the dwarf have room for it, and a dwarf that
// goes leaves nothing behind on the list.
TEST_F(WorkerCollectUnreachableTest, WaitingCollectorsTakeKeptStorageAndADwarfThatGoesLeavesTheList)
{
    Worker& first = Dwarf(CellPos{2, 8});
    Worker& second = Dwarf(CellPos{4, 8});
    const int32_t stone = world.FindResourceIndex(HashString("stone"));
    {
        Ref<DynamicEntity> gone(new DynamicEntity(stone, -1));
        gone->AddWaiting(&first);
        gone->AddWaiting(&second);
    }
    Ref<DynamicEntity> item(new DynamicEntity(stone, -1));
    testsupport::allocprobe::Arm();
    item->AddWaiting(&second);
    item->AddWaiting(&first);
    item->AddWaiting(&second);
    const int allocations = testsupport::allocprobe::Disarm();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(item->GetWaiting(), (std::vector<GameObject*>{&second, &first})) << "each dwarf once";
    manager->RemoveWorker(&second);
    dwarves.pop_back();
    EXPECT_EQ(item->GetWaiting(), std::vector<GameObject*>{&first});
}
