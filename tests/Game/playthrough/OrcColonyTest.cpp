// The colony of cave orcs and battle toads, met in a world of the orc caves level: its cave lies
// deep below the home with the colony's totem on its floor, asleep. The run opens a cell of the
// cave as a dwarf's sight would; the totem wakes and lets its first orcs and toads out into the
// colony's population. The toads, which hang under the population, hop off about it and come back
// after it; within a minute the colony, which has no totem of its own yet, orders one of its orcs
// to raise one, and the orc raises it at the colony. The colony keeps every creature it let out.
// The run saves; the second run, a new process on the same user folder, loads the slot as the
// menu's "Continue" does and finds the one colony with the same population and its totem.
// The same colony is met in a world the classic generator makes: a mod of the test brings the orc
// cave as a hand-made area that every world must hold, and the world the game starts on holds it.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/GameInput.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/UISpeakerBehaviour.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/BattleToad.h"
#include "Source/Game/races/CaveOrcLogic.h"
#include "Source/Game/races/ColonyBehaviour.h"
#include "Source/Game/races/TotemColonyBehaviour.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCellEdits.h"
#include "Source/Game/world/WorldVariables.h"
#include "Tarnex/src/Event/EngineEvent.h"
#include "tests/Game/playthrough/ModFolderRun.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace orccolony
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 6124;
constexpr int kQuietFrames = 40;
// Frames after the cell is opened before the colony is looked at.
constexpr int kWakeFrames = 20;
// The colony is watched this many frames after it woke (two minutes of play): its order comes
// within 50 s, the orc's walk and its wait of up to 12.5 s follow.
constexpr int kWatchFrames = 2400;
// Frames of play after the continued save before the colony is looked at.
constexpr int kLoadedFrames = 40;

// The living creatures of a kind.
template <class Predicate>
std::vector<Creature*> Living(Predicate&& keep)
{
    std::vector<Creature*> found;
    for (Creature* creature : MonstersManager::Instance()->GetCreatures())
        if (creature && !creature->IsDead() && !creature->IsDestroyed() && keep(*creature))
            found.push_back(creature);
    return found;
}

std::vector<Creature*> Orcs()
{
    return Living([](Creature& c) { return c.GetComponent<CaveOrcLogic>() != nullptr; });
}

std::vector<BattleToad*> Toads()
{
    std::vector<BattleToad*> toads;
    for (Creature* creature : Living([](Creature& c) { return dynamic_cast<BattleToad*>(&c) != nullptr; }))
        toads.push_back(static_cast<BattleToad*>(creature));
    return toads;
}

// The colonies of the scene.
std::vector<ColonyBehaviour*> Colonies()
{
    std::vector<ColonyBehaviour*> found;
    for (GameObject* object : GameObjectManager::Instance()->GetObjects())
        if (object && !object->IsDestroyed())
            if (ColonyBehaviour* colony = ColonyBehaviour::FindOn(object))
                found.push_back(colony);
    return found;
}

// The colony's totem as the rooms placed it.
TotemColonyBehaviour* PlacedTotem()
{
    for (ItemEntity* entity : CurrentWorld->FindEntitiesByTemplate(HashString("cave_orc_colony")))
        if (auto* totem = entity->GetComponent<TotemColonyBehaviour>())
            return totem;
    return nullptr;
}

// How many of the creatures hang under the population object.
template <class List>
int Under(const List& creatures, const GameObject* population)
{
    int count = 0;
    for (const auto* creature : creatures)
        count += population && creature->GetTransform()->GetParent() == population->GetTransform() ? 1 : 0;
    return count;
}

// The colony as lines: its population against the creatures in it, its totems.
std::vector<std::string> ColonyState(const std::vector<ColonyBehaviour*>& colonies)
{
    std::vector<std::string> lines;
    lines.push_back("colonies " + std::to_string(colonies.size()));
    if (colonies.empty())
        return lines;
    ColonyBehaviour* colony = colonies.front();
    const GameObject* population = colony->GetPopulation();
    const std::vector<Creature*> orcs = Orcs();
    const std::vector<BattleToad*> toads = Toads();
    const int members = Under(orcs, population) + Under(toads, population);
    lines.push_back(members > 0 && colony->GetPopulationCount() == members
                        ? "the population holds its orcs and toads"
                        : "population " + std::to_string(colony->GetPopulationCount()) + " of " +
                              std::to_string(members));
    lines.push_back(Under(orcs, population) > 0 ? "orcs in it" : "no orcs in it");
    lines.push_back(Under(toads, population) > 0 ? "toads in it" : "no toads in it");
    int led = 0;
    for (const BattleToad* toad : toads)
        led += toad->GetLeader() == population ? 1 : 0;
    lines.push_back(led == static_cast<int>(toads.size()) ? "every toad led by the population"
                                                          : std::to_string(led) + " toads led");
    lines.push_back(colony->GetOwner()->GetComponentInChildren<TotemColonyBehaviour>() ? "a totem in the colony"
                                                                                       : "no totem in the colony");
    return lines;
}

class ColonyApp : public playsupport::SeededApp
{
public:
    // Without a level file the run plays the world the game starts on.
    ColonyApp(int phase, const char* level) : SeededApp(kSeed), m_phase(phase), m_level(level)
    {
        SetAnswersStartMenu(phase != 2);
    }

private:
    void Play(Game& game) override
    {
        if (m_phase == 2)
        {
            if (!m_reloaded)
            {
                m_reloaded = true;
                if (!game.LoadSlot(true, -1))
                    End("not loaded");
                return;
            }
            if (playsupport::AnswerStartMenu(game) || AIManager::Instance()->CountLivingWorkers() == 0)
                return;
            if (++m_frames < kLoadedFrames)
                return;
            for (const std::string& line : ColonyState(Colonies()))
                lines.push_back(line);
            const int count = Colonies().empty() ? -1 : Colonies().front()->GetPopulationCount();
            lines.push_back(std::to_string(count) + " in the population");
            End("loaded");
            return;
        }
        if (!m_started)
        {
            if (m_level)
                playsupport::StartCustomLevel(game, m_level, "greenvale");
            m_started = true;
            return;
        }
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_frames < kQuietFrames)
            return;
        TotemColonyBehaviour* totem = PlacedTotem();
        if (!totem)
        {
            End("no colony totem");
            return;
        }
        if (m_frames == kQuietFrames)
        {
            lines.push_back(totem->IsColonyActive() ? "awake already" : "asleep");
            lines.push_back(Orcs().empty() && Toads().empty() ? "nobody out" : "creatures out");
            // A dwarf's sight opens a cell of the cave beside the totem.
            const vec2i at = totem->GetTransform()->GetCell();
            RevealCellsInRadius(CellPos{at.x + 3, at.y}, 1, *CurrentWorld);
            return;
        }
        if (m_frames == kQuietFrames + kWakeFrames)
        {
            lines.push_back(totem->IsColonyActive() ? "awake" : "still asleep");
            for (const std::string& line : ColonyState(Colonies()))
                lines.push_back(line);
            if (Colonies().empty())
                End("no colony");
            else
                m_population = Colonies().front()->GetPopulationCount();
            return;
        }
        if (m_frames < kQuietFrames + kWakeFrames)
            return;
        Watch();
        const bool done = m_ordered && m_raised && m_toadBack;
        if (!done && m_frames < kQuietFrames + kWakeFrames + kWatchFrames)
            return;
        lines.push_back(m_ordered ? "an orc ordered to the totem" : "no orc ordered");
        lines.push_back(m_raised ? "a totem raised at the colony" : "no totem raised");
        lines.push_back(m_toadOff ? "a toad hopped off its leader" : "no toad hopped off");
        lines.push_back(m_toadBack ? "and hopped back after it" : "no toad hopped back");
        for (const std::string& line : ColonyState(Colonies()))
            lines.push_back(line);
        const std::vector<ColonyBehaviour*> colonies = Colonies();
        lines.push_back(!colonies.empty() && colonies.front()->GetPopulationCount() == m_population
                            ? "the population kept"
                            : "the population changed");
        lines.push_back(std::to_string(m_population) + " in the population");
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    // One frame of watching: the order, the raised totem and the toads about their leader.
    void Watch()
    {
        const std::vector<ColonyBehaviour*> colonies = Colonies();
        if (colonies.empty())
            return;
        ColonyBehaviour* colony = colonies.front();
        for (Creature* orc : Orcs())
            m_ordered = m_ordered || orc->GetComponent<CaveOrcLogic>()->GetState() == CaveOrcLogic::StateBuildTotem;
        if (TotemColonyBehaviour* raised = colony->GetOwner()->GetComponentInChildren<TotemColonyBehaviour>())
            m_raised = raised->GetTransform()->GetCell() == colony->GetTransform()->GetCell();
        for (BattleToad* toad : Toads())
        {
            const GameObject* leader = toad->GetLeader();
            if (!leader)
                continue;
            const bool onLeader = toad->GetTransform()->GetCell() == leader->GetTransform()->GetCell();
            if (!onLeader)
            {
                m_off.insert(toad);
                m_toadOff = true;
            }
            else if (m_off.count(toad) != 0)
                m_toadBack = true;
        }
    }

    int m_phase;
    const char* m_level;
    bool m_started = false;
    bool m_reloaded = false;
    int m_frames = 0;
    int m_population = 0;
    bool m_ordered = false;
    bool m_raised = false;
    bool m_toadOff = false;
    bool m_toadBack = false;
    std::set<const BattleToad*> m_off;
};

// The first level's own colony, in the world a new game starts on: its cave lies hidden in the
// rock, its totem asleep. A dwarf set into a pocket beside the cave digs a tunnel to it as the
// player orders, the rim of the cave last; the cave opened, the totem wakes, and its orcs go about
// the cave on patrol and talk with each other while the dwarf that dug in carries on.
class FirstLevelColonyApp : public playsupport::SeededApp
{
public:
    FirstLevelColonyApp() : SeededApp(kSeed) {}

private:
    // The tunnel: from the pocket the dwarf stands in (two cells, this far right of the totem)
    // towards the cave's right rim, two cells high.
    static constexpr int32_t kPocket = 16;
    static constexpr int32_t kRim = 11;
    // Frames the dwarf gets to dig the tunnel, and frames the colony is then watched.
    static constexpr int kDigFrames = 3600;
    static constexpr int kAwakeFrames = 7200;

    void Play(Game& game) override
    {
        // The player presses the finished task's "ok" as soon as it shows: the first stones the
        // dwarf digs finish a task, whose window would hold the game paused to the run's end.
        playsupport::AnswerTaskComplete(game);
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        World& world = *CurrentWorld;
        if (m_frames < kQuietFrames)
            return;
        TotemColonyBehaviour* totem = PlacedTotem();
        if (!totem)
        {
            End("no colony totem");
            return;
        }
        const vec2i at = totem->GetTransform()->GetCell();
        if (m_frames == kQuietFrames)
        {
            lines.push_back(totem->IsColonyActive() ? "awake already" : "asleep");
            lines.push_back(at.y > world.GetHorizonRow() && world.IsCellHidden(CellPos{at.x, at.y})
                                ? "hidden in the caves"
                                : "in sight");
            for (int32_t dx = kPocket; dx <= kPocket + 1; ++dx)
                for (int32_t dy = 0; dy < 2; ++dy)
                    world.SetFrontBlock(at.x + dx, at.y - dy, -1, false);
            // The player sees the rock up to the cave's rim, not into the cave.
            for (int32_t dx = kRim + 2; dx <= kPocket + 1; ++dx)
                RevealCellsInRadius(CellPos{at.x + dx, at.y}, 1, world);
            m_dwarf = AIManager::Instance()->GetWorkers().front();
            m_dwarf->SetCell(at.x + kPocket + 1, at.y);
            return;
        }
        // The player's marks, the rim's cells among them, until every cell is marked or dug.
        if (m_frames % 20 == 0)
            for (int32_t dx = kPocket - 1; dx >= kRim; --dx)
                for (int32_t dy = 0; dy < 2; ++dy)
                {
                    const CellPos cell{at.x + dx, at.y - dy};
                    if (world.GetCell(cell.x, cell.y)->front >= 0 &&
                        !AIManager::Instance()->FindTask(cell, CharTask::kDig))
                        ClickCell(cell);
                }
        const bool rimDug =
            world.GetCell(at.x + kRim, at.y)->front < 0 && world.GetCell(at.x + kRim, at.y - 1)->front < 0;
        if (!m_awakeAt)
        {
            if (totem->IsColonyActive())
            {
                m_awakeAt = m_frames;
                lines.push_back(rimDug ? "awake once the rim is dug" : "awake before the rim is dug");
                lines.push_back(Orcs().empty() ? "no orcs" : "orcs out");
                for (Creature* orc : Orcs())
                    m_start[orc] = orc->GetCell();
            }
            else if (m_frames > kQuietFrames + kDigFrames)
            {
                int32_t dug = 0;
                for (int32_t dx = kRim; dx < kPocket; ++dx)
                    for (int32_t dy = 0; dy < 2; ++dy)
                        dug += world.GetCell(at.x + dx, at.y - dy)->front < 0 ? 1 : 0;
                const vec2i dwarf = m_dwarf->GetCell();
                lines.push_back(std::to_string(dug) + " cells dug, the dwarf at " + std::to_string(dwarf.x - at.x) +
                                "," + std::to_string(dwarf.y - at.y));
                End(rimDug ? "still asleep" : "the rim not dug");
            }
            return;
        }
        // A talk as the player sees it: an orc says its words above its head while another
        // listens.
        bool speaking = false, listening = false;
        for (Creature* orc : Orcs())
        {
            const int32_t state = orc->GetComponent<CaveOrcLogic>()->GetState();
            const auto start = m_start.find(orc);
            m_patrolled = m_patrolled || (state == CaveOrcLogic::StatePatrol && start != m_start.end() &&
                                          !(orc->GetCell() == start->second));
            const auto* speaker = orc->GetComponent<UISpeakerBehaviour>();
            speaking = speaking || (state == CaveOrcLogic::StateTalk && speaker && speaker->GetCurrent() >= 0);
            listening = listening || state == CaveOrcLogic::StateTalkListen;
        }
        m_talked = m_talked || (speaking && listening);
        if (!(m_patrolled && m_talked && rimDug) && m_frames < m_awakeAt + kAwakeFrames)
            return;
        lines.push_back(m_patrolled ? "an orc on patrol" : "no orc on patrol");
        lines.push_back(m_talked ? "orcs talking" : "no orc talking");
        lines.push_back(rimDug ? "the rim dug" : "the rim not dug");
        // The dwarf is looked for among the living workers: one that died may be gone.
        const auto& workers = AIManager::Instance()->GetWorkers();
        const bool lives = std::find(workers.begin(), workers.end(), m_dwarf) != workers.end() && !m_dwarf->IsDead();
        lines.push_back(lives ? "the dwarf lives" : "the dwarf died");
        End("watched");
    }

    // A right press and release over the cell, the view centred on it first, as a player who
    // scrolled there would click: a dig order for a diggable cell.
    void ClickCell(const CellPos& cell) { playsupport::RightClickCell(*GetGame(), *CurrentWorld, cell); }

    int m_frames = 0;
    int m_awakeAt = 0;
    Worker* m_dwarf = nullptr;
    std::map<const Creature*, vec2i> m_start;
    bool m_patrolled = false;
    bool m_talked = false;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("colony" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(
        home, file, [phase] { return std::make_unique<ColonyApp>(phase, "levels/orc_caves.xml"); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

// Both runs of one world: the colony wakes, keeps its creatures and raises its totem; the
// restart finds the one colony as it was.
void ExpectTheColonyWakesAndARestartKeepsIt(const std::vector<std::string>& first,
                                            const std::vector<std::string>& second)
{
    SCOPED_TRACE("first run:" + Joined(first));
    ASSERT_GE(first.size(), 2u);
    const std::string count = first[first.size() - 2];
    EXPECT_EQ(first, (std::vector<std::string>{"asleep",
                                               "nobody out",
                                               "awake",
                                               "colonies 1",
                                               "the population holds its orcs and toads",
                                               "orcs in it",
                                               "toads in it",
                                               "every toad led by the population",
                                               "no totem in the colony",
                                               "an orc ordered to the totem",
                                               "a totem raised at the colony",
                                               "a toad hopped off its leader",
                                               "and hopped back after it",
                                               "colonies 1",
                                               "the population holds its orcs and toads",
                                               "orcs in it",
                                               "toads in it",
                                               "every toad led by the population",
                                               "a totem in the colony",
                                               "the population kept",
                                               count,
                                               "saved"}));
    if (first.empty() || first.back() != "saved")
        return;
    SCOPED_TRACE("second run:" + Joined(second));
    EXPECT_EQ(second, (std::vector<std::string>{"colonies 1", "the population holds its orcs and toads", "orcs in it",
                                                "toads in it", "every toad led by the population",
                                                "a totem in the colony", count, "loaded"}));
}

TEST(OrcColony, TheColonyWakesKeepsItsOrcsAndToadsOrdersItsTotemAndARestartKeepsIt)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    const std::vector<std::string> second =
        !first.empty() && first.back() == "saved" ? RunPhase(2, home.Path()) : std::vector<std::string>{};
    ExpectTheColonyWakesAndARestartKeepsIt(first, second);
}

// Writes the orc cave of the shipped rooms as a hand-made area into the mod's levels folder: ready
// for every planet, required, hidden, a grotto, deep enough and away from the home.
class AreaWriterApp : public playsupport::SeededApp
{
public:
    AreaWriterApp() : SeededApp(kSeed) {}

private:
    void Play(Game&) override
    {
        World area;
        area.Reset();
        if (!area.LoadFromFile("levels/orcs/room_orc_cave.map", CurrentWorld))
        {
            End("no orc cave");
            return;
        }
        WorldVariables& vars = area.GetVariables();
        vars.Clear();
        vars.Set(HashString("ready"), SimpleVariant(true));
        vars.Set(HashString("planet_all"), SimpleVariant(true));
        vars.Set(HashString("required"), SimpleVariant(true));
        vars.Set(HashString("grotto"), SimpleVariant(true));
        vars.Set(HashString("height_range"), SimpleVariant(vec2f(25.0f, 50.0f)));
        vars.Set(HashString("min_radius_from_start"), SimpleVariant(int32_t(25)));
        End(area.SaveToFile("mods/orcs/levels/orc_colony.map") ? "written" : "not written");
    }
};

// The colony's cave pasted by the classic generator into the world of the first level: the totem
// in it wakes like the one of the rooms' world, and a restart keeps the one colony.
TEST(OrcColony, AColonyInAHandMadeAreaOfAGeneratedWorldWakesAndARestartKeepsIt)
{
    testsupport::TempDir dir;
    const fs::path home = fs::path(dir.Path()) / "home";
    const fs::path work = fs::path(dir.Path()) / "work";
    modrun::MakeWorkingFolder(work);
    fs::create_directories(work / "mods/orcs/levels");
    fs::create_directories(work / "mods/orcs/data");
    std::ofstream(work / "mods/orcs/data/voduv_resources.xml") << "<resources/>";
    modrun::EnableMods(work, {"orcs"});
    const fs::path writerHome = fs::path(dir.Path()) / "writer";
    const std::vector<std::string> written =
        modrun::RunApp(writerHome, work, "writer", [] { return std::make_unique<AreaWriterApp>(); });
    ASSERT_EQ(written, std::vector<std::string>{"written"});
    const std::vector<std::string> first =
        modrun::RunApp(home, work, "colony1", [] { return std::make_unique<ColonyApp>(1, nullptr); });
    SCOPED_TRACE("first run:" + Joined(first));
    ASSERT_GE(first.size(), 9u);
    // Whether the orc gets its totem up within the watch depends on the cave's surroundings in
    // the generated world: the order, the colony and its population are what this world shows.
    // The world holds the mod's cave beside the one every greenvale world holds: two colonies.
    EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 9),
              (std::vector<std::string>{"asleep", "nobody out", "awake", "colonies 2",
                                        "the population holds its orcs and toads", "orcs in it", "toads in it",
                                        "every toad led by the population", "no totem in the colony"}));
    const auto has = [&first](const char* line) { return std::find(first.begin(), first.end(), line) != first.end(); };
    EXPECT_TRUE(has("an orc ordered to the totem"));
    EXPECT_TRUE(has("the population kept"));
    ASSERT_EQ(first.back(), "saved");
    const std::string count = first[first.size() - 2];
    const std::vector<std::string> second =
        modrun::RunApp(home, work, "colony2", [] { return std::make_unique<ColonyApp>(2, nullptr); });
    SCOPED_TRACE("second run:" + Joined(second));
    ASSERT_EQ(second.size(), 8u);
    EXPECT_EQ(second[0], "colonies 2") << "the colonies read from the save stay under their totems: no new one";
    EXPECT_EQ(std::vector<std::string>(second.begin() + 1, second.begin() + 5),
              (std::vector<std::string>{"the population holds its orcs and toads", "orcs in it", "toads in it",
                                        "every toad led by the population"}));
    EXPECT_EQ(second[6], count);
    EXPECT_EQ(second[7], "loaded");
}

TEST(OrcColony, TheFirstLevelsColonyWakesWhenADwarfDigsTowardsItsCaveAndItsOrcsPatrolAndTalk)
{
    testsupport::TempDir home;
    const fs::path file = fs::path(home.Path()) / "first_level.txt";
    const pid_t pid = playsupport::StartApp(home.Path(), file, [] { return std::make_unique<FirstLevelColonyApp>(); });
    ASSERT_EQ(playsupport::WaitChild(pid), 0);
    const std::vector<std::string> lines = playsupport::ReadLines(file);
    SCOPED_TRACE(Joined(lines));
    // The dwarf's sight from the tunnel wakes the totem before the rim is through; the dwarf digs
    // on to the rim while the orcs patrol and talk.
    EXPECT_EQ(lines, (std::vector<std::string>{"asleep", "hidden in the caves", "awake before the rim is dug",
                                               "orcs out", "an orc on patrol", "orcs talking", "the rim dug",
                                               "the dwarf lives", "watched"}));
}
} // namespace orccolony
