// A herd and a dwarf share the frame's path search steps: penned sheep whose roaming walks find no
// way plan again in every frame and are updated before the dwarf, as the game updates the
// creatures before the colony; the dwarf's searches still take their steps.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/races/Sheep.h"
#include "core/Config.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
class HerdSearchTurnsTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        Resources(R"(<resource name="meat"/><resource name="wool"/>)");
        LoadResourcesAndBlocks();
        WorldClock = 0.0f;
        Config::Instance()->workerruntotaltimelimit = 1000;
        Config::Instance()->pathcalccount = 4;
        Config::Instance()->pathcalciterations = 2000;
        new GameObjectManager();
        dir.Write(
            "data/creatures.xml",
            R"(<creatures><creature name="ewe"><params><ai value="sheep"/><healt value="12"/></params></creature></creatures>)");
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        PathSearchBudget::Reset();
        PathSearchBudget::Reset();
    }
    void TearDown() override
    {
        dwarves.clear();
        AIManager::ReleaseInstance();
        MonstersManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        Config::ReleaseInstance();
        WorldClock = 0.0f;
        PathSearchBudget::Reset();
        PathSearchBudget::Reset();
        GridTableTest::TearDown();
    }

    Sheep* PennedSheep(int32_t x, int32_t y)
    {
        auto* sheep = dynamic_cast<Sheep*>(
            MonstersManager::Instance()->CreateCreature(String("ewe"), vec2i(x, y), true, nullptr));
        if (!sheep)
            return nullptr;
        sheep->SetCell(x, y);
        sheep->SetMode(Sheep::kModeRoam);
        return sheep;
    }
    Worker& Dwarf(int32_t x, int32_t y)
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetGravity(false);
        dwarf.SetCell(x, y);
        AIManager::Instance()->AddWorker(&dwarf);
        return dwarf;
    }

    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(HerdSearchTurnsTest, ADwarfOrderedToWalkGetsItsSearchesBesidePennedSheepUpdatedFirst)
{
    // Two rows of sheep, each in a cell closed on every side: a penned sheep asks for a search
    // every other frame, and the herd asks for more than twice the steps a frame has. The dwarf
    // stands on the floor below and is sent across the room.
    const std::string pens = "d.d.d.d.d.d.d.d.d.d.d.d.ddddddd";
    const std::string rock(pens.size(), 'd');
    const std::string air(pens.size(), '.');
    Paint({rock, pens, rock, pens, rock, air, air, std::string(pens.size(), '#')});
    std::vector<Sheep*> herd;
    for (int32_t y : {1, 3})
        for (int32_t x = 1; x <= 23; x += 2)
        {
            Sheep* sheep = PennedSheep(x, y);
            ASSERT_NE(sheep, nullptr);
            herd.push_back(sheep);
        }
    ASSERT_GT(static_cast<int32_t>(herd.size()), 4 * (PathSearchBudget::GetSearchCap() + 1));
    Worker& dwarf = Dwarf(2, 6);
    dwarf.SetClickTarget(CellPos{26, 6});
    // Frames of a sixtieth of a second, the herd first, as the game updates it before the colony.
    int frame = 0;
    int herdStepsMost = 0;
    for (; frame < 120 && dwarf.GetState() != AI::kStateWalking; ++frame)
    {
        PathSearchBudget::Reset();
        for (Sheep* sheep : herd)
            sheep->Update(1.0f / 60.0f);
        herdStepsMost = std::max(herdStepsMost, PathSearchBudget::GetSearchesThisFrame());
        dwarf.Update(1.0f / 60.0f);
        EXPECT_LE(PathSearchBudget::GetSearchesThisFrame(), PathSearchBudget::GetSearchCap() + 1);
    }
    EXPECT_EQ(dwarf.GetState(), AI::kStateWalking) << "the dwarf's searches did not end in " << frame << " frames";
    EXPECT_EQ(herdStepsMost, PathSearchBudget::GetSearchCap() + 1) << "the herd alone takes every step of a frame";
    // The walk leads to the target; it may end beside it.
    ASSERT_FALSE(dwarf.GetPath()->GetPoints().empty());
    const vec2i end = dwarf.GetPath()->GetPoints().back()->Cell();
    EXPECT_EQ(end.y, 6);
    EXPECT_LE(std::abs(end.x - 26), 2);
}
