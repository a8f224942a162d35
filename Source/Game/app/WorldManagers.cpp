// The table of the per-world managers and the operations that walk it.
#include "Source/Game/app/WorldManagers.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/TaskManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/app/WorldFileSections.h"
#include "Source/Game/buildings/CrashVisitHistory.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/environment/CreepPlantsManager.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/items/FarmManager.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/NotifyManager.h"
#include "Source/Game/quests/PrizeManager.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/races/BeetleHiveRegistry.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldReadyHooks.h"
#include "core/SaveVersion.h"
#include "framework/engLog.h"

#include <array>
#include <string_view>

namespace WorldManagers
{
namespace
{
// A step of an operation: 1 is the first; 0 leaves the manager out of it.
struct Made
{
    Stage stage = Stage::kNone;
    uint8_t step = 0;
};

struct Entry
{
    const char* name = nullptr;
    // Makes a new instance, which replaces the previous world's.
    void (*make)() = nullptr;
    // The step of each start (in Start's order: new game, lobby game, network world, loaded
    // world) at which the manager is made.
    std::array<Made, kStartCount> made{};
    // The step at which a ready world makes it anew, whatever its start.
    uint8_t readyStep = 0;
    // A new colony's reset of the kept instance.
    void (*reset)() = nullptr;
    uint8_t resetStep = 0;
    // The manager's section of the world file: writer and reader side by side, at one step of the
    // file's order; a file older than sectionFrom has no such section.
    uint8_t section = 0;
    bool (*save)(IByteStream&) = nullptr;
    bool (*load)(IByteStream&) = nullptr;
    int32_t sectionFrom = 0;
    // Logged when the section cannot be read.
    const char* loadError = nullptr;
    // Let go at the program's end or with the game's data.
    Release releaseStage = Release::kNone;
    uint8_t releaseStep = 0;
    void (*release)() = nullptr;
};

constexpr Made kNotMade{};
constexpr Made World(uint8_t step) { return Made{Stage::kWorld, step}; }
constexpr Made Play(uint8_t step) { return Made{Stage::kPlay, step}; }
constexpr Made Quests(uint8_t step) { return Made{Stage::kQuests, step}; }

const Entry kEntries[] = {
    {.name = "BlocksManager", .make = [] { new BlocksManager(); }, .made = {World(1), World(1), World(1), World(7)}},
    // The creeping plants of a world come with its blocks, and are saved with it.
    {.name = "CreepPlantsManager",
     .make = [] { new CreepPlantsManager(); },
     .made = {World(1), World(1), World(1), World(7)},
     .section = 5,
     .save = [](IByteStream& s) { return CreepPlantsManager::Instance()->SaveState(s); },
     .load =
         [](IByteStream& s) {
             // The plants' blocks came back with the grid, their instances did not.
             if (!CreepPlantsManager::Instance()->LoadState(s))
                 return false;
             CreepPlantsManager::Instance()->RestorePlants();
             return true;
         }},
    // The world's first farm block makes the farms' manager (on first use). The last world's goes once
    // the new blocks manager has let its farm blocks go (they forget their runs on the way), so that
    // the new world reads its own farm kinds.
    {.name = "FarmManager",
     .make = [] { FarmManager::ReleaseInstance(); },
     .made = {World(1), World(1), World(1), World(7)}},
    {.name = "CrashVisitHistory",
     .make = [] { new CrashVisitHistory(); },
     .made = {World(2), World(2), World(2), kNotMade},
     .section = 6,
     .save = [](IByteStream& s) { return CrashVisitHistory::Instance()->SaveState(s); },
     .load = WorldFileSections::ReadCrashVisits},
    {.name = "EnemyManager", .make = [] { new EnemyManager(); }, .made = {World(3), World(3), World(3), World(1)}},
    {.name = "AIManager",
     .make = [] { new AIManager(); },
     .made = {World(4), World(5), World(4), World(3)},
     .section = 1,
     .save = [](IByteStream& s) { return AIManager::Instance()->SaveState(s); },
     .load = WorldFileSections::ReadJobManager,
     .loadError = "Game::LoadGame: ai manager can`t be loaded.",
     .releaseStage = Release::kBeforeObjects,
     .releaseStep = 1,
     .release = AIManager::ReleaseInstance},
    {.name = "Effecter", .make = [] { new Effecter(); }, .made = {World(5), World(4), World(5), World(5)}},
    {.name = "EventsManager",
     .make =
         [] {
             // The log draws its column into the HUD's layout.
             Game* game = Game::InstanceIfExists();
             const FastPanelDialog* hud = game ? game->GetHud() : nullptr;
             new EventsManager(hud ? hud->GetSharedLayout() : nullptr);
         },
     .made = {Play(1), Play(1), Play(1), World(2)},
     .releaseStage = Release::kAfterGame,
     .releaseStep = 1,
     .release = EventsManager::ReleaseInstance},
    {.name = "TaskManager",
     .make = [] { new TaskManager(); },
     .made = {Play(2), Play(2), Play(2), World(4)},
     .section = 7,
     .save = [](IByteStream& s) { return TaskManager::Instance()->Save(s); },
     .load = WorldFileSections::ReadTimedTasks},
    {.name = "Reciper",
     .make = [] { new Reciper(); },
     .made = {Play(3), Play(3), Play(3), World(10)},
     .section = 2,
     .save = [](IByteStream& s) { return Reciper::Instance()->SaveState(s); },
     .load = [](IByteStream& s) { return Reciper::Instance()->LoadState(s); },
     .loadError = "Game::LoadGame: recipes can`t be loaded."},
    {.name = "NotifyManager",
     .make = [] { new NotifyManager(); },
     .made = {Play(4), Play(4), Play(4), World(6)},
     .releaseStage = Release::kBeforeGame,
     .releaseStep = 2,
     .release = NotifyManager::ReleaseInstance},
    {.name = "Helper", .make = [] { new Helper(); }, .made = {Play(5), Play(5), Play(5), World(8)}},
    {.name = "Weather", .make = [] { new Weather(); }, .made = {Play(6), Play(6), Play(6), World(11)}},
    {.name = "PrizeManager",
     .make = [] { new PrizeManager(); },
     .made = {Play(7), kNotMade, kNotMade, kNotMade},
     .section = 8,
     .save = [](IByteStream& s) { return PrizeManager::Instance()->SaveState(s); },
     .load = WorldFileSections::ReadPrizes},
    {.name = "QuestsManager",
     .make = [] { new QuestsManager(); },
     .made = {Quests(1), Quests(1), Quests(1), World(9)},
     .section = 4,
     .save = [](IByteStream& s) { return QuestsManager::Instance()->SaveState(s); },
     .load = [](IByteStream& s) { return QuestsManager::Instance()->LoadState(s); },
     .sectionFrom = SaveVersion::kWorldQuests,
     .loadError = "Game::LoadGame: quests can`t be loaded."},
    // Kept from one world to the next: reset for a new colony, saved with each world.
    {.name = "CharLevels",
     // The achievements' progress counters are the colony's too.
     .reset =
         [] {
             CharLevels::Instance()->Reset();
             StoreAchievements::ResetProgress();
         },
     .resetStep = 1,
     .section = 3,
     .save = [](IByteStream& s) { return CharLevels::Instance()->SaveState(s); },
     .load = WorldFileSections::ReadCharLevels,
     .releaseStage = Release::kBeforeGame,
     .releaseStep = 1,
     .release = CharLevels::ReleaseInstance},
    // A new colony counts down to its own first wave; a loaded world reads its waves with its
    // creatures. The waves' table is read from the game's data, so it goes when the data does.
    {.name = "MonstersWaves",
     .reset = [] { MonstersWaves::ReleaseInstance(); },
     .resetStep = 2,
     .releaseStage = Release::kGameData,
     .releaseStep = 1,
     .release = MonstersWaves::ReleaseInstance},
    // A new colony starts without the hives of an earlier world; a loaded world reads its hives
    // with its creatures.
    {.name = "BeetleHiveRegistry", .reset = BeetleHiveRegistry::Reset, .resetStep = 3},
    // The creature registry: made on first use, and kept from world to world; each world's start
    // has it read the new level's fauna (a frozen world does not keep a temperate world's kinds).
    // A changed fauna reads the spawn tables again too, as they skip the kinds it switches off:
    // otherwise a frozen world started from the menu's temperate one kept the frost folk's
    // values unread. The same fauna keeps the running values.
    // At the program's end it goes after the job manager, before the game objects.
    {.name = "MonstersManager",
     .make =
         [] {
             if (MonstersManager* creatures = MonstersManager::InstanceIfExists())
             {
                 const HashString before = creatures->GetFaunaHash();
                 creatures->LoadFaunaConfig();
                 if (creatures->GetFaunaHash() != before)
                     creatures->LoadSpawnTables();
             }
         },
     .made = {World(1), World(1), World(1), World(1)},
     .releaseStage = Release::kBeforeObjects,
     .releaseStep = 2,
     .release = MonstersManager::ReleaseInstance},
    // Every ready world starts without the last one's fires.
    {.name = "FireManager", .make = [] { new FireManager(); }, .readyStep = 1},
};

// More steps than any operation has.
constexpr uint8_t kMaxStep = 32;

// Calls visit on each entry whose step (0: none) the key gives, in step order.
template <class Key, class Visit>
bool Walk(Key key, Visit visit)
{
    for (uint8_t step = 1; step <= kMaxStep; ++step)
        for (const Entry& entry : kEntries)
            if (key(entry) == step && !visit(entry))
                return false;
    return true;
}

template <class Key>
std::vector<std::string> Names(Key key)
{
    std::vector<std::string> names;
    Walk(key, [&names](const Entry& entry) {
        names.emplace_back(entry.name);
        return true;
    });
    return names;
}

auto MadeKey(Start start, Stage stage)
{
    return [start, stage](const Entry& entry) {
        const Made& made = entry.made[static_cast<size_t>(start)];
        return made.stage == stage ? made.step : uint8_t{0};
    };
}

uint8_t ReadyKey(const Entry& entry) { return entry.readyStep; }
uint8_t ResetKey(const Entry& entry) { return entry.resetStep; }
uint8_t SectionKey(const Entry& entry) { return entry.section; }

auto ReleaseKey(Release stage)
{
    return [stage](const Entry& entry) { return entry.releaseStage == stage ? entry.releaseStep : uint8_t{0}; };
}
} // namespace

void Make(Start start, Stage stage)
{
    Walk(MadeKey(start, stage), [](const Entry& entry) {
        entry.make();
        return true;
    });
}

void MakeAtWorldReady()
{
    Walk(ReadyKey, [](const Entry& entry) {
        entry.make();
        return true;
    });
}

void ResetForNewColony()
{
    Walk(ResetKey, [](const Entry& entry) {
        entry.reset();
        return true;
    });
}

bool Save(IByteStream& stream)
{
    bool ok = true;
    Walk(SectionKey, [&](const Entry& entry) {
        ok = entry.save(stream) && ok;
        return true;
    });
    return ok;
}

bool Load(IByteStream& stream, int32_t version)
{
    return Walk(SectionKey, [&](const Entry& entry) {
        if (version < entry.sectionFrom)
            return true;
        if (entry.load(stream))
            return true;
        if (entry.loadError)
            engLog::Instance()->Write(engLogMessage(engLogError, std::string_view(entry.loadError)));
        return false;
    });
}

void ReleaseAt(Release stage)
{
    Walk(ReleaseKey(stage), [](const Entry& entry) {
        entry.release();
        return true;
    });
}

std::vector<std::string> MadeOrder(Start start, Stage stage) { return Names(MadeKey(start, stage)); }
std::vector<std::string> ReadyOrder() { return Names(ReadyKey); }
std::vector<std::string> SectionOrder() { return Names(SectionKey); }
std::vector<std::string> ResetOrder() { return Names(ResetKey); }
std::vector<std::string> ReleaseOrder(Release stage) { return Names(ReleaseKey(stage)); }

namespace
{
// Installed before the program's entry runs, like the other services of lower folders.
const bool s_readyHooked = (WorldReadyHooks::SetMakeManagers(&MakeAtWorldReady), true);
} // namespace
} // namespace WorldManagers
