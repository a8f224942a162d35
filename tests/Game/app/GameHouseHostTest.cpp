// The running game's answers about beds: which bed is free, and how the dwarves get the bed
// objects that a room's new search made for the same cells.
#include "Source/Game/app/GameHouseHost.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/dwarves/Worker.h"
#include "core/Config.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
class GameHouseHostTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources("");
        Blocks(R"(<block name="rock"/>)");
        LoadResourcesAndBlocks();
        world.Create(12, 12);
        world.InitServices();
        Config::Instance();
        manager = AIManager::Instance();
    }
    void TearDown() override
    {
        dwarves.clear();
        world.GetHouses()->Clear();
        AIManager::ReleaseInstance();
        Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    Worker& Dwarf()
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetCell(1, 8);
        manager->AddWorker(&dwarf);
        return dwarf;
    }
    // A registered room with beds at the cells.
    House* AddRoom(const std::vector<CellPos>& beds, bool built = true)
    {
        Ref<House> room(new House());
        room->start = beds.front();
        room->cells = beds;
        room->built = built;
        // No re-check while the test runs.
        room->recheckTimer = 1000.0f;
        room->SetItems(Beds(beds), {});
        world.GetHouses()->AddRoom(room.Get());
        return room.Get();
    }
    static std::vector<Ref<HouseItem>> Beds(const std::vector<CellPos>& cells)
    {
        std::vector<Ref<HouseItem>> out;
        for (const CellPos& cell : cells)
            out.emplace_back(new HouseItem(cell));
        return out;
    }

    GameHouseHost host;
    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(GameHouseHostTest, ABedIsFreeUnlessAnAwakeDwarfHoldsIt)
{
    House* room = AddRoom({CellPos{3, 8}, CellPos{4, 8}});
    EXPECT_TRUE(host.IsBedFree(CellPos{3, 8}));
    Worker& dwarf = Dwarf();
    dwarf.SetBed(room->beds[0].Get());
    EXPECT_FALSE(host.IsBedFree(CellPos{3, 8}));
    EXPECT_TRUE(host.IsBedFree(CellPos{4, 8}));
    // A dwarf whose activity is sleep does not hold its bed against the others.
    dwarf.SetActivity(Worker::kActivitySleep);
    EXPECT_TRUE(host.IsBedFree(CellPos{3, 8}));
    // A held bed of a room that is not built (or of no room at all) is free.
    dwarf.SetActivity(0);
    room->built = false;
    EXPECT_TRUE(host.IsBedFree(CellPos{3, 8}));
    room->built = true;
    world.GetHouses()->Clear();
    EXPECT_TRUE(host.IsBedFree(CellPos{3, 8}));
    room = AddRoom({CellPos{3, 8}});
    dwarf.SetBed(room->beds[0].Get());
    EXPECT_FALSE(host.IsBedFree(CellPos{3, 8}));
    // Without the job system every bed is free.
    dwarves.clear();
    AIManager::ReleaseInstance();
    EXPECT_TRUE(host.IsBedFree(CellPos{3, 8}));
    manager = AIManager::Instance();
}

TEST_F(GameHouseHostTest, ARoomsNewBedObjectsGoToTheDwarvesOfTheirCells)
{
    House* room = AddRoom({CellPos{3, 8}, CellPos{4, 8}});
    Worker& holder = Dwarf();
    holder.SetBed(room->beds[1].Get());
    Worker& remembers = Dwarf();
    remembers.SetPendingBedCell(CellPos{3, 8});
    Worker& elsewhere = Dwarf();
    House* other = AddRoom({CellPos{8, 8}});
    elsewhere.SetBed(other->beds[0].Get());
    Worker& homeless = Dwarf();

    // A new search found the same beds and one more: new objects for the same cells.
    const Ref<HouseItem> old = room->beds[1];
    room->SetItems(Beds({CellPos{3, 8}, CellPos{4, 8}, CellPos{5, 8}}), {});
    host.RebindRoomBeds(room);
    EXPECT_EQ(holder.GetBed(), room->beds[1].Get());
    EXPECT_NE(holder.GetBed(), old.Get());
    EXPECT_EQ(remembers.GetBed(), room->beds[0].Get());
    EXPECT_EQ(elsewhere.GetBed(), other->beds[0].Get());
    EXPECT_EQ(homeless.GetBed(), nullptr);

    // A room that is not built binds nothing.
    room->built = false;
    room->SetItems(Beds({CellPos{3, 8}, CellPos{4, 8}}), {});
    host.RebindRoomBeds(room);
    EXPECT_NE(holder.GetBed(), room->beds[1].Get());
}

TEST_F(GameHouseHostTest, ABuiltRoomGivesRememberedBedsBack)
{
    House* room = AddRoom({CellPos{3, 8}, CellPos{4, 8}}, false);
    Worker& remembers = Dwarf();
    remembers.SetPendingBedCell(CellPos{4, 8});
    Worker& holder = Dwarf();
    holder.SetBed(room->beds[0].Get());
    holder.SetPendingBedCell(CellPos{4, 8});

    host.RestoreRoomBeds(room);
    EXPECT_EQ(remembers.GetBed(), nullptr) << "only a built room gives beds back";
    room->built = true;
    host.RestoreRoomBeds(room);
    EXPECT_EQ(remembers.GetBed(), room->beds[1].Get());
    EXPECT_EQ(remembers.GetPendingBedCell(), (CellPos{0, 0}));
    EXPECT_EQ(holder.GetBed(), room->beds[0].Get()) << "a dwarf with a bed keeps it";
    EXPECT_EQ(holder.GetPendingBedCell(), (CellPos{4, 8}));
}

TEST_F(GameHouseHostTest, AfterRoomsWentEveryDwarfGetsTheRegistrysBedOrNone)
{
    House* first = AddRoom({CellPos{3, 8}});
    House* second = AddRoom({CellPos{6, 8}});
    Worker& kept = Dwarf();
    kept.SetBed(first->beds[0].Get());
    Worker& lost = Dwarf();
    lost.SetBed(second->beds[0].Get());
    const Ref<HouseItem> stale(new HouseItem(CellPos{3, 8}));
    Worker& stalled = Dwarf();
    stalled.SetBed(stale.Get());

    // The second room leaves the registry (another room's re-check claimed it).
    second->removed = true;
    world.GetHouses()->Update(0.0f);
    host.RebindRoomBeds(nullptr);
    EXPECT_EQ(kept.GetBed(), first->beds[0].Get());
    EXPECT_EQ(lost.GetBed(), nullptr);
    EXPECT_EQ(stalled.GetBed(), first->beds[0].Get());
}
