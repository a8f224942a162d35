// The monster colony's totem: its size, the distance at which an opened cell wakes it, the first
// population, its portals, the count of woken colonies, the activator and the record.
#include "Source/Game/creatures/IMonsterPortal.h"
#include "Source/Game/creatures/PopulationBehaviour.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/races/ColonyBehaviour.h"
#include "Source/Game/races/TotemColonyActivatorBehaviour.h"
#include "Source/Game/races/TotemColonyBehaviour.h"
#include "Source/Game/world/AreaScanAsyncBehaviour.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"
#include "tests/Game/creatures/MobTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

using namespace mobtest;
using testsupport::MemoryByteStream;

namespace
{
// The tests place a totem entity in the world, let a few steps build its colony object and area
// scan, and then wake it by a global event or by an activator component. MakeTotem has to come
// before AddPortal, since the portal is hung under the object that carries the colony. The number
// of woken colonies lives on the Blackboard, outside the totem, so the tests set and read it
// there. The portal class below only remembers whether it was marked as discovered.
class MarkedPortal : public GameBehaviour, public IMonsterPortal
{
public:
    float GetAge() const override { return 0.0f; }
    bool IsActive() const override { return discovered; }
    void MarkDiscovered() override { discovered = true; }
    int32_t GetFreePlaces() const override { return 0; }
    void Request(int32_t, float, float) override {}
    void Close() override {}
    int32_t GetNeighbourDistance() const override { return 0; }
    bool discovered = false;
};

// The Blackboard key of the count of woken colonies: a totem takes the value as its own level when
// it wakes, then raises it by one.
const HashString kLevel("totem_colony_level");

class TotemColonyTest : public MobWorldTest
{
protected:
    // A totem on cell (1, 1) with radius 3 whose colony scans its area; with or without a
    // population table of "gob".
    TotemColonyBehaviour* MakeTotem(bool withPopulation, GameBehaviour* extra = nullptr)
    {
        auto* entity = new ItemEntity();
        m_entities.push_back(entity);
        // One and a half cell sizes along each axis is the middle of cell (1, 1), from which the
        // distances to revealed cells are counted.
        entity->GetTransform()->SetPosition(vec2f(1.5f * Size(), 1.5f * Size()));
        if (withPopulation)
        {
            auto* population = new PopulationBehaviour();
            population->SetConfigText(String(R"(<c><population><u value="gob" weight="1"/></population></c>)"));
            entity->AddComponent(population);
        }
        auto* totem = new TotemColonyBehaviour();
        // All three ratios are 0.5, so half of the largest population appears at the wake. The two
        // listed behaviours end up on the colony's object, where GetColony and ScannedCells look
        // for them.
        totem->SetConfigText(String(R"(<c><radius value="3"/><start_population_ratio value="0.5"/>
            <max_population_ratio value="0.5"/><next_colony_population_ratio value="0.5"/>
            <colony_object><behaviour value="ColonyBehaviour"/><behaviour value="AreaScanAsyncBehaviour"/>
            </colony_object></c>)"));
        entity->AddComponent(totem);
        if (extra)
            entity->AddComponent(extra);
        // Steps of zero length let the new objects start and the scan finish without game time
        // passing. The first test needs scanned cells right after this call.
        for (int i = 0; i < 3; ++i)
            Step(0.0f);
        return totem;
    }
    // A portal under the colony's object.
    MarkedPortal* AddPortal(TotemColonyBehaviour& totem)
    {
        auto* object = new GameObject(String("portal"), true, false);
        auto* portal = new MarkedPortal();
        object->AddComponent(portal);
        // The wake marks portals found beneath the colony's object, so a portal with another
        // parent would stay undiscovered.
        object->GetTransform()->SetParent(totem.GetColony()->GetOwner()->GetTransform());
        Step(0.0f);
        return portal;
    }
    void TearDown() override
    {
        // Placed entities belong to the world's lists, not to the object manager.
        for (ItemEntity* entity : m_entities)
            delete entity;
        MobWorldTest::TearDown();
    }
    static void Reveal(const vec2i& cell)
    {
        // The totem hears of an opened cell through this event. The argument types are spelled out
        // because they are part of the template the receiver has to match.
        SendGlobalEvent(HashString("RemoveBlockOption"), Arguments2<vec2i, uint16_t>(cell, uint16_t{2}));
    }
    static int32_t ScannedCells(TotemColonyBehaviour& totem)
    {
        const auto* scan = totem.GetColony()->GetOwner()->GetComponent<AreaScanAsyncBehaviour>();
        // A missing scan gives -1, so it can be told from a scan that found no cells.
        return scan ? static_cast<int32_t>(scan->GetScannedCells().size()) : -1;
    }

    std::vector<ItemEntity*> m_entities;
};
} // namespace

TEST(TotemColonySize, FollowsTheAreaAndTheColoniesWokenBefore)
{
    struct Case
    {
        int32_t cells;
        float maxRatio;
        int32_t level;
        float nextRatio;
        // An upper bound only: the negative result of the last row passes beneath it unchanged.
        int32_t limit;
        int32_t population;
    };
    // First row: 200 * 0.1 is 20, and level 2 with ratio 0.5 adds as much again, giving 40. With
    // level 20 the sum is 220 and is cut to 100. With 7 cells, 3.5 is cut to 3 before the level
    // adds its half, so the result is 4 and not 5.
    const Case cases[] = {
        {200, 0.1f, 2, 0.5f, 100, 40},
        {200, 0.1f, 0, 0.5f, 100, 20},
        {200, 0.1f, 20, 0.5f, 100, 100},
        {7, 0.5f, 1, 0.5f, 100, 4},
        {0, 0.5f, 3, 1.0f, 100, 0},
        // Ratios whose products no int holds are held at the int range's end before the limit.
        {200, 1e30f, 3, 1e30f, 100, 100},
        {200, -1e30f, 3, 1.0f, 100, INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TotemColonyBehaviour::ComputeMaxPopulation(c.cells, c.maxRatio, c.level, c.nextRatio, c.limit),
                  c.population)
            << c.cells << " " << c.level;
}

TEST_F(TotemColonyTest, ARevealedCellWithinReachWakesTheColonyWithItsFirstPopulation)
{
    TotemColonyBehaviour* totem = MakeTotem(true);
    // Set after the totem is built but before it wakes: the level is taken at the wake, not at
    // creation.
    Blackboard::SetValue(kLevel, SimpleVariant(int32_t{1}));
    ASSERT_NE(totem->GetColony(), nullptr);
    EXPECT_EQ(totem->GetColony()->GetOwner()->GetParentObject(), totem->GetOwner());
    MarkedPortal* portal = AddPortal(*totem);
    const int32_t cells = ScannedCells(*totem);
    ASSERT_GT(cells, 0);

    // Radius 3 reaches 8 cells: 8 to the side and 1 down (about 8.06) is too far.
    Reveal(vec2i(9, 2));
    EXPECT_FALSE(totem->IsColonyActive());
    // Exactly 8 cells away is still within reach, so the bound is inclusive.
    Reveal(vec2i(9, 1));
    ASSERT_TRUE(totem->IsColonyActive());

    const int32_t expected = TotemColonyBehaviour::ComputeMaxPopulation(cells, 0.5f, 1, 0.5f, 100);
    EXPECT_EQ(totem->GetAreaCells(), cells);
    EXPECT_EQ(totem->GetColonyLevel(), 1);
    EXPECT_EQ(totem->GetMaxPopulation(), expected);
    // The product is cut to a whole number, not rounded: a largest population of 15 starts with 7.
    EXPECT_EQ(totem->GetColony()->GetPopulationCount(), static_cast<int32_t>(static_cast<float>(expected) * 0.5f));
    EXPECT_EQ(totem->GetFreePlaces(), expected - totem->GetColony()->GetPopulationCount());
    EXPECT_TRUE(portal->discovered);
    EXPECT_EQ(Blackboard::GetValue(kLevel).AsInt(0), 2);

    // Once only.
    const int32_t count = totem->GetColony()->GetPopulationCount();
    // A second activation with population asked for must neither spawn again nor raise the shared
    // count, or one colony would be counted twice.
    totem->Activate(true);
    EXPECT_EQ(totem->GetColony()->GetPopulationCount(), count);
    EXPECT_EQ(Blackboard::GetValue(kLevel).AsInt(0), 2);

    MemoryByteStream saved;
    totem->SaveState(saved);
    // The record is read into a behaviour that has no entity and no colony, so loading must not
    // depend on either.
    TotemColonyBehaviour again;
    saved.Rewind();
    ASSERT_TRUE(again.LoadState(saved));
    EXPECT_TRUE(again.IsColonyActive());
    EXPECT_EQ(again.GetMaxPopulation(), expected);
    EXPECT_EQ(again.GetAreaCells(), cells);
    EXPECT_EQ(again.GetColonyLevel(), 1);
    // Dropping just the last byte leaves the final field incomplete, which must make the load
    // fail.
    MemoryByteStream cut(std::vector<uint8_t>(saved.Bytes().begin(), saved.Bytes().end() - 1));
    TotemColonyBehaviour broken;
    EXPECT_FALSE(broken.LoadState(cut));
}

// No cell is revealed before the first checks, so the activator alone has woken the colony during
// the steps of the helpers.
TEST_F(TotemColonyTest, TheActivatorWakesWithoutPopulationPortalsOrCount)
{
    TotemColonyBehaviour* totem = MakeTotem(true, new TotemColonyActivatorBehaviour());
    MarkedPortal* portal = AddPortal(*totem);
    EXPECT_TRUE(totem->IsColonyActive());
    // The Blackboard holds no count here, which is taken as level 0. The largest population is
    // still computed although nobody is spawned.
    EXPECT_EQ(totem->GetMaxPopulation(),
              TotemColonyBehaviour::ComputeMaxPopulation(totem->GetAreaCells(), 0.5f, 0, 0.5f, 100));
    EXPECT_EQ(totem->GetColony()->GetPopulationCount(), 0);
    // The fallback -1 comes back only if the key was never written, which a fallback of 0 could
    // not show.
    EXPECT_EQ(Blackboard::GetValue(kLevel).AsInt(-1), -1);
    // The activator has marked itself for removal.
    for (TotemColonyActivatorBehaviour* activator : totem->GetOwner()->GetComponents<TotemColonyActivatorBehaviour>())
        EXPECT_TRUE(activator->IsDestroyPending());
    // Already awake: a revealed cell changes nothing more.
    Reveal(vec2i(2, 1));
    EXPECT_FALSE(portal->discovered);
    EXPECT_EQ(totem->GetColony()->GetPopulationCount(), 0);
}

TEST_F(TotemColonyTest, WithoutAPopulationTableItWakesButSpawnsNothing)
{
    TotemColonyBehaviour* totem = MakeTotem(false);
    Reveal(vec2i(2, 1));
    EXPECT_TRUE(totem->IsColonyActive());
    // The area and the ratios are those of the other tests, but without a table of creatures the
    // largest population stays 0 and the wake is not counted.
    EXPECT_EQ(totem->GetMaxPopulation(), 0);
    EXPECT_EQ(totem->GetColony()->GetPopulationCount(), 0);
    EXPECT_EQ(Blackboard::GetValue(kLevel).AsInt(-1), -1);
}
