// The running game with a colony at work: the real engine (headless: SDL's dummy drivers), the
// real application object on the default content (main.pak of the build folder), a new world in a
// fresh user folder, grown once loaded to 500 x 500 cells (the new columns and rows repeat the
// generated land), with 10, 50 or 200 dwarves (the argument) spread along the surface, each under a
// field of dig orders (60 each where the rock allows; none in or next to the spawn cube's sealed
// chamber and the grown world's copies of its cells, so that its cave brutes stay shut in), and 300 creatures asked of the factory: animals on the surface, monsters in the
// caves ("creatures_placed" counts those it made: it refuses a kind without a class). Frames run at a
// fixed step of 1/60 s. After warm-up frames it times the game's update and its drawing apart,
// frame by frame, in the game thread's processor time (the wall time beside it), and counts the
// allocations of each on the game's own thread. The drawing is the game's own (the engine's
// software rasteriser of the headless run is not counted). The view is at the
// widest zoom the player can choose, centred on the colony.
// The figure stands only for a colony at work: the run counts the ordered cells dug and the jobs
// the dwarves took in the measured frames ("cells_dug", "jobs_taken") and refuses its figure when
// either is 0. "searches_waiting" is the mean number of path searches left waiting for a step at
// the end of an update (the frame's search steps ran out before they were served).
// "searches_found", "searches_exhausted" (ended without reaching the goal), "searches_given_up"
// (at the iteration cap) and "searches_restarted" count the path searches of the measured frames;
// "search_steps_per_frame" and "search_nodes_per_frame" what the frame's search budget carried.
// Goals: the update under 1.5 ms a frame on average and under 4 ms at the 99th percentile; the
// drawing under 2 ms of CPU a frame with no allocation in the steady state. The colony scales
// linearly: 200 dwarves cost under 4 times what 50 cost, and no frame takes over 3 times the mean
// ("update_max_over_mean"); the update allocates nothing in the steady state.
//   build/release/bench/bench_ColonyFrameBench --benchmark_filter=BM_ColonyFrame/50
// "update_allocs_steady" is the update's allocations per frame over the steady frames alone
// ("steady_frames" of them): the measured frames whose update made or removed no game object (the
// object manager's next object id and its count of objects, pending ones included, stayed), no
// creature or dwarf came, went or died (the managers' lists and their living counts stayed), no
// placed or dropped world entity and no block instance (a tree, a skeletal block) came or went
// (the world's and the block manager's lists kept their sizes and last entries), no effect started (the effect registry's count of starts stayed) and no window opened
// or closed (the dialog manager's list stayed). The other frames are event frames: a birth, a
// death, a drop or an effect makes objects of its own.
// With QM_TRACE_ALLOCATIONS set, every allocation of the drawing in a measured frame prints its
// back trace (addr2line -f -C -e bench/bench_ColonyFrameBench <addresses> names them); set to
// "update", those of the update instead; set to "steady", those of the updates of steady frames;
// set to "events", those of the updates of event frames, each frame's under a line saying what
// came, went or started in it. With QM_WORST_FRAMES set, the ten slowest updates print
// their steady-clock spans, to pick their samples out of a profile; with QM_KEEP_HOME set, the
// run's user folder (its log) is kept.
// BM_DefendedColonyFrame is the same colony of 50 dwarves and 300 creatures defended by 20 arrow
// towers on the surface, with a spring pouring water over the land and wooden walls burning (lit
// again whenever the fire has gone out); its goals: the update under 2 ms a frame on average and
// under 5 ms at the 99th percentile, the drawing under 3 ms of CPU with no allocation in the steady
// state. Its figure also stands only when, in the measured frames, the towers all stood, water
// flowed ("water_frames": frames with moving water) and fire burned ("fire_frames").
// "update_digest" sums up what the measured frames did (every dwarf's and creature's place, state
// and health after each update, the world's cells at the end and the shared generator's next
// draw, so that a different count of draws shows), "draw_digest" what they drew (every batch of
// the engine's queue with its vertices, indices and texture); a faster frame keeps both (compare
// them in the JSON output, which has all their digits).
// One run per process, as the engine is made once per process: run each argument with its own
// --benchmark_filter.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/app/QuarrymootApp.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/World.h"
#include "Source/Game/worldgen/LevelGenerator.h"
#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/EngineImpl.h"
#include "Tarnex/src/Graphics/RenderQueue.h"
#include "Tarnex/src/IEngine.h"
#include "Tarnex/src/LinuxEngine.h"
#include "bench/AllocationCount.h"
#include "bench/GameProgramRun.h"
#include "core/Random.h"
#include "framework/engLog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Set on the game thread while a traced drawing or update runs.
thread_local bool t_tracing = false;

// The allocation hook of a traced run: the game thread's allocations while it draws or updates.
void PrintAllocation(size_t size)
{
    if (!t_tracing)
        return;
    void* frames[40];
    const int count = backtrace(frames, 40);
    fprintf(stderr, "allocation of %zu bytes:\n", size);
    backtrace_symbols_fd(frames, count, 2);
}

// The back traces of one update, kept until the frame is known to be steady: only a steady
// frame's are printed. Fixed arrays, so that keeping one allocates nothing.
struct HeldTraces
{
    static constexpr int kTraces = 256;
    static constexpr int kDepth = 40;
    void* frames[kTraces][kDepth];
    int depth[kTraces];
    size_t size[kTraces];
    int count = 0;
    int dropped = 0;
};
HeldTraces g_heldTraces;

void HoldAllocation(size_t size)
{
    if (!t_tracing)
        return;
    HeldTraces& held = g_heldTraces;
    if (held.count == HeldTraces::kTraces)
    {
        ++held.dropped;
        return;
    }
    held.depth[held.count] = backtrace(held.frames[held.count], HeldTraces::kDepth);
    held.size[held.count] = size;
    ++held.count;
}

void PrintHeldAllocations(int frame)
{
    HeldTraces& held = g_heldTraces;
    for (int i = 0; i < held.count; ++i)
    {
        fprintf(stderr, "allocation of %zu bytes (frame %d):\n", held.size[i], frame);
        backtrace_symbols_fd(held.frames[i], held.depth[i], 2);
    }
    if (held.dropped > 0)
        fprintf(stderr, "%d more allocations of frame %d not kept\n", held.dropped, frame);
}

// What an update may change when something comes, goes or opens: two frames with the same
// marks before and after their update are steady (see the header).
struct SceneMarks
{
    int32_t nextObjectId = 0;
    size_t objects = 0;
    size_t dwarves = 0;
    int32_t livingDwarves = 0;
    size_t creatures = 0;
    size_t livingCreatures = 0;
    size_t placedEntities = 0;
    size_t droppedEntities = 0;
    const void* lastPlaced = nullptr;
    const void* lastDropped = nullptr;
    size_t blockInstances = 0;
    const void* lastBlockInstance = nullptr;
    uint64_t effectsStarted = 0;
    size_t dialogs = 0;
    const void* topDialog = nullptr;
    bool operator==(const SceneMarks&) const = default;
};

// What came, went or started between two readings, for the trace of an event frame.
void PrintSceneChange(int frame, const SceneMarks& before, const SceneMarks& after)
{
    const auto change = [](auto from, auto to) { return static_cast<long long>(to) - static_cast<long long>(from); };
    fprintf(stderr,
            "event frame %d: object ids %+lld, objects %+lld, dwarves %+lld (living %+lld), creatures %+lld "
            "(living %+lld), placed entities %+lld, dropped entities %+lld, block instances %+lld, effects started "
            "%+lld, dialogs %+lld\n",
            frame, change(before.nextObjectId, after.nextObjectId), change(before.objects, after.objects),
            change(before.dwarves, after.dwarves), change(before.livingDwarves, after.livingDwarves),
            change(before.creatures, after.creatures), change(before.livingCreatures, after.livingCreatures),
            change(before.placedEntities, after.placedEntities), change(before.droppedEntities, after.droppedEntities),
            change(before.blockInstances, after.blockInstances), change(before.effectsStarted, after.effectsStarted),
            change(before.dialogs, after.dialogs));
}

SceneMarks ReadSceneMarks(const World* world)
{
    SceneMarks marks;
    if (const GameObjectManager* objects = GameObjectManager::InstanceIfExists())
    {
        marks.nextObjectId = objects->GetNextId();
        marks.objects = objects->GetObjects().size() + objects->GetPending().size();
    }
    if (const AIManager* manager = AIManager::InstanceIfExists())
    {
        marks.dwarves = manager->GetWorkers().size();
        marks.livingDwarves = manager->CountLivingWorkers();
    }
    if (const MonstersManager* monsters = MonstersManager::InstanceIfExists())
    {
        marks.creatures = monsters->GetCreatures().size();
        for (const Creature* creature : monsters->GetCreatures())
            marks.livingCreatures += creature->IsDead() ? 0 : 1;
    }
    if (world)
    {
        const auto& placed = world->GetItemEntities();
        const auto& dropped = world->GetDroppedEntities();
        marks.placedEntities = placed.size();
        marks.droppedEntities = dropped.size();
        marks.lastPlaced = placed.empty() ? nullptr : placed.back().Get();
        marks.lastDropped = dropped.empty() ? nullptr : dropped.back().Get();
    }
    if (const BlocksManager* blocks = BlocksManager::InstanceIfExists())
    {
        const auto& instances = blocks->GetInstances();
        marks.blockInstances = instances.size();
        marks.lastBlockInstance = instances.empty() ? nullptr : instances.back().Get();
    }
    if (const Effecter* effects = Effecter::InstanceIfExists())
        marks.effectsStarted = effects->GetPlayCount();
    if (const DialogManager* dialogs = DialogManager::InstanceIfExists())
    {
        marks.dialogs = dialogs->GetDialogs().size();
        marks.topDialog = dialogs->GetDialogs().empty() ? nullptr : dialogs->GetDialogs().back();
    }
    return marks;
}

// The game thread's own processor time in milliseconds: on a shared machine the wall clock also
// counts the time the thread waited for a processor.
double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

constexpr float kStep = 1.0f / 60.0f;
constexpr int kWarmFrames = 300;
constexpr int kMeasuredFrames = 1800;
constexpr int32_t kSize = 500;
constexpr int kCreatures = 300;
// Each dwarf's field of dig orders: columns beside it and rows below its feet.
constexpr int32_t kFieldWidth = 6;
constexpr int32_t kFieldDepth = 10;
constexpr uint32_t kSeed = 113;
// The sealed chamber of the spawn cube (its walls about the cube's cell: columns either side, rows
// above and below) and the untouched rock kept about it, so that no dig order opens it.
constexpr int32_t kChamberHalfWidth = 4;
constexpr int32_t kChamberHalfHeight = 2;
constexpr int32_t kChamberMargin = 2;
// The defended colony's towers, the spring's fifths of water and the burning walls.
constexpr int kTowers = 20;
constexpr int32_t kSpringFifths = 1000000;
constexpr int32_t kWoodWalls = 6;

// The first row with a front block in the column, from the top; -1 when none.
int32_t SurfaceRow(const World& world, int32_t x)
{
    for (int32_t y = 0; y < world.GetHeight(); ++y)
        if (world.GetFrontBlockIndex(x, y) >= 0)
            return y;
    return -1;
}

// Open cells with a front block under them below the surface: where a monster stands in a cave.
std::vector<CellPos> CaveFloors(const World& world)
{
    std::vector<CellPos> floors;
    for (int32_t y = world.GetHorizonRow() + 10; y + 1 < world.GetHeight(); ++y)
        for (int32_t x = 1; x + 1 < world.GetWidth(); ++x)
            if (world.GetFrontBlockIndex(x, y) < 0 && world.GetFrontBlockIndex(x, y - 1) < 0 &&
                world.GetFrontBlockIndex(x, y + 1) >= 0)
                floors.push_back(CellPos{x, y});
    return floors;
}

// Whether a cell lies in or about a spawn cube's chamber: the generated one, or one of its copies in
// the columns the grown world repeats (every oldWidth columns).
bool NearCubeChamber(const std::vector<vec2i>& cubes, int32_t oldWidth, const CellPos& cell)
{
    for (const vec2i& cube : cubes)
    {
        const int32_t dx = ((cell.x - cube.x) % oldWidth + oldWidth) % oldWidth;
        const int32_t columns = std::min(dx, oldWidth - dx);
        if (columns <= kChamberHalfWidth + kChamberMargin &&
            std::abs(cell.y - cube.y) <= kChamberHalfHeight + kChamberMargin)
            return true;
    }
    return false;
}

// A running FNV-1a digest of the values a frame leaves.
struct Digest
{
    uint64_t h = 1469598103934665603ull;
    void Mix(uint64_t v)
    {
        for (int i = 0; i < 8; ++i, v >>= 8)
            h = (h ^ (v & 0xffu)) * 1099511628211ull;
    }
    void MixFloat(float f)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        Mix(bits);
    }
    void MixBytes(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            h = (h ^ bytes[i]) * 1099511628211ull;
    }
    // Small enough to stand whole in a double counter.
    double Figure() const { return static_cast<double>(h % 1000000007ull); }
};

// The colony after an update: each dwarf's and creature's place, state and health.
void DigestColony(Digest& digest)
{
    if (const AIManager* manager = AIManager::InstanceIfExists())
    {
        digest.Mix(manager->GetWorkers().size());
        digest.Mix(manager->GetTasks().size());
        for (const Worker* dwarf : manager->GetWorkers())
        {
            digest.MixFloat(dwarf->GetPosition().x);
            digest.MixFloat(dwarf->GetPosition().y);
            digest.Mix(static_cast<uint64_t>(dwarf->GetState()));
            digest.MixFloat(dwarf->GetHealth());
        }
    }
    if (const MonstersManager* monsters = MonstersManager::InstanceIfExists())
    {
        digest.Mix(monsters->GetCreatures().size());
        for (const Creature* creature : monsters->GetCreatures())
        {
            digest.MixFloat(creature->GetPosition().x);
            digest.MixFloat(creature->GetPosition().y);
            digest.MixFloat(creature->GetHealth());
        }
    }
}

// The engine's queue as the frame's drawing left it. Textures are named by the order in which the
// run first met them, as their addresses change from run to run.
void DigestQueue(Digest& digest, std::vector<const Tarnex::ITexture*>& textures)
{
    auto* engine = dynamic_cast<Tarnex::EngineImpl*>(engGetEngine());
    if (!engine)
        return;
    const Tarnex::RenderQueue& queue = engine->GetGraphics()->Queue();
    for (const Tarnex::RenderBatch& batch : queue.Batches())
    {
        digest.Mix(static_cast<uint64_t>(batch.kind));
        if (batch.kind != Tarnex::kBatchDraw)
        {
            digest.MixBytes(&batch.clip, sizeof batch.clip);
            continue;
        }
        const Tarnex::ITexture* texture = batch.texture.get();
        auto known = std::find(textures.begin(), textures.end(), texture);
        if (known == textures.end())
            known = textures.insert(textures.end(), texture);
        digest.Mix(static_cast<uint64_t>(known - textures.begin()));
        digest.Mix(static_cast<uint64_t>(batch.topology));
        digest.Mix(static_cast<uint64_t>(batch.vertexCount));
        digest.MixBytes(queue.Vertices() + batch.firstVertex,
                        static_cast<size_t>(batch.vertexCount) * sizeof(Tarnex::RenderVertex));
        if (batch.indexed)
            digest.MixBytes(queue.Indices() + batch.firstIndex,
                            static_cast<size_t>(batch.indexCount) * sizeof(uint16_t));
    }
}

struct Figures
{
    // Processor time of the game thread, and wall time, per frame.
    std::vector<double> update;
    std::vector<double> draw;
    std::vector<double> updateWall;
    std::vector<double> drawWall;
    // The steady clock at each update's start and end (nanoseconds), to find a frame in a profile.
    std::vector<std::pair<long long, long long>> updateSpan;
    long long updateAllocations = 0;
    // The update's allocations in the steady frames, and their number.
    long long steadyAllocations = 0;
    long long steadyFrames = 0;
    long long drawAllocations = 0;
    long long drawFramesAllocating = 0;
    // The path searches left waiting for a step at the end of each update, summed.
    long long searchesWaiting = 0;
    Digest updateDigest;
    Digest drawDigest;
    std::vector<const Tarnex::ITexture*> textures;
};

double Mean(const std::vector<double>& v)
{
    double sum = 0.0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const auto at = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(at, v.size() - 1)];
}

// The application that grows the new world and places the colony once the loading sequence has
// ended, runs the warm-up frames, then measures.
class ColonyApp : public QuarrymootApp
{
public:
    ColonyApp(int dwarves, bool defended) : m_dwarves(dwarves), m_defended(defended) {}

    void Init() override
    {
        // The figures' lists are made once: growing them in a measured frame would allocate.
        for (std::vector<double>* list : {&figures.update, &figures.draw, &figures.updateWall, &figures.drawWall})
            list->reserve(kMeasuredFrames + 1);
        figures.updateSpan.reserve(kMeasuredFrames + 1);
        figures.textures.reserve(256);
        QuarrymootApp::Init();
        // Every generator the game's course draws from, the level generator's for the new world
        // too, so that two runs play the same colony and their digests compare.
        Random::Seed(kSeed);
        std::srand(kSeed);
        BaseIdentifierItem::SeedIdentifiers(kSeed);
        LevelGenerator::SetSeedOption(kSeed);
    }

    void Update(float) override
    {
        const SceneMarks marksBefore = ReadSceneMarks(CurrentWorld);
        g_heldTraces.count = 0;
        g_heldTraces.dropped = 0;
        const long long before = benchsupport::ThreadAllocationCount();
        const Clock::time_point start = Clock::now();
        const double cpuStart = ThreadMilliseconds();
        t_tracing = m_measuring && m_traceUpdate;
        QuarrymootApp::Update(kStep);
        t_tracing = false;
        const double cpu = ThreadMilliseconds() - cpuStart;
        const Clock::time_point end = Clock::now();
        // Counted before the figures are stored, so that their own lists are not counted.
        const long long made = benchsupport::ThreadAllocationCount() - before;
        const SceneMarks marksAfter = ReadSceneMarks(CurrentWorld);
        const bool steady = marksAfter == marksBefore;
        if (m_measuring)
        {
            const int frame = static_cast<int>(figures.update.size());
            if (steady)
            {
                ++figures.steadyFrames;
                figures.steadyAllocations += made;
                if (m_traceSteady)
                    PrintHeldAllocations(frame);
            }
            else if (m_traceEvents)
            {
                PrintSceneChange(frame, marksBefore, marksAfter);
                PrintHeldAllocations(frame);
            }
            figures.update.push_back(cpu);
            figures.updateWall.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            figures.updateSpan.emplace_back(start.time_since_epoch().count(), end.time_since_epoch().count());
            figures.updateAllocations += made;
            figures.searchesWaiting += static_cast<long long>(PathSearchBudget::CountWaiting());
            CountTakenJobs();
            if (m_defended)
                WatchDefences();
            DigestColony(figures.updateDigest);
        }
        Game* game = GetGame();
        if (done || !game || game->IsLoading() || !CurrentWorld || !AIManager::InstanceIfExists() ||
            benchsupport::AnswerStartMenu(*game))
            return;
        // The windows that pause the game on their own (a level reached, a task finished) are
        // answered as they show, as a player would: a paused colony does no work.
        playsupport::AnswerLevelUp(*game);
        playsupport::AnswerTaskComplete(*game);
        if (!m_placed)
        {
            PlaceColony(*CurrentWorld);
            m_placed = true;
        }
        // The widest zoom, centred on the colony; the camera is held there.
        Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, QuarrymootApp::kMinZoom);
        Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
        CurrentWorld->CenterCameraOnCell(kSize / 2, CurrentWorld->GetHorizonRow());
        ++m_playFrames;
        if (m_playFrames == kWarmFrames)
        {
            engLog::Instance()->SaveToFile();
            StartCountingWork();
            PathSearchBudget::Counts() = {};
            m_measuring = true;
            if (const char* trace = getenv("QM_TRACE_ALLOCATIONS"))
            {
                // The first back trace loads what it needs: before the hook is set.
                void* frames[4];
                backtrace(frames, 4);
                m_traceSteady = std::string(trace) == "steady";
                m_traceEvents = std::string(trace) == "events";
                const bool held = m_traceSteady || m_traceEvents;
                m_traceUpdate = held || std::string(trace) == "update";
                m_trace = !m_traceUpdate;
                benchsupport::g_allocationHook = held ? &HoldAllocation : &PrintAllocation;
            }
        }
        if (m_measuring && static_cast<int>(figures.update.size()) >= kMeasuredFrames)
        {
            m_measuring = false;
            done = true;
            dwarves = AIManager::Instance()->CountLivingWorkers();
            creatures = static_cast<int>(MonstersManager::Instance()->GetCreatures().size());
            jobs = static_cast<int>(AIManager::Instance()->GetTasks().size());
            for (const Worker* dwarf : AIManager::Instance()->GetWorkers())
                waitingForPath += dwarf->GetState() == Activities::kStateWaitingForPath ? 1 : 0;
            cellsDug = CountDugCells(*CurrentWorld);
            for (const WorldCell& cell : CurrentWorld->GetCells())
            {
                figures.updateDigest.Mix(static_cast<uint16_t>(cell.front));
                figures.updateDigest.Mix(static_cast<uint16_t>(cell.back));
                figures.updateDigest.Mix(static_cast<uint16_t>(cell.third));
                figures.updateDigest.Mix(cell.flags);
                figures.updateDigest.Mix(cell.water);
            }
            figures.updateDigest.Mix(Random::Next());
            searches = PathSearchBudget::Counts();
            for (const Ref<ItemEntity>& tower : m_towers)
                towersStanding += tower && !tower->IsDestroyed() && !tower->IsRemoved() ? 1 : 0;
            if (IEngine* engine = engGetEngine())
                engine->RequestShutdown();
        }
    }

    void Draw() override
    {
        const long long before = benchsupport::ThreadAllocationCount();
        const Clock::time_point start = Clock::now();
        const double cpuStart = ThreadMilliseconds();
        t_tracing = m_measuring && m_trace;
        QuarrymootApp::Draw();
        t_tracing = false;
        const double cpu = ThreadMilliseconds() - cpuStart;
        const Clock::time_point end = Clock::now();
        const long long made = benchsupport::ThreadAllocationCount() - before;
        if (m_measuring)
        {
            figures.draw.push_back(cpu);
            figures.drawWall.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            figures.drawAllocations += made;
            figures.drawFramesAllocating += made > 0 ? 1 : 0;
            DigestQueue(figures.drawDigest, figures.textures);
        }
    }

    Figures figures;
    bool done = false;
    int dwarves = 0;
    int creatures = 0;
    int jobs = 0;
    // Dwarves waiting for a path when the measuring ended.
    int waitingForPath = 0;
    int width = 0;
    int creaturesPlaced = 0;
    // The defended colony: towers standing at the end, frames with moving water and with fire.
    int towersStanding = 0;
    int waterFrames = 0;
    int fireFrames = 0;
    // The colony's work in the measured frames, and what its path searches did in them.
    PathSearchBudget::Tally searches;
    int cellsDug = 0;
    int jobsTaken = 0;

private:
    // At the first measured frame: the ordered cells that still hold their block, and each dwarf's
    // job, so that only the work of the measured frames counts.
    void StartCountingWork()
    {
        const World& world = *CurrentWorld;
        const AIManager& manager = *AIManager::Instance();
        m_orderedCells.clear();
        for (const Ref<CharTask>& task : manager.GetTasks())
            if (task->type == CharTask::kDig && world.GetFrontBlockIndex(task->cell.x, task->cell.y) >= 0)
                m_orderedCells.push_back(task->cell);
        m_lastTasks.clear();
        // Room for dwarves that come later, so that a measured frame allocates nothing here.
        m_lastTasks.reserve(manager.GetWorkers().size() + 64);
        for (const Worker* dwarf : manager.GetWorkers())
            m_lastTasks.emplace_back(dwarf, dwarf->GetCurrentTask());
    }

    // Each measured frame: a dwarf whose job is another one than in the frame before took a job.
    // The dwarves are found by identity, as one that dies leaves the manager's list.
    void CountTakenJobs()
    {
        const AIManager* manager = AIManager::InstanceIfExists();
        if (!manager)
            return;
        for (const Worker* dwarf : manager->GetWorkers())
        {
            const CharTask* task = dwarf->GetCurrentTask();
            auto last = std::find_if(m_lastTasks.begin(), m_lastTasks.end(),
                                     [dwarf](const auto& entry) { return entry.first == dwarf; });
            if (last == m_lastTasks.end())
                last = m_lastTasks.emplace(m_lastTasks.end(), dwarf, nullptr);
            if (task && task != last->second)
                ++jobsTaken;
            last->second = task;
        }
    }

    // The ordered cells whose block is gone since the measuring began.
    int CountDugCells(const World& world) const
    {
        int dug = 0;
        for (const CellPos& cell : m_orderedCells)
            if (world.GetFrontBlockIndex(cell.x, cell.y) < 0)
                ++dug;
        return dug;
    }

    void PlaceColony(World& world)
    {
        const int32_t oldWidth = world.GetWidth();
        const int32_t oldHeight = world.GetHeight();
        const int32_t horizon = world.GetHorizonRow();
        // The spawn cube's chamber, sealed near the home with its cave brutes, is kept whole: the
        // fields of the surface dwarves reach its walls, and once it is open the brutes fight the
        // colony, which may die before the measured frames: the figure would no longer be a colony
        // at work.
        std::vector<vec2i> cubes;
        for (const ItemEntity* cube : world.FindEntitiesByTemplate(HashString("spawn_cube")))
            cubes.push_back(cube->GetCellPos());
        world.ResizeKeep(kSize, kSize);
        world.SetHorizonRow(horizon);
        // The new cells repeat the generated land: columns wrap, rows below repeat the deep rows.
        const int32_t deepTop = std::min(horizon + 12, oldHeight - 1);
        const int32_t deepRows = std::max(oldHeight - deepTop, 1);
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
            {
                if (x < oldWidth && y < oldHeight)
                    continue;
                const int32_t sx = x % oldWidth;
                const int32_t sy = y < oldHeight ? y : deepTop + (y - oldHeight) % deepRows;
                *world.GetCell(x, y) = *world.GetCell(sx, sy);
            }
        world.UpdateAllNeighbourMasks();
        // The fire's grid is sized when it is made: made again for the grown world.
        if (m_defended && FireManager::InstanceIfExists())
            new FireManager();
        LevelPrism::Build(kSize, kSize, CellPos{0, SurfaceRow(world, 0)}, CellPos{kSize - 1, kSize - 1});
        width = world.GetWidth();

        AIManager& manager = *AIManager::Instance();
        const int existing = manager.CountLivingWorkers();
        for (int i = existing; i < m_dwarves; ++i)
        {
            const int32_t x = 5 + i * (kSize - 10) / m_dwarves;
            const int32_t ground = SurfaceRow(world, x);
            if (ground <= 0)
                continue;
            manager.SpawnWorker(CellPos{x, ground - 1}, (i & 1) != 0);
        }
        for (const Worker* dwarf : manager.GetWorkers())
        {
            const vec2i at = dwarf->GetOccupiedCell();
            for (int32_t dy = 1; dy <= kFieldDepth; ++dy)
                for (int32_t dx = -kFieldWidth / 2; dx < kFieldWidth / 2; ++dx)
                {
                    const CellPos cell{at.x + dx, at.y + dy};
                    // Fields of dwarves close together overlap: a cell is marked once.
                    if (world.IsInside(cell) && world.GetFrontBlockIndex(cell.x, cell.y) >= 0 &&
                        !NearCubeChamber(cubes, oldWidth, cell) && !manager.FindTask(cell, CharTask::kDig))
                        manager.AddDigTask(cell);
                }
        }
        MonstersManager& monsters = *MonstersManager::Instance();
        const char* const animals[] = {"grazer", "woolback", "chicken"};
        const char* const beasts[] = {"cave_brute", "rockgnaw", "cave_brute_chief"};
        const std::vector<CellPos> floors = CaveFloors(world);
        for (int i = 0; i < kCreatures; ++i)
        {
            if (i % 3 == 0 || floors.empty())
            {
                const int32_t x = 3 + (i * 7919) % (kSize - 6);
                const int32_t ground = SurfaceRow(world, x);
                if (ground > 0 &&
                    monsters.CreateCreature(String(animals[(i / 3) % 3]), vec2i(x, ground - 1), true, nullptr))
                    ++creaturesPlaced;
            }
            else
            {
                const CellPos& at = floors[static_cast<size_t>(i) * 104729u % floors.size()];
                if (monsters.CreateCreature(String(beasts[(i / 3 + i % 3) % 3]), vec2i(at.x, at.y), true, nullptr))
                    ++creaturesPlaced;
            }
        }
        if (m_defended)
            PlaceDefences(world);
    }

    // The towers on the surface, spread between the dwarves; the spring on the land left of the
    // middle; the wooden walls on the surface right of it, the first lit.
    void PlaceDefences(World& world)
    {
        Item* tower = world.FindItem(HashString("arrow_tower"));
        for (int i = 0; i < kTowers; ++i)
        {
            const int32_t x = 9 + i * (kSize - 18) / kTowers;
            const int32_t ground = SurfaceRow(world, x);
            if (ground > 0)
                if (ItemEntity* made = world.CreateItemEntity(tower, CellPos{x, ground - 1}, nullptr, -1))
                    m_towers.emplace_back(made);
        }
        const int32_t springX = kSize / 2 - 20;
        const int32_t springGround = SurfaceRow(world, springX);
        if (springGround > 3)
            Water::For(world).AddSource(CellPos{springX, springGround - 3}, kSpringFifths);
        const int32_t woodX = kSize / 2 + 13;
        m_woodGround = SurfaceRow(world, woodX);
        m_woodX = woodX;
        LightWalls(world);
    }

    // Wooden walls stacked on the surface where none stands, and the lowest lit.
    void LightWalls(World& world)
    {
        const int32_t wood = world.FindBlockTypeIndex(HashString("wooden_wall"));
        if (wood < 0 || m_woodGround <= kWoodWalls)
            return;
        for (int32_t y = m_woodGround - kWoodWalls; y < m_woodGround; ++y)
            if (world.GetFrontBlockIndex(m_woodX, y) < 0)
                world.PlaceBlock(m_woodX, y, wood, true);
        if (FireManager* fires = FireManager::InstanceIfExists())
            fires->StartFire(vec2i(m_woodX, m_woodGround - 1), false);
    }

    // Each measured frame: whether water moved and fire burned; a fire gone out is lit again.
    void WatchDefences()
    {
        World* world = CurrentWorld;
        if (!world)
            return;
        if (const Water* water = Water::FindFor(*world); water && !water->GetActiveUnits().empty())
            ++waterFrames;
        if (FireManager* fires = FireManager::InstanceIfExists())
        {
            if (fires->GetFireCount() > 0)
                ++fireFrames;
            else if (++m_framesWithoutFire >= 60)
            {
                m_framesWithoutFire = 0;
                LightWalls(*world);
            }
        }
    }

    const int m_dwarves;
    const bool m_defended;
    std::vector<Ref<ItemEntity>> m_towers;
    int32_t m_woodX = 0;
    int32_t m_woodGround = -1;
    int m_framesWithoutFire = 0;
    std::vector<CellPos> m_orderedCells;
    std::vector<std::pair<const Worker*, const CharTask*>> m_lastTasks;
    bool m_placed = false;
    bool m_measuring = false;
    bool m_trace = false;
    bool m_traceUpdate = false;
    bool m_traceSteady = false;
    bool m_traceEvents = false;
    int m_playFrames = 0;
};

void RunColony(benchmark::State& state, int dwarves, bool defended)
{
    for (auto _ : state)
    {
        const std::string home = benchsupport::PrepareGameRun(state, "/tmp/qm_colonyframe_XXXXXX");
        if (home.empty())
            return;
        static char program[] = "quarrymoot";
        static char* argv[] = {program, nullptr};
        Tarnex::LinuxEngine::Create(1, argv);
        // The game's own frame time (the search's time limits, the timers) follows the fixed step,
        // not the machine's load, so that two runs play alike.
        Tarnex::LinuxEngine::Instance()->SetFixedFrameTime(kStep);
        ColonyApp app(dwarves, defended);
        app.Run();
        if (!getenv("QM_KEEP_HOME"))
            std::filesystem::remove_all(home);
        else
            std::fprintf(stderr, "user folder kept: %s\n", home.c_str());
        if (!app.done)
        {
            state.SkipWithError("the game did not reach its measured frames");
            return;
        }
        const Figures& f = app.figures;
        if (getenv("QM_WORST_FRAMES"))
        {
            // The ten slowest updates: their place, times and steady-clock span (CLOCK_MONOTONIC, as
            // "perf record -k CLOCK_MONOTONIC" stamps its samples).
            std::vector<size_t> order(f.update.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::sort(order.begin(), order.end(), [&f](size_t a, size_t b) { return f.update[a] > f.update[b]; });
            std::fprintf(stderr, "updates: %.3f ms mean, %.2f max over mean, %.2f allocations a frame\n",
                         Mean(f.update), Percentile(f.update, 1.0) / std::max(Mean(f.update), 1.0e-9),
                         static_cast<double>(f.updateAllocations) / std::max<double>(1.0, f.update.size()));
            for (size_t n = 0; n < std::min<size_t>(10, order.size()); ++n)
            {
                const size_t i = order[n];
                std::fprintf(stderr, "worst frame %zu: %.3f ms cpu, %.3f ms wall, span %lld %lld\n", i, f.update[i],
                             f.updateWall[i], f.updateSpan[i].first, f.updateSpan[i].second);
            }
        }
        if (app.cellsDug == 0 || app.jobsTaken == 0)
        {
            const std::string why = "the colony did not work in the measured frames: " + std::to_string(app.cellsDug) +
                                    " cells dug, " + std::to_string(app.jobsTaken) + " jobs taken (" +
                                    std::to_string(app.dwarves) + " dwarves, " + std::to_string(app.jobs) + " jobs, " +
                                    std::to_string(app.waitingForPath) + " dwarves waiting for a path, " +
                                    std::to_string(static_cast<double>(f.searchesWaiting) /
                                                   std::max<double>(1.0, static_cast<double>(f.update.size()))) +
                                    " path searches left waiting a frame)";
            state.SkipWithError(why.c_str());
            return;
        }
        if (defended && (app.towersStanding < kTowers || app.waterFrames == 0 || app.fireFrames == 0))
        {
            const std::string why = "the defences did not stand or act: " + std::to_string(app.towersStanding) +
                                    " towers standing, " + std::to_string(app.waterFrames) +
                                    " frames with water moving, " + std::to_string(app.fireFrames) +
                                    " frames with fire";
            state.SkipWithError(why.c_str());
            return;
        }
        const double frames = static_cast<double>(f.update.size());
        if (defended)
        {
            state.counters["towers"] = app.towersStanding;
            state.counters["water_frames"] = app.waterFrames;
            state.counters["fire_frames"] = app.fireFrames;
        }
        state.SetIterationTime(Mean(f.update) / 1000.0);
        state.counters["update_mean_ms"] = Mean(f.update);
        state.counters["update_p99_ms"] = Percentile(f.update, 0.99);
        state.counters["update_max_ms"] = Percentile(f.update, 1.0);
        state.counters["update_max_over_mean"] = Percentile(f.update, 1.0) / std::max(Mean(f.update), 1.0e-9);
        state.counters["update_wall_mean_ms"] = Mean(f.updateWall);
        state.counters["update_wall_p99_ms"] = Percentile(f.updateWall, 0.99);
        state.counters["draw_mean_ms"] = Mean(f.draw);
        state.counters["draw_p99_ms"] = Percentile(f.draw, 0.99);
        state.counters["draw_wall_mean_ms"] = Mean(f.drawWall);
        state.counters["update_allocs_per_frame"] = static_cast<double>(f.updateAllocations) / frames;
        state.counters["update_allocs_steady"] =
            static_cast<double>(f.steadyAllocations) / std::max(1.0, static_cast<double>(f.steadyFrames));
        state.counters["steady_frames"] = static_cast<double>(f.steadyFrames);
        state.counters["draw_allocs_per_frame"] = static_cast<double>(f.drawAllocations) / frames;
        state.counters["draw_frames_allocating"] = static_cast<double>(f.drawFramesAllocating);
        state.counters["searches_waiting"] = static_cast<double>(f.searchesWaiting) / frames;
        state.counters["frames"] = frames;
        state.counters["dwarves"] = app.dwarves;
        state.counters["creatures"] = app.creatures;
        state.counters["creatures_placed"] = app.creaturesPlaced;
        state.counters["jobs"] = app.jobs;
        state.counters["cells_dug"] = app.cellsDug;
        state.counters["jobs_taken"] = app.jobsTaken;
        state.counters["searches_found"] = static_cast<double>(app.searches.found);
        state.counters["searches_exhausted"] = static_cast<double>(app.searches.exhausted);
        state.counters["searches_given_up"] = static_cast<double>(app.searches.gaveUp);
        state.counters["searches_restarted"] = static_cast<double>(app.searches.restarted);
        state.counters["search_steps_per_frame"] = static_cast<double>(app.searches.steps) / frames;
        state.counters["search_nodes_per_frame"] = static_cast<double>(app.searches.expansions) / frames;
        state.counters["width"] = app.width;
        state.counters["update_digest"] = f.updateDigest.Figure();
        state.counters["draw_digest"] = f.drawDigest.Figure();
    }
}
void BM_ColonyFrame(benchmark::State& state) { RunColony(state, static_cast<int>(state.range(0)), false); }
void BM_DefendedColonyFrame(benchmark::State& state) { RunColony(state, 50, true); }
BENCHMARK(BM_DefendedColonyFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColonyFrame)->Arg(10)->Arg(50)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
