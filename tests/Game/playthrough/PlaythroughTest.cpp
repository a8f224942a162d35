// Play-throughs of the whole game as a player plays it: the real engine (headless: SDL's dummy
// drivers), the real application object on the shipped content (main.pak of the build folder), a
// scratch user folder, a fixed random seed and fixed frame steps. Orders go through the world
// click (a right press and release over the cell, the view centred on it first).
//
// The colony play of a seed is two runs, each a process of its own (the engine is made once per
// process): the first starts a new world, marks a pit beside the home once the first dwarf
// arrives, deepens it once the first batch is dug and carried home, feeds a dwarf made hungry at a
// table, then marks a third batch and saves at once, with those orders open; the second starts
// the game again, which loads that save, checks that the open orders came back, marks a fourth
// batch and plays until every order is dug and carried. Each seed is played twice, and both plays
// must report the same. The unattended play leaves a colony alone for ten game minutes with marks
// given at its start and at minute five. A run writes what it saw to a report file that the test
// reads.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/app/QuarrymootApp.h"
#include "Source/Game/combat/ArrowTowerEntity.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/quests/QuestInstance.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "Tarnex/src/Event/EngineEvent.h"
#include "Tarnex/src/IEngine.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "framework/layout/engLayoutText.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using playsupport::kLoadingFrameLimit;
using playsupport::kStep;
// Game seconds a batch of orders may take to be dug and carried home.
constexpr float kBatchSeconds = 300.0f;
// A colony still digging or carrying at that limit (a long way round a deep pit) is watched on
// until nothing moved for this many seconds, or up to twice the limit.
constexpr float kStallSeconds = 120.0f;
// Game seconds the first dwarf may take to arrive.
constexpr float kArrivalSeconds = 60.0f;
// The unattended colony: its second batch at minute five, its check at minute ten.
constexpr float kUnattendedSecondBatch = 300.0f;
constexpr float kUnattendedEnd = 600.0f;
// Game seconds a wave called at nightfall is watched at most; the watch ends once one of its
// creatures has reached the colony.
constexpr float kWaveSeconds = 150.0f;
// A wave creature has reached the colony within this many cells of the home cell or of a dwarf.
constexpr int64_t kColonyReach = 4;
// Game seconds the colony's fight with a wave that reached it is watched at most.
constexpr float kFightSeconds = 420.0f;
// Game seconds the dwarves have to build the ordered tower, and a cast spell to reach its target.
constexpr float kTowerSeconds = 90.0f;
constexpr float kSpellSeconds = 3.0f;
constexpr long long kSpellCasts = 4;
// The satiety of a fed dwarf, well above the hunger line.
constexpr float kFedSatiety = 10.0f;
// Columns a skeleton risen in the night walks from the bone block it rose at: it stands in the
// open, not walled in the ground.
constexpr long long kSkeletonWalk = 3;
// One frame in this many is drawn.
constexpr int kDrawEvery = 10;
// The skill that digging dirt, stone and sand grows.
constexpr int32_t kMinerSkill = 204;
// The first quest task's pit: its columns beside the first dwarf (on the side away from the
// tower's site, which lies right of the home), its deepest row below it, and the stone cells it
// must hold (the task asks for five); the game seconds the task may take.
constexpr int32_t kPitLeft = -4;
constexpr int32_t kPitWidth = 3;
constexpr int32_t kPitDepth = 30;
constexpr int kPitStones = 8;
constexpr float kQuestSeconds = 900.0f;

enum class Play
{
    kColony,
    kUnattended,
    kWave,
    // The first quest task done and paid, then the night of kWave.
    kQuestWave,
};

using Report = std::map<std::string, long long>;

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

int32_t StockTotal(const World& world)
{
    int32_t total = 0;
    for (const VoduvResource& resource : world.GetResources())
        total += resource.GetStockCount();
    return total;
}

// The open dig orders of the job list, each as its cell, its kind and the cell's job flags.
std::vector<long long> OpenOrders(const World& world, const AIManager& jobs)
{
    std::vector<long long> orders;
    for (const Ref<CharTask>& task : jobs.GetTasks())
    {
        if (!task->Matches(CharTask::kOrderMask))
            continue;
        const CellPos cell = task->GetCell();
        const WorldCell* at = world.GetCell(cell.x, cell.y);
        const long long flags = at ? at->flags & (CellFlags::kJob | CellFlags::kMarked) : -1;
        orders.push_back(((static_cast<long long>(cell.x) * 1000 + cell.y) * 1000 + task->GetType()) * 100 + flags);
    }
    std::sort(orders.begin(), orders.end());
    return orders;
}

// The application of one run: the fixed seed once the game exists, fixed frame steps, and the
// run's script once the loading sequence has ended; the run ends when the script says so or at
// the frame limit.
class PlayApp : public QuarrymootApp
{
public:
    PlayApp(int phase, uint32_t seed, Play play) : m_phase(phase), m_seed(seed), m_play(play) {}

    void Init() override
    {
        QuarrymootApp::Init();
        playsupport::SeedGame(m_seed);
    }

    void Update(float) override
    {
        QuarrymootApp::Update(kStep);
        Game* game = GetGame();
        if (m_ended || !game)
            return;
        // The script plays once the loading has ended and the player has gone on from the start
        // menu; a level-up window is answered as a player would, and the game runs on from its
        // next frame.
        playsupport::AnswerLevelUp(*game);
        // A second run goes on as the menu's "Continue" does: the slot is loaded again (the world
        // behind the main menu has released its monsters and its dwarves' jobs) and the menu closed
        // at once.
        if (m_phase == 2 && !m_reloaded && !game->IsLoading() && CurrentWorld && AIManager::InstanceIfExists())
        {
            m_reloaded = true;
            if (!game->LoadSlot(true, -1))
                End("not_loaded");
            else
                playsupport::AnswerStartMenu(*game);
            return;
        }
        if (!game->IsLoading())
            playsupport::AnswerStartMenu(*game);
        if (m_play == Play::kQuestWave)
            AnswerTaskWindows(*game);
        if (game->IsLoading() || !CurrentWorld || !AIManager::InstanceIfExists() ||
            game->GetScreenState() != GameScreens::kScreenPlay)
        {
            if (++m_loadingFrames > kLoadingFrameLimit)
                End("loading_timed_out");
            return;
        }
        ++m_frames;
        KeepTornadoesAway();
        WatchDrops();
        const bool done = m_play == Play::kUnattended  ? PlayUnattended()
                          : m_play == Play::kWave      ? (m_phase == 1 ? PlayWave(*game) : PlayWaveRestart())
                          : m_play == Play::kQuestWave ? (m_phase == 1 ? PlayQuestThenWave(*game) : PlayWaveRestart())
                          : m_phase == 1               ? PlayFirstRun(*game)
                                                       : PlaySecondRun();
        if (done)
            End("ended");
    }

    // The plays measure digging, carrying and the wave's fight on fixed seeds: their weather starts
    // no tornado (the dwarves would flee one and leave their marks or their fight). The weather's
    // roll and its column are drawn as ever; only the template is not found.
    void KeepTornadoesAway()
    {
        if (Item* tornado = CurrentWorld->FindItemWithProperty(Prop_tornado))
            tornado->properties.Remove(Prop_tornado);
    }

    // Every tenth frame is drawn: the software renderer takes most of a frame's time in the
    // sanitizer build; the drawing itself has tests of its own.
    void Draw() override
    {
        if (m_drawCount++ % kDrawEvery == 0)
            QuarrymootApp::Draw();
    }

    Report report;

private:
    // A batch of orders: its cells and what became of them.
    struct Batch
    {
        std::string name;
        std::vector<CellPos> cells;
        // The front block each cell held when it was marked.
        std::vector<int32_t> blocks;
        int startFrame = 0;
        std::map<int32_t, int32_t> stockAtStart;
    };

    float Seconds(int frames) const { return static_cast<float>(frames) * kStep; }
    float Now() const { return Seconds(m_frames); }

    void End(const char* key)
    {
        report[key] = 1;
        m_ended = true;
        if (IEngine* engine = engGetEngine())
            engine->RequestShutdown();
    }

    void Snapshot(const std::string& prefix)
    {
        World& world = *CurrentWorld;
        AIManager& jobs = *AIManager::Instance();
        report[prefix + "_dwarves"] = jobs.CountLivingWorkers();
        report[prefix + "_jobs"] = static_cast<long long>(jobs.GetTasks().size());
        report[prefix + "_stock"] = StockTotal(world);
        report[prefix + "_skills_x100"] = static_cast<long long>(SkillTotal(jobs) * 100.0);
        report[prefix + "_miner_x100"] = static_cast<long long>(MinerTotal(jobs) * 100.0);
        // The monsters are counted apart, by number (a generated pyramid's guardians, for one).
        const MonstersManager* creatures = MonstersManager::InstanceIfExists();
        // A creature that is gone (eaten, say) still waits in the registry for its removal; it is
        // not saved and not counted.
        const auto isGone = [](const Creature* c) { return c->IsGone(); };
        const auto isMonster = [](const Creature* c) {
            return !c->IsGone() && c->IsType(MonstersManager::kCategoryMonster);
        };
        long long monsters = 0;
        long long gone = 0;
        if (creatures)
        {
            monsters = std::count_if(creatures->GetCreatures().begin(), creatures->GetCreatures().end(), isMonster);
            gone = std::count_if(creatures->GetCreatures().begin(), creatures->GetCreatures().end(), isGone);
        }
        report[prefix + "_creatures"] =
            creatures ? static_cast<long long>(creatures->GetCreatures().size()) - monsters - gone : -1;
        report[prefix + "_monsters"] = creatures ? monsters : -1;
        if (prefix != "played" && prefix != "loaded")
            return;
        // What a reload must give back as it was: each dwarf's cell and its job's cell and kind,
        // the stock of each resource, each creature's kind and cell, under keys "<prefix>.<what>"
        // that the test compares one by one.
        int i = 0;
        for (Worker* dwarf : jobs.GetWorkers())
        {
            const std::string key = prefix + ".dwarf" + std::to_string(i++);
            report[key + "_cell"] = CellKey(dwarf->GetOccupiedCell().x, dwarf->GetOccupiedCell().y);
            // A job of the job list: a walk to a drop is the dwarf's own, not listed and not saved.
            const CharTask* job = dwarf->GetTask();
            const auto& listed = jobs.GetTasks();
            if (job && std::none_of(listed.begin(), listed.end(),
                                    [job](const Ref<CharTask>& task) { return task.Get() == job; }))
                job = nullptr;
            report[key + "_job_cell"] = job ? CellKey(job->GetCell().x, job->GetCell().y) : -1;
            report[key + "_job_kind"] = job ? static_cast<long long>(job->GetType()) : -1;
        }
        const std::vector<VoduvResource>& resources = world.GetResources();
        for (size_t r = 0; r < resources.size(); ++r)
            if (resources[r].GetStockCount() != 0)
                report[prefix + ".stock" + std::to_string(r)] = resources[r].GetStockCount();
        if (creatures)
        {
            i = 0;
            for (const Creature* creature : creatures->GetCreatures())
            {
                if (isMonster(creature) || isGone(creature))
                    continue;
                const std::string key = prefix + ".creature" + std::to_string(i++);
                report[key + "_kind"] = creature->GetCreatureName().Hash();
                report[key + "_cell"] = CellKey(creature->GetOccupiedCell().x, creature->GetOccupiedCell().y);
            }
        }
    }
    static long long CellKey(int32_t x, int32_t y) { return static_cast<long long>(x) * 100000 + y; }

    // Every dropped entity seen for the first time: its resource, amount and cell. The reference
    // keeps its address from being reused by a later drop. Units a dwarf lets go of (with the
    // guard that keeps them from being picked up at once; a fighter drops its load on the way to
    // its foe) were counted when their block first dropped them.
    void WatchDrops()
    {
        for (const Ref<DynamicEntity>& drop : CurrentWorld->GetDroppedEntities())
            if (drop && m_seenDrops.insert(drop.Get()).second && drop->GetCollectGuard() <= 0.0f)
            {
                m_drops.push_back({drop, drop->GetResource(), drop->GetAmount(),
                                   CurrentWorld->PointToCell(drop->GetTransform()->GetPosition()), m_frames});
            }
    }

    // The first row of the column that holds ground, as the world was when first asked.
    int32_t SurfaceRow(int32_t x)
    {
        auto it = m_surface.find(x);
        if (it != m_surface.end())
            return it->second;
        const World& world = *CurrentWorld;
        int32_t row = world.GetHeight();
        // The ground: crops and other plants a body walks through stand on it and are not dug.
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            if (const BlockType* block = world.GetFrontBlock(x, y); block && !block->through)
            {
                row = y;
                break;
            }
        m_surface[x] = row;
        return row;
    }

    // A right press and release over the cell, the view centred on it first, as a player who
    // scrolled there would click; true when the cell then holds a dig order.
    bool ClickCell(const CellPos& cell)
    {
        playsupport::RightClickCell(*GetGame(), *CurrentWorld, cell);
        return AIManager::Instance()->FindTask(cell, CharTask::kDig) != nullptr;
    }

    // Marks the diggable cells of the columns, from rows top to bottom below each column's
    // surface (as first seen), up to the limit.
    Batch MarkBatch(const std::string& name, int32_t fromX, int32_t toX, int32_t top, int32_t bottom, size_t limit)
    {
        World& world = *CurrentWorld;
        Batch batch;
        batch.name = name;
        batch.startFrame = m_frames;
        for (size_t i = 0; i < world.GetResources().size(); ++i)
            batch.stockAtStart[static_cast<int32_t>(i)] = world.GetResources()[i].GetStockCount();
        const int32_t step = fromX <= toX ? 1 : -1;
        for (int32_t x = fromX; x != toX + step && batch.cells.size() < limit; x += step)
            for (int32_t dy = top; dy <= bottom && batch.cells.size() < limit; ++dy)
            {
                const CellPos cell{x, SurfaceRow(x) + dy};
                if (!world.IsInside(cell) || world.GetFrontBlockIndex(cell.x, cell.y) < 0 ||
                    world.FrontBlockHasProperty(cell.x, cell.y, Prop_no_break))
                    continue;
                const int32_t block = world.GetFrontBlockIndex(cell.x, cell.y);
                if (ClickCell(cell))
                {
                    batch.cells.push_back(cell);
                    batch.blocks.push_back(block);
                }
            }
        report[name + "_marked"] = static_cast<long long>(batch.cells.size());
        return batch;
    }

    int32_t CountDug(const Batch& batch) const
    {
        // A cell counts as dug once the block it was marked on is gone: the ground's crystals and
        // mushrooms may grow into a dug cell afterwards.
        int32_t dug = 0;
        for (size_t i = 0; i < batch.cells.size(); ++i)
        {
            const int32_t now = CurrentWorld->GetFrontBlockIndex(batch.cells[i].x, batch.cells[i].y);
            dug += now < 0 || (i < batch.blocks.size() && now != batch.blocks[i]) ? 1 : 0;
        }
        return dug;
    }

    // Whether the drop fell out of one of the batch's cells (a drop may roll a cell away).
    static bool FromBatch(const CellPos& at, const Batch& batch)
    {
        for (const CellPos& cell : batch.cells)
            if (std::abs(cell.x - at.x) <= 1 && std::abs(cell.y - at.y) <= 1)
                return true;
        return false;
    }

    // The batch's drops that still lie free in the world.
    int32_t DropsOnTheGround(const Batch& batch) const
    {
        int32_t lying = 0;
        for (const Ref<DynamicEntity>& drop : CurrentWorld->GetDroppedEntities())
            if (drop && drop->GetRestState() == 0 && m_seenDrops.count(drop.Get()) &&
                FromBatch(CurrentWorld->PointToCell(drop->GetTransform()->GetPosition()), batch))
                ++lying;
        return lying;
    }

    static bool AnyDwarfCarries()
    {
        for (const Worker* worker : AIManager::Instance()->GetWorkers())
            if (worker->IsAlive() && worker->CarriesAnything())
                return true;
        return false;
    }

    // Every cell of the batches dug, no order of theirs left, none of their drops on the ground
    // and no dwarf carrying anything.
    bool Settled(const std::vector<const Batch*>& batches) const
    {
        for (const Batch* batch : batches)
        {
            if (CountDug(*batch) != static_cast<int32_t>(batch->cells.size()) || DropsOnTheGround(*batch) > 0)
                return false;
            for (const CellPos& cell : batch->cells)
                if (AIManager::Instance()->FindTask(cell, CharTask::kOrderMask))
                    return false;
        }
        return !AnyDwarfCarries();
    }

    // What became of the batch: cells dug, seconds taken, its drops' units and the stock's rise in
    // their resources, drops left on the ground.
    void ReportBatch(const Batch& batch, bool settled)
    {
        const std::string& p = batch.name;
        report[p + "_dug"] = CountDug(batch);
        report[p + "_settled"] = settled ? 1 : 0;
        report[p + "_frames"] = m_frames - batch.startFrame;
        // Where a batch stalls: each cell left undug (column * 100000 + row), its cell flags and
        // whether the job list still holds an order at it, and what the first dwarf is doing.
        int undug = 0;
        for (const CellPos& cell : batch.cells)
        {
            const size_t at = static_cast<size_t>(&cell - batch.cells.data());
            const int32_t now = CurrentWorld->GetFrontBlockIndex(cell.x, cell.y);
            if (now < 0 || (at < batch.blocks.size() && now != batch.blocks[at]))
                continue;
            const std::string key = p + "_undug" + std::to_string(undug++);
            report[key] = static_cast<long long>(cell.x) * 100000 + cell.y;
            report[key + "_flags"] = CurrentWorld->GetCell(cell.x, cell.y)->flags;
            report[key + "_block"] = now;
            report[key + "_job"] = AIManager::Instance()->FindTask(cell, CharTask::kOrderMask) ? 1 : 0;
        }
        if (!settled)
            if (const Worker* dwarf = FirstDwarf())
            {
                report[p + "_dwarf_activity"] = dwarf->GetActivity();
                report[p + "_dwarf_state"] = dwarf->GetState();
                report[p + "_dwarf_goal"] =
                    static_cast<long long>(dwarf->GetPathGoal().x) * 100000 + dwarf->GetPathGoal().y;
                report[p + "_dwarf_cell"] =
                    static_cast<long long>(dwarf->GetOccupiedCell().x) * 100000 + dwarf->GetOccupiedCell().y;
                // What it still carries: the first unit's resource and the count.
                Worker* carrier = const_cast<Worker*>(dwarf);
                report[p + "_dwarf_carried"] = static_cast<long long>(carrier->GetCarried().size());
                if (!carrier->GetCarried().empty())
                    report[p + "_dwarf_carried0"] = carrier->GetCarried().front();
            }
        std::map<int32_t, long long> dropped;
        for (const SeenDrop& drop : m_drops)
            if (drop.resource >= 0 && drop.frame >= batch.startFrame && FromBatch(drop.cell, batch))
                dropped[drop.resource] += drop.amount;
        long long units = 0, rise = 0;
        for (const auto& [resource, amount] : dropped)
        {
            units += amount;
            const auto start = batch.stockAtStart.find(resource);
            rise += CurrentWorld->GetResources()[static_cast<size_t>(resource)].GetStockCount() -
                    (start == batch.stockAtStart.end() ? 0 : start->second);
        }
        report[p + "_drop_units"] = units;
        report[p + "_stock_rise"] = rise;
        report[p + "_on_ground"] = DropsOnTheGround(batch);
    }

    // What the batches have come to: cells dug, units stocked and units carried. It moves while
    // the colony works on them.
    long long Progress(const std::vector<const Batch*>& batches) const
    {
        long long progress = 0;
        for (const Batch* batch : batches)
            progress += CountDug(*batch);
        for (const auto& resource : CurrentWorld->GetResources())
            progress += resource.GetStockCount();
        for (const Worker* worker : AIManager::Instance()->GetWorkers())
            progress += static_cast<long long>(const_cast<Worker*>(worker)->GetCarried().size());
        return progress;
    }

    // Waits for the batches to be dug and carried, up to the limit, or past it while the colony
    // still makes progress; true once reported.
    bool WaitForBatches(const std::vector<const Batch*>& batches, const Batch& reported)
    {
        const bool settled = Settled(batches);
        const long long progress = Progress(batches);
        if (progress != m_progress || m_progressFrame < reported.startFrame)
        {
            m_progress = progress;
            m_progressFrame = m_frames;
        }
        const float waited = Now() - Seconds(reported.startFrame);
        const bool working = Now() - Seconds(m_progressFrame) < kStallSeconds && waited < 2.0f * kBatchSeconds;
        if (!settled && (waited < kBatchSeconds || working))
            return false;
        for (const Batch* batch : batches)
            ReportBatch(*batch, settled);
        return true;
    }

    Worker* FirstDwarf() const
    {
        const auto& workers = AIManager::Instance()->GetWorkers();
        return workers.empty() ? nullptr : workers.front();
    }

    // A table left of the first dwarf as it arrives (the dig orders lie right of the home).
    void PlaceTable()
    {
        World& world = *CurrentWorld;
        const int32_t table = world.FindBlockTypeIndex(HashString("table"));
        const vec2i at = FirstDwarf()->GetOccupiedCell();
        for (int32_t dx = -1; dx >= -4 && table >= 0; --dx)
        {
            const CellPos cell{at.x + dx, at.y};
            if (!world.IsInside(cell) || world.GetFrontBlockIndex(cell.x, cell.y) >= 0 ||
                world.GetFrontBlockIndex(cell.x, cell.y + 1) < 0)
                continue;
            world.SetFrontBlockWithInstance(cell.x, cell.y, table, false);
            m_table = cell;
            return;
        }
    }

    // A mushroom on the table and the first dwarf made hungry: it eats once it is idle.
    bool LayFoodForAHungryDwarf()
    {
        World& world = *CurrentWorld;
        const int32_t food = world.FindResourceIndex(HashString("mushroom"));
        if (m_table.x < 0 || food < 0)
            return false;
        world.ChangeResourceStock(food, 1, false);
        if (!world.PlaceOnTable(m_table, food))
        {
            world.ChangeResourceStock(food, -1, false);
            return false;
        }
        m_hungry = FirstDwarf();
        m_hungry->SetSatietyReserve(2.0f);
        // The others are fed: by now every dwarf is below the hunger line, and whichever of them
        // came first would take the one mushroom.
        for (Worker* other : AIManager::Instance()->GetWorkers())
            if (other != m_hungry)
                other->SetSatietyReserve(std::max(other->GetSatietyReserve(), kFedSatiety));
        return true;
    }

    // The home's site: its cell, and whether the ground under the home's three columns is level.
    void ReportHome()
    {
        const CellPos home = CurrentWorld->GetStartCell();
        report["home_x"] = home.x;
        report["home_y"] = home.y;
        const int32_t row = SurfaceRow(home.x);
        report["home_on_ground"] = row == home.y + 1 ? 1 : 0;
        // Level ground over five columns on each side of the home, where the first orders go.
        bool level = true;
        for (int32_t x = home.x - 5; x <= home.x + 5; ++x)
            level = level && SurfaceRow(x) == row;
        report["home_site_level"] = level ? 1 : 0;
    }

    // The first run: batches 1 and 2 dug and carried, the hungry dwarf fed, batch 3 ordered and
    // saved with its orders open.
    bool PlayFirstRun(Game& game)
    {
        switch (m_stage)
        {
        case 0:
        {
            if (!FirstDwarf())
            {
                if (Now() > kArrivalSeconds)
                {
                    report["no_dwarves"] = 1;
                    return true;
                }
                return false;
            }
            report["arrived_frame"] = m_frames;
            ReportHome();
            PlaceTable();
            report["table_placed"] = m_table.x >= 0 ? 1 : 0;
            // The first dwarf reads a miner's skill book (the character panel's way of adding a
            // skill), so that digging has a skill to grow whatever profession it was given.
            report["miner_book_read"] = FirstDwarf()->GetSkills().AddOrImproveByFlag(kMinerSkill, 10.0f) ? 1 : 0;
            Snapshot("ordered");
            const CellPos home = CurrentWorld->GetStartCell();
            // A pit two rows deep right of the home's cleared space.
            m_batches.push_back(MarkBatch("b1", home.x + 2, home.x + 5, 0, 1, 8));
            m_stage = 1;
            return false;
        }
        case 1:
            if (!WaitForBatches({&m_batches[0]}, m_batches[0]))
                return false;
            {
                // The pit two rows deeper.
                const CellPos home = CurrentWorld->GetStartCell();
                m_batches.push_back(MarkBatch("b2", home.x + 2, home.x + 5, 2, 3, 8));
            }
            m_stage = 2;
            return false;
        case 2:
            if (!WaitForBatches({&m_batches[1]}, m_batches[1]))
                return false;
            Snapshot("carried");
            report["food_laid"] = LayFoodForAHungryDwarf() ? 1 : 0;
            m_foodFrame = m_frames;
            m_stage = 3;
            return false;
        case 3:
        {
            const bool ate = m_hungry && !m_hungry->GetMealHistory().empty();
            if (m_hungry && !ate && Seconds(m_frames - m_foodFrame) < 60.0f)
                return false;
            report["hungry_meals"] = m_hungry ? static_cast<long long>(m_hungry->GetMealHistory().size()) : -1;
            // Batch 3 beside the pit, saved at once with its orders open.
            const CellPos home = CurrentWorld->GetStartCell();
            m_batches.push_back(MarkBatch("b3", home.x + 6, home.x + 8, 0, 1, 6));
            Snapshot("played");
            const std::vector<long long> open = OpenOrders(*CurrentWorld, *AIManager::Instance());
            report["saved_orders"] = static_cast<long long>(open.size());
            for (size_t i = 0; i < open.size(); ++i)
                report["saved_order_" + std::to_string(i)] = open[i];
            report["saved"] = game.SaveGame() ? 1 : 0;
            game.WaitForSaves();
            return true;
        }
        default: return true;
        }
    }

    // The second run: the saved orders back, batch 4 ordered, and everything dug and carried.
    bool PlaySecondRun()
    {
        if (m_stage == 0)
        {
            Snapshot("loaded");
            const std::vector<long long> open = OpenOrders(*CurrentWorld, *AIManager::Instance());
            report["loaded_orders"] = static_cast<long long>(open.size());
            for (size_t i = 0; i < open.size(); ++i)
                report["loaded_order_" + std::to_string(i)] = open[i];
            // The loaded orders are a batch of their own.
            Batch loaded;
            loaded.name = "b3_loaded";
            loaded.startFrame = m_frames;
            for (const Ref<CharTask>& task : AIManager::Instance()->GetTasks())
                if (task->Matches(CharTask::kDig))
                    loaded.cells.push_back(task->GetCell());
            for (size_t i = 0; i < CurrentWorld->GetResources().size(); ++i)
                loaded.stockAtStart[static_cast<int32_t>(i)] = CurrentWorld->GetResources()[i].GetStockCount();
            report[loaded.name + "_marked"] = static_cast<long long>(loaded.cells.size());
            m_batches.push_back(loaded);
            const CellPos home = CurrentWorld->GetStartCell();
            m_batches.push_back(MarkBatch("b4", home.x + 9, home.x + 11, 0, 1, 6));
            m_stage = 1;
            return false;
        }
        if (!WaitForBatches({&m_batches[0], &m_batches[1]}, m_batches[1]))
            return false;
        Snapshot("finished");
        return true;
    }

    // The unattended colony: marks at its start and at minute five, nothing else.
    bool PlayUnattended()
    {
        const CellPos home = CurrentWorld->GetStartCell();
        switch (m_stage)
        {
        case 0:
            if (!FirstDwarf())
            {
                if (Now() > kArrivalSeconds)
                {
                    report["no_dwarves"] = 1;
                    return true;
                }
                return false;
            }
            ReportHome();
            Snapshot("start");
            m_startFrame = m_frames;
            // A dry level: the play watches the job flow. A shower fills a fresh pit, a dwarf in
            // water leaves its work, and the pit soaks its water away over many minutes.
            if (LevelConfig* level = LevelConfig::InstanceIfExists())
                level->mrain = level->rain = level->storm = 0;
            m_batches.push_back(MarkBatch("u1", home.x + 2, home.x + 5, 0, 1, 8));
            m_stage = 1;
            return false;
        case 1:
            if (Seconds(m_frames - m_startFrame) < kUnattendedSecondBatch)
                return false;
            // Left of the home this time, two rows deep.
            m_batches.push_back(MarkBatch("u2", home.x - 2, home.x - 5, 0, 1, 8));
            m_stage = 2;
            return false;
        case 2:
            if (Seconds(m_frames - m_startFrame) < kUnattendedEnd)
                return false;
            for (const Batch& batch : m_batches)
                ReportBatch(batch, Settled({&batch}));
            Snapshot("end");
            return true;
        default: return true;
        }
    }

    // The kinds that rise from bone blocks at night.
    static bool IsRisingSkeleton(const Creature& creature)
    {
        const HashString& kind = creature.GetCreatureName();
        return kind == HashString("skeleton") || kind == HashString("skeleton_shielder") ||
               kind == HashString("skeleton_builder");
    }

    // An arrow tower in stock, ordered on the first buildable surface cell right of the home.
    void OrderTowerBesideHome()
    {
        World& world = *CurrentWorld;
        AIManager& jobs = *AIManager::Instance();
        const int32_t tower = world.FindResourceIndex(HashString("arrow_tower"));
        report["tower_resource"] = tower;
        if (tower < 0)
            return;
        world.ChangeResourceStock(tower, 1, true);
        const CellPos home = world.GetHomeCell();
        for (int32_t x = home.x + 3; x <= home.x + 10; ++x)
        {
            const CellPos cell{x, SurfaceRow(x) - 1};
            if (!world.IsInside(cell) || !jobs.CanBuildAt(cell, tower))
                continue;
            const size_t before = jobs.GetTasks().size();
            jobs.OrderBuild(cell.x, cell.y, tower);
            if (jobs.GetTasks().size() > before)
            {
                report["tower_ordered_x"] = cell.x - home.x;
                return;
            }
        }
    }

    ArrowTowerEntity* FindTower() const
    {
        for (ItemEntity* entity : CurrentWorld->CollectItemEntities(Prop_arrow_tower))
            if (auto* tower = dynamic_cast<ArrowTowerEntity*>(entity))
                return tower;
        return nullptr;
    }

    // Whether the creature is still one of the wave's live creatures (a gone one is not touched).
    static bool IsLive(const MonstersWaves& waves, const Creature* creature)
    {
        for (size_t i = 0; i < waves.GetLiveCount(); ++i)
            if (waves.GetLive(i) == creature)
                return true;
        return false;
    }

    // The squared cell distance from the cell to the nearest living dwarf.
    static int64_t DwarfDistance(const vec2i& at)
    {
        int64_t nearest = INT64_MAX;
        for (const Worker* dwarf : AIManager::Instance()->GetWorkers())
            if (dwarf->IsAlive())
            {
                const int64_t dx = static_cast<int64_t>(at.x) - dwarf->GetOccupiedCell().x;
                const int64_t dy = static_cast<int64_t>(at.y) - dwarf->GetOccupiedCell().y;
                nearest = std::min(nearest, dx * dx + dy * dy);
            }
        return nearest;
    }

    // Fireballs cast from the fast panel's spell at a wave creature out of its portal while it is
    // still far from every dwarf: any damage it takes then is the spell's. A creature on the move
    // may leave the blast's cells during the flight, so a miss is cast again a few times, as a
    // player would.
    void CastAtTheFirstComer(const MonstersWaves& waves)
    {
        if (report.count("spell_hurt") || report["spell_casts"] >= kSpellCasts)
            return;
        if (m_spellTarget && Seconds(m_frames - m_spellFrame) < kSpellSeconds)
            return;
        const Creature* target = nullptr;
        for (size_t i = 0; i < waves.GetLiveCount() && !target; ++i)
            if (const Creature* creature = waves.GetLive(i))
                if (DwarfDistance(creature->GetOccupiedCell()) > 4 * kColonyReach * kColonyReach)
                    target = creature;
        if (!target)
            return;
        const int32_t fireball = CurrentWorld->FindResourceIndex(HashString("mfireball"));
        const VoduvResource* spell = CurrentWorld->GetResource(fireball);
        const vec2i at = target->GetOccupiedCell();
        if (spell && GetGame()->CastSpell(CellPos{at.x, at.y}, spell))
            ++report["spell_casts"];
        else
            ++report["spell_casts_refused"];
        m_spellTarget = target;
        m_spellDamageBefore = target->GetDamageTaken();
        m_spellFrame = m_frames;
    }

    void WatchTheSpell(const MonstersWaves& waves)
    {
        if (!m_spellTarget || report.count("spell_hurt") || !IsLive(waves, m_spellTarget))
            return;
        if (m_spellTarget->GetDamageTaken() > m_spellDamageBefore &&
            DwarfDistance(m_spellTarget->GetOccupiedCell()) > kColonyReach * kColonyReach)
            report["spell_hurt"] = 1;
    }

    // Each wave creature seen hurt is counted once; the spell's and the tower's blows apart.
    void WatchTheFight(const MonstersWaves& waves)
    {
        for (size_t i = 0; i < waves.GetLiveCount(); ++i)
            if (const Creature* creature = waves.GetLive(i))
                if (creature->GetHealth() < creature->GetMaxHealth())
                    m_hurt.insert(creature);
        report["wave_hurt"] = static_cast<long long>(m_hurt.size());
        WatchTheSpell(waves);
        WatchTheTower(waves);
    }

    // The tower's shots (its shot timer starts again with a target held) and the damage its target
    // takes with no dwarf beside it.
    void WatchTheTower(const MonstersWaves& waves)
    {
        ArrowTowerEntity* tower = FindTower();
        if (!tower)
            return;
        const IEnemyBase* target = tower->GetCurrentTarget();
        const float timer = tower->GetShotTimer();
        if (target && timer < m_towerTimer)
            ++report["tower_shots"];
        m_towerTimer = timer;
        for (size_t i = 0; i < waves.GetLiveCount(); ++i)
        {
            const Creature* creature = waves.GetLive(i);
            if (!creature || static_cast<const IEnemyBase*>(creature) != target)
                continue;
            const float taken = creature->GetDamageTaken();
            const auto seen = m_towerDamage.find(creature);
            if (seen != m_towerDamage.end() && taken > seen->second && DwarfDistance(creature->GetOccupiedCell()) > 4)
                report["tower_hurt"] = 1;
            m_towerDamage[creature] = taken;
        }
    }

    // The number a HUD text shows (its placeholder's argument, else its own text); -1 when the
    // HUD has no such text or it shows no number.
    static long long HudNumber(const FastPanelDialog& hud, const char* name)
    {
        const auto* text = dynamic_cast<const engLayoutText*>(hud.FindElement(name));
        if (!text)
            return -1;
        const std::u16string shown = text->GetStringId() >= 0 ? text->GetArgument(1) : text->GetText();
        long long value = -1;
        for (char16_t c : shown)
            if (c >= u'0' && c <= u'9')
                value = (value < 0 ? 0 : value * 10) + (c - u'0');
        return value;
    }

    // What the HUD's panels show against what the game holds, each frame of the wave: the money
    // stock, the living dwarves and the wave bar. A value that changed may show a frame late, so
    // the frames where the panel differs are counted against the changes of the value.
    void WatchTheHud(const MonstersWaves& waves)
    {
        const Game* game = GetGame();
        const FastPanelDialog* hud = game ? game->GetHud() : nullptr;
        if (!hud)
            return;
        const VoduvResource* money = VoduvResource::FindByName(HashString("money"));
        const struct
        {
            const char* key;
            long long held;
            long long shown;
        } panels[] = {
            {"money", money ? std::max(money->GetStockCount(), 0) : 0, HudNumber(*hud, "money")},
            {"population", AIManager::Instance()->CountLivingWorkers(), HudNumber(*hud, "char_count")},
        };
        for (const auto& panel : panels)
        {
            const std::string key(panel.key);
            ++report["hud_" + key + "_frames"];
            if (panel.shown != panel.held)
                ++report["hud_" + key + "_differs"];
            if (report.count(key + "_last") && report[key + "_last"] != panel.held)
                ++report[key + "_changes"];
            report[key + "_last"] = panel.held;
            report["hud_" + key + "_last"] = panel.shown;
        }
        if (waves.IsWaveRunning())
        {
            ++report["hud_wave_frames"];
            const engLayoutObject* bar = hud->FindElement("wave_bar");
            if (bar && bar->IsVisibleInTree())
                ++report["hud_wave_bar_frames"];
        }
    }

    // A level that asks for a wave: night falls with the wave's countdown running out and the
    // wave spawns at its portals.
    // The towers as a reload must give them back: their number, and each one's cell and health.
    void TowersSnapshot(const std::string& prefix)
    {
        int i = 0;
        for (ItemEntity* entity : CurrentWorld->CollectItemEntities(Prop_arrow_tower))
            if (auto* tower = dynamic_cast<ArrowTowerEntity*>(entity))
            {
                const std::string key = prefix + ".tower" + std::to_string(i++);
                const vec2i& cell = tower->GetCellPos();
                report[key + "_cell"] = CellKey(cell.x, cell.y);
                report[key + "_health"] = static_cast<long long>(tower->GetHealth());
            }
        report[prefix + "_towers"] = i;
    }

    // The wave's night continued after a restart: the towers and creatures came back as saved,
    // and the next wave, called at dusk, is met by the tower's arrows.
    bool PlayWaveRestart()
    {
        World& world = *CurrentWorld;
        MonstersWaves* waves = MonstersWaves::InstanceIfExists();
        if (m_stage == 0)
        {
            Snapshot("loaded");
            TowersSnapshot("loaded");
            if (m_play == Play::kQuestWave)
                QuestsSnapshot("loaded");
            report["loaded_waves"] = waves ? 1 : 0;
            if (!waves)
                return true;
            waves->ScheduleNextWave();
            waves->SetState(true, MonstersWaves::kPhaseCountdown, 0.5f);
            world.JumpToDusk();
            m_startFrame = m_frames;
            m_stage = 1;
            return false;
        }
        // The most the wave held: once it has ended, the next wave's schedule starts its count
        // again from nothing.
        report["reloaded_wave_spawned"] = std::max<long long>(report["reloaded_wave_spawned"], waves->GetSpawned());
        WatchTheTower(*waves);
        return (report.count("tower_shots") && report.count("tower_hurt")) ||
               Seconds(m_frames - m_startFrame) >= kFightSeconds;
    }

    // Each quest task as a reload must give it back: 2 finished, 1 active, 0 neither.
    void QuestsSnapshot(const std::string& prefix)
    {
        int finished = 0;
        for (const Ref<QuestInstance>& task : QuestsManager::Instance()->GetTasks())
        {
            report[prefix + ".quest_" + task->GetName()] = task->IsFinished() ? 2 : task->IsActive() ? 1 : 0;
            finished += task->IsFinished() ? 1 : 0;
        }
        report[prefix + "_quests_finished"] = finished;
    }

    static int32_t Coal()
    {
        const VoduvResource* coal = VoduvResource::Get(CurrentWorld->FindResourceIndex(HashString("coal")));
        return coal ? coal->GetStockCount() : 0;
    }

    // A finished task's window is closed as a player closes it; the first one's award is watched.
    void AnswerTaskWindows(Game& game)
    {
        if (game.GetScreenState() != GameScreens::kScreenTaskComplete)
            return;
        Dialog* window = game.GetDialog(GameScreens::kSlotTaskComplete);
        if (!window)
            return;
        if (!m_taskAnswered)
        {
            report["quest_window"] = 1;
            m_coalBefore = Coal();
            m_taskAnswered = true;
        }
        ++report["quest_windows"];
        window->SetResult(HashString("ok"));
    }

    // Orders a pit dug beside the first dwarf, row by row down to the stone, for the first task.
    void OrderQuestPit(const Worker& first)
    {
        World& world = *CurrentWorld;
        AIManager& jobs = *AIManager::Instance();
        const int32_t stone = world.FindResourceIndex(HashString("stone"));
        const vec2i at = first.GetOccupiedCell();
        int ordered = 0;
        int stones = 0;
        for (int32_t dy = 0; dy <= kPitDepth && stones < kPitStones; ++dy)
            for (int32_t dx = kPitLeft; dx < kPitLeft + kPitWidth; ++dx)
            {
                const CellPos cell{at.x + dx, at.y + dy};
                const BlockType* type = world.IsInside(cell) ? world.GetFrontBlock(cell.x, cell.y) : nullptr;
                if (!type || jobs.FindTask(cell, CharTask::kOrderMask) || !jobs.AddDigTask(cell))
                    continue;
                ++ordered;
                stones += type->firstDropResourceIndex == stone ? 1 : 0;
            }
        report["quest_pit_cells"] = ordered;
        report["quest_pit_stones"] = stones;
    }

    // The day's work before the night: the first quest task, a pit dug down to the stone. Once its
    // window was closed and its award paid (the HUD's money panel read a frame later, as the
    // panel shows it), the night of PlayWave follows.
    bool PlayQuestThenWave(Game& game)
    {
        switch (m_questStage)
        {
        case 0:
        {
            const Worker* first = FirstDwarf();
            if (!first)
            {
                if (Now() > kArrivalSeconds)
                {
                    report["no_dwarves"] = 1;
                    return true;
                }
                return false;
            }
            OrderQuestPit(*first);
            m_questFrame = m_frames;
            m_questStage = 1;
            return false;
        }
        case 1:
        {
            QuestsManager& quests = *QuestsManager::Instance();
            for (const Ref<QuestInstance>& task : quests.GetActive())
                if (task->GetName() == "dig_stone")
                    report["quest_active"] = 1;
            if (Seconds(m_frames - m_questFrame) >= kQuestSeconds)
            {
                report["quest_timed_out"] = 1;
                return true;
            }
            if (!m_taskAnswered || game.GetScreenState() != GameScreens::kScreenPlay)
                return false;
            report["quest_coal_rise"] = Coal() - m_coalBefore;
            for (const Ref<QuestInstance>& task : quests.GetTasks())
                if (task->GetName() == "dig_stone")
                    report["quest_finished"] = task->IsFinished() ? 1 : 0;
            report["quest_seconds"] = static_cast<long long>(Seconds(m_frames - m_questFrame));
            m_questStage = 2;
            return false;
        }
        case 2:
        {
            const VoduvResource* money = VoduvResource::FindByName(HashString("money"));
            if (const FastPanelDialog* hud = game.GetHud())
            {
                report["quest_money_held"] = money ? std::max(money->GetStockCount(), 0) : 0;
                report["quest_money_shown"] = HudNumber(*hud, "money");
            }
            m_questStage = 3;
            return false;
        }
        default: return PlayWave(game);
        }
    }

    bool PlayWave(Game& game)
    {
        World& world = *CurrentWorld;
        MonstersWaves* waves = MonstersWaves::InstanceIfExists();
        switch (m_stage)
        {
        case 0:
            if (!FirstDwarf())
            {
                if (Now() > kArrivalSeconds)
                {
                    report["no_dwarves"] = 1;
                    return true;
                }
                return false;
            }
            report["waves"] = waves ? 1 : 0;
            if (!waves)
                return true;
            // The player's defence first: an arrow tower ordered beside the home, as the action
            // menu's build entry orders it, and the wave called once it stands.
            OrderTowerBesideHome();
            m_startFrame = m_frames;
            m_stage = 3;
            return false;
        case 3:
            if (!FindTower() && Seconds(m_frames - m_startFrame) < kTowerSeconds)
                return false;
            report["tower_built"] = FindTower() ? 1 : 0;
            for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
                if (creature && IsRisingSkeleton(*creature))
                    m_skeletonsBefore.insert(creature);
            waves->ScheduleNextWave();
            waves->SetState(true, MonstersWaves::kPhaseCountdown, 0.5f);
            // Dusk starts afresh, as the cycle's own evening would: the night that follows has
            // its whole length, however long the tower took.
            world.JumpToDusk();
            m_startFrame = m_frames;
            m_stage = 1;
            return false;
        case 1:
        {
            // The creatures come a few seconds apart and march on the colony.
            report["wave_spawned"] = waves->GetSpawned();
            report["wave_running"] = waves->IsWaveRunning() ? 1 : 0;
            report["wave_live"] = static_cast<long long>(waves->GetLiveCount());
            report["wave_gone_marching"] = waves->GetGone();
            // The squared cell distance of each wave creature to the colony: the home cell or a
            // living dwarf, whichever is nearer. The first seen and the nearest of all are kept.
            const CellPos& home = world.GetHomeCell();
            for (size_t i = 0; i < waves->GetLiveCount(); ++i)
            {
                const Creature* creature = waves->GetLive(i);
                if (!creature)
                    continue;
                const vec2i at = creature->GetOccupiedCell();
                const auto squared = [&at](int32_t x, int32_t y) {
                    const int64_t dx = static_cast<int64_t>(at.x) - x;
                    const int64_t dy = static_cast<int64_t>(at.y) - y;
                    return dx * dx + dy * dy;
                };
                int64_t distance = squared(home.x, home.y);
                for (const Worker* dwarf : AIManager::Instance()->GetWorkers())
                    if (dwarf->IsAlive())
                        distance = std::min(distance, squared(dwarf->GetOccupiedCell().x, dwarf->GetOccupiedCell().y));
                if (!report.count("wave_first_distance"))
                    report["wave_first_distance"] = distance;
                if (!report.count("wave_nearest") || distance < report["wave_nearest"])
                    report["wave_nearest"] = distance;
            }
            const bool reached = report.count("wave_nearest") && report["wave_nearest"] <= kColonyReach * kColonyReach;
            if (reached && !report.count("wave_reached_seconds"))
                report["wave_reached_seconds"] = static_cast<long long>(Seconds(m_frames - m_startFrame));
            // The skeletons rise from the world's bone blocks as the night goes on and walk off
            // them: the column each rose at is kept while it lives, and the farthest any walked
            // from it.
            std::erase_if(m_risenAt, [](const auto& risen) {
                const std::vector<Creature*>& living = MonstersManager::Instance()->GetCreatures();
                return std::find(living.begin(), living.end(), risen.first) == living.end();
            });
            for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
                if (creature && IsRisingSkeleton(*creature) && !m_skeletonsBefore.count(creature))
                {
                    const auto [risen, fresh] = m_risenAt.emplace(creature, creature->GetCell().x);
                    report["skeletons_risen"] = 1;
                    const long long walked = std::abs(creature->GetCell().x - risen->second);
                    if (!fresh && (!report.count("skeleton_walked") || walked > report["skeleton_walked"]))
                        report["skeleton_walked"] = walked;
                }
            CastAtTheFirstComer(*waves);
            WatchTheFight(*waves);
            WatchTheHud(*waves);
            const bool walked = report.count("skeleton_walked") && report["skeleton_walked"] >= kSkeletonWalk;
            if ((reached && walked) || Seconds(m_frames - m_startFrame) >= kWaveSeconds)
            {
                m_fightFrame = m_frames;
                m_stage = 2;
            }
            return false;
        }
        case 2:
        {
            // The colony fights the wave until the wave is over or the watch's time has passed.
            WatchTheFight(*waves);
            WatchTheHud(*waves);
            report["wave_live_end"] = static_cast<long long>(waves->GetLiveCount());
            report["wave_running_end"] = waves->IsWaveRunning() ? 1 : 0;
            report["dwarves_end"] = AIManager::Instance()->CountLivingWorkers();
            report["fight_seconds"] = static_cast<long long>(Seconds(m_frames - m_fightFrame));
            report["wave_phase_end"] = waves->GetPhase();
            report["wave_gone"] = waves->GetGone();
            if (waves->IsWaveRunning() && Seconds(m_frames - m_fightFrame) < kFightSeconds)
                return false;
            // The night's end is saved, to be continued after a restart.
            Snapshot("played");
            TowersSnapshot("played");
            if (m_play == Play::kQuestWave)
                QuestsSnapshot("played");
            report["saved"] = game.SaveGame() ? 1 : 0;
            game.WaitForSaves();
            return true;
        }
        default: return true;
        }
    }

    struct SeenDrop
    {
        Ref<DynamicEntity> entity;
        int32_t resource;
        int32_t amount;
        CellPos cell;
        // The frame it was first seen: a drop of an earlier batch beside this one is not its own.
        int frame;
    };

    int m_phase;
    uint32_t m_seed;
    Play m_play;
    bool m_ended = false;
    bool m_reloaded = false;
    int m_drawCount = 0;
    int m_loadingFrames = 0;
    int m_frames = 0;
    // The last progress on the awaited batches and the frame it was seen.
    long long m_progress = -1;
    int m_progressFrame = -1;
    int m_stage = 0;
    int m_startFrame = 0;
    int m_foodFrame = 0;
    std::vector<Batch> m_batches;
    std::map<int32_t, int32_t> m_surface;
    std::set<const DynamicEntity*> m_seenDrops;
    std::vector<SeenDrop> m_drops;
    Worker* m_hungry = nullptr;
    CellPos m_table{-1, -1};
    // The skeletons in the world before the night fell.
    std::set<const Creature*> m_skeletonsBefore;
    // The skeletons risen in the night, by the column each rose at.
    std::map<const Creature*, int32_t> m_risenAt;
    std::set<const Creature*> m_hurt;
    const Creature* m_spellTarget = nullptr;
    float m_spellDamageBefore = 0.0f;
    int64_t m_spellFrame = 0;
    float m_towerTimer = 0.0f;
    std::map<const Creature*, float> m_towerDamage;
    int64_t m_fightFrame = 0;
    int m_questStage = 0;
    int m_questFrame = 0;
    bool m_taskAnswered = false;
    int32_t m_coalBefore = 0;
};

// Runs one phase in a child process with the user folder home; answers the child's report, with
// "exit" its exit status.
Report RunPhase(int phase, uint32_t seed, Play play, const fs::path& home)
{
    const fs::path reportFile = home / ("report" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartChild(home, [&] {
        Report report;
        {
            PlayApp app(phase, seed, play);
            app.Run();
            report = app.report;
        }
        std::ofstream out(reportFile);
        for (const auto& [key, value] : report)
            out << key << ' ' << value << '\n';
    });
    Report report;
    report["exit"] = playsupport::WaitChild(pid);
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

long long At(const Report& report, const std::string& key)
{
    auto it = report.find(key);
    return it == report.end() ? -999 : it->second;
}

// A batch was wholly dug, its drops carried home and the stock rose by them.
void ExpectBatchDone(const Report& report, const std::string& batch)
{
    SCOPED_TRACE("batch " + batch);
    EXPECT_GT(At(report, batch + "_marked"), 0) << "cells were marked through the world click";
    EXPECT_EQ(At(report, batch + "_dug"), At(report, batch + "_marked")) << "every marked cell was dug";
    EXPECT_EQ(At(report, batch + "_settled"), 1) << "dug and carried home in time";
    EXPECT_EQ(At(report, batch + "_on_ground"), 0) << "no drop of the batch was left on the ground";
    EXPECT_GT(At(report, batch + "_drop_units"), 0);
    EXPECT_GE(At(report, batch + "_stock_rise"), At(report, batch + "_drop_units"))
        << "the stock rose by the drops of the dug blocks";
}

struct ColonyPlay
{
    Report first;
    Report second;
};

// The two runs of a colony seed in a fresh user folder.
ColonyPlay PlayColony(uint32_t seed)
{
    testsupport::TempDir home;
    ColonyPlay play;
    play.first = RunPhase(1, seed, Play::kColony, home.Path());
    if (At(play.first, "saved") == 1)
        play.second = RunPhase(2, seed, Play::kColony, home.Path());
    return play;
}

void ExpectColonyPlayed(const ColonyPlay& play)
{
    const Report& first = play.first;
    const Report& second = play.second;
    {
        SCOPED_TRACE("first run: " + Describe(first));
        ASSERT_EQ(At(first, "exit"), 0);
        ASSERT_EQ(At(first, "loading_timed_out"), -999) << "the loading sequence ended";
        ASSERT_EQ(At(first, "no_dwarves"), -999) << "the first dwarf arrived";
        EXPECT_EQ(At(first, "home_on_ground"), 1) << "the home stands on the ground";
        ExpectBatchDone(first, "b1");
        ExpectBatchDone(first, "b2");
        ASSERT_EQ(At(first, "miner_book_read"), 1);
        EXPECT_GT(At(first, "carried_miner_x100"), At(first, "ordered_miner_x100")) << "a digger's skill grew";
        EXPECT_EQ(At(first, "food_laid"), 1) << "a table with food beside the first dwarf";
        EXPECT_GE(At(first, "hungry_meals"), 1) << "the hungry dwarf ate the food on the table";
        EXPECT_GT(At(first, "b3_marked"), 0);
        EXPECT_GT(At(first, "saved_orders"), 0) << "the save holds open orders";
        ASSERT_EQ(At(first, "saved"), 1);
    }
    SCOPED_TRACE("second run: " + Describe(second));
    ASSERT_EQ(At(second, "exit"), 0);
    EXPECT_EQ(At(second, "loaded_dwarves"), At(first, "played_dwarves"));
    EXPECT_EQ(At(second, "loaded_stock"), At(first, "played_stock"));
    EXPECT_EQ(At(second, "loaded_skills_x100"), At(first, "played_skills_x100"));
    EXPECT_EQ(At(second, "loaded_creatures"), At(first, "played_creatures"));
    EXPECT_EQ(At(second, "loaded_monsters"), At(first, "played_monsters")) << "the continued slot keeps its monsters";
    // The open orders came back with their cells, kinds and cell marks.
    EXPECT_EQ(At(second, "loaded_jobs"), At(first, "played_jobs"));
    ASSERT_EQ(At(second, "loaded_orders"), At(first, "saved_orders"));
    for (long long i = 0; i < At(first, "saved_orders"); ++i)
        EXPECT_EQ(At(second, "loaded_order_" + std::to_string(i)), At(first, "saved_order_" + std::to_string(i)))
            << "order " << i;
    // Each dwarf, its job, the stock of each resource and each creature came back as saved.
    std::set<std::string> watched;
    for (const auto& [key, value] : first)
        if (key.rfind("played.", 0) == 0)
            watched.insert(key.substr(7));
    for (const auto& [key, value] : second)
        if (key.rfind("loaded.", 0) == 0)
            watched.insert(key.substr(7));
    EXPECT_FALSE(watched.empty());
    for (const std::string& what : watched)
        EXPECT_EQ(At(second, "loaded." + what), At(first, "played." + what)) << what;
    ExpectBatchDone(second, "b3_loaded");
    ExpectBatchDone(second, "b4");
}

class ColonyPlaythrough : public ::testing::TestWithParam<uint32_t>
{
};

// Marks through the world click are dug and their drops carried home, batch after batch; the
// orders open at a save come back after a restart and are dug too; the same seed plays the same
// game twice.
TEST_P(ColonyPlaythrough, EveryMarkIsDugAndCarriedAndOpenOrdersSurviveARestart)
{
    const uint32_t seed = GetParam();
    SCOPED_TRACE("seed " + std::to_string(seed));
    const ColonyPlay once = PlayColony(seed);
    ExpectColonyPlayed(once);
    const ColonyPlay again = PlayColony(seed);
    EXPECT_EQ(Describe(again.first), Describe(once.first)) << "the same seed played the same first run";
    EXPECT_EQ(Describe(again.second), Describe(once.second)) << "the same seed played the same second run";
}

// The seeds of the colony plays, one to a suite so that the suites run side by side (each plays
// its colony twice, with a restart each time): sites of the home on level ground and on rolling
// ground.
INSTANTIATE_TEST_SUITE_P(SeedsA, ColonyPlaythrough, ::testing::Values(20261216u));
INSTANTIATE_TEST_SUITE_P(SeedsB, ColonyPlaythrough, ::testing::Values(1u));
INSTANTIATE_TEST_SUITE_P(SeedsC, ColonyPlaythrough, ::testing::Values(2u));
INSTANTIATE_TEST_SUITE_P(SeedsD, ColonyPlaythrough, ::testing::Values(3u));
INSTANTIATE_TEST_SUITE_P(SeedsE, ColonyPlaythrough, ::testing::Values(4u));
INSTANTIATE_TEST_SUITE_P(SeedsF, ColonyPlaythrough, ::testing::Values(5u));
INSTANTIATE_TEST_SUITE_P(SeedsG, ColonyPlaythrough, ::testing::Values(6u));
INSTANTIATE_TEST_SUITE_P(SeedsH, ColonyPlaythrough, ::testing::Values(7u));
INSTANTIATE_TEST_SUITE_P(SeedsI, ColonyPlaythrough, ::testing::Values(8u));
INSTANTIATE_TEST_SUITE_P(SeedsJ, ColonyPlaythrough, ::testing::Values(9u));
INSTANTIATE_TEST_SUITE_P(SeedsK, ColonyPlaythrough, ::testing::Values(10u));
INSTANTIATE_TEST_SUITE_P(SeedsL, ColonyPlaythrough, ::testing::Values(11u));

class UnattendedColony : public ::testing::TestWithParam<uint32_t>
{
};

// A colony left alone for ten game minutes digs the marks given at its start and at minute five.
TEST_P(UnattendedColony, DigsTheMarksOfItsStartAndOfMinuteFive)
{
    const uint32_t seed = GetParam();
    SCOPED_TRACE("seed " + std::to_string(seed));
    testsupport::TempDir home;
    const Report run = RunPhase(1, seed, Play::kUnattended, home.Path());
    SCOPED_TRACE(Describe(run));
    ASSERT_EQ(At(run, "exit"), 0);
    ASSERT_EQ(At(run, "no_dwarves"), -999) << "the first dwarf arrived";
    ExpectBatchDone(run, "u1");
    ExpectBatchDone(run, "u2");
}

// One seed to a suite: each play is ten game minutes.
INSTANTIATE_TEST_SUITE_P(SeedA, UnattendedColony, ::testing::Values(20261217u));
INSTANTIATE_TEST_SUITE_P(SeedB, UnattendedColony, ::testing::Values(12u));
// A defended night: the dwarves build the arrow tower the player ordered beside the home, then
// the running game calls a wave at dusk: it spawns at its portals, away from the colony, and its
// creatures march until one stands within reach of the home or a dwarf. The report keeps how
// near they came ("wave_nearest") and when the first reached the colony. A fireball cast from the
// fast panel strikes one on its way, the tower shoots, the dwarves fight, and the wave ends with
// the night: its creatures dead or gone.
class WavePlaythrough : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(WavePlaythrough, AWaveCalledAtDuskReachesTheColonyAndIsFoughtByTowerSpellAndDwarvesUntilItEnds)
{
    testsupport::TempDir home;
    const Report run = RunPhase(1, GetParam(), Play::kWave, home.Path());
    SCOPED_TRACE(Describe(run));
    ASSERT_EQ(At(run, "exit"), 0);
    ASSERT_EQ(At(run, "no_dwarves"), -999) << "the first dwarf arrived";
    ASSERT_EQ(At(run, "waves"), 1);
    EXPECT_GT(At(run, "wave_spawned"), 0) << "the wave's creatures came out of its portals";
    EXPECT_EQ(At(run, "wave_live") + At(run, "wave_gone_marching"), At(run, "wave_spawned"))
        << "each is held as the wave's own until it is gone";
    EXPECT_EQ(At(run, "wave_running"), 1);
    EXPECT_GT(At(run, "wave_first_distance"), kColonyReach * kColonyReach) << "the portals lie away from the colony";
    EXPECT_LE(At(run, "wave_nearest"), kColonyReach * kColonyReach) << "a wave creature reached the colony";
    EXPECT_GT(At(run, "wave_reached_seconds"), 0);
    EXPECT_EQ(At(run, "skeletons_risen"), 1) << "skeletons rose from the bone blocks in the night";
    EXPECT_GE(At(run, "skeleton_walked"), kSkeletonWalk) << "a risen skeleton walked off the bone block it rose at";
    EXPECT_EQ(At(run, "tower_built"), 1) << "the dwarves built the ordered tower";
    EXPECT_GE(At(run, "spell_casts"), 1);
    EXPECT_EQ(At(run, "spell_hurt"), 1) << "the fireball struck the first creature out of the portal";
    EXPECT_GT(At(run, "tower_shots"), 0) << "the tower shot at the wave";
    EXPECT_EQ(At(run, "tower_hurt"), 1) << "a tower's arrow struck";
    EXPECT_GT(At(run, "wave_hurt"), 0) << "the colony fought the wave";
    EXPECT_EQ(At(run, "wave_running_end"), 0) << "the wave ended";
    // The HUD showed what the game held: the money stock and the living dwarves (a changed value
    // at most a frame late), and the wave bar while the wave ran.
    for (const char* panel : {"money", "population"})
    {
        SCOPED_TRACE(panel);
        const std::string key(panel);
        EXPECT_GT(At(run, "hud_" + key + "_frames"), 0);
        const long long differs = run.count("hud_" + key + "_differs") ? At(run, "hud_" + key + "_differs") : 0;
        const long long changes = run.count(key + "_changes") ? At(run, key + "_changes") : 0;
        EXPECT_LE(differs, 2 * changes + 1);
        EXPECT_EQ(At(run, "hud_" + key + "_last"), At(run, key + "_last")) << "the last frame's value";
    }
    EXPECT_GT(At(run, "hud_wave_frames"), 0);
    EXPECT_GE(At(run, "hud_wave_bar_frames"), At(run, "hud_wave_frames") - 1) << "the wave bar showed the wave";

    // Restarted: the towers, dwarves, stock and creatures came back as saved, and the tower met
    // the next wave.
    ASSERT_EQ(At(run, "saved"), 1);
    const Report again = RunPhase(2, GetParam(), Play::kWave, home.Path());
    SCOPED_TRACE("after the restart: " + Describe(again));
    ASSERT_EQ(At(again, "exit"), 0);
    ASSERT_EQ(At(again, "loaded_waves"), 1);
    EXPECT_GE(At(run, "played_towers"), 1);
    EXPECT_EQ(At(again, "loaded_towers"), At(run, "played_towers"));
    EXPECT_EQ(At(again, "loaded_dwarves"), At(run, "played_dwarves"));
    EXPECT_EQ(At(again, "loaded_stock"), At(run, "played_stock"));
    EXPECT_EQ(At(again, "loaded_creatures"), At(run, "played_creatures"));
    std::set<std::string> watched;
    for (const auto& [key, value] : run)
        if (key.rfind("played.", 0) == 0)
            watched.insert(key.substr(7));
    for (const auto& [key, value] : again)
        if (key.rfind("loaded.", 0) == 0)
            watched.insert(key.substr(7));
    for (const std::string& what : watched)
        EXPECT_EQ(At(again, "loaded." + what), At(run, "played." + what)) << what;
    EXPECT_GT(At(again, "reloaded_wave_spawned"), 0) << "the next wave came";
    EXPECT_GT(At(again, "tower_shots"), 0) << "the restored tower shot at it";
    EXPECT_EQ(At(again, "tower_hurt"), 1) << "and struck";
}

INSTANTIATE_TEST_SUITE_P(SeedA, WavePlaythrough, ::testing::Values(20261217u));
INSTANTIATE_TEST_SUITE_P(SeedB, WavePlaythrough, ::testing::Values(12u));

// A day's quest and a defended night in one play: the colony digs the first quest task's stones,
// its window is closed and the award paid into the stock, with the HUD's money panel showing the
// game's money; then the night of the wave play-through follows in the same game: the tower built,
// the wave fought until it ends. Saved and restarted: the towers, creatures and quests come back.
TEST(QuestAndWavePlaythrough, TheFirstTaskIsPaidAndTheNightAfterIsDefendedAndBothSurviveARestart)
{
    constexpr uint32_t kSeed = 424242;
    testsupport::TempDir home;
    const Report run = RunPhase(1, kSeed, Play::kQuestWave, home.Path());
    SCOPED_TRACE(Describe(run));
    ASSERT_EQ(At(run, "exit"), 0);
    ASSERT_EQ(At(run, "no_dwarves"), -999) << "the first dwarf arrived";
    ASSERT_EQ(At(run, "quest_timed_out"), -999) << "the first task was done in time";
    EXPECT_GE(At(run, "quest_pit_stones"), 5);
    EXPECT_EQ(At(run, "quest_active"), 1);
    EXPECT_EQ(At(run, "quest_window"), 1);
    EXPECT_EQ(At(run, "quest_finished"), 1);
    EXPECT_EQ(At(run, "quest_coal_rise"), 3) << "the award's coal went into the stock";
    EXPECT_EQ(At(run, "quest_money_shown"), At(run, "quest_money_held")) << "the HUD shows the money held";
    EXPECT_GE(At(run, "played_quests_finished"), 1);

    ASSERT_EQ(At(run, "waves"), 1);
    EXPECT_EQ(At(run, "tower_built"), 1) << "the dwarves built the ordered tower";
    EXPECT_GT(At(run, "wave_spawned"), 0) << "the wave's creatures came out of its portals";
    EXPECT_GT(At(run, "tower_shots"), 0) << "the tower shot at the wave";
    EXPECT_GE(At(run, "spell_casts"), 1);
    EXPECT_GT(At(run, "wave_hurt"), 0) << "the colony fought the wave";
    EXPECT_EQ(At(run, "wave_running_end"), 0) << "the wave ended";
    EXPECT_GT(At(run, "hud_money_frames"), 0);
    EXPECT_EQ(At(run, "hud_money_last"), At(run, "money_last")) << "the HUD's money on the last frame";

    ASSERT_EQ(At(run, "saved"), 1);
    const Report again = RunPhase(2, kSeed, Play::kQuestWave, home.Path());
    SCOPED_TRACE("after the restart: " + Describe(again));
    ASSERT_EQ(At(again, "exit"), 0);
    ASSERT_EQ(At(again, "loaded_waves"), 1);
    EXPECT_GE(At(run, "played_towers"), 1);
    EXPECT_EQ(At(again, "loaded_towers"), At(run, "played_towers"));
    EXPECT_EQ(At(again, "loaded_creatures"), At(run, "played_creatures"));
    EXPECT_EQ(At(again, "loaded_stock"), At(run, "played_stock"));
    EXPECT_EQ(At(again, "loaded_quests_finished"), At(run, "played_quests_finished"));
    std::set<std::string> watched;
    for (const auto& [key, value] : run)
        if (key.rfind("played.", 0) == 0)
            watched.insert(key.substr(7));
    for (const auto& [key, value] : again)
        if (key.rfind("loaded.", 0) == 0)
            watched.insert(key.substr(7));
    // The dwarves' jobs held at the save are the colony play-throughs' to compare; this play
    // compares the dwarves' cells, the stock, each creature and tower, and the quests.
    for (const std::string& what : watched)
        if (what.find("_job_") == std::string::npos)
        {
            EXPECT_EQ(At(again, "loaded." + what), At(run, "played." + what)) << what;
        }
    EXPECT_GT(At(again, "reloaded_wave_spawned"), 0) << "the next wave came";
    EXPECT_GT(At(again, "tower_shots"), 0) << "the restored tower shot at it";
}
} // namespace
