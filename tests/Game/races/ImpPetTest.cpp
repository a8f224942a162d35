// The pet imp: made by the factory under its class name and adopted by a pet house; long flights
// end with one portal jump and short ones are flown; idle, it jumps home and rests there, where
// the job pass still reaches it; it steps aside from imps but not from pet imps; a dying or
// forgotten pet imp drops exactly its one carried unit; a failed fetch far from home jumps it
// home; the record by version.
#include "Source/Game/races/ImpPet.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/buildings/PetHouseEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_CargoController.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/Imp.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace creaturetest;
using testsupport::MemoryByteStream;

namespace
{
// Fixture for the pet imp's tests: SetUp paints an open cave and registers the two creature kinds
// and a warehouse item. A test makes a pet imp through the creature factory, gives it a house, an
// item or a load, and moves time on with Step or Run before reading the imp's state. The clock,
// the search budget, the pet timer and CurrentWorld lie outside the fixture and outlive a test, so
// they must be set before the first imp is made.
class ImpPetTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        LoadResourcesAndBlocks();
        // An open cave 60 wide with a floor at row 9.
        std::vector<std::string> rows(12, std::string(60, '.'));
        // Rows count downwards, so rows 10 and 11 are solid and row 9 is the lowest open one;
        // things placed at y = 9 lie directly on the floor.
        rows[10] = std::string(60, '#');
        rows[11] = std::string(60, '#');
        Paint(rows);
        CurrentWorld = &world;
        Creatures(R"(
            <creature name="pet_imp"><params><ai value="ImpPet"/><healt value="10"/><height value="24"/>
                <width value="20"/><empty_speed value="200"/><cargo_speed value="150"/></params></creature>
            <creature name="imp"><params><ai value="imp"/><healt value="10"/><height value="20"/>
                <width value="20"/></params></creature>)");
        dir.Write("data/items.xml", R"(<items><item name="warehouse" properties="warehouse"/></items>)");
        world.LoadItems(String("data/items.xml"));
        EnemyManager::Instance();
        MonstersManager::Instance();
        // The pet timer is static and shared by all houses. It is set to -1 here and again in
        // TearDown, so that a value set by one test does not reach the next.
        PetHouseEntity::SetPetTimer(-1.0f);
        // A fixed seed gives every run the same random draws, such as the imp's spread of speed.
        Random::Seed(5);
        WorldClock = 100.0f;
    }
    void TearDown() override
    {
        // The houses are let go first, while the managers and the world they were used with still
        // exist.
        houses.clear();
        AIManager::ReleaseInstance();
        MonstersManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        PetHouseEntity::SetPetTimer(-1.0f);
        // CurrentWorld points at a member of this fixture and would dangle once the test object is
        // gone.
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // Creates through the factory, so the cast also checks which class the creature's data leads
    // to. OnFirstUpdate is called by hand after the pending objects are flushed, so the imp has
    // its first frame behind it before a test steps it. On failure it records the error and
    // returns null, which callers must check.
    ImpPet* MakePetImp(const vec2i& cell)
    {
        auto* imp =
            dynamic_cast<ImpPet*>(MonstersManager::Instance()->CreateCreature(String("pet_imp"), cell, false, nullptr));
        EXPECT_NE(imp, nullptr);
        if (!imp)
            return nullptr;
        imp->PlaceAtPoint(Centre(cell));
        m_objects->FlushPending();
        imp->OnFirstUpdate(0.0f);
        return imp;
    }
    // Builds a house without the items file: the property makes its item a pet house and the
    // "creature" parameter names the kind it adopts. Item and house are both kept in the fixture's
    // lists, so the raw pointers handed out stay valid for the whole test.
    PetHouseEntity* House(const CellPos& cell)
    {
        Ref<Item> item(new Item());
        item->properties.ParseText(String("pet_house"));
        item->params[HashString("creature")] = String("pet_imp");
        items.push_back(item);
        Ref<PetHouseEntity> house(new PetHouseEntity());
        house->SetItem(item.Get());
        house->SetCellXY(cell.x, cell.y);
        houses.push_back(house);
        return house.Get();
    }
    vec2f Centre(const vec2i& cell) const
    {
        return vec2f((static_cast<float>(cell.x) + 0.5f) * Size(), (static_cast<float>(cell.y) + 0.5f) * Size());
    }
    // Places an item that is already landed and ready, so an imp can be sent to it without waiting
    // for a fall. The local Ref ends with the function; from then on the returned pointer relies
    // on the world's hold on the item.
    DynamicEntity* Drop(const char* resource, const vec2i& cell)
    {
        Ref<DynamicEntity> item(new DynamicEntity(Res(resource)));
        item->SetCell(cell);
        item->GetTransform()->SetPosition(Centre(cell));
        item->SetLanded(true);
        item->SetReady(true);
        world.AddDroppedEntity(item.Get());
        return item.Get();
    }
    void Warehouse(const vec2i& cell)
    {
        world.CreateItemEntity(world.FindItem(HashString("warehouse")), CellPos{cell.x, cell.y}, nullptr, -1);
        m_objects->FlushPending();
    }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    // One frame of the pet imp and of its behaviours (the portal jump's second half).
    void Step(ImpPet* imp, float dt = 0.05f)
    {
        // The budget is shared by everything that searches within a frame. Without the reset the
        // searches of earlier steps would use it up and a later path request would get no turn.
        PathSearchBudget::Reset();
        imp->Update(dt);
        // Behaviours run after the imp with the same dt. Without this loop a jump would start but
        // its second half would never move the imp.
        for (GameBehaviour* behaviour : imp->GetBehaviours())
            if (auto* tasks = dynamic_cast<TaskBehaviour*>(behaviour))
                tasks->Update(dt);
    }
    // Stops early once the imp is dead, so a dead imp is not updated. With the default dt 20
    // frames make one second.
    void Run(ImpPet* imp, int frames, float dt = 0.05f)
    {
        for (int i = 0; i < frames && !imp->IsDead(); ++i)
            Step(imp, dt);
    }

    std::vector<Ref<Item>> items;
    std::vector<Ref<PetHouseEntity>> houses;
};
} // namespace

TEST_F(ImpPetTest, TheFactoryMakesItUnderItsClassAndAPetHouseOfItsKindAdoptsIt)
{
    const int32_t imps = Imp::GetLiveCount();
    ImpPet* imp = MakePetImp(vec2i(4, 5));
    ASSERT_NE(imp, nullptr);
    EXPECT_TRUE(imp->IsType(ImpPet::kTypePetImp));
    EXPECT_EQ(Imp::GetLiveCount(), imps) << "no imp registry counts it";
    // The creature's empty_speed is 200 and may vary by a fifth either way: 200 * 0.8 = 160 and
    // 200 * 1.2 = 240.
    EXPECT_GE(imp->GetEmptySpeed(), 160.0f);
    EXPECT_LE(imp->GetEmptySpeed(), 240.0f);
    const auto& carriers = ITaskCarrier::List();
    EXPECT_NE(std::find(carriers.begin(), carriers.end(), imp), carriers.end()) << "the job pass reaches it";
    PetHouseEntity* house = House(CellPos{10, 9});
    // With the timer at 0 the next tick looks for a pet. The imp has to exist before that tick,
    // since it is the tick that adopts it.
    PetHouseEntity::SetPetTimer(0.0f);
    house->OnSecondTick(1.0f);
    EXPECT_EQ(imp->GetHouseId(), house->GetIdentifier());
    ASSERT_TRUE(imp->HouseCell().has_value());
    EXPECT_EQ(*imp->HouseCell(), vec2i(10, 9));
}

TEST_F(ImpPetTest, ALongFlightEndsWithOnePortalJumpAndAShortOneIsFlown)
{
    Warehouse(vec2i(50, 9));
    // The two items lie 26 and 4 columns from the start on the same open row, one well beyond the
    // length that calls for a portal and one well below it.
    const struct
    {
        const char* what;
        vec2i from;
        vec2i item;
        bool jumps;
    } cases[] = {
        {"far", vec2i(4, 9), vec2i(30, 9), true},
        {"near", vec2i(4, 9), vec2i(8, 9), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ImpPet* imp = MakePetImp(c.from);
        ASSERT_NE(imp, nullptr);
        DynamicEntity* item = Drop("wool", c.item);
        imp->TakeItemJob(item, c.item);
        std::vector<vec2i> path;
        int frames = 0;
        while (imp->GetCarriedResource() == -1 && frames++ < 800)
        {
            // The path is copied once, as cells, before the step that starts to use it, because
            // the imp's own path may be gone or changed by the time it has the item.
            if (path.empty() && imp->GetPath() && imp->GetActivity() == Imp::kActivityFetch)
                for (const auto& point : imp->GetPath()->GetPoints())
                    path.push_back(point->Cell());
            Step(imp);
        }
        ASSERT_EQ(imp->GetCarriedResource(), Res("wool"));
        ASSERT_FALSE(path.empty());
        // Checks the table's premise against the real path, so a changed kPortalPathPoints shows
        // up here and not only as a wrong jump count.
        EXPECT_EQ(path.size() > ImpPet::kPortalPathPoints, c.jumps);
        EXPECT_EQ(imp->GetJumpCount(), c.jumps ? 1 : 0);
        if (c.jumps)
        {
            // The jump leads to the third point from the end: of 27 points that is index 24, with
            // two points left to the item.
            EXPECT_EQ(imp->GetLastJumpCell(), path[path.size() - 3]);
        }
        EXPECT_EQ(imp->GetCell(), c.item);
        imp->Die();
    }
}

TEST_F(ImpPetTest, AfterThirtySecondsIdleItJumpsHomeOnlyWhenAwayAndRestsWhereTheJobPassReachesIt)
{
    PetHouseEntity* house = House(CellPos{20, 9});
    for (const bool atHome : {false, true})
    {
        SCOPED_TRACE(atHome);
        ImpPet* imp = MakePetImp(atHome ? vec2i(20, 9) : vec2i(4, 8));
        ASSERT_NE(imp, nullptr);
        imp->SetHouseId(house->GetIdentifier());
        // 590 frames of 0.05 s make 29.5 s, just short of the limit; the next 20 bring the idle
        // time to 30.5 s.
        Run(imp, 590);
        EXPECT_EQ(imp->GetState(), AI::kStateStanding) << "not yet after 29.5 s";
        Run(imp, 20);
        EXPECT_EQ(imp->GetState(), ImpPet::kStateResting);
        EXPECT_EQ(imp->GetActivity(), ImpPet::kActivityRest);
        EXPECT_EQ(imp->GetJumpCount(), atHome ? 0 : 1);
        // The jump is counted when it begins, but the imp is moved by the behaviour's later half,
        // so 1.5 s more pass before its cell is read.
        Run(imp, 30);
        EXPECT_EQ(imp->GetCell(), vec2i(20, 9)) << "it stands on its house's cell";
        EXPECT_TRUE(imp->IsFreeForCarry()) << "resting, it is offered work";
        imp->Die();
    }
    // Without a house it simply waits.
    ImpPet* homeless = MakePetImp(vec2i(4, 8));
    // 700 frames are 35 s, past the time at which an imp with a house would have gone home.
    Run(homeless, 700);
    EXPECT_EQ(homeless->GetState(), AI::kStateStanding);
    EXPECT_EQ(homeless->GetJumpCount(), 0);
}

TEST_F(ImpPetTest, ItStepsAsideFromAnImpButNotFromAnotherPetImp)
{
    for (const bool imp : {false, true})
    {
        SCOPED_TRACE(imp);
        ImpPet* pet = MakePetImp(vec2i(6, 5));
        ASSERT_NE(pet, nullptr);
        Creature* other = imp ? MonstersManager::Instance()->CreateCreature(String("imp"), vec2i(6, 5), false, nullptr)
                              : MakePetImp(vec2i(6, 5));
        ASSERT_NE(other, nullptr);
        m_objects->FlushPending();
        // 12 frames are 0.6 s, long enough for two imps in one cell to count as a crowd.
        Run(pet, 12);
        EXPECT_EQ(pet->GetActivity() == Imp::kActivityStepAside, imp);
        pet->Die();
        other->Die();
        Run(pet, 1);
    }
}

TEST_F(ImpPetTest, DeathOrAForgottenHouseDropsExactlyTheOneCarriedUnit)
{
    for (const bool forgotten : {false, true})
    {
        SCOPED_TRACE(forgotten);
        ImpPet* imp = MakePetImp(vec2i(4, 5));
        ASSERT_NE(imp, nullptr);
        imp->SetHouseId(77);
        // The imp holds a carried unit and two units of cargo at once. One new drop, of meat,
        // shows that the cargo is lost and not scattered.
        imp->SetCarriedResource(Res("meat"));
        imp->GetCargo() = {Res("wool"), Res("wool")};
        const size_t drops = world.GetDroppedEntities().size();
        if (forgotten)
            imp->OnMessage(String("forget_house"), SimpleVariant());
        else
            imp->Die();
        ASSERT_EQ(world.GetDroppedEntities().size(), drops + 1);
        EXPECT_EQ(world.GetDroppedEntities().back()->GetResource(), Res("meat"));
        EXPECT_EQ(imp->GetCarriedResource(), -1);
        if (!forgotten)
            continue;
        // It leaves the world through a portal and keeps its house id.
        EXPECT_EQ(imp->GetJumpCount(), 1);
        // The target is recorded as soon as the jump starts; the position below follows only after
        // the frames of Run.
        EXPECT_EQ(imp->GetLastJumpCell(), vec2i(ImpPet::kGoneCell, ImpPet::kGoneCell));
        Run(imp, 30);
        EXPECT_LT(imp->GetPosition().x, 0.0f);
        EXPECT_LT(imp->GetPosition().y, 0.0f);
        EXPECT_EQ(imp->GetHouseId(), 77u);
        imp->Die();
    }
}

TEST_F(ImpPetTest, AFailedFetchFarFromHomeJumpsItHomeAndReleasesTheItem)
{
    PetHouseEntity* house = House(CellPos{4, 9});
    // A wall at column 20: no flight reaches the item.
    std::vector<std::string> rows(12, std::string(60, '.'));
    // The repainted cave keeps its floor, and the wall fills rows 0 to 9 of column 20, leaving no
    // gap above or below it.
    rows[10] = std::string(60, '#');
    rows[11] = std::string(60, '#');
    for (int y = 0; y < 10; ++y)
        rows[static_cast<size_t>(y)][20] = '#';
    Paint(rows);
    // The house stands at column 4: from column 12 the imp is 8 columns away and jumps, from
    // column 6 it is 2 away and stays where it is.
    const struct
    {
        vec2i from;
        int32_t jumps;
    } cases[] = {{vec2i(12, 8), 1}, {vec2i(6, 8), 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.from.x);
        ImpPet* imp = MakePetImp(c.from);
        ASSERT_NE(imp, nullptr);
        imp->SetHouseId(house->GetIdentifier());
        DynamicEntity* item = Drop("wool", vec2i(30, 9));
        imp->TakeItemJob(item, vec2i(30, 9));
        Run(imp, 200);
        EXPECT_FALSE(imp->HasJob());
        EXPECT_EQ(item->GetClaimant(), nullptr);
        // The restarted wait keeps the job pass from offering the unreachable item again at once.
        EXPECT_TRUE(item->IsWaitTimerStarted());
        EXPECT_EQ(imp->GetJumpCount(), c.jumps);
        if (c.jumps)
        {
            EXPECT_EQ(imp->GetCell(), vec2i(4, 9));
        }
        imp->Die();
    }
}

TEST_F(ImpPetTest, TheRecordKeepsHouseLoadAndCargoAndOlderFilesReadAShortHouseId)
{
    ImpPet* imp = MakePetImp(vec2i(4, 5));
    ASSERT_NE(imp, nullptr);
    // The id needs all 8 bytes, so a record that kept only the lower 4 would not compare equal.
    imp->SetHouseId(0x1122334455667788ull);
    imp->SetCarriedResource(Res("meat"));
    imp->GetCargo() = {Res("wool"), Res("bone")};
    MemoryByteStream out;
    imp->SaveState(out);
    const std::vector<uint8_t> bytes = out.Bytes();
    ImpPet* copy = MakePetImp(vec2i(1, 1));
    {
        // LoadState takes the file version from this scope and not from the bytes, so the scope
        // must be open while it reads.
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        MemoryByteStream in(bytes);
        ASSERT_TRUE(copy->LoadState(in));
    }
    EXPECT_EQ(copy->GetHouseId(), 0x1122334455667788ull);
    EXPECT_EQ(copy->GetCarriedResource(), Res("meat"));
    EXPECT_EQ(copy->GetCargo(), imp->GetCargo());
    // Saving the copy again and comparing bytes also covers fields that the getters above do not
    // show.
    MemoryByteStream again;
    copy->SaveState(again);
    EXPECT_EQ(again.Bytes(), bytes);

    // The fields alone by hand: a house id in 4 or 8 bytes, carried, two cargo ids (one unknown).
    const auto le = [](uint64_t v, int count) {
        // Lowest byte first: le(0xA1B2C3D4, 4) gives D4 C3 B2 A1, and with a count of 8 four zero
        // bytes follow.
        std::vector<uint8_t> b;
        for (int i = 0; i < count; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return b;
    };
    const auto fields = [&](int houseBytes) {
        // The carried unit is written as a resource index, the cargo as its count and then hashes
        // of names. The whole is 20 bytes with a short house id and 24 with a long one; a wrong
        // width would shift every later field.
        std::vector<uint8_t> f = le(0xA1B2C3D4u, houseBytes);
        for (const uint32_t v : {static_cast<uint32_t>(Res("bone")), 2u, HashNoCaseSdbm("wool"), 12345u})
        {
            const std::vector<uint8_t> b = le(v, 4);
            f.insert(f.end(), b.begin(), b.end());
        }
        return f;
    };
    // The versions on both sides of the change of width, and the current one.
    const struct
    {
        int version;
        int houseBytes;
    } cases[] = {{SaveVersion::kPetHouseId64 - 1, 4}, {SaveVersion::kPetHouseId64, 8}, {SaveVersion::kCurrent, 8}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        ImpPet* loaded = MakePetImp(vec2i(1, 1));
        FileUtils::LoadVersionScope scope(c.version);
        MemoryByteStream in(fields(c.houseBytes));
        // The creature's record after the fields is missing.
        EXPECT_FALSE(loaded->LoadState(in));
        // LoadState reports failure, yet the fields read before the record ran out are kept.
        EXPECT_EQ(loaded->GetHouseId(), 0xA1B2C3D4u);
        EXPECT_EQ(loaded->GetCarriedResource(), Res("bone"));
        EXPECT_EQ(loaded->GetCargo(), std::vector<int32_t>{Res("wool")}) << "the unknown id is skipped";
    }
}

TEST_F(ImpPetTest, OnAClientItDeliversToThisMachinesOwnWarehouseRatherThanTheNearestOne)
{
    Warehouse(vec2i(6, 9));
    const auto saved = HLK_CargoController::GetServices().warehouseCell;
    // The service names column 20 while the only warehouse entity stands at column 6, nearer to
    // the imp; the cell where the delivery ends tells which of them was used.
    HLK_CargoController::GetServices().warehouseCell = [](vec2i& cell) {
        cell = vec2i(20, 9);
        return true;
    };
    NetworkHelper::SetHlkClientExists(true);
    ImpPet* imp = MakePetImp(vec2i(4, 8));
    ASSERT_NE(imp, nullptr);
    const int32_t stock = VoduvResource::Get(Res("wool"))->GetStockCount();
    imp->SetCarriedResource(Res("wool"));
    imp->StartDelivery(true);
    int frames = 0;
    while (imp->GetCarriedResource() != -1 && frames++ < 3000)
        Step(imp);
    EXPECT_EQ(imp->GetCarriedResource(), -1);
    EXPECT_EQ(imp->GetCell(), vec2i(20, 9));
    EXPECT_EQ(VoduvResource::Get(Res("wool"))->GetStockCount(), stock + 1);
    // The client flag and the service are global and this fixture's TearDown leaves them alone, so
    // the test puts them back itself.
    NetworkHelper::SetHlkClientExists(false);
    HLK_CargoController::GetServices().warehouseCell = saved;
}
