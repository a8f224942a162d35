// The imps: the registries and the cargo limits, the job pass's offers with the wait of a dropped
// item, a failed fetch, the fetch, grab and delivery into the stock, leaving by catches and life,
// death with a carried unit, and the record by version.
#include "Source/Game/races/Imp.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/HLK_CargoController.h"
#include "Source/Game/net/HLK_ImportResourcesManager.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace creaturetest;
using testsupport::MemoryByteStream;

namespace
{
// Fixture for the tests of the plain and the cargo imps. SetUp paints an open cave and registers
// both kinds, and the helpers make imps, drops and a warehouse and step time by hand. Much of what
// the tests touch is global: the registry of imps, the network flags, the sent messages, the
// colony limits and the warehouse service. TearDown therefore resets all of it, and deletes the
// imps that MakeImp created before it releases the managers and the world.
class ImpTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // This list adds "resource_pack", the resource of the packs that the cargo tests drop.
        Resources(R"(<resource name="meat"/><resource name="bone"/><resource name="wool"/>
            <resource name="resource_pack"/>)");
        LoadResourcesAndBlocks();
        // An open cave with a floor at row 9.
        std::vector<std::string> rows(12, std::string(40, '.'));
        // Rows 10 and 11 are solid and row 9 is the lowest open one, so items at y = 9 lie on the
        // floor.
        rows[10] = std::string(40, '#');
        rows[11] = std::string(40, '#');
        Paint(rows);
        CurrentWorld = &world;
        // The plain kind has a catch_count of 1, so a single delivery spends it. The cargo kind
        // gives only its ai and its health and leaves the rest to the defaults.
        Creatures(R"(
            <creature name="imp"><params><ai value="imp"/><healt value="10"/><height value="20"/>
                <width value="20"/><empty_speed value="200"/><cargo_speed value="150"/>
                <catch_count value="1"/></params></creature>
            <creature name="imp_cargo"><params><ai value="imp"/><healt value="10"/></params></creature>)");
        dir.Write("data/items.xml", R"(<items><item name="warehouse" properties="warehouse"/></items>)");
        world.LoadItems(String("data/items.xml"));
        EnemyManager::Instance();
        MonstersManager::Instance();
        Random::Seed(3);
        WorldClock = 100.0f;
    }
    void TearDown() override
    {
        // The service, the network flags and the message log are global; a value left by one test
        // would change how the imps of the next one deliver.
        HLK_CargoController::GetServices().warehouseCell = savedWarehouseCell;
        NetworkHelper::SetHlkClientExists(false);
        NetworkHelper::SetGameNetworkMode(0);
        NetworkHelper::SetOwnSharedWarehouse(false);
        NetworkHelper::GetSentMessages().clear();
        GameSession::SetHlkColonyLimits(GameSession::ColonyLimits{});
        HLK_ImportResourcesManager::Get().Reset();
        // The imps were made with plain new and belong to the fixture. They go while the world and
        // the managers still exist.
        for (Imp* imp : imps)
            delete imp;
        imps.clear();
        AIManager::ReleaseInstance();
        MonstersManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // Builds an imp directly, without the manager, and runs its first update at once, so it is
    // already offered to the job pass when this returns. The fixture owns it: a test that deletes
    // one itself must also take it out of the imps list.
    Imp* MakeImp(const vec2i& cell, const char* kind = "imp")
    {
        auto* imp = new Imp(String(kind), &world);
        imp->LoadParams();
        imp->SetCell(cell.x, cell.y);
        imp->PlaceAtPoint(Centre(cell));
        imp->OnFirstUpdate(0.0f);
        imps.push_back(imp);
        return imp;
    }
    vec2f Centre(const vec2i& cell) const
    {
        return vec2f((static_cast<float>(cell.x) + 0.5f) * Size(), (static_cast<float>(cell.y) + 0.5f) * Size());
    }
    // The item is set landed and ready at once, so that it can be collected without falling first.
    // The pointer returned relies on the world's hold on the item, as the local Ref ends here.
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
    // The flush brings the new entity into play before the test takes its first step.
    void Warehouse(const vec2i& cell)
    {
        world.CreateItemEntity(world.FindItem(HashString("warehouse")), CellPos{cell.x, cell.y}, nullptr, -1);
        m_objects->FlushPending();
    }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    // One frame: the searches' frame budget starts anew, as the game loop does it.
    static void Step(Imp* imp, float dt = 0.05f)
    {
        PathSearchBudget::Reset();
        imp->Update(dt);
    }
    // Ends early when the imp dies, so a test can pass a generous frame count and then check for
    // the death. 20 frames of the default dt are one second.
    void Run(Imp* imp, int frames, float dt = 0.05f)
    {
        for (int i = 0; i < frames && !imp->IsDead(); ++i)
            Step(imp, dt);
    }

    // This machine's warehouse of a hosted game at the cell (the warehouse entity's service).
    void OwnWarehouseAt(const vec2i& cell)
    {
        // The service is a plain function pointer, so its lambda can capture nothing; the cell
        // goes through a static member instead.
        s_warehouseCell = cell;
        HLK_CargoController::GetServices().warehouseCell = [](vec2i& out) {
            out = s_warehouseCell;
            return true;
        };
        NetworkHelper::SetOwnSharedWarehouse(true);
    }
    // The living cargo imps of the owner.
    static std::vector<Imp*> CargoImps(int32_t owner)
    {
        // Keeps the registry's order, in which a newer imp comes later; the tests use this to pick
        // out the imp that was just called.
        std::vector<Imp*> found;
        for (Imp* imp : Imp::GetAll())
            if (imp->GetOwner() == owner && !imp->IsDead())
                found.push_back(imp);
        return found;
    }
    // The stock-change reports sent to the other players.
    static size_t StockReports()
    {
        size_t n = 0;
        // A message counts when its first byte is the stock-change kind; the empty check comes
        // first so that byte 0 is read only where there is one.
        for (const NetworkHelper::SentMessage& m : NetworkHelper::GetSentMessages())
            n += !m.bytes.empty() && m.bytes[0] == kStockChangeMessage;
        return n;
    }
    static constexpr uint8_t kStockChangeMessage = 75;
    int32_t Stock(const char* name) const { return VoduvResource::Get(Res(name))->GetStockCount(); }

    std::vector<Imp*> imps;
    static inline vec2i s_warehouseCell{0, 0};
    // Set while the fixture object is built, before a test can replace the service, so TearDown
    // can put the original back.
    bool (*savedWarehouseCell)(vec2i&) = HLK_CargoController::GetServices().warehouseCell;
};
} // namespace

TEST_F(ImpTest, TheRegistriesCountImpsAndCargoImpsStopAtFive)
{
    // Counts are compared with the number found at the start, so imps already registered do not
    // matter.
    const int32_t before = Imp::GetLiveCount();
    Imp* first = MakeImp(vec2i(2, 8));
    EXPECT_EQ(Imp::GetLiveCount(), before + 1);
    first->SetOwner(Imp::kOwnerHome);
    for (int i = 0; i < 3; ++i)
        MakeImp(vec2i(3 + i, 8))->SetOwner(i < 2 ? Imp::kOwnerHome : Imp::kOwnerWarehouse);
    // The first imp and two from the loop are bound for the home, which fills that kind's limit of
    // three. The fourth belongs to the warehouse, so one more of five is still allowed, but not
    // for the home.
    EXPECT_EQ(Imp::CountCargoImps(Imp::kOwnerHome), 3);
    EXPECT_FALSE(Imp::CanAddCargoImpOfOwner(Imp::kOwnerHome));
    EXPECT_TRUE(Imp::CanAddCargoImpOfOwner(Imp::kOwnerWarehouse));
    EXPECT_TRUE(Imp::CanAddCargoImp());
    Imp* fifth = Imp::SpawnCargoImp(Imp::kOwnerWarehouse, vec2i(8, 8));
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(fifth->GetOwner(), Imp::kOwnerWarehouse);
    EXPECT_FALSE(Imp::CanAddCargoImp());
    EXPECT_EQ(Imp::SpawnCargoImp(Imp::kOwnerHome, vec2i(9, 8)), nullptr) << "never a sixth";
    // Each speed lies within 20 % of its value.
    EXPECT_GE(first->GetEmptySpeed(), 160.0f);
    EXPECT_LE(first->GetEmptySpeed(), 240.0f);
    EXPECT_GE(first->GetCargoSpeed(), 120.0f);
    EXPECT_LE(first->GetCargoSpeed(), 180.0f);
    // Deleting the imp takes it out of the registry. Its pointer must leave the list as well, or
    // TearDown would delete it twice. Five were made, so four remain.
    delete first;
    imps.erase(imps.begin());
    EXPECT_EQ(Imp::GetLiveCount(), before + 4);
}

TEST_F(ImpTest, TheJobPassOffersOnlyItemsWhoseWaitRanOutAndOfTheImpsKind)
{
    Imp* imp = MakeImp(vec2i(2, 8));
    DynamicEntity* waiting = Drop("wool", vec2i(4, 9));
    DynamicEntity* pack = Drop("meat", vec2i(5, 9));
    // The imp has no owner set, so a pack marked for the home is not of its kind, wait or no wait.
    pack->SetCollectState(Imp::kPackHome);
    waiting->RestartWaitTimer();
    AIManager::Instance()->OfferDropsToCarriers();
    EXPECT_FALSE(imp->HasJob()) << "a wait of less than 20 s and a pack of another kind";
    // 21 s is just past the wait of 20 s that RestartWaitTimer began.
    WorldClock += 21.0f;
    AIManager::Instance()->OfferDropsToCarriers();
    ASSERT_TRUE(imp->HasJob());
    EXPECT_EQ(imp->GetJobItem(), waiting);
    EXPECT_EQ(waiting->GetClaimant(), static_cast<GameObject*>(imp));
    EXPECT_FALSE(waiting->IsWaitTimerStarted()) << "the offer stops the wait";
    EXPECT_EQ(imp->GetActivity(), Imp::kActivityWaitPath);
    // A busy imp is offered nothing more.
    DynamicEntity* other = Drop("bone", vec2i(3, 9));
    // The bone has no wait running and lies right beside the imp, so only the job the imp already
    // has can keep it unclaimed.
    AIManager::Instance()->OfferDropsToCarriers();
    EXPECT_EQ(other->GetClaimant(), nullptr);
}

TEST_F(ImpTest, AnImpFetchesAnItemIntoTheWarehouseAndLeavesWhenItsCatchesAreSpent)
{
    Warehouse(vec2i(20, 9));
    Imp* imp = MakeImp(vec2i(4, 5));
    ASSERT_EQ(imp->GetCatchesLeft(), 1);
    DynamicEntity* item = Drop("wool", vec2i(10, 9));
    const int32_t stock = VoduvResource::Get(Res("wool"))->GetStockCount();
    imp->TakeItemJob(item, vec2i(10, 9));
    int frames = 0;
    while (imp->GetCarriedResource() == -1 && frames++ < 600)
        Step(imp);
    ASSERT_EQ(imp->GetCarriedResource(), Res("wool"));
    // The grab marks the item as taken and lifts the claim in one go, so no other carrier can be
    // sent for it while the imp flies on with the unit.
    EXPECT_EQ(item->GetCollectState(), Imp::kItemTaken);
    EXPECT_EQ(item->GetClaimant(), nullptr);
    frames = 0;
    while (imp->GetCarriedResource() != -1 && frames++ < 800)
        Step(imp);
    EXPECT_EQ(imp->GetCarriedResource(), -1);
    EXPECT_EQ(VoduvResource::Get(Res("wool"))->GetStockCount(), stock + 1);
    // The catch is spent by the finished delivery; the one catch of this kind is now used up.
    EXPECT_EQ(imp->GetCatchesLeft(), 0);
    EXPECT_EQ(imp->GetCell(), vec2i(20, 9));
    // The spent imp leaves on its next idle frame and is offered nothing.
    Run(imp, 3);
    EXPECT_EQ(imp->GetActivity(), Imp::kActivityLeave);
    EXPECT_FALSE(imp->IsFreeForCarry());
}

TEST_F(ImpTest, AFailedFetchReleasesTheItemAndRestartsTheWaitOfItAndItsNeighbours)
{
    Imp* imp = MakeImp(vec2i(4, 5));
    // Walled in: no flight reaches the item.
    std::vector<std::string> rows(12, std::string(40, '.'));
    rows[10] = std::string(40, '#');
    rows[11] = std::string(40, '#');
    // The wall fills column 20 from the top row to the floor, between the imp at column 4 and all
    // three items.
    for (int y = 0; y < 10; ++y)
        rows[static_cast<size_t>(y)][20] = '#';
    Paint(rows);
    DynamicEntity* item = Drop("wool", vec2i(30, 9));
    // The neighbour lies one column from the failed item and the far one five columns away; only
    // the first shares its new wait.
    DynamicEntity* near = Drop("bone", vec2i(31, 9));
    DynamicEntity* far = Drop("meat", vec2i(35, 9));
    imp->TakeItemJob(item, vec2i(30, 9));
    Run(imp, 200);
    EXPECT_FALSE(imp->HasJob());
    EXPECT_EQ(item->GetClaimant(), nullptr);
    EXPECT_TRUE(item->IsWaitTimerStarted());
    EXPECT_TRUE(near->IsWaitTimerStarted());
    EXPECT_FALSE(far->IsWaitTimerStarted());
    EXPECT_EQ(imp->GetActivity(), Imp::kActivityIdle);
}

TEST_F(ImpTest, LifeRunningOutSendsAnIdleImpAwayButNotWhileItCarries)
{
    Imp* imp = MakeImp(vec2i(4, 5));
    // Less than one frame of 0.05 s, so the life is over within the first step.
    imp->SetLifeLeft(0.01f);
    imp->SetCarriedResource(Res("wool"));
    // The delay is far longer than the four frames of this test, so the imp does not begin another
    // try in between.
    imp->SetRetryDelay(100.0f);
    Run(imp, 2);
    EXPECT_NE(imp->GetActivity(), Imp::kActivityLeave);
    imp->SetCarriedResource(-1);
    Run(imp, 2);
    EXPECT_EQ(imp->GetActivity(), Imp::kActivityLeave);
}

TEST_F(ImpTest, AKilledImpDropsExactlyItsCarriedUnitAndLosesItsCargo)
{
    Imp* imp = MakeImp(vec2i(4, 5));
    imp->SetCarriedResource(Res("meat"));
    // Meat is carried and the wool is cargo, so the single drop shows which of the two a death
    // gives back.
    imp->GetCargo() = {Res("wool"), Res("wool")};
    const size_t drops = world.GetDroppedEntities().size();
    imp->Die();
    ASSERT_EQ(world.GetDroppedEntities().size(), drops + 1);
    EXPECT_EQ(world.GetDroppedEntities().back()->GetResource(), Res("meat"));
    EXPECT_EQ(imp->GetCarriedResource(), -1);
    // Death takes the imp off the registry at once, although the object itself lives on until
    // TearDown deletes it.
    EXPECT_TRUE(std::find(Imp::GetAll().begin(), Imp::GetAll().end(), imp) == Imp::GetAll().end());
}

TEST_F(ImpTest, TheRecordNamesTheCargoByIdAndOlderLayoutsReadLess)
{
    Imp* imp = MakeImp(vec2i(4, 5));
    imp->SetCarriedResource(Res("meat"));
    imp->SetCatchesLeft(3);
    imp->SetOwner(Imp::kOwnerWarehouse);
    // The order and the repeated wool matter: the copy must return the same list, not a count for
    // each resource.
    imp->GetCargo() = {Res("wool"), Res("bone"), Res("wool")};
    EXPECT_EQ(imp->MostFrequentCargo(), Res("wool"));
    MemoryByteStream out;
    imp->SaveState(out);
    const std::vector<uint8_t> bytes = out.Bytes();
    Imp* copy = MakeImp(vec2i(1, 1));
    {
        // LoadState reads by the version of this scope, which the bytes themselves do not carry.
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        MemoryByteStream in(bytes);
        ASSERT_TRUE(copy->LoadState(in));
    }
    EXPECT_EQ(copy->GetCarriedResource(), Res("meat"));
    EXPECT_EQ(copy->GetCatchesLeft(), 3);
    EXPECT_EQ(copy->GetOwner(), Imp::kOwnerWarehouse);
    EXPECT_EQ(copy->GetCargo(), imp->GetCargo());
    // A second save that matches byte for byte also covers the parts of the record that no getter
    // here reads.
    MemoryByteStream again;
    copy->SaveState(again);
    EXPECT_EQ(again.Bytes(), bytes);

    // The imp's own fields alone, by hand: carried 1, catches 2, owner 1, two ids (one unknown).
    const auto le = [](int32_t v) {
        // Writes the lowest byte first. The value is made unsigned so that shifting is well
        // defined for a negative number too.
        const auto u = static_cast<uint32_t>(v);
        return std::vector<uint8_t>{static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                                    static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
    };
    std::vector<uint8_t> fields;
    // Six values of 4 bytes each: the carried index, the catches, the owner, the count of ids,
    // then the two ids as name hashes, 24 bytes in all.
    for (const int32_t v : {Res("bone"), 2, 1, 2, static_cast<int32_t>(HashNoCaseSdbm("wool")), 12345})
    {
        const std::vector<uint8_t> b = le(v);
        fields.insert(fields.end(), b.begin(), b.end());
    }
    // Each row reads the same bytes under another version. Before kImpCarried nothing is taken,
    // and the imp keeps no load and the one catch of its parameters. From there the first two
    // values count, and from kImpCargo on also the owner and the ids, of which only wool is known.
    const struct
    {
        int version;
        int32_t carried;
        int32_t catches;
        int32_t owner;
        size_t cargo;
    } cases[] = {
        {SaveVersion::kImpCarried - 1, -1, 1, 0, 0},
        {SaveVersion::kImpCarried, Res("bone"), 2, 0, 0},
        {SaveVersion::kImpCargo - 1, Res("bone"), 2, 0, 0},
        {SaveVersion::kImpCargo, Res("bone"), 2, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        Imp* loaded = MakeImp(vec2i(1, 1));
        FileUtils::LoadVersionScope scope(c.version);
        MemoryByteStream in(fields);
        // The creature's record after the fields is missing.
        EXPECT_FALSE(loaded->LoadState(in));
        // The fields read before the record ran out stay set although LoadState failed.
        EXPECT_EQ(loaded->GetCarriedResource(), c.carried);
        EXPECT_EQ(loaded->GetCatchesLeft(), c.catches);
        EXPECT_EQ(loaded->GetOwner(), c.owner);
        EXPECT_EQ(loaded->GetCargo().size(), c.cargo) << "the unknown id is skipped";
    }
    // A cargo count beyond what remains fails at once.
    std::vector<uint8_t> broken = fields;
    // The count is the fourth value and starts at byte 12. Its bytes 02 00 00 00 become FF FF 00
    // 00, which is 65535 ids where only 8 bytes, room for two, remain.
    broken[12] = 0xFF;
    broken[13] = 0xFF;
    Imp* loaded = MakeImp(vec2i(1, 1));
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    MemoryByteStream in(broken);
    EXPECT_FALSE(loaded->LoadState(in));
    EXPECT_TRUE(loaded->GetCargo().empty());
}

TEST_F(ImpTest, ItsFirstFrameOffersTheImpToTheJobPassUnlessItIsANetworkCopy)
{
    for (const bool copy : {false, true})
    {
        SCOPED_TRACE(copy);
        // Built by hand because MakeImp already runs the first update, and this test has to see
        // the lists before it.
        auto* imp = new Imp(String("imp"), &world);
        imps.push_back(imp);
        imp->LoadParams();
        imp->SetCell(4, 5);
        // Flag 1 on the identity marks the imp as a network copy; it has to be set before the
        // first step, which decides on the offer.
        if (copy)
            imp->GetIdentity()->SetFlag(1);
        // A reference to the live list, so the same variable shows the state both before and after
        // the step.
        const auto& list = ITaskCarrier::List();
        EXPECT_TRUE(std::find(list.begin(), list.end(), imp) == list.end());
        Step(imp);
        EXPECT_EQ(std::find(list.begin(), list.end(), imp) != list.end(), !copy);
        EXPECT_EQ(std::find(Imp::GetOffered().begin(), Imp::GetOffered().end(), imp) != Imp::GetOffered().end(), !copy);
    }
}

TEST_F(ImpTest, TheEyesTakeThePlayersColourAndTheCargoIconItsMostFrequentResource)
{
    // Players 0 to 15 have colours of their own, checked here at both ends and in the middle. 16
    // and -1 lie just outside that range and give white.
    const struct
    {
        int32_t player;
        Color3i colour;
    } rows[] = {
        {0, {255, 35, 35}}, {7, {0, 212, 240}}, {15, {220, 180, 20}}, {16, {255, 255, 255}}, {-1, {255, 255, 255}}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.player);
        const Color3i colour = Imp::PlayerColour(row.player);
        EXPECT_EQ(colour.r, row.colour.r);
        EXPECT_EQ(colour.g, row.colour.g);
        EXPECT_EQ(colour.b, row.colour.b);
    }
    Imp* imp = MakeImp(vec2i(4, 5));
    EXPECT_EQ(imp->MostFrequentCargo(), -1);
    // Bone and wool both occur twice; bone comes first in the list and wins.
    imp->GetCargo() = {Res("bone"), Res("wool"), Res("wool"), Res("bone")};
    EXPECT_EQ(imp->MostFrequentCargo(), Res("bone")) << "the earlier of a tie";
}

TEST_F(ImpTest, ImpsSharingACellStepAsideAndAnIdleImpHeedsEscape)
{
    // These two are made by the manager and flushed into the world, and are not put on the
    // fixture's list, so the fixture does not delete them.
    MonstersManager* monsters = MonstersManager::Instance();
    auto* first = dynamic_cast<Imp*>(monsters->CreateCreature(String("imp"), vec2i(6, 5), false, nullptr));
    auto* second = dynamic_cast<Imp*>(monsters->CreateCreature(String("imp"), vec2i(6, 5), false, nullptr));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    m_objects->FlushPending();
    // Keeps the imp from trying anything else while the test waits for the crowd to be noticed.
    first->SetRetryDelay(100.0f);
    // Half a second of standing is not yet a crowd.
    for (int i = 0; i < 8; ++i)
        Step(first);
    // 8 frames are 0.4 s of standing together; the 4 that follow make it 0.6 s, past the half
    // second.
    EXPECT_EQ(first->GetActivity(), Imp::kActivityIdle);
    for (int i = 0; i < 4; ++i)
        Step(first);
    EXPECT_EQ(first->GetActivity(), Imp::kActivityStepAside);
    // The bound of 200 frames, 10 s, ends the loop even if the imp never settles; the check below
    // then fails instead of the test hanging.
    for (int i = 0; i < 200 && first->GetActivity() == Imp::kActivityStepAside; ++i)
        Step(first);
    EXPECT_EQ(first->GetActivity(), Imp::kActivityIdle);
    EXPECT_NE(first->GetCell(), vec2i(6, 5)) << "it moved to another cell";
    // "escape" moves an idle imp only.
    second->SetActivity(Imp::kActivityFetch);
    // The same message is sent twice, first to a busy imp and then to an idle one, so only the
    // activity can explain the different outcome.
    second->OnMessage(String("escape"), SimpleVariant());
    EXPECT_EQ(second->GetActivity(), Imp::kActivityFetch);
    second->SetActivity(Imp::kActivityIdle);
    second->OnMessage(String("escape"), SimpleVariant());
    EXPECT_EQ(second->GetActivity(), Imp::kActivityStepAside);
}

TEST_F(ImpTest, ACargoImpGrabsAResourcePackWholeAndIsOfferedPacksOfItsKindOnly)
{
    Imp* imp = MakeImp(vec2i(4, 5), "imp_cargo");
    imp->SetOwner(Imp::kOwnerHome);
    DynamicEntity* plain = Drop("bone", vec2i(6, 9));
    DynamicEntity* other = Drop("meat", vec2i(7, 9));
    // The owner of a cargo imp decides which packs it takes: this pack is marked for the warehouse
    // and the imp is bound for the home.
    other->SetCollectState(Imp::kPackWarehouse);
    DynamicEntity* pack = Drop("wool", vec2i(12, 9));
    pack->SetCollectState(Imp::kPackHome);
    // The contents replace the pack's own wool as what is collected: three units, in an order that
    // the cargo must keep.
    pack->SetContents({Res("wool"), Res("meat"), Res("wool")});
    AIManager::Instance()->OfferDropsToCarriers();
    ASSERT_EQ(imp->GetJobItem(), pack) << "the nearer plain item and the other kind's pack are passed over";
    EXPECT_EQ(plain->GetClaimant(), nullptr);
    int frames = 0;
    while (imp->GetCargo().empty() && frames++ < 600)
        Step(imp);
    EXPECT_EQ(imp->GetCargo(), std::vector<int32_t>({Res("wool"), Res("meat"), Res("wool")}));
    // The units of a pack go into the cargo only. The single carried unit stays empty, and the
    // cargo alone is enough to make the imp unfit for another job.
    EXPECT_EQ(imp->GetCarriedResource(), -1);
    EXPECT_EQ(pack->GetCollectState(), Imp::kItemTaken);
    EXPECT_FALSE(imp->IsFreeForJob());
}

TEST_F(ImpTest, TheExchangeCountsTheCargoOfTheImpsOfEachCarryingState)
{
    const auto count = HLK_ImportResourcesManager::GetTransitSources().inCarriers;
    ASSERT_NE(count, nullptr) << "the cargo imps install the carriers' count";
    // An imp without an owner, loaded with three units. They must appear in none of the counts
    // below.
    MakeImp(vec2i(2, 8))->GetCargo() = {Res("wool"), Res("bone"), Res("wool")};
    Imp* home = MakeImp(vec2i(3, 8));
    home->SetOwner(Imp::kOwnerHome);
    home->GetCargo() = {Res("wool"), Res("meat")};
    Imp* warehouse = MakeImp(vec2i(4, 8));
    warehouse->SetOwner(Imp::kOwnerWarehouse);
    warehouse->GetCargo() = {Res("bone"), Res("wool"), Res("wool"), Res("bone")};
    struct Case
    {
        int32_t state;
        int32_t resource;
        int32_t units;
    };
    // A resource of -1 counts every unit. State 1 finds the two units of the home imp, one of them
    // wool; state 2 finds the four of the warehouse imp, two of them bone and none meat.
    for (const Case& c :
         {Case{1, -1, 2}, Case{1, Res("wool"), 1}, Case{2, -1, 4}, Case{2, Res("bone"), 2}, Case{2, Res("meat"), 0}})
        EXPECT_EQ(count(c.state, c.resource), c.units) << c.state << " " << c.resource;
}

TEST_F(ImpTest, ASummonedImpLeavesItsAppearingPauseAndIsOfferedWork)
{
    Imp* imp = MakeImp(vec2i(4, 5));
    // The pause outlasts the argument by half a second: after 20 frames, 1 s, the imp is still in
    // it, and after 40 frames, 2 s, it is over.
    imp->SpawnAppear(1.0f);
    EXPECT_EQ(imp->GetActivity(), AI::kActivityTimedIdle);
    EXPECT_FALSE(imp->IsFreeForCarry());
    Run(imp, 20);
    EXPECT_EQ(imp->GetActivity(), AI::kActivityTimedIdle) << "1 s of the pause of 1.5 s";
    Run(imp, 20);
    EXPECT_EQ(imp->GetActivity(), Imp::kActivityIdle);
    EXPECT_TRUE(imp->IsFreeForCarry());
}

TEST_F(ImpTest, AnImpClimbsAtMostTwoRowsAboveTheTopmostUsedRow)
{
    // The topmost block is a post at row 7 (rows count downwards): the imp may rise to row 5.
    std::vector<std::string> rows(12, std::string(40, '.'));
    // The post stands on the floor at column 30, away from the imp's own column: the limit comes
    // from the topmost block of the whole world, not from what is below the imp.
    rows[7][30] = '#';
    rows[8][30] = '#';
    rows[9][30] = '#';
    rows[10] = std::string(40, '#');
    rows[11] = std::string(40, '#');
    Paint(rows);
    Imp* imp = MakeImp(vec2i(4, 9));
    DynamicEntity* item = Drop("wool", vec2i(4, 1));
    imp->TakeItemJob(item, vec2i(4, 1));
    int highest = 9;
    // The loop ends as soon as the imp gives the job up and turns idle, or after 400 frames, 20 s.
    for (int i = 0; i < 400 && imp->GetActivity() != Imp::kActivityIdle; ++i)
    {
        Step(imp);
        // A smaller row is higher up, so the minimum keeps the highest cell reached.
        highest = std::min(highest, imp->GetCell().y);
    }
    // The stored row is that of the topmost block itself. The two rows of clearance come on top of
    // it, 7 - 2 = 5, which leaves the item four rows out of reach.
    EXPECT_EQ(imp->GetCeilingRow(), 7);
    EXPECT_GE(highest, 5) << "never above two rows over the post";
    EXPECT_EQ(imp->GetCarriedResource(), -1) << "the item up at row 1 is out of its reach";
}

TEST_F(ImpTest, WaitingPacksCallACargoImpOfTheirKindAtTheWarehouseWithinTheLimits)
{
    // Two packs for the home, one for the warehouse and a plain item, which must call nobody.
    DynamicEntity* exportPack = Drop("resource_pack", vec2i(6, 9));
    exportPack->SetCollectState(Imp::kPackHome);
    DynamicEntity* secondExport = Drop("resource_pack", vec2i(7, 9));
    secondExport->SetCollectState(Imp::kPackHome);
    DynamicEntity* importPack = Drop("resource_pack", vec2i(8, 9));
    importPack->SetCollectState(Imp::kPackWarehouse);
    DynamicEntity* plain = Drop("wool", vec2i(9, 9));
    const std::vector<DynamicEntity*> packs{exportPack, secondExport, importPack, plain};

    // Without this machine's warehouse: an export pack calls one at the world's start cell, the
    // import pack none.
    Imp::CallCargoImps(packs);
    // Two export packs wait, yet one call brings only one imp of a kind; the second comes with the
    // next call.
    ASSERT_EQ(CargoImps(Imp::kOwnerHome).size(), 1u);
    const CellPos start = world.GetStartCell();
    EXPECT_EQ(CargoImps(Imp::kOwnerHome)[0]->GetCell(), vec2i(start.x, start.y));
    EXPECT_TRUE(CargoImps(Imp::kOwnerWarehouse).empty());

    // With it: a second export pack calls a second imp, the import pack one, both at the
    // warehouse; then as many imps as packs of each kind, and nothing more.
    OwnWarehouseAt(vec2i(20, 9));
    Imp::CallCargoImps(packs);
    ASSERT_EQ(CargoImps(Imp::kOwnerHome).size(), 2u);
    ASSERT_EQ(CargoImps(Imp::kOwnerWarehouse).size(), 1u);
    // The newer imp stands second in the registry's order. The first one was called at the start
    // cell and has not been moved.
    EXPECT_EQ(CargoImps(Imp::kOwnerHome)[1]->GetCell(), vec2i(20, 9));
    EXPECT_EQ(CargoImps(Imp::kOwnerWarehouse)[0]->GetCell(), vec2i(20, 9));
    EXPECT_EQ(CargoImps(Imp::kOwnerWarehouse)[0]->GetCreatureName(), HashString(Imp::kCargoKind));
    // Two export imps and one import imp now match the packs, so a further call changes nothing.
    Imp::CallCargoImps(packs);
    EXPECT_EQ(CargoImps(Imp::kOwnerHome).size(), 2u);
    EXPECT_EQ(CargoImps(Imp::kOwnerWarehouse).size(), 1u);

    // Five cargo imps are the most.
    std::vector<DynamicEntity*> many(6, importPack);
    // Six import packs ask for more than is allowed. One imp is added per call, and the two bound
    // for the home leave room for three of this kind among the five.
    Imp::CallCargoImps(many);
    Imp::CallCargoImps(many);
    Imp::CallCargoImps(many);
    EXPECT_EQ(CargoImps(Imp::kOwnerWarehouse).size(), 3u);
    EXPECT_FALSE(Imp::CanAddCargoImp());

    // The job pass calls them for the packs on the cargo controller's list.
    for (Imp* imp : std::vector<Imp*>(Imp::GetAll()))
        imp->AI::Die();
    // The loop above walks a copy of the registry, because a death may change the registry itself.
    // With all imps dead their places are free again.
    ASSERT_TRUE(Imp::CanAddCargoImp());
    // Both units travel in a single pack, so the job pass has one pack to serve and calls one imp.
    HLK_CargoController::Get().ThrowExports({Res("wool"), Res("bone")}, vec2f(100.0f, 100.0f));
    ASSERT_EQ(HLK_CargoController::Get().GetPacks().size(), 1u);
    AIManager::Instance()->AssignTasks();
    EXPECT_EQ(CargoImps(Imp::kOwnerHome).size(), 1u);
}

TEST_F(ImpTest, ASurplusAboveThePersonalCountLeavesTheWarehouseWithACargoImpOfTenUnits)
{
    GameSession::SetHlkColonyLimits(GameSession::ColonyLimits{10, 60, 20});
    const int32_t wool = Res("wool");
    // Alone, or a client without its warehouse: the stock keeps everything.
    world.ChangeResourceStock(wool, 40, true);
    EXPECT_EQ(Stock("wool"), 40);
    // Being a client is not enough: as long as this machine has no warehouse of its own, 35 units
    // stay although that is well above the count.
    NetworkHelper::SetHlkClientExists(true);
    world.ChangeResourceStock(wool, -5, true);
    EXPECT_EQ(Stock("wool"), 35);
    EXPECT_TRUE(CargoImps(Imp::kOwnerHome).empty());

    OwnWarehouseAt(vec2i(20, 9));
    // 35 - 6 = 29 is one short of 20 + 10, the personal count and a full load of ten.
    world.ChangeResourceStock(wool, -6, true);
    EXPECT_EQ(Stock("wool"), 29) << "below the count and 10";
    EXPECT_TRUE(CargoImps(Imp::kOwnerHome).empty());
    // 29 + 1 = 30 reaches the mark: ten units go into a new imp's cargo and 20 remain in the
    // stock.
    world.ChangeResourceStock(wool, 1, true);
    EXPECT_EQ(Stock("wool"), 20);
    ASSERT_EQ(CargoImps(Imp::kOwnerHome).size(), 1u);
    Imp* carrier = CargoImps(Imp::kOwnerHome)[0];
    EXPECT_EQ(carrier->GetCell(), vec2i(20, 9));
    EXPECT_EQ(carrier->GetCargo(), std::vector<int32_t>(10, wool));

    // At three imps bound for the home the surplus stays.
    world.ChangeResourceStock(wool, 10, true);
    // Each of these two changes lifts the stock from 20 to 30 and sends another ten away, which
    // makes three imps bound for the home.
    world.ChangeResourceStock(wool, 10, true);
    EXPECT_EQ(Stock("wool"), 20);
    // 20 + 15 = 35 would be enough for another load, but the limit of three for the home is
    // reached, so nothing is taken out of the stock.
    world.ChangeResourceStock(wool, 15, true);
    EXPECT_EQ(Stock("wool"), 35);
    EXPECT_EQ(CargoImps(Imp::kOwnerHome).size(), 3u);
}

TEST_F(ImpTest, CargoImpsFlyToTheWarehouseOrTheHomeDeliverTheirCargoAndDie)
{
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetGameNetworkMode(2);
    world.SetHomeCell(CellPos{4, 9});
    OwnWarehouseAt(vec2i(24, 9));
    // The owner sets the goal: this imp starts near the home cell and has to cross to the
    // warehouse at column 24. The second one below starts near the warehouse and flies the other
    // way.
    Imp* imports = MakeImp(vec2i(6, 8), "imp_cargo");
    imports->SetOwner(Imp::kOwnerWarehouse);
    imports->GetCargo() = {Res("wool"), Res("bone"), Res("wool")};
    // Up to 40 s; Run stops sooner, when the imp dies after its delivery.
    Run(imports, 800);
    EXPECT_TRUE(imports->IsDead());
    EXPECT_EQ(Stock("wool"), 2);
    EXPECT_EQ(Stock("bone"), 1);
    // Imports go straight into this machine's stock, so no report is sent to the others.
    EXPECT_EQ(StockReports(), 0u);

    Imp* exports = MakeImp(vec2i(22, 8), "imp_cargo");
    exports->SetOwner(Imp::kOwnerHome);
    exports->GetCargo() = {Res("meat"), Res("meat")};
    Run(exports, 800);
    EXPECT_TRUE(exports->IsDead());
    // Exports leave the colony: its own stock gains nothing and the two units show only in the
    // reports.
    EXPECT_EQ(Stock("meat"), 0);
    EXPECT_EQ(StockReports(), 2u) << "each unit is reported at the home cell";
}

TEST_F(ImpTest, ACancelledExchangeTakesBackTheCargoOfEveryCargoImp)
{
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetGameNetworkMode(2);
    Imp* plain = MakeImp(vec2i(2, 8));
    Imp* imports = MakeImp(vec2i(3, 8), "imp_cargo");
    imports->SetOwner(Imp::kOwnerWarehouse);
    imports->GetCargo() = {Res("wool"), Res("bone")};
    Imp* exports = MakeImp(vec2i(4, 8), "imp_cargo");
    exports->SetOwner(Imp::kOwnerHome);
    exports->GetCargo() = {Res("meat"), Res("meat"), Res("meat")};
    // A known start value for the shared count, so that the change made by the one unit of wool
    // among the imports can be read: 5 becomes 4.
    VoduvResource::Get(Res("wool"))->sharedCount = 5;
    // The imps are found through their registry and not through packs; none has been thrown in
    // this test.
    HLK_CargoController::Get().CancelTransfers({});
    EXPECT_TRUE(imports->IsDead());
    EXPECT_TRUE(exports->IsDead());
    // An imp without an owner takes no part in the exchange and survives the cancelling.
    EXPECT_FALSE(plain->IsDead());
    EXPECT_EQ(Stock("meat"), 3) << "exports come back into the colony's stock";
    EXPECT_EQ(StockReports(), 2u) << "imports go back to the shared stock";
    EXPECT_EQ(VoduvResource::Get(Res("wool"))->sharedCount, 4);
    // One request for each of the two import units; the three exports add none.
    EXPECT_EQ(HLK_ImportResourcesManager::Get().GetRequestCount(), 2);
}

TEST_F(ImpTest, ACargoImpOfAClientTakesTheGrabbedPackOffTheCargoControllersList)
{
    NetworkHelper::SetHlkClientExists(true);
    // The pack comes from the controller and not from Drop, because only a thrown pack stands on
    // the controller's list.
    HLK_CargoController::Get().ThrowExports({Res("wool"), Res("bone")}, Centre(vec2i(12, 8)));
    ASSERT_EQ(HLK_CargoController::Get().GetPacks().size(), 1u);
    DynamicEntity* pack = HLK_CargoController::Get().GetPacks()[0];
    Imp* imp = MakeImp(vec2i(4, 5), "imp_cargo");
    imp->SetOwner(Imp::kOwnerHome);
    // The pack's present cell is asked for, as a thrown pack need not lie exactly where it was
    // released.
    imp->TakeItemJob(pack, pack->GetTransform()->GetCell());
    int frames = 0;
    while (imp->GetCargo().empty() && frames++ < 600)
        Step(imp);
    EXPECT_EQ(imp->GetCargo(), std::vector<int32_t>({Res("wool"), Res("bone")}));
    // The grab must also clear the list. The job pass calls imps for the packs on it, and a pack
    // left there would call one for goods already taken.
    EXPECT_TRUE(HLK_CargoController::Get().GetPacks().empty());
}
