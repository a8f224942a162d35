// The deposit search: only hidden resource blocks of the sought resource count, cells join the
// first cluster near enough, the result comes once and the scanner then goes.
#include "Source/Game/buildings/MiningScannerBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
class MiningScannerTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="ore"/><resource name="gem"/>)");
        Blocks(R"(
            <block name="orevein" resource="ore" properties="resource"/>
            <block name="gemvein" resource="gem" properties="resource"/>
            <block name="loose" resource="ore"/>
            <block name="rock"/>)");
        LoadResourcesAndBlocks();
        ore = world.FindResourceIndex(HashString("ore"));
    }
    void TearDown() override
    {
        object.reset();
        WorldDataTest::TearDown();
    }

    void Put(int32_t x, int32_t y, const char* block, bool hidden = true)
    {
        WorldCell* cell = world.GetCell(x, y);
        cell->front = static_cast<int16_t>(Block(block).id);
        if (!hidden)
            cell->flags = 0;
    }
    // A scanner for ore on a new object of the world, with the configuration text when given.
    MiningScannerBehaviour* Scanner(const char* config = nullptr)
    {
        object = std::make_unique<GameObject>(true, false);
        object->SetWorld(&world);
        auto* scanner = new MiningScannerBehaviour(ore);
        if (config)
            scanner->SetConfigText(config);
        object->AddComponent(scanner);
        scanner->AddResultCallback([this](const std::vector<CellPos>& centres) {
            ++reports;
            found = centres;
        });
        scanner->LoadConfig();
        scanner->Awake();
        return scanner;
    }
    // Updates until the scanner reports (or a limit passes); the number of updates it took.
    int32_t RunToEnd(MiningScannerBehaviour* scanner)
    {
        int32_t updates = 0;
        while (!scanner->IsDestroyPending() && updates < 100000)
        {
            scanner->Update(0.016f);
            ++updates;
        }
        return updates;
    }

    int32_t ore = -1;
    std::unique_ptr<GameObject> object;
    int32_t reports = 0;
    std::vector<CellPos> found;
};

TEST_F(MiningScannerTest, OnlyHiddenResourceBlocksOfTheSoughtResourceCount)
{
    world.Create(40, 40);
    Put(5, 5, "orevein");
    Put(30, 5, "orevein", false); // revealed: the player knows it already
    Put(5, 30, "gemvein");        // another resource
    Put(30, 30, "loose");         // yields ore, but is no resource block
    Put(20, 20, "rock");
    MiningScannerBehaviour* scanner = Scanner();
    RunToEnd(scanner);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(found, (std::vector<CellPos>{{5, 5}}));
}

TEST_F(MiningScannerTest, NearCellsMergeIntoOneCentreByTheRadius)
{
    struct Case
    {
        const char* what;
        const char* config;
        std::vector<CellPos> centres;
    };
    // Deposit A: three cells around (10, 10); deposit B: two cells 15 cells to the right.
    const Case cases[] = {
        {"default radius 10 keeps them apart", nullptr, {{10, 10}, {25, 10}}},
        {"radius 0 is the default", "<c><radius value=\"0\"/></c>", {{10, 10}, {25, 10}}},
        // Row by row: (10,10) (11,10) (25,10) (26,10) join one after another, then (10,11); the
        // centre is the integer mean of the five: (82 / 5, 51 / 5).
        {"radius 20 merges them, weighted by cell count", "<c><radius value=\"20\"/></c>", {{16, 10}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.Create(40, 20);
        for (CellPos p : {CellPos{10, 10}, CellPos{11, 10}, CellPos{10, 11}, CellPos{25, 10}, CellPos{26, 10}})
            Put(p.x, p.y, "orevein");
        reports = 0;
        RunToEnd(Scanner(c.config));
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(found, c.centres);
    }
}

TEST_F(MiningScannerTest, AWorldWithoutTheResourceReportsAnEmptyListAndTheScannerGoes)
{
    world.Create(30, 30);
    Put(3, 3, "gemvein");
    found = {{1, 1}};
    MiningScannerBehaviour* scanner = Scanner();
    const int32_t updates = RunToEnd(scanner);
    EXPECT_TRUE(scanner->IsDestroyPending());
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(found.empty());
    // 900 cells at 201 a frame: the last slice reports in the same update.
    EXPECT_EQ(updates, 5);
    // Further updates report nothing again.
    scanner->Update(0.016f);
    EXPECT_EQ(reports, 1);
}

TEST_F(MiningScannerTest, EveryCallbackGetsItsOwnCopyInOrder)
{
    world.Create(10, 10);
    Put(4, 4, "orevein");
    MiningScannerBehaviour* scanner = Scanner();
    std::vector<int> order;
    scanner->AddResultCallback([&](const std::vector<CellPos>& centres) {
        order.push_back(2);
        const_cast<std::vector<CellPos>&>(centres).clear();
    });
    scanner->AddResultCallback([&](const std::vector<CellPos>& centres) {
        order.push_back(3);
        EXPECT_EQ(centres.size(), 1u) << "a callback that emptied its copy leaves the next one's whole";
    });
    RunToEnd(scanner);
    EXPECT_EQ(order, (std::vector<int>{2, 3}));
    EXPECT_EQ(reports, 1);
}

TEST_F(MiningScannerTest, AFullSizeWorldTakes1244Updates)
{
    world.Create(500, 500);
    Put(499, 499, "orevein");
    MiningScannerBehaviour* scanner = Scanner();
    EXPECT_EQ(RunToEnd(scanner), 1244);
    EXPECT_EQ(found, (std::vector<CellPos>{{499, 499}}));
}

TEST_F(MiningScannerTest, WithoutAWorldNothingIsScanned)
{
    world.Create(10, 10);
    MiningScannerBehaviour* scanner = Scanner();
    object->SetWorld(nullptr);
    scanner->Update(0.016f);
    EXPECT_EQ(scanner->GetScanPosition(), -1);
    EXPECT_FALSE(scanner->IsDestroyPending());
}
} // namespace
