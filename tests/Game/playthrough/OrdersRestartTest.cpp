// The player's orders survive a restart of the program: a first run on the shipped content gives
// dig orders beside its first dwarf (front blocks, walls) and a build order, lets the dwarves take
// some of them, notes the job list and saves; a second run, a new process on the same user
// folder, loads that save through its loading sequence and notes the job list again, as the start
// menu shows it: the same jobs in the same order, with their cells, kinds, blocks, resources,
// dwarves and the marks of their cells; each dwarf's cell, the stock of every resource and each
// creature's kind and cell come back as well.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace ordersrestart
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 9001;
// The first run saves once a dwarf has taken one of its orders, or this many frames after them.
constexpr int kFramesBeforeSave = 600;
constexpr int kFrontCells = 4;

std::string BlockName(const World& world, int32_t index)
{
    const BlockType* type = world.GetBlockType(index);
    return type ? std::string(type->name.Text().c_str()) : "-";
}

// The job list in its order, each job with its kind, cell, layer, the names of the block it
// removes and the resource it places, its dwarf, its state and the marks of its cell; then each
// dwarf with its cell and the job it carries; then the stock of each resource that has some, and
// each creature's kind and cell in a sorted list (the registry's order is not kept by a save).
std::vector<std::string> Orders()
{
    const World& world = *CurrentWorld;
    const AIManager& jobs = *AIManager::Instance();
    const auto& workers = jobs.GetWorkers();
    const auto indexOf = [&workers](const Worker* worker) {
        const auto it = std::find(workers.begin(), workers.end(), worker);
        return it == workers.end() ? -1 : static_cast<int>(it - workers.begin());
    };
    std::vector<std::string> lines;
    for (const Ref<CharTask>& ref : jobs.GetTasks())
    {
        const CharTask& job = *ref;
        const VoduvResource* placed = world.GetResource(job.placeResource);
        std::ostringstream text;
        text << "job type " << job.type << " at " << job.cell.x << ',' << job.cell.y << " layer " << job.layer
             << " removes " << BlockName(world, job.removeBlock) << " places "
             << (placed ? placed->name.Text().c_str() : "-") << " dwarf " << indexOf(job.worker) << " active "
             << int(job.active) << " keep " << int(job.keepMarker) << " cell flags "
             << world.GetCellFlags(job.cell.x, job.cell.y) << " extra "
             << int(world.GetCellExtraFlags(job.cell.x, job.cell.y));
        lines.push_back(text.str());
    }
    for (size_t i = 0; i < workers.size(); ++i)
    {
        const CharTask* task = workers[i]->GetTask();
        std::ostringstream text;
        const vec2i at = workers[i]->GetOccupiedCell();
        text << "dwarf " << i << " at " << at.x << ',' << at.y << " carries ";
        if (task && std::any_of(jobs.GetTasks().begin(), jobs.GetTasks().end(),
                                [task](const Ref<CharTask>& listed) { return listed.Get() == task; }))
            text << "the job at " << task->cell.x << ',' << task->cell.y;
        else
            text << (task ? "a job of its own" : "no job");
        lines.push_back(text.str());
    }
    const auto& resources = world.GetResources();
    for (size_t i = 0; i < resources.size(); ++i)
        if (const int32_t count = world.GetStockCount(static_cast<int32_t>(i)); count != 0)
            lines.push_back("stock " + std::string(resources[i].name.Text().c_str()) + " " + std::to_string(count));
    // The monsters are left out: the start menu of a continued game drops them, and a generated
    // pyramid's spawner makes its guardians at its first tick, which may come after the save.
    std::vector<std::string> creatures;
    if (const MonstersManager* registry = MonstersManager::Instance())
        for (const Creature* creature : registry->GetCreatures())
        {
            if (creature->IsType(MonstersManager::kCategoryMonster))
                continue;
            const vec2i at = creature->GetOccupiedCell();
            creatures.push_back("creature " + std::string(creature->GetCreatureName().Text().c_str()) + " at " +
                                std::to_string(at.x) + ',' + std::to_string(at.y));
        }
    std::sort(creatures.begin(), creatures.end());
    lines.insert(lines.end(), creatures.begin(), creatures.end());
    return lines;
}

// The first run orders and saves; the second notes what its loading sequence brought back.
class OrdersApp : public playsupport::SeededApp
{
public:
    explicit OrdersApp(int phase) : SeededApp(kSeed), m_phase(phase)
    {
        // The second run looks at the start menu the loading sequence opened.
        SetAnswersStartMenu(phase != 2);
    }

private:
    void Play(Game& game) override
    {
        if (m_phase == 2)
        {
            // The frame that ended loading opened the start menu over the loaded world.
            lines = Orders();
            End(game.GetScreenState() == Game::kScreenStartDialog ? "start menu" : "no start menu");
            return;
        }
        if (!m_ordered)
        {
            if (AIManager::Instance()->CountLivingWorkers() > 0)
                m_ordered = GiveOrders();
            return;
        }
        if (++m_frames < kFramesBeforeSave && !AJobIsTaken())
            return;
        lines = Orders();
        lines.insert(lines.begin(), m_note);
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    // Dig orders on the first front blocks below and beside the first dwarf, wall dig orders on
    // the first walls deeper down, and a build order of dirt (one given to the stock for it) on
    // an open cell beside the dwarf.
    bool GiveOrders()
    {
        World& world = *CurrentWorld;
        AIManager& jobs = *AIManager::Instance();
        const Worker* first = jobs.GetWorkers().front();
        const vec2i at = first->GetOccupiedCell();
        int fronts = 0;
        int walls = 0;
        for (int32_t dy = 1; dy <= 8; ++dy)
            for (int32_t dx = -6; dx <= 6; ++dx)
            {
                const CellPos cell{at.x + dx, at.y + dy};
                if (!world.IsInside(cell) || jobs.FindTask(cell, CharTask::kOrderMask))
                    continue;
                if (fronts < kFrontCells && world.GetFrontBlockIndex(cell.x, cell.y) >= 0)
                    fronts += jobs.AddDigTask(cell) ? 1 : 0;
                else if (walls < 2 && dy >= 4 && world.GetBackBlock(cell.x, cell.y))
                    walls += jobs.AddDigWallTask(cell) ? 1 : 0;
            }
        int builds = 0;
        const int32_t dirt = world.FindResourceIndex(HashString("dirt"));
        world.ChangeResourceStock(dirt, 1, false);
        for (int32_t dx : {-2, 2, -3, 3})
        {
            const CellPos cell{at.x + dx, at.y - 1};
            if (builds == 0 && world.IsInside(cell) && world.GetFrontBlockIndex(cell.x, cell.y) < 0 &&
                !jobs.FindTask(cell, CharTask::kOrderMask))
            {
                jobs.OrderBuild(cell.x, cell.y, dirt);
                builds = static_cast<int>(jobs.BuildTasksAt(cell).size());
            }
        }
        m_note = "ordered " + std::to_string(fronts) + " fronts " + std::to_string(walls) + " walls " +
                 std::to_string(builds) + " builds";
        return true;
    }

    // True while a dwarf carries a job of the list.
    static bool AJobIsTaken()
    {
        const AIManager& jobs = *AIManager::Instance();
        for (const Worker* worker : jobs.GetWorkers())
            for (const Ref<CharTask>& listed : jobs.GetTasks())
                if (worker->GetTask() == listed.Get())
                    return true;
        return false;
    }

    int m_phase;
    bool m_ordered = false;
    int m_frames = 0;
    std::string m_note;
};

// The lines of one run in a child process on the user folder home.
std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("orders" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<OrdersApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(OrdersRestart, TheJobListComesBackWithItsCellsKindsDwarvesAndMarksAfterARestart)
{
    testsupport::TempDir home;
    std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.back(), "saved");
    ASSERT_TRUE(first.front().starts_with("ordered ")) << "the orders were given";
    EXPECT_NE(first.front().find(" 1 builds"), std::string::npos);
    const auto jobCount =
        std::count_if(first.begin(), first.end(), [](const std::string& line) { return line.starts_with("job "); });
    EXPECT_GE(jobCount, 5) << "the orders wait in the job list";
    const bool taken = std::any_of(first.begin(), first.end(), [](const std::string& line) {
        return line.find("carries the job") != std::string::npos;
    });
    EXPECT_TRUE(taken) << "a dwarf works on one of them";
    EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](const std::string& line) {
        return line.starts_with("stock dirt ");
    })) << "the stock is noted";
    EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](const std::string& line) {
        return line.starts_with("creature ");
    })) << "the level's animals are noted";

    std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.back(), "start menu");
    // The noted lines without the first run's order line and each run's closing word.
    first.erase(first.begin());
    first.pop_back();
    second.pop_back();
    EXPECT_EQ(second, first);
}
} // namespace ordersrestart
