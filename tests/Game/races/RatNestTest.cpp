// Rat nests: the wait of a room by the nests around it, the cells a nest may take (floors, water),
// placement with its five rats, breeding up to the limit and after a death, a rat removed without
// dying, the crash that throws out the nest's block and re-arms the room, another machine's copy,
// the rooms' timer, the check every 30 s and the nest's record.
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/objects/GameObject.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/Game/races/RatTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

using namespace rattest;
using testsupport::MemoryByteStream;

namespace
{
// Follows a nest from the room that waits for it to its crash. A room's ratTimer comes due,
// RatSpawning::Update finds it at its next check, FindNestCell picks a trodden cell, and the nest
// placed there breeds from its own Update. The parts meet through shared state: the list behind
// FindByCell and GetAll, the nest cell each rat carries, and the room box that NestWaitTime
// compares. A crash takes the nest off that list and puts the room's timer back to -1. Tests that
// need just a nest skip the placement and use the Nest helper, which starts one without rats.
class RatNestTest : public RatWorldTest
{
protected:
    void SetUp() override
    {
        RatWorldTest::SetUp();
        PathSearchBudget::Reset();
    }
    // Puts a nest straight into the world, with no trodden cell or due room needed. Unlike
    // PlaceNest it spawns no rats, so CountRats starts at 0. The result is null when the created
    // entity is no rat nest.
    RatNestEntity* Nest(const vec2i& cell, const BBox& box)
    {
        // The last argument is the block the nest throws out when it breaks; -1 gives it none.
        auto* nest = dynamic_cast<RatNestEntity*>(
            world.CreateItemEntity(world.FindItem(HashString("rat_nest")), CellPos{cell.x, cell.y}, nullptr, -1));
        if (nest)
        {
            // A nest counts towards a room's wait by this box, not by the cell it stands on, so a
            // test can set the two independently.
            nest->SetRoomBox(box);
            nest->SetRatLimit(RatNestEntity::kPlacedLimit);
        }
        m_objects->FlushPending();
        return nest;
    }
    static BBox Box(float left, float top, float right, float bottom)
    {
        BBox box;
        box.SetMinMax(vec2f(left, top), vec2f(right, bottom));
        return box;
    }
};
} // namespace

// The wait is 600 s x 3 for each nest whose box meets the room's: none gives 600, one 1800, two
// 5400. The first nest's box starts at x = 18, well clear of the room's right edge at 8, and adds
// nothing.
TEST_F(RatNestTest, ARoomWaitsThreeTimesLongerForEachNestAroundIt)
{
    const BBox room = Box(2, 5, 8, 8);
    EXPECT_FLOAT_EQ(RatNestEntity::NestWaitTime(room), 600.0f);
    Nest(vec2i(20, 8), Box(18, 5, 25, 8));
    EXPECT_FLOAT_EQ(RatNestEntity::NestWaitTime(room), 600.0f) << "a nest of another room";
    // This box shares just the edge x = 8 with the room, so it pins the comparison as inclusive.
    Nest(vec2i(4, 8), Box(8, 5, 12, 8));
    EXPECT_FLOAT_EQ(RatNestEntity::NestWaitTime(room), 1800.0f) << "touching boxes count";
    Nest(vec2i(6, 8), room);
    EXPECT_FLOAT_EQ(RatNestEntity::NestWaitTime(room), 5400.0f);
    RatSpawning::LoadParams(nullptr);
    EXPECT_FLOAT_EQ(RatSpawning::GetCheckTimer(), RatSpawning::kCheckInterval);
}

// A clock of 0 means never trodden and rules a cell out; among the others the lowest clock wins.
// The map has rock in front at (2, 8) and a hole in the floor under (6, 8), while (3, 7) has open
// air below it.
TEST_F(RatNestTest, ANestTakesTheOldestTroddenFloorCellThatIsFree)
{
    std::vector<std::string> rows(8, std::string(12, '.'));
    rows.push_back("..L.........");
    rows.push_back("######.#####");
    legendFront['L'] = Index("rock");
    Paint(rows);
    const std::vector<CellPos> cells = {{1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {6, 8}, {3, 7}};
    struct Case
    {
        const char* what;
        std::vector<std::pair<vec2i, float>> treads;
        bool found;
        vec2i cell;
    };
    // In the case of equals the treads are listed with (5, 8) first, but (4, 8) comes first in the
    // cell list: the order of the cells decides, not the order of treading.
    const Case cases[] = {
        {"never trodden: none", {}, false, vec2i(0, 0)},
        {"the oldest footstep wins",
         {{vec2i(1, 8), 50.0f}, {vec2i(4, 8), 20.0f}, {vec2i(5, 8), 30.0f}},
         true,
         vec2i(4, 8)},
        {"the first of equals", {{vec2i(5, 8), 20.0f}, {vec2i(4, 8), 20.0f}}, true, vec2i(4, 8)},
        {"a front block", {{vec2i(2, 8), 5.0f}}, false, vec2i(0, 0)},
        {"no floor below", {{vec2i(6, 8), 5.0f}, {vec2i(3, 7), 5.0f}}, false, vec2i(0, 0)},
    };
    for (const Case& c : cases)
    {
        // Clears the footsteps of the case before; an older clock left behind would win over the
        // new ones.
        for (const CellPos& cell : cells)
            Tread(vec2i(cell.x, cell.y), 0.0f);
        for (const auto& [cell, clock] : c.treads)
            Tread(cell, clock);
        CellPos out{0, 0};
        EXPECT_EQ(RatSpawning::FindNestCell(cells, out), c.found) << c.what;
        if (c.found)
        {
            EXPECT_EQ(vec2i(out.x, out.y), c.cell) << c.what;
        }
    }
    // A cell with a placed entity on it is taken.
    Tread(vec2i(4, 8), 20.0f);
    // The last case left clocks of 5 on (6, 8) and (3, 7). Both are older than 20 and 30 but have
    // no floor, so the choice is still between (4, 8) and (5, 8), and the nest takes the first
    // away.
    Tread(vec2i(5, 8), 30.0f);
    Nest(vec2i(4, 8), Box(0, 0, 1, 1));
    CellPos out{0, 0};
    ASSERT_TRUE(RatSpawning::FindNestCell(cells, out));
    EXPECT_EQ(vec2i(out.x, out.y), vec2i(5, 8));
}

// The timer is set after each birth to (rats / 7 + 1) x 30 s in whole numbers: 5 or 6 rats give 0
// + 1 steps, so 30 s, and 7 give 1 + 1, so 60 s. A full nest keeps counting down without breeding,
// which is why a death is made good at the next update.
TEST_F(RatNestTest, APlacedNestBreedsUpToSevenAndReplacesADeadRatAtOnce)
{
    House* room = Room(2, 5, 12, 8);
    // Without a footstep no cell of the room would qualify and PlaceNest would have nowhere to put
    // the nest.
    Tread(vec2i(6, 8), 10.0f);
    EXPECT_EQ(RatSpawning::PlaceNest(room->cells, room->GetBox()), 5);
    RatNestEntity* nest = RatNestEntity::FindByCell(6, 8);
    ASSERT_NE(nest, nullptr);
    EXPECT_EQ(nest->GetRatLimit(), 7);
    EXPECT_EQ(nest->CountRats(), 5);
    EXPECT_FLOAT_EQ(nest->GetSpawnTimer(), 30.0f) << "5 / 7 + 1 steps of 30 s";
    EXPECT_FLOAT_EQ(nest->GetHealth(), 40.0f) << "the template's \"healt\"";
    EXPECT_EQ(RatCount(), 5u);

    nest->Update(29.0f);
    EXPECT_EQ(nest->CountRats(), 5);
    nest->Update(1.0f);
    EXPECT_EQ(nest->CountRats(), 6) << "the 6th after 30 s";
    nest->Update(30.0f);
    EXPECT_EQ(nest->CountRats(), 7) << "the 7th 30 s later";
    EXPECT_FLOAT_EQ(nest->GetSpawnTimer(), 60.0f) << "7 / 7 + 1 steps";
    // 60 - 100 leaves the timer at -40. It is not set anew while the nest is full, so the birth is
    // already due when a place comes free.
    nest->Update(100.0f);
    EXPECT_EQ(nest->CountRats(), 7) << "full";
    EXPECT_LT(nest->GetSpawnTimer(), 0.0f) << "the timer runs on below 0";

    Rat* first = nullptr;
    // The cast result is assigned before it is tested, so the pointer is null again after a
    // creature of another kind and stays null if no rat is found.
    for (Creature* creature : MonstersManager::Instance()->GetCreatures())
        if ((first = dynamic_cast<Rat*>(creature)))
            break;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetNestCell(), vec2i(6, 8));
    first->Die();
    EXPECT_EQ(nest->CountRats(), 6) << "a dying rat leaves the list";
    nest->Update(0.01f);
    EXPECT_EQ(nest->CountRats(), 7) << "a new rat at once";
}

// Membership has two ways in and two ways out: a rat joins by SpawnRat or by its own update when
// it carries the nest's cell, and leaves by dying or by being deleted.
TEST_F(RatNestTest, ARatRemovedWithoutDyingLeavesNoStaleEntryAndLoadedRatsRejoin)
{
    RatNestEntity* nest = Nest(vec2i(6, 8), Box(2, 5, 12, 8));
    Rat* kept = nest->SpawnRat();
    Rat* dropped = nest->SpawnRat();
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(nest->CountRats(), 2);
    // The registry drops its monsters without killing them (a level ends).
    MonstersManager::Instance()->Forget(dropped);
    // The registry has to forget the rat first, or it would keep a pointer to freed memory. The
    // nest is not told by the test; its count must drop through the deletion itself.
    delete dropped;
    EXPECT_EQ(nest->CountRats(), 1);
    // A long timer keeps the nest from breeding in this update, so a count of 1 can't hide a lost
    // rat behind a newborn one.
    nest->SetSpawnTimer(100.0f);
    nest->Update(0.1f);
    EXPECT_EQ(nest->CountRats(), 1);

    // A rat loaded with its nest cell joins on its first update.
    Rat* loaded = MakeRat(vec2i(7, 8));
    // Setting the cell alone does not enter the rat in the nest's list. The second update further
    // down checks that joining again adds no duplicate: the count is the kept rat plus this one.
    loaded->SetNestCell(vec2i(6, 8));
    EXPECT_FALSE(nest->HoldsRat(loaded));
    loaded->Update(0.01f);
    EXPECT_TRUE(nest->HoldsRat(loaded));
    loaded->Update(0.01f);
    EXPECT_EQ(nest->CountRats(), 2) << "once";
}

// The timer starts at 300 so that the -1 after the crash is seen to be written. -1 marks a room
// whose wait is not armed, and the next UpdateRatTimer gives it a fresh one.
TEST_F(RatNestTest, ACrashedNestLeavesTheListAndItsRoomWaitsAnew)
{
    House* room = Room(2, 5, 12, 8);
    room->ratTimer = 300.0f;
    RatNestEntity* nest = Nest(vec2i(6, 8), room->GetBox());
    ASSERT_EQ(RatNestEntity::FindByCell(6, 8), nest);
    EXPECT_TRUE(nest->OnCrash());
    EXPECT_EQ(RatNestEntity::FindByCell(6, 8), nullptr);
    EXPECT_FLOAT_EQ(room->ratTimer, -1.0f);
    EXPECT_FLOAT_EQ(RatNestEntity::NestWaitTime(room->GetBox()), 600.0f) << "no longer counted";
}

// The rating is a fraction while the limit is in hundredths: 0.3 stands for 30, below the 50 of
// the file, and 0.6 for 60, above it. The file also shortens the base wait from 600 s to 100 s.
TEST_F(RatNestTest, TheRoomsTimerCountsDownBelowTheComfortAndReArmsOnceComfortable)
{
    RatSpawning::LoadParams(nullptr);
    dir.Write("data/rat.xml", R"(<rat><params><min_spawn_comfort value="50"/>
        <wait_time_for_comfort value="100"/></params></rat>)");
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile("data/rat.xml"));
    RatSpawning::LoadParams(document.RootElement());
    EXPECT_FLOAT_EQ(RatSpawning::GetMinSpawnComfort(), 50.0f);

    Houses* houses = world.GetHouses();
    House* room = Room(2, 5, 12, 8);
    room->rating = 0.3f;
    houses->UpdateRatTimer(room, 1.0f);
    EXPECT_FLOAT_EQ(room->ratTimer, 99.0f) << "armed with the wait, then counted down";
    houses->UpdateRatTimer(room, 9.0f);
    EXPECT_FLOAT_EQ(room->ratTimer, 90.0f);
    room->rating = 0.6f;
    houses->UpdateRatTimer(room, 1.0f);
    EXPECT_FLOAT_EQ(room->ratTimer, -1.0f) << "comfortable before its end: never a nest";

    Nest(vec2i(6, 8), room->GetBox());
    // Zero seconds take nothing off, so the timer shows the armed wait itself: 100 x 3 for the one
    // nest.
    houses->UpdateRatTimer(room, 0.0f);
    EXPECT_FLOAT_EQ(room->ratTimer, 300.0f) << "one nest around the room";
}

// Both rooms are due at the first check, yet the second has to wait for the next one. Rooms are
// taken in the registry's order, not by how long they are overdue.
TEST_F(RatNestTest, TheCheckRunsEvery30SecondsAndPlacesOneNestAtATime)
{
    House* first = Room(2, 5, 8, 8);
    House* second = Room(14, 5, 20, 8);
    Tread(vec2i(4, 8), 10.0f);
    Tread(vec2i(16, 8), 10.0f);
    first->ratTimer = 0.0f;
    // Below 0 but not -1: this wait has run out, whereas -1 would mean it was never armed.
    second->ratTimer = -0.5f;
    RatSpawning::LoadParams(nullptr);
    RatSpawning::Update(29.0f);
    EXPECT_EQ(RatNestEntity::GetAll().size(), 0u);
    RatSpawning::Update(1.0f);
    ASSERT_EQ(RatNestEntity::GetAll().size(), 1u) << "one nest per check";
    EXPECT_NE(RatNestEntity::FindByCell(4, 8), nullptr) << "the first room in the registry's order";
    // The room is re-armed after its nest is placed, so that nest already counts: 600 x 3.
    EXPECT_FLOAT_EQ(first->ratTimer, 1800.0f) << "re-armed, its new nest counted";
    RatSpawning::Update(30.0f);
    EXPECT_NE(RatNestEntity::FindByCell(16, 8), nullptr);

    // A room where no cell qualifies is re-armed all the same.
    House* bare = Room(24, 5, 28, 8);
    // Nobody has trodden this room, so no cell qualifies. Its box, from x = 24, touches neither
    // nest's room, which leaves the plain 600 s.
    bare->ratTimer = 0.0f;
    RatSpawning::Update(30.0f);
    EXPECT_FLOAT_EQ(bare->ratTimer, 600.0f);
    EXPECT_EQ(RatNestEntity::GetAll().size(), 2u);
}

// Rats are left out of the record because they find their way back by the nest cell they carry.
// Saving the copy again must give the same bytes, although the first nest had a rat and the copy
// has none.
TEST_F(RatNestTest, TheRecordKeepsTheBoxTimerAndLimitButNotTheRats)
{
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    RatNestEntity* nest = Nest(vec2i(6, 8), Box(2, 5, 12, 8));
    nest->SpawnRat();
    nest->SetSpawnTimer(12.5f);
    MemoryByteStream first;
    nest->SaveState(first);
    RatNestEntity loaded;
    RatNestEntity* copy = &loaded;
    // Writing left the stream at its end; reading has to start from the first byte.
    first.Rewind();
    ASSERT_TRUE(copy->LoadState(first));
    EXPECT_EQ(copy->GetRoomBox().GetMin(), vec2f(2, 5));
    EXPECT_EQ(copy->GetRoomBox().GetMax(), vec2f(12, 8));
    EXPECT_FLOAT_EQ(copy->GetSpawnTimer(), 12.5f);
    EXPECT_EQ(copy->GetRatLimit(), 7);
    EXPECT_EQ(copy->CountRats(), 0);
    MemoryByteStream second;
    copy->SaveState(second);
    EXPECT_EQ(second.Bytes(), first.Bytes());
    // A record cut short anywhere fails.
    for (size_t size : {size_t{0}, size_t{10}, size_t{28}, first.Bytes().size() - 1})
    {
        MemoryByteStream cut(std::vector<uint8_t>(first.Bytes().begin(), first.Bytes().begin() + size));
        RatNestEntity probe;
        EXPECT_FALSE(probe.LoadState(cut)) << size;
    }
}

TEST_F(RatNestTest, TheShippedRatKindMakesARatAndItsSpawnElementReadsTheNestKeys)
{
    EnterShippedContent();
    // The loader is a singleton, so it is dropped and made again once the shipped content is in
    // place, before the spawn tables are read.
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    MonstersManager::Instance()->LoadSpawnTables();
    EXPECT_FLOAT_EQ(RatSpawning::GetMinSpawnComfort(), 20.0f);
    EXPECT_FLOAT_EQ(RatSpawning::GetWaitTimeForComfort(), 600.0f);
    EXPECT_FLOAT_EQ(RatSpawning::GetCheckTimer(), RatSpawning::kCheckInterval);
    Rat* rat = MakeRat(vec2i(5, 8));
    ASSERT_NE(rat, nullptr);
    EXPECT_FLOAT_EQ(rat->GetSatietyDrainTime(), 180.0f);
    EXPECT_EQ(rat->GetSatiety(), 100);
    EXPECT_GT(rat->GetClimbSpeed(), 0);
}

namespace
{
// Floors a nest may not stand on, and a block that a broken nest throws out as bone.
class RatNestFloorsTest : public RatNestTest
{
protected:
    // Registers the grid's usual blocks again along with the new ones, then looks up the legend's
    // indices, which exist only after loading. In the bottom row the digits 1 to 4 stand at the
    // columns of the same number, and the rest is rock.
    void SetUp() override
    {
        RatNestTest::SetUp();
        Blocks(
            std::string(worldtest::kGridBlocks) + R"(<block name="lava" through="true" properties="lava"/>)" +
            R"(<block name="pen" through="true" properties="farm_fence"/>)" +
            R"(<block name="solid_ladder" properties="ladder"/><block name="scaffold" properties="staging"/>)" +
            R"(<block name="snapper" properties="predator_plant"/><block name="creeper" properties="creep_plant"/>)" +
            R"(<block name="nest_block" resource="bone"/>)");
        LoadResourcesAndBlocks();
        legendFront['1'] = Index("solid_ladder");
        legendFront['2'] = Index("scaffold");
        legendFront['3'] = Index("snapper");
        legendFront['4'] = Index("creeper");
        std::vector<std::string> rows(9, std::string(30, '.'));
        rows.push_back("#1234" + std::string(25, '#'));
        Paint(rows);
    }
};
} // namespace

// Water is held as bits, one for each fifth of the cell: 0x03 is two fifths and still allowed,
// 0x07 is three and refused, 0x1F is all five. One cell is trodden in each case, so a refusal
// leaves nothing else to find.
TEST_F(RatNestFloorsTest, NoNestStandsOnALadderStagingOrAPlantNorInThreeFifthsOfWater)
{
    const std::vector<CellPos> cells = {{1, 8}, {2, 8}, {3, 8}, {4, 8}, {6, 8}};
    struct Case
    {
        const char* what;
        vec2i trodden;
        uint8_t water; // the trodden cell's water bits
        bool found;
    };
    const Case cases[] = {
        {"a plain rock floor", vec2i(6, 8), 0, true},
        {"a ladder below", vec2i(1, 8), 0, false},
        {"staging below", vec2i(2, 8), 0, false},
        {"a predator plant below", vec2i(3, 8), 0, false},
        {"a creeping plant below", vec2i(4, 8), 0, false},
        {"two fifths of water", vec2i(6, 8), 0x03, true},
        {"three fifths of water", vec2i(6, 8), 0x07, false},
        {"a full cell of water", vec2i(6, 8), 0x1F, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const CellPos& cell : cells)
        {
            Tread(vec2i(cell.x, cell.y), 0.0f);
            // Water from the case before would otherwise stay in the cell and could refuse it for
            // the wrong reason.
            world.GetCell(cell.x, cell.y)->water = 0;
        }
        Tread(c.trodden, 10.0f);
        world.GetCell(c.trodden.x, c.trodden.y)->water = c.water;
        CellPos out{0, 0};
        EXPECT_EQ(RatSpawning::FindNestCell(cells, out), c.found);
        if (c.found)
        {
            EXPECT_EQ(vec2i(out.x, out.y), c.trodden);
        }
    }
}

TEST_F(RatNestFloorsTest, ABrokenNestThrowsOutItsBlockFreeForAnyoneAndAnOtherMachinesCopyThrowsNothing)
{
    // A guard time other than 0 is needed here: the thrown-out block must show 0 because it is
    // free for anyone, not because the setting happens to be 0.
    Config::Instance()->collectguardtime = 5.0f;
    House* room = Room(2, 5, 12, 8);
    for (const bool copy : {false, true})
    {
        SCOPED_TRACE(copy ? "copy" : "host");
        // Set again in each pass, since the crash of the first leaves -1 and the second would then
        // prove nothing.
        room->ratTimer = 300.0f;
        auto* nest = dynamic_cast<RatNestEntity*>(world.CreateItemEntity(world.FindItem(HashString("rat_nest")),
                                                                         CellPos{6, 8}, nullptr, Index("nest_block")));
        ASSERT_NE(nest, nullptr);
        nest->SetFlag(copy ? 1 : 0);
        // The bone of the first pass stays in the world, so each pass looks just at what was added
        // after this count.
        const size_t before = world.GetDroppedEntities().size();
        EXPECT_TRUE(nest->OnCrash());
        const std::vector<Ref<DynamicEntity>>& dropped = world.GetDroppedEntities();
        ASSERT_EQ(dropped.size(), before + (copy ? 0u : 1u));
        for (size_t i = before; i < dropped.size(); ++i)
        {
            EXPECT_EQ(dropped[i]->GetResource(), ResourceIndex("bone"));
            EXPECT_EQ(dropped[i]->GetOwner(), -1);
            EXPECT_FLOAT_EQ(dropped[i]->GetOwnerOnlyTime(), 0.0f) << "no pick-up guard";
        }
        // Either way it leaves the list and its room waits anew.
        EXPECT_EQ(RatNestEntity::FindByCell(6, 8), nullptr);
        EXPECT_FLOAT_EQ(room->ratTimer, -1.0f);
        // The crash takes the nest off the list but leaves the entity in the world; it is removed
        // here so the next pass finds the cell free.
        world.TakeItemEntity(nest);
    }
}

TEST_F(RatNestTest, AnOtherMachinesCopyOfANestNeitherBreedsNorCountsDown)
{
    RatNestEntity* copy = Nest(vec2i(6, 8), Box(2, 5, 12, 8));
    // Flag 1 marks a nest run by another machine. With the timer at 0 a birth is due, so both the
    // missing rat and the unchanged timer show that Update leaves such a copy alone.
    copy->SetFlag(1);
    copy->SetSpawnTimer(0.0f);
    copy->Update(1.0f);
    EXPECT_EQ(copy->CountRats(), 0);
    EXPECT_EQ(RatCount(), 0u);
    EXPECT_FLOAT_EQ(copy->GetSpawnTimer(), 0.0f);
    // The host's nest on the same terms breeds at once.
    RatNestEntity* host = Nest(vec2i(10, 8), Box(2, 5, 12, 8));
    host->SetSpawnTimer(0.0f);
    host->Update(1.0f);
    EXPECT_EQ(host->CountRats(), 1);
}
