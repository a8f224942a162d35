// The forest planet and the deep planet in play, each started as the custom game starts a world of
// the chosen planet type on the shipped content. In a forest world the generator places an ent:
// it shapes its grove of trees where it stands and brings its spawner; a dwarf sent to fell a tree
// of the grove turns the ent on the dwarves, and after the ent is killed the spawner, once its
// countdown ends, makes a new ent where the first stood. In a deep world the
// generator digs the shaft down to the god altar, with the cave god beside it, and the altar, woken
// out of view, lets out its shaman.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/buildings/GodAltarEntity.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Trees.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/CaveGodEntity.h"
#include "Source/Game/races/Ent.h"
#include "Source/Game/races/EntSpawner.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace forestanddeep
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 5180;
// Frames of play before the first look: the ent shapes its grove at its first update.
constexpr int kFramesBeforeLook = 20;
// Frames given to the dead ent's spawner (its countdown cut short) and to the woken altar.
constexpr int kFramesToSpawn = 40;
// Frames given to the dwarves to walk to the grove and strike the ordered tree.
constexpr int kFramesToFell = 4000;

// Starts a world of the planet type as the custom game's set-up does.
void StartWorld(Game& game, const char* planet, const char* file)
{
    playsupport::StartCustomLevel(game, file, planet, true);
}

std::vector<Ent*> LiveEnts()
{
    std::vector<Ent*> ents;
    for (Ent* ent : Ent::GetLiveEnts())
        if (!ent->IsDestroyed() && ent->IsAlive())
            ents.push_back(ent);
    return ents;
}

std::string CellText(const vec2i& cell) { return std::to_string(cell.x) + "," + std::to_string(cell.y); }

class ForestApp : public playsupport::SeededApp
{
public:
    ForestApp() : SeededApp(kSeed) {}

private:
    void Play(Game& game) override
    {
        if (!m_started)
        {
            StartWorld(game, "wildwood", "levels/wildwood.xml");
            m_started = true;
            return;
        }
        ++m_frames;
        if (m_frames == kFramesBeforeLook)
            Look();
        else if (m_frames > kFramesBeforeLook && m_killedAt < 0)
            WaitForTheFelling();
        else if (m_killedAt >= 0 && m_frames == m_killedAt + kFramesToSpawn)
        {
            std::string line = "after respawn";
            for (const Ent* ent : LiveEnts())
                line += " " + CellText(ent->GetTransform()->GetCell());
            lines.push_back(line);
            End("done");
        }
    }

    // Once a dwarf struck the ordered tree, the ent turns on the dwarves; it is then killed and its
    // spawner's countdown cut short.
    void WaitForTheFelling()
    {
        const std::vector<Ent*> ents = LiveEnts();
        if (ents.empty())
        {
            End("the ent is gone");
            return;
        }
        Ent& ent = *ents.front();
        const IEnemyBase* target = ent.GetTarget();
        if (ent.GetState() != Ent::State::Aggressive || !target)
        {
            if (m_frames > kFramesBeforeLook + kFramesToFell)
                End("the ent stayed calm");
            return;
        }
        lines.push_back(std::string("the ent turned on ") + (target->GetTypeCode() == 1 ? "a dwarf" : "another"));
        // A deadly blow; the dying ent wakes its spawner, whose countdown of game days is cut short.
        ent.ApplyDamage(nullptr, ent.GetMaxHealt() * 10.0f, 0);
        const auto& spawners = GameObjectManager::Instance()->FindObjectsOfType(typeid(EntSpawner));
        if (!spawners.empty())
            static_cast<EntSpawner*>(spawners.front())->SetTimer(0.1f);
        m_killedAt = m_frames;
    }

    // The planet, the ents with their groves' trees, the spawner; then the ent is killed and its
    // spawner's countdown cut short.
    void Look()
    {
        lines.push_back("planet " + std::to_string(LevelConfig::Instance()->GetPlanetIndex()));
        const std::vector<Ent*> ents = LiveEnts();
        lines.push_back("ents " + std::to_string(ents.size()));
        if (ents.empty())
        {
            End("no ent");
            return;
        }
        Ent& ent = *ents.front();
        const vec2i cell = ent.GetTransform()->GetCell();
        std::set<std::pair<int32_t, int32_t>> trees;
        if (Trees* all = CurrentWorld->GetTrees())
            for (int32_t x = cell.x - 5; x <= cell.x + 4; ++x)
                if (const TreeRec* tree = all->FindTreeAt(CellPos{x, cell.y});
                    tree && tree->height > 0 && CurrentWorld->GetFrontBlockIndex(tree->x, tree->y) != -1)
                    trees.emplace(tree->x, tree->y);
        lines.push_back(std::string("grove ") + (ent.IsGroveBuilt() ? "built" : "not built") + " trees " +
                        std::to_string(trees.size()));
        lines.push_back("ent at " + CellText(cell) + " spawn point " + CellText(ent.GetSpawnPoint()));
        const auto& spawners = GameObjectManager::Instance()->FindObjectsOfType(typeid(EntSpawner));
        lines.push_back("spawners " + std::to_string(spawners.size()));
        auto* spawner = spawners.empty() ? nullptr : static_cast<EntSpawner*>(spawners.front());
        lines.push_back("spawner cell " + (spawner ? CellText(spawner->GetCell()) : std::string("none")) + " kind " +
                        (spawner ? std::string(spawner->GetSpawnKind().c_str()) : std::string()));
        // The dwarves are sent to fell the grove's tree nearest the ent.
        bool ordered = false;
        int32_t nearest = 0;
        CellPos felled;
        for (const auto& [x, y] : trees)
            if (!ordered || std::abs(x - cell.x) < nearest)
            {
                ordered = true;
                nearest = std::abs(x - cell.x);
                felled = CellPos{x, y};
            }
        lines.push_back(ordered && AIManager::Instance()->AddDigTask(felled) ? "a tree of the grove ordered felled"
                                                                             : "no tree ordered");
    }

    bool m_started = false;
    int m_frames = 0;
    int m_killedAt = -1;
};

class DeepApp : public playsupport::SeededApp
{
public:
    DeepApp() : SeededApp(kSeed) {}

private:
    void Play(Game& game) override
    {
        if (!m_started)
        {
            StartWorld(game, "stonedeep", "levels/stonedeep.xml");
            m_started = true;
            return;
        }
        ++m_frames;
        if (m_frames == kFramesBeforeLook)
            Look();
        else if (m_frames == kFramesBeforeLook + kFramesToSpawn)
        {
            int shamans = 0;
            for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
                shamans += creature->GetCreatureName() == String("altar_shaman") ? 1 : 0;
            lines.push_back("shamans " + std::to_string(shamans));
            End("done");
        }
    }

    // The planet, the altar and the god, the shaft's floor around the altar; then the altar is
    // woken.
    void Look()
    {
        lines.push_back("planet " + std::to_string(LevelConfig::Instance()->GetPlanetIndex()));
        World& world = *CurrentWorld;
        const std::vector<ItemEntity*> altars = world.FindEntitiesByTemplate(HashString("god_altar"));
        const std::vector<ItemEntity*> gods = world.FindEntitiesByTemplate(HashString("cave_god"));
        lines.push_back("altars " + std::to_string(altars.size()) + " gods " + std::to_string(gods.size()));
        if (altars.empty())
        {
            End("no altar");
            return;
        }
        const vec2i at = altars.front()->GetCellPos();
        lines.push_back("altar row " + std::to_string(at.y) + " horizon " + std::to_string(world.GetHorizonRow()));
        lines.push_back("god beside " + std::string(!gods.empty() && gods.front()->GetCellPos() == at ? "yes" : "no"));
        // The shaft's floor beside the altar is dug out down to the altar's row, on solid ground
        // (the altar's own cell may hold a tree the vegetation planted there).
        const auto open = [&](int32_t x, int32_t y) { return world.GetFrontBlockIndex(x, y) == -1; };
        lines.push_back(std::string("floor beside ") +
                        (open(at.x - 1, at.y) && open(at.x + 1, at.y) ? "open" : "blocked") + " ground below " +
                        (!open(at.x, at.y + 1) ? "solid" : "open"));
        if (auto* altar = dynamic_cast<GodAltarEntity*>(altars.front()))
        {
            lines.push_back("altar asleep " + std::string(altar->IsActivated() ? "no" : "yes"));
            altar->OnMessage(String("activate"), SimpleVariant());
        }
        else
            lines.push_back("altar not an altar");
    }

    bool m_started = false;
    int m_frames = 0;
};

// The altar of a deep world, woken out of view and given an offering, with its countdown cut to a
// few seconds: it goes through its five stages in turn and calls the cave god, who rises at the
// altar, waits for more offerings, takes them, judges them and sinks back out of sight.
class GodApp : public playsupport::SeededApp
{
public:
    GodApp() : SeededApp(kSeed) {}

private:
    // The countdown given to the woken altar, in seconds.
    static constexpr float kCountdown = 5.0f;
    // Frames the visit is watched for at most (a minute of play).
    static constexpr int kVisitFrames = 1200;

    void Play(Game& game) override
    {
        if (!m_started)
        {
            StartWorld(game, "stonedeep", "levels/stonedeep.xml");
            m_started = true;
            return;
        }
        ++m_frames;
        World& world = *CurrentWorld;
        if (m_frames < kFramesBeforeLook)
            return;
        const std::vector<ItemEntity*> altars = world.FindEntitiesByTemplate(HashString("god_altar"));
        const std::vector<ItemEntity*> gods = world.FindEntitiesByTemplate(HashString("cave_god"));
        auto* altar = altars.empty() ? nullptr : dynamic_cast<GodAltarEntity*>(altars.front());
        auto* god = gods.empty() ? nullptr : dynamic_cast<CaveGodEntity*>(gods.front());
        if (!altar || !god)
        {
            End("no altar or god");
            return;
        }
        if (m_frames == kFramesBeforeLook)
        {
            lines.push_back(god->IsShown() ? "the god out" : "the god hidden");
            altar->OnMessage(String("activate"), SimpleVariant());
            lines.push_back(altar->IsActivated() ? "altar woken" : "altar asleep");
            altar->SetPeriod(kCountdown);
            altar->SetElapsed(0.0f);
            const VoduvResource* stone = VoduvResource::FindByName(HashString("stone"));
            if (stone)
                altar->OnMessage(String("add_res"), SimpleVariant(stone->index));
            lines.push_back(stone ? "an offering laid" : "no stone");
            return;
        }
        // The stages as the altar shows them, each once in turn.
        if (m_stages.empty() || m_stages.back() != altar->GetStage())
            m_stages.push_back(altar->GetStage());
        if (god->IsShown() && !m_shown)
        {
            m_shown = true;
            lines.push_back(std::string("the god came out ") +
                            (god->GetCellPos() == altar->GetCellPos() ? "at the altar" : "elsewhere"));
        }
        if (god->IsArrived() && m_arrivedAt == 0)
            m_arrivedAt = m_frames;
        if (god->IsArrived() && god->IsReady())
        {
            if (!m_judging)
                m_waited = (m_frames - m_arrivedAt) / 20;
            m_judging = true;
        }
        if (m_shown && !god->IsShown())
        {
            std::string stages = "stages";
            for (int32_t stage : m_stages)
                stages += " " + std::to_string(stage);
            lines.push_back(stages);
            lines.push_back(m_judging ? "judged the offerings" : "left unjudged");
            // The god waits its "idle_time" of 20 s for more offerings before it judges.
            lines.push_back(m_waited >= 19 ? "after waiting for more" : "after " + std::to_string(m_waited) + " s");
            lines.push_back(god->GetAngryCount() == 0 ? "pleased" : "angry");
            lines.push_back("hidden again");
            End("done");
            return;
        }
        if (m_frames > kFramesBeforeLook + kVisitFrames)
            End(m_shown ? "the god never hid" : "the god never came");
    }

    bool m_started = false;
    int m_frames = 0;
    bool m_shown = false;
    bool m_judging = false;
    int m_arrivedAt = 0;
    int m_waited = 0;
    std::vector<int32_t> m_stages;
};

template <class App>
std::vector<std::string> RunApp(const fs::path& home, const char* name)
{
    const fs::path file = home / (std::string(name) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [] { return std::make_unique<App>(); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

int NumberAfter(const std::string& line, const std::string& prefix)
{
    return line.starts_with(prefix) ? std::stoi(line.substr(prefix.size())) : -1;
}

TEST(ForestAndDeepWorlds, AForestWorldHoldsAnEntInItsGroveWhoseSpawnerBringsItBack)
{
    testsupport::TempDir home;
    const std::vector<std::string> lines = RunApp<ForestApp>(home.Path(), "forest");
    SCOPED_TRACE("run:" + Joined(lines));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "planet 2");
    EXPECT_EQ(lines[1], "ents 1") << "one grove";
    EXPECT_TRUE(lines[2].starts_with("grove built trees ")) << lines[2];
    EXPECT_GE(NumberAfter(lines[2], "grove built trees "), 5) << "trees along the grove";
    const std::string cell = lines[3].substr(std::string("ent at ").size(), lines[3].find(" spawn point") - 7);
    EXPECT_EQ(lines[3], "ent at " + cell + " spawn point " + cell);
    EXPECT_EQ(lines[4], "spawners 1");
    EXPECT_EQ(lines[5], "spawner cell " + cell + " kind ent") << "the spawner keeps the ent's cell";
    EXPECT_EQ(lines[6], "a tree of the grove ordered felled");
    EXPECT_EQ(lines[7], "the ent turned on a dwarf") << "a dwarf struck a tree of its grove";
    EXPECT_EQ(lines[8], "after respawn " + cell) << "a new ent where the first stood";
    EXPECT_EQ(lines[9], "done");
}

TEST(ForestAndDeepWorlds, ADeepWorldDigsTheShaftDownToTheGodAltarWhoseShamanComesWhenItWakes)
{
    testsupport::TempDir home;
    const std::vector<std::string> lines = RunApp<DeepApp>(home.Path(), "deep");
    SCOPED_TRACE("run:" + Joined(lines));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "planet 3");
    EXPECT_EQ(lines[1], "altars 1 gods 1");
    EXPECT_EQ(lines[3], "god beside yes");
    EXPECT_EQ(lines[2], "altar row 40 horizon 40") << "on the horizon row, at the bottom of the shaft";
    EXPECT_EQ(lines[4], "floor beside open ground below solid");
    EXPECT_EQ(lines[5], "altar asleep yes");
    EXPECT_EQ(lines[6], "shamans 1");
    EXPECT_EQ(lines[7], "done");
}
TEST(ForestAndDeepWorlds, TheWokenAltarCountsThroughItsStagesAndTheCaveGodComesJudgesAndHides)
{
    testsupport::TempDir home;
    const std::vector<std::string> lines = RunApp<GodApp>(home.Path(), "god");
    SCOPED_TRACE("run:" + Joined(lines));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "the god hidden");
    EXPECT_EQ(lines[1], "altar woken");
    EXPECT_EQ(lines[2], "an offering laid");
    EXPECT_EQ(lines[3], "the god came out at the altar");
    EXPECT_EQ(lines[4], "stages 0 1 2 3 4 5 0") << "each stage in turn, the countdown begun again after the visit";
    EXPECT_EQ(lines[5], "judged the offerings");
    EXPECT_EQ(lines[6], "after waiting for more");
    EXPECT_TRUE(lines[7] == "pleased" || lines[7] == "angry") << lines[7];
    EXPECT_EQ(lines[8], "hidden again");
    EXPECT_EQ(lines[9], "done");
}
} // namespace forestanddeep
