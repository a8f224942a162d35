// The job list's record: a round trip of jobs, dwarves, counters and the crafting queue; the jobs
// and dwarves a load drops; older layouts as literal bytes; counts refused before anything is made.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/WaveRecordBytes.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Bytes of a record written by hand, little-endian.
struct RecordBytes
{
    // Each call returns the same object, so a record is one chain that ends in .data. That copies
    // the vector out before the temporary at the head of the chain is destroyed at the end of the
    // statement.
    std::vector<uint8_t> data;
    RecordBytes& U8(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    // The value is shifted as unsigned, lowest byte first: 1234 is 0x4D2 and becomes D2 04 00 00,
    // and -1 becomes four bytes FF.
    RecordBytes& I32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    // The bit pattern is written, not the rounded number: 1.0f is 0x3F800000 and becomes 00 00 80
    // 3F.
    RecordBytes& F32(float v) { return I32(std::bit_cast<int32_t>(v)); }
    RecordBytes& Raw(const std::vector<uint8_t>& bytes)
    {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Low half first, then the high half, which makes eight little-endian bytes in all:
    // 0x1122334455667788 starts with 88 77 and ends with 22 11.
    RecordBytes& I64(uint64_t v) { return I32(static_cast<int32_t>(v)).I32(static_cast<int32_t>(v >> 32)); }
    // Length with the terminating zero, the characters, the zero.
    RecordBytes& Str(const std::string& text)
    {
        // The length counts the zero, so an empty text has length 1 and takes five bytes: 01 00 00
        // 00 00.
        I32(static_cast<int32_t>(text.size() + 1));
        data.insert(data.end(), text.begin(), text.end());
        return U8(0);
    }
};

// The dwarf's own state in these tests: one byte, 1 for a dead dwarf, 2 for a dead one that waits
// to respawn.
bool SaveDwarfByte(IByteStream& stream, Worker& worker)
{
    // Being alive is asked first, so a living dwarf gives 0 even if its waiting flag is set.
    const uint8_t state = worker.IsAlive() ? 0 : worker.IsWaitingToRespawn() ? 2 : 1;
    return FileUtils::WriteRaw8(stream, state);
}
bool LoadDwarfByte(IByteStream& stream, Worker& worker)
{
    // On a stream that has run out the worker is left untouched and false goes back to the caller.
    uint8_t state = 0;
    if (!FileUtils::ReadRaw8(stream, state))
        return false;
    // A byte of 0 sets no state, so a living dwarf keeps the one it was created with.
    if (state != 0)
        worker.SetStateRaw(AI::kStateDead);
    // Set in both directions: bytes 0 and 1 clear the flag and only 2 raises it. Whether a dead
    // dwarf stays in the list after a load hangs on this flag.
    worker.SetWaitingToRespawn(state == 2);
    return true;
}

// Sets up a small world with named resources and blocks, and replaces the dwarf's own part of the
// record by a single byte, so that records can be written out by hand. A test fills the manager,
// takes its bytes with Saved and reads them back through LoadFresh, or hands LoadFresh literal
// bytes. The world, its definitions and the object manager stay as they are between saving and
// loading; only the job manager is replaced.
class JobListRecordTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // Stone builds rock and planks build boards, while the lamp block has no resource. Names
        // outside these lists, such as marble and granite, serve below as definitions that no
        // longer exist.
        Resources(R"(<resource name="stone" build="rock"/><resource name="planks" build="boards"/>)");
        Blocks(R"(<block name="rock"/><block name="boards"/><block name="lamp"/>)");
        LoadResourcesAndBlocks();
        world.Create(8, 4);
        objects = std::make_unique<GameObjectManager>();
        // The pair must be in place before the first save or load. SaveDwarfByte and LoadDwarfByte
        // have to agree on the length, since a byte too many or too few would shift everything
        // behind the dwarf entry.
        AIManager::SetWorkerStateIo(SaveDwarfByte, LoadDwarfByte);
    }
    void TearDown() override
    {
        // The callbacks are static and would otherwise stay set for tests of other fixtures in the
        // same program.
        AIManager::SetWorkerStateIo(nullptr, nullptr);
        AIManager::ReleaseInstance();
        MonstersManager::ReleaseInstance();
        objects.reset();
        // One test changes the respawn time in the configuration; releasing the instance keeps
        // that value out of the next test.
        Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // Indices are looked up by name, so the tests do not depend on the order in which the
    // definitions were loaded.
    int32_t Res(const char* name) { return world.FindResourceIndex(HashString(name)); }
    int32_t BlockIndex(const char* name) { return world.FindBlockTypeIndex(HashString(name)); }
    CharTask* Job(int32_t x, int32_t y, uint32_t type, int32_t resource = -1, int32_t block = -1)
    {
        // The local reference ends with this method, so the pointer returned lives on only through
        // the reference the list holds. Callers therefore give each job a cell and type that is
        // not listed yet. Fields set through the pointer afterwards change the job in the list.
        Ref<CharTask> job(new CharTask(x, y, type));
        job->placeResource = resource;
        job->removeBlock = block;
        AIManager::Instance()->AddTaskUnlessPresent(job);
        return job.Get();
    }
    // A fresh manager reading the bytes at the version.
    AIManager* LoadFresh(const std::vector<uint8_t>& bytes, int version, bool expected = true)
    {
        // The previous manager goes first, so jobs, dwarves and counters obtained from it must not
        // be used after this call. Bytes made from it are fine: the argument is evaluated before
        // the body runs.
        AIManager::ReleaseInstance();
        AIManager* jobs = new AIManager();
        // The version holds for the lifetime of this object, so it has to exist before LoadState
        // runs, and it ends when the method returns.
        FileUtils::LoadVersionScope scope(version);
        testsupport::MemoryByteStream in(bytes);
        // A load that fails still hands back its manager, so that a test can look at what was
        // kept.
        EXPECT_EQ(jobs->LoadState(in), expected);
        return jobs;
    }
    static std::vector<uint8_t> Saved(const AIManager& jobs)
    {
        // Saving leaves the manager as it was, and LoadFresh can then read the bytes with
        // SaveVersion::kCurrent.
        testsupport::MemoryByteStream out;
        EXPECT_TRUE(jobs.SaveState(out));
        return out.Bytes();
    }
    // The record without its last four bytes, the time of saving.
    static std::vector<uint8_t> WithoutTime(std::vector<uint8_t> bytes)
    {
        // Two saves of the same state may differ in the time, so it is cut off before they are
        // compared. The record must have at least four bytes, because the size is unsigned and
        // would wrap around.
        bytes.resize(bytes.size() - 4);
        return bytes;
    }

    std::unique_ptr<GameObjectManager> objects;
};

// Fills each part of the record, with jobs and a dwarf among them that are not to come back, and
// checks after one save and load both what returned and that the references between the parts
// still fit.
TEST_F(JobListRecordTest, JobsDwarvesCountersAndQueueSurviveSavingAndLoading)
{
    AIManager* jobs = AIManager::Instance();
    Worker* first = jobs->CreateWorker(false);
    first->SetDwarfName("Borin");
    Worker* gone = jobs->CreateWorker(false);
    gone->SetDwarfName("Dain");
    // Dain dies before Nali is created, and the order matters for the recorded count: it stays at
    // 2 instead of reaching 3. He does not wait to respawn either, so his state byte is 1 and the
    // load leaves him out.
    gone->SetStateRaw(AI::kStateDead);
    Worker* third = jobs->CreateWorker(false);
    third->SetDwarfName("Nali");

    CharTask* dig = Job(1, 2, CharTask::kDig, -1, BlockIndex("rock"));
    dig->layer = CharTask::kLayerFront;
    dig->holdTime = 2.5f;
    // Nali is third in the list while saving but second after loading, since Dain drops out
    // between. This job shows whether the worker reference follows that shift.
    dig->worker = third;
    CharTask* build = Job(3, 1, CharTask::kBuild, Res("planks"));
    build->keepMarker = 0;
    build->SetActive(false);
    build->collectBlocked = 1;
    // The job of a dwarf that will not come back: the job itself is to survive and only lose its
    // worker.
    build->worker = gone;
    CharTask* craft = Job(0, 0, CharTask::kCraft, Res("stone"));
    // All eight bytes differ, so a swapped half or an id cut to four bytes would show.
    craft->objectId = 0x1122334455667788ull;
    craft->workplace = 77;
    craft->worker = first;
    Job(2, 2, CharTask::kBurnLight);                     // its light is out: kept
    Job(4, 2, CharTask::kBurnLight);                     // lit again: dropped
    Job(5, 1, CharTask::kShear);                         // never kept
    Job(5, 2, CharTask::kFree);                          // never kept
    Job(5, 3, CharTask::kServeDevice)->serviceValue = 4; // never kept
    // This flag is the only difference between the two relight jobs: cell (2, 2) has it, cell (4,
    // 2) does not. It is set before saving and the world is not replaced, so the same flags hold
    // while the record is written and while it is read.
    world.SetCellFlags(2, 2, CellFlags::kAlternate);

    // The values stand in the order workplace, resource, time, progress, group, started, value, as
    // the checks at the end read them back.
    jobs->GetVoduvOrders().push_back({7, Res("stone"), 15.0f, 0.25f, 0xAABBCCDD00112233ull, 1, 9});
    AIManager::RecordCounters& counters = jobs->GetRecordCounters();
    counters.savedInt = 11;
    counters.lastDugPending = 1;
    counters.lastDugCell = CellPos{6, 3};
    // Borin comes back from the load, so the null expected for this field later cannot be
    // explained by a lost dwarf.
    counters.lastDugWorker = first;
    counters.secondSavedInt = 12;
    counters.reviveCount = 2;
    // Not zero on purpose: a countdown of zero can be replaced on loading, which the respawn test
    // below covers.
    counters.respawnCountdown = 30.5f;
    counters.dwarfNumberCounter = 5;
    counters.deathCounter = 1;

    ASSERT_EQ(jobs->GetRecordedWorkerCount(), 2) << "the dead one did not count for the third";
    const std::vector<uint8_t> bytes = Saved(*jobs);
    AIManager* loaded = LoadFresh(bytes, SaveVersion::kCurrent);

    // The dead dwarf that does not wait to respawn is not back; the dwarf behind it keeps its jobs.
    ASSERT_EQ(loaded->GetWorkers().size(), 2u);
    // The workers keep their order, so the third one moves up to position 1 behind Borin.
    Worker* borin = loaded->GetWorkers()[0];
    Worker* nali = loaded->GetWorkers()[1];
    EXPECT_EQ(borin->GetDwarfName(), "Borin");
    EXPECT_EQ(nali->GetDwarfName(), "Nali");
    EXPECT_EQ(loaded->GetRecordedWorkerCount(), 2);

    const std::vector<Ref<CharTask>>& tasks = loaded->GetTasks();
    // Eight jobs were added. The relight at (4, 2) and the shear, free and device jobs are gone,
    // and the other four keep their order, so they can be checked by position.
    ASSERT_EQ(tasks.size(), 4u) << "dig, build, craft and the relight whose light is out";
    EXPECT_EQ(tasks[0]->type, CharTask::kDig);
    EXPECT_EQ(tasks[0]->cell, (CellPos{1, 2}));
    EXPECT_EQ(tasks[0]->removeBlock, BlockIndex("rock"));
    EXPECT_EQ(tasks[0]->layer, CharTask::kLayerFront);
    EXPECT_EQ(tasks[0]->holdTime, 2.5f);
    // Compared by pointer with the dwarf now at position 1. Taking over the old position 2 would
    // point past the two dwarves loaded.
    EXPECT_EQ(tasks[0]->worker, nali);
    EXPECT_EQ(tasks[1]->placeResource, Res("planks"));
    EXPECT_EQ(tasks[1]->keepMarker, 0);
    EXPECT_EQ(tasks[1]->active, 0);
    EXPECT_EQ(tasks[1]->collectBlocked, 1);
    EXPECT_EQ(tasks[1]->worker, nullptr) << "its dwarf died for good";
    EXPECT_EQ(tasks[2]->objectId, 0x1122334455667788ull);
    EXPECT_EQ(tasks[2]->workplace, 77);
    EXPECT_EQ(tasks[2]->worker, borin);
    EXPECT_EQ(tasks[3]->type, CharTask::kBurnLight);
    EXPECT_EQ(tasks[3]->cell, (CellPos{2, 2}));

    ASSERT_EQ(loaded->GetVoduvOrders().size(), 1u);
    const AIManager::VoduvOrder& order = loaded->GetVoduvOrders()[0];
    EXPECT_EQ(order.workplace, 7);
    EXPECT_EQ(order.resource, Res("stone"));
    EXPECT_EQ(order.time, 15.0f);
    EXPECT_EQ(order.progress, 0.25f);
    EXPECT_EQ(order.group, 0xAABBCCDD00112233ull);
    EXPECT_EQ(order.started, 1);
    EXPECT_EQ(order.value, 9);

    const AIManager::RecordCounters& read = loaded->GetRecordCounters();
    EXPECT_EQ(read.savedInt, 11);
    EXPECT_EQ(read.lastDugPending, 1);
    EXPECT_EQ(read.lastDugCell, (CellPos{6, 3}));
    EXPECT_EQ(read.lastDugWorker, nullptr) << "written as none";
    EXPECT_EQ(read.secondSavedInt, 12);
    EXPECT_EQ(read.reviveCount, 2);
    EXPECT_EQ(read.respawnCountdown, 30.5f);
    EXPECT_EQ(read.dwarfNumberCounter, 5);
    EXPECT_EQ(read.deathCounter, 1);
    // The value comes from the moment of saving, so only its presence can be checked here. Records
    // written by hand below check an exact number.
    EXPECT_NE(read.saveTime, 0);
}

// Comparing whole records finds a field that is written but not taken over on loading, or one that
// the load alters, without naming the fields one by one. The state holds only what a load keeps: a
// living dwarf and two jobs of kinds that are not dropped.
TEST_F(JobListRecordTest, ASecondRoundTripWritesTheSameBytes)
{
    AIManager* jobs = AIManager::Instance();
    jobs->CreateWorker(false)->SetDwarfName("Ori");
    Job(1, 1, CharTask::kDig, -1, BlockIndex("lamp"))->worker = jobs->GetWorkers()[0];
    // This job names both a resource and a block, so both name fields of an entry carry text.
    Job(2, 1, CharTask::kReplace, Res("stone"), BlockIndex("rock"));
    jobs->GetVoduvOrders().push_back({1, Res("planks"), 5.0f, 1.0f, 42, 0, 0});
    const std::vector<uint8_t> first = Saved(*jobs);
    AIManager* loaded = LoadFresh(first, SaveVersion::kCurrent);
    // The saving inside this line happens later than the first one, hence the comparison without
    // the time.
    EXPECT_EQ(WithoutTime(Saved(*loaded)), WithoutTime(first));
}

// One job whose references all lead nowhere. The load must succeed, keep the job and turn each
// reference into none instead of refusing the record.
TEST_F(JobListRecordTest, NamesNoLongerDefinedAndIndicesOutsideTheListsGiveNone)
{
    // The first name is the resource to place and the second the block to remove; the fixture
    // defines neither. The cell (3, 1), the layer and the hold time follow. The 2 behind the job
    // is the recorded worker count, and the int after the end marker is the time of saving.
    const std::vector<uint8_t> bytes = RecordBytes()
                                           .I32(0) // saved int
                                           .I32(1) // one job
                                           .Str("marble")
                                           .Str("granite")
                                           .I32(3)
                                           .I32(1)
                                           .I32(CharTask::kLayerBack)
                                           .F32(0.0f)
                                           .U8(1)
                                           .U8(0)
                                           .I32(CharTask::kBuild)
                                           .U8(1)
                                           .I32(0)  // service value
                                           .I32(5)  // worker index past the dwarf entries
                                           .I32(99) // target index past the entity list
                                           .I64(0)
                                           .I32(0)
                                           .I32(2)
                                           .I32(0) // dwarf counter, no dwarves
                                           .U8(0)
                                           .I32(0)
                                           .I32(0)
                                           .I32(0) // last dug cell, dwarf 0 of none
                                           .I32(0)
                                           .I32(0)
                                           .I32(0) // second int, revives, no queue
                                           .F32(0.0f)
                                           .I32(0)
                                           .I32(0)
                                           .I32(0)
                                           .Raw(creaturetest::EmptySpawnStatesAndWaves(SaveVersion::kCurrent))
                                           .I32(FileUtils::kEndMarker)
                                           .I32(1234)
                                           .data;
    AIManager* loaded = LoadFresh(bytes, SaveVersion::kCurrent);
    ASSERT_EQ(loaded->GetTasks().size(), 1u) << "a job whose names are gone stays";
    const CharTask& job = *loaded->GetTasks()[0];
    // A name that finds nothing gives -1, the same value as a job that never had a resource or
    // block.
    EXPECT_EQ(job.placeResource, -1);
    EXPECT_EQ(job.removeBlock, -1);
    EXPECT_EQ(job.worker, nullptr);
    EXPECT_EQ(job.GetEntity(), nullptr);
    // The index written was 0, which is out of range too when there are no dwarves: the first
    // valid index needs one entry.
    EXPECT_EQ(loaded->GetRecordCounters().lastDugWorker, nullptr);
    EXPECT_EQ(loaded->GetRecordCounters().saveTime, 1234);
    // Taken from the record as written and not counted again, as the record holds no dwarf at all.
    EXPECT_EQ(loaded->GetRecordedWorkerCount(), 2);
}

// Older files, written out by hand: what each version holds and what the load makes of it.
TEST_F(JobListRecordTest, OlderLayoutsReadAtTheirVersionGates)
{
    // Version 413: no saved int, 4-byte object ids and crafting groups, a queue entry named by
    // its save hash, progress and the started flag present; no service value; a time of saving.
    {
        // The hash has 32 bits, but the entry gives it eight bytes. Widening it as unsigned leaves
        // the high four bytes zero.
        const uint32_t stoneHash = HashNoCaseSdbm("stone");
        // The record starts with the job count, as there is no saved int before it. Behind the
        // job's type and the byte after it come worker and target at once, both -1, where the
        // current layout has the service value first.
        const std::vector<uint8_t> bytes = RecordBytes()
                                               .I32(1)
                                               .Str("stone")
                                               .Str("")
                                               .I32(2)
                                               .I32(3)
                                               .I32(CharTask::kLayerFront)
                                               .F32(1.0f)
                                               .U8(1)
                                               .U8(0)
                                               .I32(CharTask::kCraft)
                                               .U8(1)
                                               .I32(-1)
                                               .I32(-1)
                                               .I32(static_cast<int32_t>(0xDEADBEEF)) // 4-byte id
                                               .I32(12)                               // workplace
                                               .I32(1)
                                               .I32(0)
                                               .U8(0)
                                               .I32(0)
                                               .I32(0)
                                               .I32(-1)
                                               .I32(0)
                                               .I32(0)
                                               .I32(1) // one queue entry
                                               .I32(12)
                                               .I64(stoneHash)
                                               .F32(15.0f)
                                               .F32(0.5f)
                                               .I32(77) // 4-byte group
                                               .U8(1)
                                               .I32(0)
                                               .F32(3.0f)
                                               .I32(4)
                                               .I32(1)
                                               .I32(0)
                                               .Raw(creaturetest::EmptySpawnStatesAndWaves(413))
                                               .I32(FileUtils::kEndMarker)
                                               .I32(99)
                                               .data;
        AIManager* loaded = LoadFresh(bytes, 413);
        ASSERT_EQ(loaded->GetTasks().size(), 1u);
        // The top bit of this id is set, so widening it through a signed int would give
        // 0xFFFFFFFFDEADBEEF. The check holds only if the four bytes are read as unsigned.
        EXPECT_EQ(loaded->GetTasks()[0]->objectId, 0xDEADBEEFull) << "the high half is 0";
        EXPECT_EQ(loaded->GetTasks()[0]->workplace, 12);
        EXPECT_EQ(loaded->GetTasks()[0]->placeResource, Res("stone"));
        ASSERT_EQ(loaded->GetVoduvOrders().size(), 1u);
        // The entry holds a hash of the name and not a position, so the product is found again
        // whatever its index is now.
        EXPECT_EQ(loaded->GetVoduvOrders()[0].resource, Res("stone"));
        EXPECT_EQ(loaded->GetVoduvOrders()[0].group, 77u);
        EXPECT_EQ(loaded->GetVoduvOrders()[0].progress, 0.5f);
        EXPECT_EQ(loaded->GetRecordCounters().saveTime, 99);
    }
    // Version 403: queue entries without progress (the record keeps its queued 1.0), started flag
    // or the word behind it; no time of saving.
    {
        // A queue entry here is 20 bytes: workplace 4, hash 8, time 4, group 4. At version 413 it
        // is 29, with progress 4, started flag 1 and the last word 4 added. Reading the longer
        // form would take the countdown and the counters for parts of the entry.
        const std::vector<uint8_t> bytes = RecordBytes()
                                               .I32(0)
                                               .I32(1)
                                               .I32(0)
                                               .U8(0)
                                               .I32(0)
                                               .I32(0)
                                               .I32(-1)
                                               .I32(0)
                                               .I32(0)
                                               .I32(1)
                                               .I32(3)
                                               .I64(HashNoCaseSdbm("planks"))
                                               .F32(5.0f)
                                               .I32(5)
                                               .F32(1.0f)
                                               .I32(2)
                                               .I32(0)
                                               .I32(0)
                                               .Raw(creaturetest::EmptySpawnStatesAndWaves(403))
                                               .I32(FileUtils::kEndMarker)
                                               .data;
        AIManager* loaded = LoadFresh(bytes, 403);
        ASSERT_EQ(loaded->GetVoduvOrders().size(), 1u);
        EXPECT_EQ(loaded->GetVoduvOrders()[0].resource, Res("planks"));
        EXPECT_EQ(loaded->GetVoduvOrders()[0].progress, 1.0f);
        EXPECT_EQ(loaded->GetVoduvOrders()[0].started, 0);
        // The record ends at the end marker, so the time keeps its zero.
        EXPECT_EQ(loaded->GetRecordCounters().saveTime, 0);
        // This counter lies behind the queue and the countdown. It comes out as 2 only if the
        // entry before it was read at its shorter length.
        EXPECT_EQ(loaded->GetRecordCounters().dwarfNumberCounter, 2);
    }
    // Version 110: a job without object id (files up to 114) or workplace (below 169); a queue
    // entry naming its product by index (below 139); no respawn countdown (up to 111) or dwarf
    // counters (up to 266).
    {
        // The job ends with worker and target, both -1, and the next int is already the recorded
        // worker count of 1. The queue entry is 16 bytes, since the product takes a 4-byte index
        // in place of the hash, and a single int follows it before the creature block.
        const std::vector<uint8_t> bytes = RecordBytes()
                                               .I32(1)
                                               .Str("")
                                               .Str("rock")
                                               .I32(1)
                                               .I32(1)
                                               .I32(CharTask::kLayerFront)
                                               .F32(0.0f)
                                               .U8(1)
                                               .U8(0)
                                               .I32(CharTask::kDig)
                                               .U8(1)
                                               .I32(-1)
                                               .I32(-1)
                                               .I32(1)
                                               .I32(0)
                                               .U8(1)
                                               .I32(4)
                                               .I32(2)
                                               .I32(-1)
                                               .I32(0)
                                               .I32(3)
                                               .I32(1)
                                               .I32(3)
                                               .I32(Res("planks"))
                                               .F32(5.0f)
                                               .I32(8)
                                               .I32(0)
                                               .Raw(creaturetest::EmptySpawnStatesAndWaves(110))
                                               .I32(FileUtils::kEndMarker)
                                               .data;
        AIManager* loaded = LoadFresh(bytes, 110);
        ASSERT_EQ(loaded->GetTasks().size(), 1u);
        EXPECT_EQ(loaded->GetTasks()[0]->removeBlock, BlockIndex("rock"));
        // A field the file does not hold keeps the value of a new job, here 0.
        EXPECT_EQ(loaded->GetTasks()[0]->objectId, 0u);
        ASSERT_EQ(loaded->GetVoduvOrders().size(), 1u);
        // An index from a file is taken as a position in the present list, which is why the record
        // above is written with the index that planks have now.
        EXPECT_EQ(loaded->GetVoduvOrders()[0].resource, Res("planks"));
        EXPECT_EQ(loaded->GetVoduvOrders()[0].group, 8u);
        EXPECT_EQ(loaded->GetRecordCounters().reviveCount, 3);
        // The cell stands behind the job and the dwarf count, so it also shows that the job was
        // read without the two fields this version lacks.
        EXPECT_EQ(loaded->GetRecordCounters().lastDugCell, (CellPos{4, 2}));
    }
    // Version 86: no crafting queue at all.
    {
        // The last int before the creature block is the one that also closes the version 110
        // record, not a queue count of zero. Reading a count here would use up that int and put
        // the rest out of step, and LoadFresh expects this load to succeed.
        const std::vector<uint8_t> bytes = RecordBytes()
                                               .I32(0)
                                               .I32(1)
                                               .I32(0)
                                               .U8(0)
                                               .I32(0)
                                               .I32(0)
                                               .I32(-1)
                                               .I32(0)
                                               .I32(0)
                                               .I32(0)
                                               .Raw(creaturetest::EmptySpawnStatesAndWaves(86))
                                               .I32(FileUtils::kEndMarker)
                                               .data;
        AIManager* loaded = LoadFresh(bytes, 86);
        EXPECT_TRUE(loaded->GetVoduvOrders().empty());
    }
}

// Two loads with the same countdown of zero: the first with a dwarf that waits, where the time
// from the configuration takes its place, the second with nobody waiting, where zero stays.
TEST_F(JobListRecordTest, ARespawnCountdownOfZeroRestartsWhileADwarfWaits)
{
    // Set before the load, which takes the new countdown from here.
    Config::Instance()->respawnworkertimefreq = 45.0f;
    AIManager* jobs = AIManager::Instance();
    Worker* waiting = jobs->CreateWorker(false);
    waiting->SetStateRaw(AI::kStateDead);
    // Dead and waiting gives the state byte 2. With 1 the dwarf would be dropped on loading and
    // nobody would be left to wait for.
    waiting->SetWaitingToRespawn(true);
    jobs->GetRecordCounters().respawnCountdown = 0.0f;
    AIManager* loaded = LoadFresh(Saved(*jobs), SaveVersion::kCurrent);
    ASSERT_EQ(loaded->GetWorkers().size(), 1u) << "a dwarf that waits to respawn stays";
    EXPECT_EQ(loaded->GetRecordCounters().respawnCountdown, 45.0f);

    loaded->GetWorkers()[0]->SetWaitingToRespawn(false);
    // Alive again and not waiting, so the byte becomes 0 and the dwarf still comes back from the
    // second load.
    loaded->GetWorkers()[0]->SetStateRaw(AI::kStateStanding);
    // The first load left 45 here. Without putting it back to zero, the second load would have
    // nothing to decide.
    loaded->GetRecordCounters().respawnCountdown = 0.0f;
    // The bytes are made from the loaded manager before LoadFresh releases it; after this line
    // only the new manager may be used.
    AIManager* again = LoadFresh(Saved(*loaded), SaveVersion::kCurrent);
    EXPECT_EQ(again->GetRecordCounters().respawnCountdown, 0.0f) << "nobody waits";
}

// A count is held against the bytes that remain before any entry is made, so an impossible one
// leaves the lists empty. A record that passes this check and then ends too early also fails, but
// keeps the entries read completely until then.
TEST_F(JobListRecordTest, CountsBeyondTheStreamAreRefusedAndAShortFileKeepsWhatWasRead)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The count says two jobs but only one follows. With empty names an entry takes 57 bytes: 10
    // for the names, 12 for cell and layer, 4 for the hold time, 2 flags, 5 for the type and its
    // byte, 12 for service value, worker and target, and 12 for id and workplace.
    const std::vector<uint8_t> oneJob = RecordBytes()
                                            .I32(0)
                                            .I32(2)
                                            .Str("")
                                            .Str("")
                                            .I32(1)
                                            .I32(1)
                                            .I32(1)
                                            .F32(0.0f)
                                            .U8(1)
                                            .U8(0)
                                            .I32(CharTask::kDig)
                                            .U8(1)
                                            .I32(0)
                                            .I32(-1)
                                            .I32(-1)
                                            .I64(0)
                                            .I32(0)
                                            .data;
    // The dwarf and queue cases put valid zero counts in front, so that the load gets as far as
    // the number in question. In the dwarf case a million entries are announced with 6 bytes left,
    // the text "A" with its length and its zero.
    const Case cases[] = {
        {"a job count of two billion", RecordBytes().I32(0).I32(2000000000).data},
        {"a negative job count", RecordBytes().I32(0).I32(-1).data},
        {"a dwarf count past the end", RecordBytes().I32(0).I32(0).I32(1).I32(1000000).Str("A").data},
        {"a queue count past the end",
         RecordBytes().I32(0).I32(0).I32(1).I32(0).U8(0).I32(0).I32(0).I32(-1).I32(0).I32(0).I32(0x7FFFFFF).data},
        {"a name longer than the file", RecordBytes().I32(0).I32(1).I32(0x7FFFFFFF).data},
        {"a creature block that is not the empty one", RecordBytes()
                                                           .I32(0)
                                                           .I32(0)
                                                           .I32(1)
                                                           .I32(0)
                                                           .U8(0)
                                                           .I32(0)
                                                           .I32(0)
                                                           .I32(-1)
                                                           .I32(0)
                                                           .I32(0)
                                                           .I32(0)
                                                           .F32(0.0f)
                                                           .I32(0)
                                                           .I32(0)
                                                           .I32(3)
                                                           .I32(FileUtils::kEndMarker)
                                                           .data},
    };
    for (const Case& c : cases)
    {
        // Names the case in a failure message, also for the check inside LoadFresh, which reports
        // the same line for each case.
        SCOPED_TRACE(c.what);
        // The last argument turns the expectation round: the load has to report failure.
        AIManager* loaded = LoadFresh(c.bytes, SaveVersion::kCurrent, false);
        EXPECT_TRUE(loaded->GetTasks().empty());
        EXPECT_TRUE(loaded->GetWorkers().empty());
    }
    // The file ends inside the second job: the first one stays.
    AIManager* loaded = LoadFresh(oneJob, SaveVersion::kCurrent, false);
    // Two entries of 57 bytes would need 114, and 57 are left. The count is refused at once, so
    // not even the complete first job is made.
    EXPECT_EQ(loaded->GetTasks().size(), 0u) << "two entries cannot fit in what remains";
    std::vector<uint8_t> twoJobs = oneJob;
    // The copy starts at byte 8, behind the saved int and the job count, so only the entry itself
    // is added. The count of two in front now fits.
    twoJobs.insert(twoJobs.end(), oneJob.begin() + 8, oneJob.end());
    // Leaves 111 bytes for the two entries, which is enough to pass the check of the count. The
    // second entry then ends one byte into its last int, the workplace.
    twoJobs.resize(twoJobs.size() - 3);
    loaded = LoadFresh(twoJobs, SaveVersion::kCurrent, false);
    // The first job was complete before the stream ran out, so it stays even though the load
    // reports failure.
    EXPECT_EQ(loaded->GetTasks().size(), 1u);
}
} // namespace
