// Resources laid on tables and their pile, the player using a cell (doors, trap, portal, crasher
// mode), and the small world entities: the animated entity and the portal that goes by day.
#include "Source/Game/app/Game.h"
#include "Source/Game/buildings/StaticPortalEntity.h"
#include "Source/Game/creatures/AnimalTrapEntity.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/render/AnimationBase.h"
#include "Source/Game/world/AnimatedItemEntity.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/HellPortalEntity.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <vector>

using worldtest::WorldDataTest;

namespace
{
// Plays the table and cell-use rules on an 8 x 8 grid of plain cells and reads the outcome from
// the grid, the dropped entities and the quest events. PlaceOnTable turns a unit of stock into an
// entity lying on the cell, and the pile tests look those entities up again by cell. UseCell is
// the single entry for doors, traps, portals and crasher mode, so those tests differ in what they
// put on the cell beforehand. The last two tests leave the grid aside and step an entity by
// calling its update directly.
const char* const kTableResources = R"(<resource name="apple"/><resource name="wood"/>)";
// Three tables differ only in their table value, one of them giving none. The rock is neither
// table nor door, which makes it the refused case for laying and the destroyed case for crasher
// mode.
const char* const kTableBlocks = R"(
    <block name="rock" resource="wood"/>
    <block name="stool" properties="table=1"/>
    <block name="desk" properties="table"/>
    <block name="bench" properties="table=2"/>
    <block name="door" properties="door"/>)";

class WorldTablesTest : public WorldDataTest
{
protected:
    // Types are loaded before the grid is made and before apple is looked up, since both the index
    // and the block ids come from the loaded tables. Cell flags are zeroed because later checks
    // expect exact flags, for example 0 on an untouched cell.
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(kTableResources);
        Blocks(kTableBlocks);
        LoadResourcesAndBlocks();
        world.ClearContents();
        world.Create(8, 8);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                world.GetCell(x, y)->flags = 0;
        apple = world.FindResourceIndex(HashString("apple"));
        // Enough for the longest test, which lays 5 + 12 + 9 = 26 units, so a refusal there comes
        // from the full table and not from empty stock.
        world.GetResource(apple)->SetStockCount(100);
        new QuestsManager();
        new BlocksManager();
    }
    // The two managers go in the reverse order of their creation, and the base fixture is torn
    // down last. The local player index and sent messages are shared between tests, so they are
    // put back as well.
    void TearDown() override
    {
        BlocksManager::ReleaseInstance();
        QuestsManager::ReleaseInstance();
        NetworkHelper::GetSentMessages().clear();
        NetworkHelper::SetLocalPlayerIndex(-1);
        Game::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    int32_t Id(const char* name) { return Block(name).id; }
    // Counts what lies on the cell by asking the world, so it checks the entities themselves and
    // not only the verdicts of PlaceOnTable. The vector is just scratch space for the call.
    int32_t Laid(const CellPos& cell)
    {
        std::vector<DynamicEntity*> pile;
        return static_cast<int32_t>(world.FindDroppedAt(cell, 1, pile).size());
    }
    int32_t apple = -1;
};

// Each table is filled to its capacity and then offered one more unit. The count afterwards shows
// that the refused unit left no entity behind.
TEST_F(WorldTablesTest, TablesHoldByTheirTableValue)
{
    struct Case
    {
        const char* table;
        int32_t capacity;
    };
    const Case cases[] = {{"stool", 5}, {"desk", 12}, {"bench", 9}};
    int32_t x = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        // The tables stand side by side at (1, 2), (2, 2) and (3, 2), so each one has its own
        // pile.
        const CellPos cell{x++, 2};
        world.SetFrontBlock(cell.x, cell.y, Id(c.table), false);
        for (int32_t i = 0; i < c.capacity; ++i)
            EXPECT_TRUE(world.PlaceOnTable(cell, apple));
        EXPECT_FALSE(world.PlaceOnTable(cell, apple));
        EXPECT_EQ(Laid(cell), c.capacity);
    }
    // Not a table, an unknown resource, or nothing in stock: nothing laid.
    world.SetFrontBlock(5, 2, Id("rock"), false);
    EXPECT_FALSE(world.PlaceOnTable(CellPos{5, 2}, apple));
    EXPECT_FALSE(world.PlaceOnTable(CellPos{1, 2}, 99));
    world.SetFrontBlock(6, 2, Id("desk"), false);
    // The desk is new and empty, so only the missing stock can refuse here. This comes last
    // because it takes away the apples for the whole world.
    world.GetResource(apple)->SetStockCount(0);
    EXPECT_FALSE(world.PlaceOnTable(CellPos{6, 2}, apple));
    EXPECT_EQ(Laid(CellPos{6, 2}), 0);
}

TEST_F(WorldTablesTest, LayingTakesOneUnitAndRaisesTheQuestEventOnce)
{
    world.SetFrontBlock(3, 3, Id("desk"), false);
    // An assertion, because the checks below read the last dropped entity, which must be the one
    // laid here.
    ASSERT_TRUE(world.PlaceOnTable(CellPos{3, 3}, apple));
    EXPECT_EQ(world.GetResource(apple)->GetStockCount(), 99);
    const auto& events = QuestsManager::Instance()->GetRaisedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, 4);
    EXPECT_TRUE(events[0].parameters.empty());
    const DynamicEntity* laid = world.GetDroppedEntities().back().Get();
    EXPECT_TRUE(laid->IsOnTable());
    EXPECT_EQ(laid->GetStateValue(), 76);
    // The division happens before the cast, so the expected size is rounded in the same way as a
    // whole-number cell size divided by three.
    const float third = static_cast<float>(world.GetCellSize() / 3);
    EXPECT_EQ(laid->GetSizeRect().GetSize(), vec2f(third, third));
    // It lies on the table, no free drop for the collectors, and stays so through its record.
    EXPECT_EQ(laid->GetRestState(), 1);
    EXPECT_NE(laid->GetCollectState(), 0);
    testsupport::MemoryByteStream saved;
    world.GetDroppedEntities().back()->SaveState(saved);
    // A fresh entity, so a rest state of 1 after loading can only come from the saved record. It
    // is given its world before the record is read.
    Ref<DynamicEntity> loaded(new DynamicEntity());
    loaded->SetWorld(&world);
    testsupport::MemoryByteStream in(saved.Bytes());
    ASSERT_TRUE(loaded->LoadState(in));
    EXPECT_EQ(loaded->GetRestState(), 1);
}

// Six units are one more than a row of five holds, so exactly one lands in the second row.
TEST_F(WorldTablesTest, ThePileHasRowsOfFiveThenFour)
{
    const CellPos cell{2, 4};
    world.SetFrontBlock(cell.x, cell.y, Id("desk"), false);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(world.PlaceOnTable(cell, apple));
    std::vector<DynamicEntity*> pile;
    world.FindDroppedAt(cell, 1, pile);
    ASSERT_EQ(pile.size(), 6u);
    const float s = static_cast<float>(world.GetCellSize());
    // From the last to the first: the last five fill the first row, the first starts the second,
    // 5 units further right and an eighth of a cell higher.
    const vec2f firstRow = pile[5]->GetTransform()->GetPosition();
    // Cell (2, 4) gives x = 5 + 2s and y = 4.5s. With a cell size of 60, for example, that is
    // (125, 270).
    EXPECT_EQ(firstRow, vec2f(5.0f + s * 2.0f, s * 0.5f + s * 4.0f));
    // The fifth place in the row is four steps of a fifth of a cell further right: with a cell
    // size of 60, 125 + 48 = 173.
    EXPECT_FLOAT_EQ(pile[1]->GetTransform()->GetPosition().x, 4.0f * s / 5.0f + 5.0f + s * 2.0f);
    const vec2f secondRow = pile[0]->GetTransform()->GetPosition();
    EXPECT_FLOAT_EQ(secondRow.x, firstRow.x + 5.0f);
    // Higher means a smaller y: with a cell size of 60, the second row starts at (130, 262.5).
    EXPECT_FLOAT_EQ(secondRow.y, firstRow.y - s / 8.0f);
    // Arranging again gives the same places.
    world.ArrangePile(cell);
    EXPECT_EQ(pile[0]->GetTransform()->GetPosition(), secondRow);
}

// The two flags are opposites: opening sets kAlternate and clears kPlayerOrientation, and shutting
// does the reverse.
TEST_F(WorldTablesTest, DoorsOpenAndShutFromEachSideWakingNineCells)
{
    world.SetFrontBlock(3, 3, Id("door"), false);
    world.SetCellFlags(3, 3, CellFlags::kAlternate);
    // The counter keeps running, so only the difference is compared. It is read after the door is
    // placed, which leaves just the wakes of the use itself.
    const int32_t wakes = Water::GetActivationCount();
    world.UseCell(3, 3);
    EXPECT_FALSE(world.TestCellFlags(3, 3, CellFlags::kAlternate));
    EXPECT_TRUE(world.TestCellFlags(3, 3, CellFlags::kPlayerOrientation));
    EXPECT_EQ(Water::GetActivationCount() - wakes, 9);
    world.UseCell(3, 3);
    EXPECT_TRUE(world.TestCellFlags(3, 3, CellFlags::kAlternate));
    EXPECT_FALSE(world.TestCellFlags(3, 3, CellFlags::kPlayerOrientation));
    // A door in the wall layer is used the same way.
    world.SetBackBlock(5, 3, Id("door"));
    // This door starts with neither flag set and still opens, so a door without kAlternate counts
    // as shut.
    world.UseCell(5, 3);
    EXPECT_TRUE(world.TestCellFlags(5, 3, CellFlags::kAlternate));

    // An empty cell with neither trap nor portal changes nothing.
    const int32_t before = Water::GetActivationCount();
    world.UseCell(1, 1);
    EXPECT_EQ(world.GetCellFlags(1, 1), 0);
    EXPECT_EQ(Water::GetActivationCount(), before);
}

TEST_F(WorldTablesTest, TrapAndPortalOnTheSameCellAreBothUsed)
{
    Ref<AnimalTrapEntity> trap(new AnimalTrapEntity());
    trap->SetCellXY(2, 2);
    trap->SetState(AnimalTrapEntity::kClosed);
    StaticPortalEntity portal(vec2i(2, 2));
    // The qualified name calls the base class's SetState directly, so the starting state is set
    // without going through an override in the portal.
    portal.StateEntity::SetState(StaticPortalEntity::kOffIdle);
    // The portal records who used it, so the index must be set before the use for the check of
    // GetLastUser to find 3.
    NetworkHelper::SetLocalPlayerIndex(3);
    world.UseCell(2, 2);
    // Finding a trap doesn't end the use: the same call also switches on the portal.
    EXPECT_TRUE(trap->IsState(AnimalTrapEntity::kOpening)) << "the closed trap at the cell opens";
    EXPECT_TRUE(portal.IsState(StaticPortalEntity::kOn));
    EXPECT_EQ(portal.GetLastUser(), 3);
    // Another cell leaves both alone.
    trap->SetState(AnimalTrapEntity::kClosed);
    world.UseCell(1, 1);
    EXPECT_TRUE(trap->IsClosed());
    EXPECT_TRUE(portal.IsState(StaticPortalEntity::kOn));
    // Outside the grid nothing is asked.
    world.UseCell(-1, 2);
    EXPECT_TRUE(trap->IsClosed());
}

TEST_F(WorldTablesTest, CrasherModeDestroysBlocksButOnlyTogglesDoors)
{
    Game::Instance()->SetCrasherMode(true);
    world.SetFrontBlock(3, 3, Id("door"), false);
    world.UseCell(3, 3);
    EXPECT_EQ(world.GetFrontBlockIndex(3, 3), Id("door"));
    // The door had no flags, so finding kAlternate now shows it was toggled as in normal play,
    // with its block still in place.
    EXPECT_TRUE(world.TestCellFlags(3, 3, CellFlags::kAlternate));

    world.SetFrontBlock(4, 4, Id("rock"), false);
    // Put on the cell beforehand, otherwise the check that they are gone would pass on a cell that
    // never had them.
    world.SetCellFlags(4, 4, CellFlags::kJob | CellFlags::kOrdered | CellFlags::kMarked);
    world.UseCell(4, 4);
    EXPECT_EQ(world.GetFrontBlockIndex(4, 4), -1);
    EXPECT_FALSE(world.TestCellFlags(4, 4, CellFlags::kJob | CellFlags::kOrdered | CellFlags::kMarked));
    // A single entry after two uses: the destroyed rock is recorded with its cell, and the toggled
    // door is not.
    ASSERT_EQ(world.GetCrasherCells().size(), 1u);
    EXPECT_EQ(world.GetCrasherCells()[0], (std::array<int32_t, 3>{4, 4, 0}));

    // Also where the running game refuses the use (a networked cell of another player).
    Game::Instance()->SetNetworkMode(2);
    NetworkHelper::SetLocalPlayerIndex(2);
    world.SetFrontBlock(5, 5, Id("rock"), false);
    world.SetCellPlayer(5, 5, 1);
    world.SetFrontBlock(6, 5, Id("door"), false);
    world.SetCellPlayer(6, 5, 1);
    world.UseCell(6, 5);
    EXPECT_FALSE(world.TestCellFlags(6, 5, CellFlags::kAlternate));
    world.UseCell(5, 5);
    EXPECT_EQ(world.GetFrontBlockIndex(5, 5), -1);
    Game::Instance()->SetNetworkMode(0);
}

// The update at night comes first to show that updating alone doesn't end the portal. By day a
// single update is enough, and it only marks the portal for removal.
TEST_F(WorldTablesTest, AHellPortalGoesAtTheFirstSecondOfDay)
{
    Ref<HellPortalEntity> portal(new HellPortalEntity());
    world.SetDayPhase(World::kPhaseNight);
    portal->UpdateOnceASecond(1.0f);
    EXPECT_FALSE(portal->IsRemoveMarked());
    world.SetDayPhase(World::kPhaseDay);
    portal->UpdateOnceASecond(1.0f);
    EXPECT_TRUE(portal->IsRemoveMarked());
}

// A tween that counts its updates.
class CountingTween : public AnimationBase
{
public:
    // Sums the time instead of counting calls, so a skipped update and a doubled one both show in
    // the total.
    void Update(float dt) override { elapsed += dt; }
    void Start() override {}
    // Never finished, and with a duration far beyond the half second played, so the entity has no
    // reason to stop advancing it during the test.
    bool IsFinished() const override { return false; }
    float GetDuration() const override { return 10.0f; }
    float elapsed = 0.0f;
};

// Two updates of 0.25 must add up to 0.5. A tween advanced twice per update would reach 1.0. The
// test keeps its own reference so it can read the tween after handing it over.
TEST_F(WorldTablesTest, AnAnimatedEntityAdvancesItsOwnTweens)
{
    Ref<AnimatedItemEntity> entity(new AnimatedItemEntity());
    Ref<CountingTween> tween(new CountingTween());
    entity->AddAnimation(tween.Get());
    entity->Update(0.25f);
    entity->Update(0.25f);
    EXPECT_FLOAT_EQ(tween->elapsed, 0.5f);
}
} // namespace
