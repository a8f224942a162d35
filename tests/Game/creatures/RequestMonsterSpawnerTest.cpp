// The monster portal: the guardian and discovery, capacity from the area scan, the timing of a
// request, closing with the colony's room, a missing population table, and the record.
#include "Source/Game/creatures/IMaximum.h"
#include "Source/Game/creatures/PopulationBehaviour.h"
#include "Source/Game/creatures/RequestMonsterSpawnerBehaviour.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/world/AreaScanAsyncBehaviour.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/MobTestSupport.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mobtest;
using objtest::Bytes;
using testsupport::MemoryByteStream;

namespace
{
// The tests build a portal in the mob test world, drive it with Step and the global WorldClock,
// and read the result from the spawner's getters and from the objects under its population and
// guardians. MakePortal puts the portal together and runs its start-up, so a test begins with a
// portal that is ready but has used up no time. SetUp swaps the global command service for a
// recorder that fills this list, and TearDown puts the service and the clock back. The record test
// also feeds hand-made byte streams to spawners that have no owner.
std::vector<std::pair<GameObject*, int32_t>> g_commands;
// Entries are kept in call order, so a test can compare them with the order of release. The list
// holds plain addresses and keeps no creature alive.
void RecordCommand(GameObject& creature, int32_t command) { g_commands.emplace_back(&creature, command); }

// A colony's room as the colony tells it.
class FixedMaximum : public GameBehaviour, public IMaximum
{
public:
    // The number stays the same however many creatures move in. With 2, a caller that asked again
    // before every move and kept no count of its own would move all three staying creatures.
    explicit FixedMaximum(int32_t free) : m_free(free) {}
    int32_t GetFreePlaces() override { return m_free; }

private:
    int32_t m_free;
};

class PortalTest : public MobWorldTest
{
protected:
    void SetUp() override
    {
        MobWorldTest::SetUp();
        // The list is global and outlives the test, so entries of an earlier test have to go
        // first.
        g_commands.clear();
        m_previousCommand = RequestMonsterSpawnerBehaviour::GetServices().sendOrcCommand;
        RequestMonsterSpawnerBehaviour::GetServices().sendOrcCommand = &RecordCommand;
        WorldClock = 100.0f;
    }
    void TearDown() override
    {
        // The service table and the clock are shared by the whole process. Without these two lines
        // later tests would go on recording here and would start at this test's time.
        RequestMonsterSpawnerBehaviour::GetServices().sendOrcCommand = m_previousCommand;
        WorldClock = 0.0f;
        MobWorldTest::TearDown();
    }
    // A portal on the cell with the population table (none when empty) and its values.
    RequestMonsterSpawnerBehaviour* MakePortal(const std::string& units, const vec2i& cell = vec2i(5, 2),
                                               bool withScan = false, GameObject* parent = nullptr)
    {
        auto* portal = new GameObject(String("portal"), true, true);
        // The half puts the portal in the middle of its cell, away from the border where rounding
        // could pick a neighbour. With a cell size of 60, cell (5, 2) gives (330, 150).
        portal->GetTransform()->SetPosition(
            vec2f((static_cast<float>(cell.x) + 0.5f) * Size(), (static_cast<float>(cell.y) + 0.5f) * Size()));
        // The colony is set as parent before the spawner is added, so the spawner never runs
        // without it.
        if (parent)
            portal->GetTransform()->SetParent(parent->GetTransform());
        // An empty string leaves the population component out altogether, which is not the same as
        // an empty table.
        if (!units.empty())
        {
            auto* population = new PopulationBehaviour();
            population->SetConfigText(String("<c><population>" + units + "</population></c>"));
            portal->AddComponent(population);
        }
        auto* spawner = new RequestMonsterSpawnerBehaviour();
        ParamMap& params = spawner->GetParams();
        // The values are written before AddComponent, so they are there whenever the spawner reads
        // them. The expected numbers come from here: 12 places without a scan, 3 of 10 creatures
        // staying (0.3), and a fifth of the scanned cells as capacity (0.2).
        params.Get(HashString("max_population_default")) = "12";
        params.Get(HashString("stay_population_ratio")) = "0.3";
        params.Get(HashString("max_population_ratio")) = "0.2";
        params.Get(HashString("neighbours_radius")) = "4";
        portal->AddComponent(spawner);
        if (withScan)
        {
            auto* scanner = new GameObject(String("scanner"), true, false);
            scanner->GetTransform()->SetPosition(portal->GetTransform()->GetPosition());
            scanner->GetTransform()->SetParent(portal->GetTransform());
            // Switched off before the scan component is added, so the scan cannot begin while the
            // object still hangs under the portal.
            scanner->SetActive(false);
            scanner->AddComponent(new AreaScanAsyncBehaviour());
        }
        // Steps of zero length let the world take in the new objects without time passing, so
        // delays measured by the tests count from zero.
        Step(0.0f);
        Step(0.0f);
        return spawner;
    }
    // A missing population object gives -1, which no expected count can match by accident.
    // Creatures that have left the population no longer count.
    int32_t Released(const RequestMonsterSpawnerBehaviour& spawner) const
    {
        const GameObject* population = spawner.GetPopulationObject();
        return population ? static_cast<int32_t>(population->GetTransform()->GetChildren().size()) : -1;
    }
    // The guardian sits two levels down: the guardians object holds a wrapper and the wrapper
    // holds the guardian. Once it has been let out this returns null, so a test that follows the
    // guardian must fetch the pointer beforehand.
    GameObject* Guardian(const RequestMonsterSpawnerBehaviour& spawner) const
    {
        const GameObject* guardians = spawner.GetGuardiansObject();
        if (!guardians || guardians->GetTransform()->GetChildren().empty())
            return nullptr;
        const Transform* wrapper = guardians->GetTransform()->GetChildren().front();
        return wrapper->GetChildren().empty() ? nullptr : wrapper->GetChildren().front()->GetOwner();
    }

    void (*m_previousCommand)(GameObject&, int32_t) = nullptr;
};
} // namespace

TEST_F(PortalTest, DiscoveredOnlyOnceExploredAndItsGuardianIsDead)
{
    // Set before MakePortal, because the steps in there could already let the guardian out on an
    // explored cell.
    world.GetCell(5, 2)->flags |= CellFlags::kHidden;
    RequestMonsterSpawnerBehaviour* spawner = MakePortal(R"(<u value="imp" weight="1"/>)");
    GameObject* guardian = Guardian(*spawner);
    ASSERT_NE(guardian, nullptr);
    EXPECT_EQ(dynamic_cast<MobGameObject*>(guardian)->GetCreatureName(), "imp");
    EXPECT_EQ(guardian->GetTransform()->GetCell(), vec2i(5, 2));

    // Hidden: the guardian is held inactive under the guardians and the portal waits.
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_FALSE(guardian->IsActiveSelf());
    EXPECT_FALSE(spawner->IsDiscovered());
    EXPECT_FALSE(spawner->IsActive());

    // Explored: the guardian leaves its holder for the top of the tree, active, the holder goes,
    // and with no guardian left under the guardians the portal is discovered.
    WorldClock = 250.0f;
    // The complement is computed as a wider integer, so it is cast back to the 16 bits of the
    // flags. The other flags of the cell stay as they are.
    world.GetCell(5, 2)->flags &= static_cast<uint16_t>(~CellFlags::kHidden);
    for (int i = 0; i < 4; ++i)
        Step();
    EXPECT_TRUE(guardian->IsActiveSelf());
    EXPECT_EQ(guardian->GetTransform()->GetParent(), nullptr);
    EXPECT_TRUE(spawner->IsDiscovered());
    EXPECT_TRUE(spawner->IsActive());
    EXPECT_FLOAT_EQ(spawner->GetDiscoveredTime(), 250.0f);
    WorldClock = 260.0f;
    // 260 - 250 = 10. No step runs in between, so the age follows WorldClock and not the stepped
    // time.
    EXPECT_FLOAT_EQ(spawner->GetAge(), 10.0f);

    // A portal back in the dark is not active.
    world.GetCell(5, 2)->flags |= CellFlags::kHidden;
    // Again without a step: IsActive has to look at the cell when it is called, and having been
    // discovered is not enough.
    EXPECT_FALSE(spawner->IsActive());
}

TEST_F(PortalTest, CapacityFollowsTheExploredAreaEveryTenSeconds)
{
    RequestMonsterSpawnerBehaviour* spawner = MakePortal(R"(<u value="imp" weight="1"/>)", vec2i(5, 2), true);
    AreaScanAsyncBehaviour* scan = spawner->GetAreaScan();
    ASSERT_NE(scan, nullptr);
    // The scanner left the portal to stand on its own, saved.
    EXPECT_EQ(scan->GetOwner()->GetParentObject(), nullptr);
    EXPECT_TRUE(scan->GetOwner()->IsActiveSelf());
    // 21 steps of 0.5 s make 10.5 s, just past the ten seconds after which the capacity follows
    // the scan.
    for (int i = 0; i < 21; ++i)
        Step(0.5f);
    const auto cells = static_cast<int32_t>(scan->GetScannedCells().size());
    // With fewer than 5 cells the fifth would be cut down to 0 and the next check would prove
    // little.
    ASSERT_GT(cells, 10);
    // The product is cut, not rounded: 57 cells give 11.4 and so 11 places.
    EXPECT_EQ(spawner->GetMaxPopulation(), static_cast<int32_t>(static_cast<float>(cells) * 0.2f));
    EXPECT_EQ(spawner->GetFreePlaces(), spawner->GetMaxPopulation());
}

TEST_F(PortalTest, WithoutAScanTheCapacityIsTheDefaultLessThePopulation)
{
    RequestMonsterSpawnerBehaviour* spawner = MakePortal(R"(<u value="imp" weight="1"/>)");
    EXPECT_EQ(spawner->GetFreePlaces(), 12);
    // Two more than the 12 places: 12 - 14 would be -2, and the free places must stop at 0.
    for (int i = 0; i < 14; ++i)
        (new GameObject(String("c"), true, false))
            ->GetTransform()
            ->SetParent(spawner->GetPopulationObject()->GetTransform());
    EXPECT_EQ(spawner->GetFreePlaces(), 0);
    EXPECT_EQ(spawner->GetNeighbourDistance(), 4);
}

TEST_F(PortalTest, RequestOpensAndReleasesAfterTheFirstDelayThenAtTheInterval)
{
    RequestMonsterSpawnerBehaviour* spawner = MakePortal(R"(<u value="gob" weight="1"/>)");
    // The first delay holds for the first creature alone. The others each wait 1.5 s after the one
    // before.
    spawner->Request(5, 3.0f, 1.5f);
    EXPECT_TRUE(spawner->IsOpened());
    EXPECT_FALSE(spawner->IsRemovable());
    ASSERT_EQ(spawner->GetPending().size(), 5u);
    EXPECT_EQ(spawner->GetPending()[0].kind, "gob");
    EXPECT_FLOAT_EQ(spawner->GetPending()[0].delay, 3.0f);
    EXPECT_FLOAT_EQ(spawner->GetPending()[1].delay, 1.5f);

    // Released at 3.0, 4.5, 6.0, 7.5 and 9.0 seconds.
    const std::pair<int, int32_t> checks[] = {{28, 0}, {32, 1}, {44, 1}, {47, 2}, {95, 5}};
    // The count runs on from check to check, so the first number of a pair is the total of frames.
    // The checks keep a few frames away from each release (2.8 s and 3.2 s around 3.0 s), so the
    // rounding of summed 0.1 steps does not matter.
    int step = 0;
    for (const auto& [until, expected] : checks)
    {
        for (; step < until; ++step)
            Step(0.1f);
        EXPECT_EQ(Released(*spawner), expected) << "after " << until << " frames";
    }
    EXPECT_TRUE(spawner->GetPending().empty());
    GameObject* creature = spawner->GetPopulationObject()->GetTransform()->GetChildren().front()->GetOwner();
    EXPECT_EQ(creature->GetTransform()->GetCell(), vec2i(5, 2));
}

TEST_F(PortalTest, KindsTheTableCannotGiveAreDroppedWithoutACreature)
{
    // The guardian took the only "gob" of the table; every request starts the counts again.
    RequestMonsterSpawnerBehaviour* spawner = MakePortal(R"(<u value="gob" weight="1" count="1"/>)");
    // One "gob" is to be had, so the first entry gets it and the other two stay in the queue with
    // an empty kind.
    spawner->Request(3, 0.5f, 0.5f);
    ASSERT_EQ(spawner->GetPending().size(), 3u);
    EXPECT_EQ(spawner->GetPending()[0].kind, "gob");
    EXPECT_EQ(spawner->GetPending()[1].kind, "");
    // The three entries fall due at 0.5, 1.0 and 1.5 s, so 3 s empties the queue.
    for (int i = 0; i < 30; ++i)
        Step(0.1f);
    EXPECT_TRUE(spawner->GetPending().empty());
    EXPECT_EQ(Released(*spawner), 1);
}

TEST_F(PortalTest, ClosingHandsTheStayingShareToTheColonyWithinItsRoomAndSendsTheRestAway)
{
    // A room of -1 means the colony's population gets no IMaximum component at all. Any other
    // value is reported as its free places.
    struct Case
    {
        const char* what;
        int32_t room;
        size_t moved;
    };
    // Of 10 creatures 0.3 may stay, which is 3. The room then limits them: 3 without a limit, 2
    // with room for two, 0 with none.
    const Case cases[] = {{"unlimited", -1, 3}, {"room for two", 2, 2}, {"no room", 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The list is shared by the cases, so every pass starts it afresh.
        g_commands.clear();
        auto* colony = new GameObject(String("colony"), true, true);
        auto* colonyPopulation = new GameObject(String("population"), true, true);
        colonyPopulation->AddTag(HashString("population"));
        colonyPopulation->GetTransform()->SetParent(colony->GetTransform());
        if (c.room >= 0)
            colonyPopulation->AddComponent(new FixedMaximum(c.room));
        RequestMonsterSpawnerBehaviour* spawner =
            MakePortal(R"(<u value="imp" weight="1"/>)", vec2i(5, 2), false, colony);
        std::vector<GameObject*> released;
        for (int i = 0; i < 10; ++i)
        {
            auto* creature = new GameObject(String("c"), true, false);
            creature->GetTransform()->SetParent(spawner->GetPopulationObject()->GetTransform());
            released.push_back(creature);
        }
        // No step follows, so both entries are still waiting when Close has to drop them.
        spawner->Request(2, 1.0f, 1.0f);
        spawner->Close();
        EXPECT_FALSE(spawner->IsOpened());
        EXPECT_TRUE(spawner->GetPending().empty());
        EXPECT_EQ(colonyPopulation->GetTransform()->GetChildren().size(), c.moved);
        for (size_t i = 0; i < c.moved; ++i)
            EXPECT_EQ(released[i]->GetParentObject(), colonyPopulation);
        ASSERT_EQ(g_commands.size(), 10 - c.moved);
        // The first in order of release stay and the rest are sent off in the same order. With
        // room for two, the first command goes to the third creature.
        for (size_t i = 0; i < g_commands.size(); ++i)
        {
            EXPECT_EQ(g_commands[i].first, released[c.moved + i]);
            EXPECT_EQ(g_commands[i].second, 0);
        }
    }
}

TEST_F(PortalTest, WithoutAPopulationTableItLogsOnceAndOpensWithoutCreatures)
{
    // Created before the portal, so messages from its start-up are caught as well.
    testsupport::CoreLogCapture log;
    RequestMonsterSpawnerBehaviour* spawner = MakePortal("");
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_EQ(
        std::count(log.lines.begin(), log.lines.end(), std::string(RequestMonsterSpawnerBehaviour::kMissingPopulation)),
        1);
    EXPECT_EQ(Guardian(*spawner), nullptr);
    spawner->Request(4, 1.0f, 1.0f);
    EXPECT_TRUE(spawner->IsOpened());
    EXPECT_TRUE(spawner->GetPending().empty());
    // Without an animation it may be removed once discovered and closed.
    EXPECT_FALSE(spawner->IsRemovable());
    spawner->Close();
    spawner->MarkDiscovered();
    EXPECT_TRUE(spawner->IsRemovable());
}

TEST_F(PortalTest, RecordRoundTripsAndChecksItsCounts)
{
    RequestMonsterSpawnerBehaviour* spawner = MakePortal(R"(<u value="gob" weight="1"/>)");
    // Discovered and opened are both set before saving, so a load that left either at false would
    // be noticed.
    spawner->MarkDiscovered();
    spawner->Request(2, 3.0f, 1.5f);
    MemoryByteStream saved;
    spawner->SaveState(saved);

    // This spawner has no owner and no parameters, so the 12 checked below must come from the
    // record.
    RequestMonsterSpawnerBehaviour again;
    saved.Rewind();
    ASSERT_TRUE(again.LoadState(saved));
    EXPECT_TRUE(again.IsDiscovered());
    EXPECT_TRUE(again.IsOpened());
    EXPECT_EQ(again.GetMaxPopulation(), 12);
    ASSERT_EQ(again.GetPending().size(), 2u);
    EXPECT_EQ(again.GetPending()[1].kind, "gob");
    EXPECT_FLOAT_EQ(again.GetPending()[1].delay, 1.5f);
    // Saving the loaded state again and comparing the bytes also covers fields that have no check
    // of their own.
    MemoryByteStream resaved;
    again.SaveState(resaved);
    EXPECT_EQ(resaved.Bytes(), saved.Bytes());

    // Version 526: no opened byte.
    Bytes old;
    // The fields are two bytes, the capacity 7, the pending count 1, and then the delay and kind
    // of that entry. Newer records, as in the broken ones below, have one more byte between the
    // capacity and the count.
    old.U8(1).U8(1).I32(7).I32(1).F32(0.5f).Str("imp");
    {
        // The older version holds just inside this block, so the broken records below are read in
        // the current layout.
        FileUtils::LoadVersionScope scope(526);
        MemoryByteStream in(old.Get());
        RequestMonsterSpawnerBehaviour older;
        ASSERT_TRUE(older.LoadState(in));
        EXPECT_TRUE(older.IsDiscovered());
        // With no byte for it the portal loads closed, even though an entry is pending.
        EXPECT_FALSE(older.IsOpened());
        EXPECT_EQ(older.GetMaxPopulation(), 7);
        ASSERT_EQ(older.GetPending().size(), 1u);
        EXPECT_EQ(older.GetPending()[0].kind, "imp");
    }

    // A pending count the record cannot hold, a negative one and a cut-off kind fail.
    const std::vector<std::vector<uint8_t>> broken = {
        Bytes().U8(1).U8(0).I32(7).U8(0).I32(1000000).F32(1).Str("x").Get(),
        Bytes().U8(1).U8(0).I32(7).U8(0).I32(-1).Get(),
        Bytes().U8(1).U8(0).I32(7).U8(0).I32(1).F32(1).I32(50).Get(),
    };
    // The first record claims 1000000 entries and carries one, the second claims -1, and the third
    // announces a kind of length 50 and then ends. Each goes to a new spawner, so nothing read
    // from one can affect the next.
    for (const std::vector<uint8_t>& bytes : broken)
    {
        MemoryByteStream in(bytes);
        RequestMonsterSpawnerBehaviour bad;
        EXPECT_FALSE(bad.LoadState(in));
    }
}
