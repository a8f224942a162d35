// The digging-worm spawner: the colony level it waits for, the depth, distances and cells it
// accepts, its population cap, the period after a spawn and its record.
#include "Source/Game/races/DigWormSpawner.h"
#include "Source/Game/buildings/CrashVisitHistory.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/races/DigWorm.h"
#include "Source/Game/world/WorldCell.h"
#include "tests/Game/creatures/MobTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>

using namespace mobtest;
using testsupport::MemoryByteStream;

namespace
{
const char* kSpawnDefinitions = R"(
    <creature name="worm_dig"><params><ai value="DigWorm"/><healt value="100"/><base_length value="2"/>
        <habitat_radius value="10"/></params></creature>)";

class DigWormSpawnerTest : public MobWorldTest
{
protected:
    void SetUp() override
    {
        MobWorldTest::SetUp();
        // 100 by 100 cells: the horizon is row 50, spawn rows lie from 65 (depth 15) to 80.
        Paint(std::vector<std::string>(100, std::string(100, '.')));
        world.SetStartCell(CellPos{50, 50});
        world.SetHorizonRow(50);
        Creatures(kSpawnDefinitions);
        MonstersManager::Instance();
        m_levels = new CharLevels();
        m_history = new CrashVisitHistory();
        m_holder = new GameObject(String("spawner"), true, true);
        m_spawner = new DigWormSpawner();
        m_holder->AddComponent(m_spawner);
        Step(0.0f);
    }
    void TearDown() override
    {
        delete m_history;
        delete m_levels;
        MobWorldTest::TearDown();
    }
    void Dig(const vec2i& cell) { m_history->RecordCrash(world, CellPos{cell.x, cell.y}); }
    // Lets the 30-second task run once.
    void Tick() { Step(30.0f); }

    CharLevels* m_levels = nullptr;
    CrashVisitHistory* m_history = nullptr;
    GameObject* m_holder = nullptr;
    DigWormSpawner* m_spawner = nullptr;
};
} // namespace

TEST_F(DigWormSpawnerTest, DefaultsStandForMissingValues)
{
    EXPECT_EQ(m_spawner->GetSpawnPeriod(), 5);
    EXPECT_EQ(m_spawner->GetRequiredLevel(), 6);
    EXPECT_EQ(m_spawner->GetNeighbourDistance(), 40);
    EXPECT_EQ(m_spawner->GetWarehouseDistance(), 30);
    EXPECT_EQ(m_spawner->GetMaxPopulation(), 3);
    EXPECT_EQ(m_spawner->GetDepth(), 15);
}

TEST_F(DigWormSpawnerTest, WormsComeOnlyOnceTheColonyReachesTheLevel)
{
    const vec2i cell(90, 70);
    ASSERT_TRUE(m_spawner->IsSpawnCell(cell));
    Dig(cell);
    ASSERT_EQ(m_history->GetEntries().size(), 1u);
    EXPECT_EQ(world.IndexToCell(m_history->GetEntries()[0].index), (CellPos{cell.x, cell.y}));
    m_levels->SetLevel(5);
    for (int i = 0; i < 4; ++i)
        Tick();
    EXPECT_TRUE(DigWorm::GetLiveWorms().empty());
    EXPECT_FALSE(m_spawner->IsLevelReached());
    m_levels->SetLevel(6);
    Tick();
    Step(0.0f);
    ASSERT_EQ(DigWorm::GetLiveWorms().size(), 1u);
    EXPECT_EQ(DigWorm::GetLiveWorms()[0]->GetHomeCell(), cell);
    // The next spawn waits the period: five days of 600 s (400 + 100 + 2 × 50), counted down by
    // the rest of the frame.
    EXPECT_FLOAT_EQ(m_spawner->GetTimer(), 3000.0f - 30.0f);
}

TEST_F(DigWormSpawnerTest, CellsAreTestedForDepthDistanceAndContent)
{
    // The start cell is (50, 50), the horizon row 50.
    struct Case
    {
        const char* what;
        vec2i cell;
        bool accepted;
    };
    const Case cases[] = {
        {"14 rows below the horizon", vec2i(90, 64), false},
        {"15 rows below the horizon", vec2i(90, 65), true},
        {"at 0.8 of the height", vec2i(90, 80), true},
        {"below 0.8 of the height", vec2i(90, 81), false},
        {"exactly 30 cells from the start", vec2i(68, 74), true},
        {"less than 30 cells from the start", vec2i(68, 73), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_spawner->IsSpawnCell(c.cell), c.accepted) << c.what;
    // A front block or the no-spawn flag refuses a cell that would pass.
    const vec2i open(90, 70);
    ASSERT_TRUE(m_spawner->IsSpawnCell(open));
    world.GetCell(open.x, open.y)->front = Index("dirt");
    EXPECT_FALSE(m_spawner->IsSpawnCell(open));
    world.GetCell(open.x, open.y)->front = -1;
    world.GetCell(open.x, open.y)->flags |= DigWormSpawner::kNoSpawnCellFlag;
    EXPECT_FALSE(m_spawner->IsSpawnCell(open));
}

TEST_F(DigWormSpawnerTest, ATotemKeepsWormsAwayCloserThanTheWarehouseDistanceOnly)
{
    dir.Write("data/items.xml", R"(<items><item name="stone_totem" size="1" properties="totem"/>
        <item name="stone_post" size="1" properties="decor"/></items>)");
    world.LoadItems(String("data/items.xml"));
    const vec2i open(90, 70);
    ASSERT_TRUE(m_spawner->IsSpawnCell(open));
    struct Case
    {
        const char* item;
        vec2i cell;
        bool accepted;
        const char* what;
    };
    const Case cases[] = {
        {"stone_totem", vec2i(60, 70), true, "a totem exactly 30 cells away"},
        {"stone_post", vec2i(70, 70), true, "something else 20 cells away"},
        {"stone_totem", vec2i(66, 52), true, "a totem 30 cells away along a slant (24, 18)"},
        {"stone_totem", vec2i(61, 70), false, "a totem 29 cells away"},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(world.CreateItemEntity(world.FindItem(HashString(c.item)), CellPos{c.cell.x, c.cell.y}, nullptr, -1),
                  nullptr)
            << c.what;
        EXPECT_EQ(m_spawner->IsSpawnCell(open), c.accepted) << c.what;
    }
}

TEST_F(DigWormSpawnerTest, WormsKeepTheirDistanceAndTheirNumber)
{
    // The start far above, so that only the worm's distance counts.
    world.SetStartCell(CellPos{50, 0});
    m_levels->SetLevel(6);
    Dig(vec2i(10, 70));
    Tick();
    ASSERT_EQ(DigWorm::GetLiveWorms().size(), 1u);
    const vec2i at = DigWorm::GetLiveWorms()[0]->GetTransform()->GetCell();
    // Within 40 cells of the worm: refused; at exactly 40: accepted.
    EXPECT_FALSE(m_spawner->IsSpawnCell(vec2i(at.x + 39, at.y)));
    EXPECT_TRUE(m_spawner->IsSpawnCell(vec2i(at.x + 40, at.y)));

    // With the population full, an attempt only waits 60 s.
    m_spawner->SetTimer(0.0f);
    for (int i = 0; i < 2; ++i)
        new DigWorm();
    Dig(vec2i(90, 70));
    Tick();
    EXPECT_EQ(DigWorm::GetLiveWorms().size(), 3u);
    EXPECT_FLOAT_EQ(m_spawner->GetTimer(), 60.0f - 30.0f);
}

TEST_F(DigWormSpawnerTest, AnAttemptWithoutAPlaceWaitsAMinute)
{
    m_levels->SetLevel(6);
    Dig(vec2i(50, 60));
    Tick();
    EXPECT_TRUE(DigWorm::GetLiveWorms().empty());
    // Set at the attempt, then counted down by the rest of the frame.
    EXPECT_FLOAT_EQ(m_spawner->GetTimer(), 30.0f);
}

TEST_F(DigWormSpawnerTest, TheRecordIsTheTimer)
{
    m_spawner->SetTimer(123.5f);
    MemoryByteStream out;
    m_spawner->SaveState(out);
    EXPECT_EQ(out.Bytes().size(), 4u);
    DigWormSpawner again;
    MemoryByteStream in(out.Bytes());
    ASSERT_TRUE(again.LoadState(in));
    EXPECT_FLOAT_EQ(again.GetTimer(), 123.5f);
    std::vector<uint8_t> shortBytes(out.Bytes().begin(), out.Bytes().begin() + 3);
    MemoryByteStream shortIn(shortBytes);
    EXPECT_FALSE(again.LoadState(shortIn));
}
