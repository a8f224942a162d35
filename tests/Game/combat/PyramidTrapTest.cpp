// The pyramid trap block: the blocks manager makes it for "pyramid_trap" types; it gives way under
// a creature standing on it near its middle or off the ground, and a recovering trap refills its
// cell with "dirt1" once the collapse is over.
#include "Source/Game/combat/PyramidTrap.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/world/BlocksManager.h"
#include "tests/Game/creatures/CreatureTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace creaturetest;

namespace
{
// Steps a PyramidTrap by hand in a 10 by 10 world and watches the front block of its cell. Each
// trap test puts the block into the world, builds a trap for the same cell, has StandOn place a
// creature above it and calls Update. The outcome is read from the trap's flags and from the block
// index left in the cell. The creatures stand in the shared enemy manager, so a case has to take
// its own out again.
class PyramidTrapTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // The two trap types differ only in "recover", and "dirt1" is both the refill and the type
        // without the trap property. The definitions must be in place before
        // LoadResourcesAndBlocks reads them.
        Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="dirt1" properties="dirt"/>
            <block name="trap" properties="pyramid_trap"/><block name="trap_rec" properties="pyramid_trap,recover"/>)");
        LoadResourcesAndBlocks();
        world.Create(10, 10);
        enemies = new EnemyManager();
        AIManager::Instance();
    }
    void TearDown() override
    {
        AIManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        CreatureWorldTest::TearDown();
    }
    // Puts the creature in the middle of the cell above the trap, shifted sideways by dx. For a
    // trap at (1, 5) and dx 12 that is x = 1.5 cells + 12 units and y = 4.5 cells. The caller
    // removes it from the active list.
    RecordingCreature* StandOn(const CellPos& trap, float dx, bool onGround)
    {
        RecordingCreature* creature = Make("zombie", vec2i(trap.x, trap.y - 1));
        creature->SetPosition(
            vec2f((static_cast<float>(trap.x) + 0.5f) * Size() + dx, (static_cast<float>(trap.y) - 0.5f) * Size()));
        creature->SetOnGround(onGround);
        enemies->AddActive(creature);
        return creature;
    }

    EnemyManager* enemies = nullptr;
};

TEST_F(PyramidTrapTest, TheBlocksManagerMakesTheTrapForItsBlockKind)
{
    BlocksManager blocks;
    const Ref<BlockInstance> made = blocks.CreateInstance(&Block("trap"), CellPos{3, 3});
    EXPECT_NE(dynamic_cast<PyramidTrap*>(made.Get()), nullptr);
}

TEST_F(PyramidTrapTest, ACreatureNearTheMiddleOrFallingSetsItOff)
{
    Creatures(R"(<creature name="zombie"><params><ai value="RecordingCreature"/></params></creature>)");
    struct Case
    {
        float dx;
        bool onGround;
        bool gives;
        const char* why;
    };
    // The two rows with 20 units differ only in the ground flag, so the last one shows that a
    // creature off the ground needs no closeness to the middle within 15 units.
    const Case cases[] = {
        {12.0f, true, true, "12 units from the middle"},
        {15.0f, true, true, "15 units: the edge of the reach"},
        {20.0f, true, false, "too far to the side"},
        {20.0f, false, true, "off the ground"},
    };
    int32_t column = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        const CellPos cell{column, 5};
        // The cases use columns 1, 3, 5 and 7, so none stands next to the hole left by another; a
        // sixth case would fall outside the ten columns.
        column += 2;
        world.SetFrontBlock(cell.x, cell.y, Block("trap").id, false);
        PyramidTrap trap(&world, cell, Block("trap").id);
        trap.Update(0.1f);
        EXPECT_FALSE(trap.IsTriggered()) << "nobody above";
        RecordingCreature* creature = StandOn(cell, c.dx, c.onGround);
        trap.Update(0.1f);
        EXPECT_EQ(trap.IsTriggered(), c.gives);
        EXPECT_EQ(world.GetFrontBlockIndex(cell.x, cell.y), c.gives ? -1 : Block("trap").id);
        enemies->RemoveActive(creature);
    }
}

TEST_F(PyramidTrapTest, ARecoveringTrapRefillsWithDirtOnceTheCollapseIsOver)
{
    Creatures(R"(<creature name="zombie"><params><ai value="RecordingCreature"/></params></creature>)");
    for (const char* kind : {"trap", "trap_rec"})
    {
        SCOPED_TRACE(kind);
        const CellPos cell{4, 6};
        world.SetFrontBlock(cell.x, cell.y, Block(kind).id, false);
        PyramidTrap trap(&world, cell, Block(kind).id);
        RecordingCreature* creature = StandOn(cell, 0.0f, true);
        trap.Update(0.1f);
        ASSERT_TRUE(trap.IsTriggered());
        // Both kinds use the same cell, so a creature left here would stand above the next trap
        // too.
        enemies->RemoveActive(creature);
        // Without a skeleton there is no collapse to wait for.
        trap.Update(0.1f);
        EXPECT_TRUE(trap.IsFinished());
        const bool recovers = std::string(kind) == "trap_rec";
        EXPECT_EQ(world.GetFrontBlockIndex(cell.x, cell.y), recovers ? Block("dirt1").id : -1);
        // A finished trap does nothing more.
        world.SetFrontBlock(cell.x, cell.y, -1, false);
        // The cell was emptied by hand, so a second refill by the recovering trap would show up as
        // "dirt1".
        trap.Update(0.1f);
        EXPECT_EQ(world.GetFrontBlockIndex(cell.x, cell.y), -1);
    }
    // A trap whose type lost the property does nothing.
    const CellPos plain{7, 6};
    world.SetFrontBlock(plain.x, plain.y, Block("dirt1").id, false);
    PyramidTrap other(&world, plain, Block("dirt1").id);
    RecordingCreature* creature = StandOn(plain, 0.0f, true);
    other.Update(0.1f);
    EXPECT_FALSE(other.IsTriggered());
    enemies->RemoveActive(creature);
}
} // namespace
