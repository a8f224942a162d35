// A play-through of the whole game: the real engine (headless: SDL's dummy drivers), the real
// application object on the shipped content (main.pak of the build folder), a scratch user folder,
// a fixed random seed and fixed frame steps. The first run starts a new world, orders a small area
// dug next to the dwarves and plays until the drops are carried home, then lays food on a table
// beside a dwarf it makes hungry, lets it eat and saves; the second run starts the game again,
// which loads that save. Each run is a process of its own (the engine is made once per process);
// a run writes what it saw to a report file that the test reads.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/app/QuarrymootApp.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/world/World.h"
#include "Tarnex/src/IEngine.h"
#include "Tarnex/src/LinuxEngine.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
constexpr uint32_t kSeed = 20261216;
constexpr float kStep = 0.05f;
// The loading sequence must end within this many frames.
constexpr int kLoadingFrameLimit = 3000;
// Game minutes the first run plays at most after its order.
constexpr float kPlaySeconds = 240.0f;
constexpr int kDigCells = 4;
// The skill that digging dirt, stone and sand grows.
constexpr int32_t kMinerSkill = 204;

using Report = std::map<std::string, long long>;

int32_t StockTotal(const World& world)
{
    int32_t total = 0;
    for (const VoduvResource& resource : world.GetResources())
        total += resource.GetStockCount();
    return total;
}

double SkillTotal(const AIManager& jobs)
{
    double total = 0.0;
    for (const Worker* worker : jobs.GetWorkers())
        for (const SkillEntry& entry : worker->GetSkills().GetEntries())
            total += entry.value.Get();
    return total;
}

// The "miner" values of the dwarves that hold the skill.
double MinerTotal(const AIManager& jobs)
{
    double total = 0.0;
    for (const Worker* worker : jobs.GetWorkers())
        if (const SkillEntry* entry = worker->GetSkills().FindByFlag(kMinerSkill))
            total += entry->value.Get();
    return total;
}

// The application of one run: the fixed seed once the game exists, fixed frame steps, and the
// run's script once the loading sequence has ended; the run ends when the script says so or at
// the frame limit.
class PlayApp : public QuarrymootApp
{
public:
    explicit PlayApp(int phase) : m_phase(phase) {}

    void Init() override
    {
        QuarrymootApp::Init();
        Random::Seed(kSeed);
        std::srand(kSeed);
    }

    void Update(float) override
    {
        QuarrymootApp::Update(kStep);
        Game* game = GetGame();
        if (m_ended || !game)
            return;
        if (game->IsLoading() || !CurrentWorld || !AIManager::InstanceIfExists())
        {
            if (++m_loadingFrames > kLoadingFrameLimit)
                End("loading_timed_out", 1);
            return;
        }
        if (m_phase == 1 ? PlayFirstRun(*game) : CheckSecondRun())
            End("ended", 1);
    }

    Report report;

private:
    void End(const char* key, long long value)
    {
        report[key] = value;
        m_ended = true;
        if (IEngine* engine = engGetEngine())
            engine->RequestShutdown();
    }

    void Snapshot(const char* prefix)
    {
        World& world = *CurrentWorld;
        AIManager& jobs = *AIManager::Instance();
        const std::string p(prefix);
        report[p + "_dwarves"] = jobs.CountLivingWorkers();
        report[p + "_jobs"] = static_cast<long long>(jobs.GetTasks().size());
        report[p + "_stock"] = StockTotal(world);
        report[p + "_skills_x100"] = static_cast<long long>(SkillTotal(jobs) * 100.0);
        report[p + "_miner_x100"] = static_cast<long long>(MinerTotal(jobs) * 100.0);
        const MonstersManager* creatures = MonstersManager::InstanceIfExists();
        report[p + "_creatures"] = creatures ? static_cast<long long>(creatures->GetCreatures().size()) : -1;
    }

    // Orders up to kDigCells blocks dug: the first cells with a front block beside and below the
    // first dwarf, within a few cells. The first dwarf reads a miner's skill book first (the
    // character panel's way of adding a skill), so that the digging has a skill to grow whatever
    // profession the dwarf was given.
    void OrderDigging()
    {
        World& world = *CurrentWorld;
        AIManager& jobs = *AIManager::Instance();
        Worker* first = jobs.GetWorkers().empty() ? nullptr : jobs.GetWorkers().front();
        if (!first)
            return;
        report["miner_book_read"] = first->GetSkills().AddOrImproveByFlag(kMinerSkill, 10.0f) ? 1 : 0;
        Snapshot("ordered");
        const vec2i at = first->GetOccupiedCell();
        for (int32_t dy = 1; dy <= 3 && static_cast<int32_t>(m_dug.size()) < kDigCells; ++dy)
            for (int32_t dx = 1; dx <= 4 && static_cast<int32_t>(m_dug.size()) < kDigCells; ++dx)
            {
                const CellPos cell{at.x + dx, at.y + dy - 1};
                if (!world.IsInside(cell) || world.GetFrontBlockIndex(cell.x, cell.y) < 0)
                    continue;
                if (jobs.AddDigTask(cell))
                    m_dug.push_back(cell);
            }
        report["ordered"] = static_cast<long long>(m_dug.size());
    }

    // A table left of the first dwarf as it arrives (the dig orders lie to its right).
    void PlaceTable()
    {
        World& world = *CurrentWorld;
        const Worker* first = AIManager::Instance()->GetWorkers().front();
        const int32_t table = world.FindBlockTypeIndex(HashString("table"));
        const vec2i at = first->GetOccupiedCell();
        for (int32_t dx = -1; dx >= -4 && table >= 0; --dx)
        {
            const CellPos cell{at.x + dx, at.y};
            if (!world.IsInside(cell) || world.GetFrontBlockIndex(cell.x, cell.y) >= 0 ||
                world.GetFrontBlockIndex(cell.x, cell.y + 1) < 0)
                continue;
            world.SetFrontBlockWithInstance(cell.x, cell.y, table, false);
            m_table = cell;
            report["table_placed"] = 1;
            return;
        }
    }

    // A mushroom on the table and the first dwarf made hungry: it eats once it is idle. The stock
    // is left as it was.
    void LayFoodForAHungryDwarf()
    {
        World& world = *CurrentWorld;
        Worker* first = AIManager::Instance()->GetWorkers().front();
        const int32_t food = world.FindResourceIndex(HashString("mushroom"));
        if (m_table.x < 0 || food < 0)
            return;
        world.ChangeResourceStock(food, 1, false);
        if (!world.PlaceOnTable(m_table, food))
        {
            world.ChangeResourceStock(food, -1, false);
            return;
        }
        first->SetSatietyReserve(2.0f);
        m_hungry = first;
        report["food_laid"] = 1;
    }

    int32_t CountDug() const
    {
        int32_t dug = 0;
        for (const CellPos& cell : m_dug)
            dug += CurrentWorld->GetFrontBlockIndex(cell.x, cell.y) < 0 ? 1 : 0;
        return dug;
    }

    bool PlayFirstRun(Game& game)
    {
        ++m_frames;
        if (m_frames == 1)
        {
            Snapshot("start");
            report["world_width"] = CurrentWorld->GetWidth();
            return false;
        }
        // The colony's first dwarves arrive through the warehouse.
        if (m_dug.empty())
        {
            if (AIManager::Instance()->CountLivingWorkers() > 0)
            {
                PlaceTable();
                OrderDigging();
                m_orderFrame = m_frames;
                if (m_dug.empty())
                    return true;
            }
            else if (m_frames * kStep > 60.0f)
            {
                report["no_dwarves"] = 1;
                return true;
            }
            return false;
        }
        const bool allDug = CountDug() == static_cast<int32_t>(m_dug.size());
        if (allDug && !m_allDugFrame)
            m_allDugFrame = m_frames;
        // A little time to carry the drops home after the last cell.
        const bool carried = m_allDugFrame && (m_frames - m_allDugFrame) * kStep > 60.0f;
        if (!carried && (m_frames - m_orderFrame) * kStep < kPlaySeconds)
            return false;
        // Then food on a table for a dwarf made hungry, and a minute to eat it.
        if (!m_foodFrame)
        {
            report["dug"] = CountDug();
            report["dug_after_seconds"] =
                m_allDugFrame ? static_cast<long long>((m_allDugFrame - m_orderFrame) * kStep) : -1;
            Snapshot("carried");
            LayFoodForAHungryDwarf();
            m_foodFrame = m_frames;
            return false;
        }
        const bool ate = m_hungry && !m_hungry->GetMealHistory().empty();
        if (m_hungry && !ate && (m_frames - m_foodFrame) * kStep < 60.0f)
            return false;
        Snapshot("played");
        report["hungry_meals"] = m_hungry ? static_cast<long long>(m_hungry->GetMealHistory().size()) : -1;
        report["saved"] = game.SaveGame() ? 1 : 0;
        game.WaitForSaves();
        return true;
    }

    bool CheckSecondRun()
    {
        Snapshot("loaded");
        return true;
    }

    int m_phase;
    bool m_ended = false;
    int m_loadingFrames = 0;
    int m_frames = 0;
    int m_orderFrame = 0;
    int m_allDugFrame = 0;
    std::vector<CellPos> m_dug;
    Worker* m_hungry = nullptr;
    int m_foodFrame = 0;
    CellPos m_table{-1, -1};
};

// Runs one phase in a child process with the user folder home; answers the child's report, with
// "exit" its exit status.
Report RunPhase(int phase, const fs::path& home)
{
    const fs::path reportFile = home / ("report" + std::to_string(phase) + ".txt");
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        // The build folder, which holds main.pak: one folder above the tests' own.
        fs::current_path(fs::read_symlink("/proc/self/exe").parent_path().parent_path());
        static char program[] = "quarrymoot";
        static char* argv[] = {program, nullptr};
        Tarnex::LinuxEngine::Create(1, argv);
        Report report;
        {
            PlayApp app(phase);
            app.Run();
            report = app.report;
        }
        std::ofstream out(reportFile);
        for (const auto& [key, value] : report)
            out << key << ' ' << value << '\n';
        out.close();
        fflush(nullptr);
        _exit(0);
    }
    Report report;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return {{"exit", -1}};
    report["exit"] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(reportFile);
    std::string key;
    long long value = 0;
    while (in >> key >> value)
        report[key] = value;
    return report;
}

std::string Describe(const Report& report)
{
    std::ostringstream text;
    for (const auto& [key, value] : report)
        text << key << '=' << value << ' ';
    return text.str();
}

long long At(const Report& report, const char* key)
{
    auto it = report.find(key);
    return it == report.end() ? -999 : it->second;
}
} // namespace

TEST(Playthrough, DwarvesDigTheOrderedCellsTheStockRisesAndTheColonyComesBackAfterARestart)
{
    testsupport::TempDir home;
    const Report first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run: " + Describe(first));
    ASSERT_EQ(At(first, "exit"), 0);
    ASSERT_EQ(At(first, "loading_timed_out"), -999) << "the loading sequence ended";
    ASSERT_EQ(At(first, "no_dwarves"), -999) << "the first dwarves arrived";
    ASSERT_EQ(At(first, "ordered"), kDigCells);
    EXPECT_EQ(At(first, "dug"), kDigCells) << "the dwarves dug every ordered cell";
    EXPECT_GT(At(first, "carried_stock"), At(first, "ordered_stock")) << "the drops reached the stock";
    ASSERT_EQ(At(first, "miner_book_read"), 1);
    EXPECT_GT(At(first, "played_miner_x100"), At(first, "ordered_miner_x100")) << "a digger's skill grew";
    ASSERT_EQ(At(first, "food_laid"), 1) << "a table with food beside the first dwarf";
    EXPECT_GE(At(first, "hungry_meals"), 1) << "the hungry dwarf ate the food on the table";
    ASSERT_EQ(At(first, "saved"), 1);

    const Report second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run: " + Describe(second));
    ASSERT_EQ(At(second, "exit"), 0);
    EXPECT_EQ(At(second, "loaded_dwarves"), At(first, "played_dwarves"));
    EXPECT_EQ(At(second, "loaded_jobs"), At(first, "played_jobs"));
    EXPECT_EQ(At(second, "loaded_stock"), At(first, "played_stock"));
    EXPECT_EQ(At(second, "loaded_skills_x100"), At(first, "played_skills_x100"));
    EXPECT_EQ(At(second, "loaded_creatures"), At(first, "played_creatures"));
}
