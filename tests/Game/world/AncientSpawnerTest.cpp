// The ancient spawner: its radius, the dwarf that wakes it, the hidden cell that keeps it asleep,
// and what it leaves when it wakes (its creature above, its replacement block, its end).
#include "Source/Game/world/AncientSpawner.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using worldtest::WorldDataTest;

// One call to the creature maker, kept so that a test can check both what was made and where.
struct Woken
{
    std::string kind;
    CellPos cell;
};
// The spawner's hooks are plain function pointers and can carry no state, so the fakes share these
// variables with the tests. SetUp clears the list and the near flag.
std::vector<Woken> s_made;
bool s_near = false;
float s_radius = 0.0f;

// Ignores the position and answers what the test has set, but keeps the radius, so a test can see
// which one the spawner asked with.
bool FakeNear(const CellPos&, float radius)
{
    s_radius = radius;
    return s_near;
}

void FakeMake(const std::string& kind, const CellPos& cell) { s_made.push_back({kind, cell}); }

class AncientSpawnerTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources("");
        // Two blocks differ in the radius property: idol states 5, and plain_idol leaves it out to
        // show the default of 3.
        Blocks(R"(
            <block name="rubble"/>
            <block name="idol" properties="ancient_spawner,radius=5">
                <params><param name="spawn" value="stone_golem"/><param name="replace" value="rubble"/></params>
            </block>
            <block name="plain_idol" properties="ancient_spawner"/>)");
        LoadResourcesAndBlocks();
        world.ClearContents();
        world.Create(8, 8);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                world.GetCell(x, y)->flags = 0;
        CurrentWorld = &world;
        // The hooks are static and outlast a test, so the present ones are saved before the fakes
        // go in, and TearDown puts them back.
        m_near = AncientSpawner::GetNearTest();
        m_make = AncientSpawner::GetCreatureMaker();
        AncientSpawner::SetNearTest(&FakeNear);
        AncientSpawner::SetCreatureMaker(&FakeMake);
        s_made.clear();
        s_near = false;
    }
    void TearDown() override
    {
        AncientSpawner::SetNearTest(m_near);
        AncientSpawner::SetCreatureMaker(m_make);
        CurrentWorld = nullptr;
        WorldDataTest::TearDown();
    }

private:
    AncientSpawner::NearTest m_near = nullptr;
    AncientSpawner::CreatureMaker m_make = nullptr;
};

// One spawner goes through the states in turn: nobody near, near but hidden, near and open,
// already dead. Each step changes one condition, so the step that wakes it shows which one
// mattered.
TEST_F(AncientSpawnerTest, ADwarfNearWakesItOnceOnAnOpenCell)
{
    EXPECT_FLOAT_EQ(AncientSpawner(CellPos{1, 1}, Block("plain_idol").id).GetRadius(), 3.0f);
    Ref<AncientSpawner> spawner(new AncientSpawner(CellPos{3, 4}, Block("idol").id));
    EXPECT_FLOAT_EQ(spawner->GetRadius(), 5.0f);

    spawner->Tick(1.0f);
    EXPECT_FALSE(spawner->IsDead()) << "nobody near";
    EXPECT_FLOAT_EQ(s_radius, 5.0f);

    s_near = true;
    world.GetCell(3, 4)->flags = CellFlags::kHidden;
    spawner->Tick(1.0f);
    EXPECT_FALSE(spawner->IsDead()) << "a hidden cell sleeps";

    world.GetCell(3, 4)->flags = 0;
    spawner->Tick(1.0f);
    EXPECT_TRUE(spawner->IsDead());
    ASSERT_EQ(s_made.size(), 1u);
    EXPECT_EQ(s_made[0].kind, "stone_golem");
    // Rows count downwards, so the cell above (3, 4) is (3, 3).
    EXPECT_EQ(s_made[0].cell, (CellPos{3, 3})) << "the cell above";
    EXPECT_EQ(world.GetFrontBlockIndex(3, 4), Block("rubble").id);
    // The near flag is still set and the cell still open, so only the spawner's own end keeps it
    // from making a second golem.
    spawner->Tick(1.0f);
    EXPECT_EQ(s_made.size(), 1u) << "once";
}

int32_t s_connection = 0;
int32_t FakeConnection() { return s_connection; }

// With a dwarf near and the cell open, the connection status alone decides: 0 keeps it asleep, 1
// and 2 let it wake.
TEST_F(AncientSpawnerTest, AMachineWhoseNetworkClientIsNotConnectedLeavesItAsleep)
{
    s_near = true;
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetHlkConnectionReader(&FakeConnection);
    // Not connected, a request sent, joined.
    const std::pair<int32_t, bool> cases[] = {{0, false}, {1, true}, {2, true}};
    for (const auto& [status, wakes] : cases)
    {
        s_connection = status;
        // A fresh spawner for each status, because one that has woken stays dead and would hide
        // the next result.
        Ref<AncientSpawner> spawner(new AncientSpawner(CellPos{3, 4}, Block("idol").id));
        spawner->Tick(1.0f);
        EXPECT_EQ(spawner->IsDead(), wakes) << status;
    }
    // The reader and the client flag are static too; left set, they would decide whether spawners
    // wake in later tests.
    NetworkHelper::SetHlkConnectionReader(nullptr);
    NetworkHelper::SetHlkClientExists(false);
}
} // namespace
