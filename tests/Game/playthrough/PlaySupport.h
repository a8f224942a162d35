// Helpers of the play-through tests: the real game in a child process of its own (headless, on the
// shipped content of the build folder, a scratch user folder, frames of one fixed length), the
// seeding of every generator the game's course depends on, an application that plays a script once
// loading has ended and notes lines for the test, and a fingerprint of a running game.
#pragma once

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/app/GameInput.h"
#include "Source/Game/app/QuarrymootApp.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "Source/Game/worldgen/LevelGenerator.h"
#include "Tarnex/src/Event/EngineEvent.h"
#include "Tarnex/src/IEngine.h"
#include "Tarnex/src/LinuxEngine.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"
#include "tests/Game/playthrough/WindowAnswers.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace playsupport
{
// The length of every frame of a run, in seconds.
constexpr float kStep = 0.05f;
// The loading sequence must end within this many frames.
constexpr int kLoadingFrameLimit = 3000;

// A right press and release over the cell, the view centred on it first, as a player who
// scrolled there would click: a dig order for a diggable cell.
inline void RightClickCell(Game& game, World& world, const CellPos& cell)
{
    const float size = static_cast<float>(world.GetCellSize());
    const vec2f centre((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
    world.CenterCameraAt(centre);
    world.UpdateView();
    const vec2f screen = world.WorldToScreen(centre);
    GameInput& input = game.Input();
    input.OnTouch(Tarnex::kPointerRightDown, static_cast<int32_t>(screen.x), static_cast<int32_t>(screen.y));
    input.OnTouch(Tarnex::kPointerRightUp, static_cast<int32_t>(screen.x), static_cast<int32_t>(screen.y));
}

// The living creatures of a class in the creature registry, which updates them.
template <class Kind>
std::vector<Kind*> RegisteredCreatures()
{
    std::vector<Kind*> found;
    for (Creature* creature : MonstersManager::Instance()->GetCreatures())
        if (auto* kind = dynamic_cast<Kind*>(creature); kind && !creature->IsGone())
            found.push_back(kind);
    return found;
}

// Seeds every generator that the course of a game draws from: the game's shared generator, the C
// runtime's and the identifiers' (whose order sorts the attackable registry). The running game
// seeds the first two from the clock when it is made, so a run seeds again once it exists; the
// level generator seeds them for a new world, with the run's seed as the command line's "-seed"
// would.
inline void SeedGame(uint32_t seed)
{
    Random::Seed(seed);
    std::srand(seed);
    BaseIdentifierItem::SeedIdentifiers(seed);
    LevelGenerator::SetSeedOption(seed);
}

// Allocates and frees blocks of assorted sizes, a number drawn from the system, so that what the
// run allocates next lands at other addresses and in another order of addresses than in a run that
// did not: a course that follows addresses then shows as a difference between two runs.
inline void ShuffleHeap()
{
    std::mt19937 draw{std::random_device{}()};
    static std::vector<std::unique_ptr<char[]>> kept;
    std::vector<std::unique_ptr<char[]>> freed;
    const int count = 200 + static_cast<int>(draw() % 800);
    for (int i = 0; i < count; ++i)
    {
        const size_t size = 8u << (draw() % 10);
        auto block = std::make_unique<char[]>(size);
        (draw() % 2 ? kept : freed).push_back(std::move(block));
    }
}

// The engine of a run's process, made as the command line's words say, with frames of kStep
// seconds. Nobody reads a run's frames back, so they are drawn without their pixels: every draw
// call is made as in a game on a display, only the software renderer's filling is left out, which
// was most of a run's processor time.
inline void MakeRunEngine(std::vector<char*>& argv)
{
    Tarnex::LinuxEngine::Create(static_cast<int>(argv.size() - 1), argv.data());
    Tarnex::LinuxEngine::Instance()->SetFixedFrameTime(kStep);
    Tarnex::LinuxEngine::Instance()->SetHeadlessPixels(false);
}

// Starts the body in a child process with the user folder home, SDL's dummy drivers, the build
// folder (which holds main.pak) as working folder and the process's engine made with frames of
// kStep seconds (MakeRunEngine), the command line's words after "-novsync" taken from extra. The
// child ends with 0 once the body returns; the answer is its process id (-1 when none could be
// made).
template <class Body>
pid_t StartChild(const std::filesystem::path& home, Body body, const std::vector<std::string>& extra = {})
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    // The build folder: one folder above the tests' own.
    std::filesystem::current_path(std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path());
    // Frames follow each other at once: no wait for a display's refresh.
    static char program[] = "quarrymoot";
    static char novsync[] = "-novsync";
    static std::vector<std::string> words;
    words = extra;
    static std::vector<char*> argv;
    argv = {program, novsync};
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    MakeRunEngine(argv);
    body();
    std::fflush(nullptr);
    _exit(0);
}

// The child's exit status, 128 + the signal for one that a signal ended, -1 without such a child.
inline int WaitChild(pid_t pid)
{
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The application of a run: the game seeded once it exists; every frame after the loading
// sequence goes to Play until the run ends, a level-up window answered first. A run notes lines
// for its test; its last line says why it ended.
class SeededApp : public QuarrymootApp
{
public:
    explicit SeededApp(uint32_t seed) : m_seed(seed) {}

    void Init() override
    {
        QuarrymootApp::Init();
        SeedGame(m_seed);
    }

    void Update(float dt) override
    {
        QuarrymootApp::Update(dt);
        Game* game = GetGame();
        if (m_ended || !game)
            return;
        if (game->IsLoading() || !CurrentWorld || !AIManager::InstanceIfExists())
        {
            if (++m_loadingFrames > kLoadingFrameLimit)
                End("loading timed out");
            return;
        }
        AnswerLevelUp(*game);
        if (m_answersStartMenu && AnswerStartMenu(*game))
            return;
        Play(*game);
    }

    std::vector<std::string> lines;

protected:
    // Whether the run's player answers the main menu at once (the default); a run that looks at
    // the menu turns it off.
    void SetAnswersStartMenu(bool answers) { m_answersStartMenu = answers; }
    // One frame of the run's script after loading.
    virtual void Play(Game& game) = 0;
    // Notes why the run ended and asks the engine to end.
    void End(const std::string& why)
    {
        lines.push_back(why);
        m_ended = true;
        if (IEngine* engine = engGetEngine())
            engine->RequestShutdown();
    }

private:
    uint32_t m_seed;
    bool m_ended = false;
    bool m_answersStartMenu = true;
    int m_loadingFrames = 0;
};

// Starts the application that make() returns in a child process on the user folder home (its heap
// shuffled first when asked); the lines it noted go to the file, one a line. The command line's
// further words come from extra.
template <class Make>
pid_t StartApp(const std::filesystem::path& home, const std::filesystem::path& file, Make make, bool shuffled = false,
               const std::vector<std::string>& extra = {})
{
    return StartChild(
        home,
        [file, make, shuffled]() {
            if (shuffled)
                ShuffleHeap();
            std::vector<std::string> lines;
            {
                auto app = make();
                app->Run();
                lines = app->lines;
            }
            std::ofstream out(file);
            for (const std::string& line : lines)
                out << line << '\n';
        },
        extra);
}

// Two cells of ground, one above the other with open air above them, a few columns beside the home
// on either side; none when there are no such cells.
inline std::vector<CellPos> GroundBesideHome(const World& world)
{
    const auto diggable = [&world](const CellPos& cell) {
        return world.IsInside(cell) && world.GetFrontBlockIndex(cell.x, cell.y) >= 0 &&
               !world.FrontBlockHasProperty(cell.x, cell.y, Prop_no_break) &&
               !world.GetFrontBlock(cell.x, cell.y)->through;
    };
    const CellPos home = world.GetHomeCell();
    for (int32_t dx : {3, -3, 4, -4, 5, -5})
    {
        const int32_t x = home.x + dx;
        for (int32_t y = std::max(home.y - 6, 1); y < std::min(home.y + 8, world.GetHeight() - 1); ++y)
            if (diggable(CellPos{x, y}) && diggable(CellPos{x, y + 1}) && world.GetFrontBlockIndex(x, y - 1) < 0)
                return {CellPos{x, y}, CellPos{x, y + 1}};
    }
    return {};
}

// A drag with the right button from one cell to another, the view centred on the first, as a
// player marks cells to dig.
inline void RightDrag(Game& game, World& world, const CellPos& from, const CellPos& to)
{
    const float size = static_cast<float>(world.GetCellSize());
    const auto centre = [size](const CellPos& cell) {
        return vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
    };
    world.CenterCameraAt(centre(from));
    world.UpdateView();
    const vec2f a = world.WorldToScreen(centre(from));
    const vec2f b = world.WorldToScreen(centre(to));
    GameInput& input = game.Input();
    input.OnTouch(Tarnex::kPointerRightDown, static_cast<int32_t>(a.x), static_cast<int32_t>(a.y));
    input.OnTouch(Tarnex::kPointerDrag, static_cast<int32_t>(b.x), static_cast<int32_t>(b.y));
    input.OnTouch(Tarnex::kPointerRightUp, static_cast<int32_t>(b.x), static_cast<int32_t>(b.y));
}

// A click with the right button on a cell, the view centred on it, as a player marks one cell.
inline void RightClick(Game& game, World& world, const CellPos& cell)
{
    const float size = static_cast<float>(world.GetCellSize());
    world.CenterCameraAt(vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size));
    world.UpdateView();
    const vec2f at = world.WorldToScreen(
        vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size));
    GameInput& input = game.Input();
    input.OnTouch(Tarnex::kPointerRightDown, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
    input.OnTouch(Tarnex::kPointerRightUp, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
}

// Starts a world of the level file on the planet type as the custom game's set-up does. With
// planetWords the level's own climate, landscape, fauna and vegetation words give way to the
// planet's; adjust may set more of the world's header before the start.
inline void StartCustomLevel(Game& game, const char* file, const char* planet, bool planetWords = false,
                             const std::function<void(GameSaveHeader&)>& adjust = {})
{
    LevelConfig* config = new LevelConfig(String(file));
    config->SetPlanetType(HashString(planet));
    if (planetWords)
        for (const char* key : {"params/temperatureTemplate", "params/lanscapeTemplate", "params/faunaTemplate",
                                "params/vegetationTemplate"})
            config->SetText(key, String());
    config->ApplyTemplates();
    GameSaveHeader& header = *config->GetHeader();
    header.customWorld = 1;
    header.gameKind = 2;
    header.planetTypeName = planet;
    if (adjust)
        adjust(header);
    game.StartLevel(false, true);
}

// Gives the colony the experience its next level asks, as a level-up in play would.
inline void RaiseColonyLevel()
{
    CharLevels& levels = *CharLevels::Instance();
    if (!levels.GetRows().empty())
        levels.AddPoints(levels.GetRows()[static_cast<size_t>(levels.GetLevel())].threshold - levels.GetExperience());
}

// The lines of a run, one to a line and indented, for a failure's trace.
inline std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

inline std::vector<std::string> ReadLines(const std::filesystem::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A note one game process leaves for another: a file of one line in the shared folder, written
// under another name first so that the reader never sees half of it.
inline void LeaveNote(const std::filesystem::path& folder, const std::string& name, const std::string& text)
{
    const std::filesystem::path file = folder / name;
    {
        std::ofstream out(file.string() + ".tmp");
        out << text << '\n';
    }
    std::filesystem::rename(file.string() + ".tmp", file);
}

// The note of the name, or an empty text while there is none.
inline std::string ReadNote(const std::filesystem::path& folder, const std::string& name)
{
    const std::vector<std::string> lines = ReadLines(folder / name);
    return lines.empty() ? std::string() : lines.front();
}

// What a game is at a moment, as one line of fields separated by "|": the dwarves (cell, position
// bits, state, activity and the cell and type of the job each carries), the job list in its order
// (cell, type, active flag, the index of its dwarf), the stock (resource index and count of each
// resource in stock), the creatures (kind and cell) and a hash of the block grid (the blocks of
// every layer, the cell flags, water and extra flags).
inline std::string Fingerprint()
{
    std::ostringstream text;
    const World* world = CurrentWorld;
    const AIManager* jobs = AIManager::InstanceIfExists();
    text << "dwarves=";
    if (jobs)
        for (const Worker* worker : jobs->GetWorkers())
        {
            const vec2i cell = worker->GetOccupiedCell();
            const vec2f at = worker->GetPosition();
            text << cell.x << ',' << cell.y << '@' << std::hex << std::bit_cast<uint32_t>(at.x) << ','
                 << std::bit_cast<uint32_t>(at.y) << std::dec << " s" << worker->GetState() << " a"
                 << worker->GetActivity();
            if (const CharTask* task = worker->GetTask())
                text << " j" << task->cell.x << ',' << task->cell.y << 't' << task->type;
            text << ';';
        }
    text << "|jobs=";
    if (jobs)
        for (const Ref<CharTask>& task : jobs->GetTasks())
        {
            const auto& workers = jobs->GetWorkers();
            const auto it = std::find(workers.begin(), workers.end(), task->worker);
            text << task->cell.x << ',' << task->cell.y << 't' << task->type << 'a' << int(task->active) << 'w'
                 << (it == workers.end() ? -1 : static_cast<int>(it - workers.begin())) << ';';
        }
    text << "|stock=";
    if (world)
        for (const VoduvResource& resource : world->GetResources())
            if (resource.GetStockCount() != 0)
                text << resource.index << ':' << resource.GetStockCount() << ';';
    text << "|creatures=";
    if (const MonstersManager* creatures = MonstersManager::InstanceIfExists())
        for (const Creature* creature : creatures->GetCreatures())
        {
            const vec2i cell = creature->GetOccupiedCell();
            text << creature->GetCreatureName().Text().c_str() << '@' << cell.x << ',' << cell.y << ';';
        }
    uint64_t grid = 14695981039346656037ull;
    const auto mix = [&grid](uint64_t value) { grid = (grid ^ value) * 1099511628211ull; };
    if (world)
        for (const WorldCell& cell : world->GetCells())
        {
            mix(static_cast<uint16_t>(cell.front));
            mix(static_cast<uint16_t>(cell.back));
            mix(static_cast<uint16_t>(cell.third));
            mix(cell.flags);
            mix(cell.water);
            mix(cell.extraFlags);
        }
    text << "|grid=" << std::hex << grid;
    return text.str();
}
} // namespace playsupport
