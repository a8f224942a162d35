// The cave goblins of a new colony: a generated world of the first level leaves its large unnamed
// caves open to the goblins. The first run notes the candidate caves, puts a dwarf in the first
// one, as a dwarf's tunnel would bring it there, and watches the village being built around the
// cave's centre, its population scan and the goblins that come out of it and go about their
// tasks. The run saves; the second run, a new process on the same user folder, loads that save
// and finds the same village with its main building and the list of its goblins, and once it
// continues the save as the menu's "Continue" does, the village's goblins in play again.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/races/CaveGoblin.h"
#include "Source/Game/races/CaveGoblinVillages.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace goblinvillage
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 3333;
// Frames of quiet play before the dwarf is put in the cave.
constexpr int kQuietFrames = 40;
// The village must be built within this many frames of the dwarf's arrival.
constexpr int kBuildFrames = 100;
// Frames of play after the continued save before the goblins are counted.
constexpr int kLoadedFrames = 20;
// The goblins are watched this many frames after the village was built (a minute of play).
constexpr int kWatchFrames = 1200;
// The narrowest room the village carves in its cave, in columns.
constexpr int32_t kRoomColumns = 12;

std::vector<CaveGoblin*> LivingGoblins()
{
    std::vector<CaveGoblin*> found;
    for (Creature* creature : MonstersManager::Instance()->GetCreatures())
        if (auto* goblin = dynamic_cast<CaveGoblin*>(creature); goblin && !goblin->IsDead())
            found.push_back(goblin);
    return found;
}

std::string CellText(const vec2i& cell) { return std::to_string(cell.x) + "," + std::to_string(cell.y); }

// The village as lines: its centre and kind, whether its main building stands, the goblins it
// counts and lists and, in play, how many living goblins belong to it.
std::vector<std::string> VillageState(bool inPlay)
{
    std::vector<std::string> lines;
    const std::vector<CaveGoblinVillage>& villages = CaveGoblinVillages::GetVillages();
    lines.push_back("villages " + std::to_string(villages.size()));
    if (villages.empty())
        return lines;
    const CaveGoblinVillage& village = villages.front();
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    const IEnemyBase* building = enemies ? enemies->FindByIdRef(village.mainBuildingId) : nullptr;
    lines.push_back("village at " + CellText(village.centre) + " kind " + std::to_string(village.kind));
    lines.push_back(building && building->IsAlive() ? "main building stands" : "no main building");
    lines.push_back("goblins " + std::to_string(village.count) + " listed " + std::to_string(village.goblins.size()));
    if (inPlay)
    {
        int belonging = 0;
        for (const CaveGoblin* goblin : LivingGoblins())
            belonging += goblin->GetVillageId() == village.id ? 1 : 0;
        lines.push_back("living goblins of the village " + std::to_string(belonging));
    }
    return lines;
}

class GoblinApp : public playsupport::SeededApp
{
public:
    explicit GoblinApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        if (m_phase == 2)
        {
            // Behind the main menu the world has lost its monsters (the menu drops them): the
            // record is read there; the menu's "Continue" then loads the slot again, as the
            // run's player does, and the goblins are back in play.
            if (!m_reloaded)
            {
                m_reloaded = true;
                lines = VillageState(false);
                if (!game.LoadSlot(true, -1))
                    End("not loaded");
                return;
            }
            if (playsupport::AnswerStartMenu(game))
                return;
            if (++m_frames < kLoadedFrames)
                return;
            for (const std::string& line : VillageState(true))
                lines.push_back("continued: " + line);
            End("loaded");
            return;
        }
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_frames < kQuietFrames)
            return;
        World& world = *CurrentWorld;
        Worker* dwarf = AIManager::Instance()->GetWorkers().front();
        if (m_frames == kQuietFrames)
        {
            const std::vector<int32_t>& candidates = CaveGoblinVillages::GetCandidates();
            lines.push_back(candidates.empty() ? "no candidate caves" : "candidate caves");
            if (candidates.empty() || !CaveGoblinVillages::GetVillages().empty())
            {
                End("villages before a dwarf came");
                return;
            }
            const WorldArea& area = world.GetAreas()[static_cast<size_t>(candidates.front())];
            const vec2f at = area.box.GetPosition();
            m_cave =
                vec2i(static_cast<int32_t>(std::floor(at.x + 0.5f)), static_cast<int32_t>(std::floor(at.y + 0.5f)));
            m_caveMin = vec2i(static_cast<int32_t>(std::floor(area.box.GetMin().x + 0.5f)),
                              static_cast<int32_t>(std::floor(area.box.GetMin().y + 0.5f)));
            m_caveMax = vec2i(static_cast<int32_t>(std::floor(area.box.GetMax().x + 0.5f)),
                              static_cast<int32_t>(std::floor(area.box.GetMax().y + 0.5f)));
            lines.push_back(std::string("cave ") + area.name.c_str());
            dwarf->SetCell(m_cave.x, m_cave.y);
            return;
        }
        const std::vector<CaveGoblinVillage>& villages = CaveGoblinVillages::GetVillages();
        if (m_builtAt == 0)
        {
            if (villages.empty())
            {
                if (m_frames > kQuietFrames + kBuildFrames)
                    End("no village");
                return;
            }
            m_builtAt = m_frames;
            lines.push_back("village built");
            // The village's centre is its main building, which the layout puts anywhere in the
            // room carved in the cave (at least kRoomColumns wide, on the cave's floor).
            const vec2i centre = villages.front().centre;
            const bool inRoom = centre.x >= m_caveMin.x - kRoomColumns / 2 &&
                                centre.x <= m_caveMax.x + kRoomColumns / 2 && centre.y >= m_caveMin.y - 1 &&
                                centre.y <= m_caveMax.y + 1;
            lines.push_back(inRoom ? "at the cave" : "elsewhere at " + CellText(centre));
            return;
        }
        const std::vector<CaveGoblin*> goblins = LivingGoblins();
        if (!goblins.empty() && m_firstGoblinAt == 0)
        {
            m_firstGoblinAt = m_frames;
            lines.push_back("goblins came out");
            m_firstCell = goblins.front()->GetOccupiedCell();
        }
        const bool moved = !goblins.empty() && goblins.front()->GetOccupiedCell() != m_firstCell;
        if ((m_firstGoblinAt != 0 && moved && m_frames >= m_firstGoblinAt + 200) ||
            m_frames >= m_builtAt + kWatchFrames)
        {
            lines.push_back(m_firstGoblinAt == 0 ? "no goblin" : moved ? "a goblin went about" : "the goblins stood");
            for (const std::string& line : VillageState(true))
                lines.push_back(line);
            const bool saved = game.SaveGame();
            game.WaitForSaves();
            End(saved ? "saved" : "not saved");
        }
    }

    int m_phase;
    bool m_reloaded = false;
    int m_frames = 0;
    int m_builtAt = 0;
    int m_firstGoblinAt = 0;
    vec2i m_cave{0, 0};
    vec2i m_caveMin{0, 0};
    vec2i m_caveMax{0, 0};
    vec2i m_firstCell{0, 0};
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("goblins" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<GoblinApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

// The menu that a restarted game opens with releases every monster of the registry, the goblins
// among them; the village keeps its record, its main building and its list of goblins, and the
// continued save has every listed goblin back in play.
TEST(GoblinVillage, ADwarfInALargeCaveHasAVillageBuiltThereWhoseGoblinsComeOutAndARestartKeepsTheVillage)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    const std::vector<std::string> expected = {"candidate caves", "cave cave_goblin", "village built",
                                               "at the cave",     "goblins came out", "a goblin went about",
                                               "villages 1"};
    ASSERT_EQ(first.size(), expected.size() + 5);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(first[i], expected[i]) << "line " << i;
    EXPECT_EQ(first[8], "main building stands");
    const std::string listed = first[9];
    ASSERT_TRUE(listed.starts_with("goblins ")) << listed;
    const int count = std::stoi(listed.substr(8));
    EXPECT_GE(count, 1);
    EXPECT_EQ(listed, "goblins " + std::to_string(count) + " listed " + std::to_string(count));
    EXPECT_EQ(first[10], "living goblins of the village " + std::to_string(count));
    ASSERT_EQ(first.back(), "saved");

    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    ASSERT_EQ(second.size(), 10u);
    EXPECT_EQ(second[0], "villages 1");
    EXPECT_EQ(second[1], first[7]) << "the same village";
    EXPECT_EQ(second[2], "main building stands");
    EXPECT_EQ(second[3], listed) << "its goblins";
    // Continued, the village's goblins walk again.
    EXPECT_EQ(second[4], "continued: villages 1");
    EXPECT_EQ(second[5], "continued: " + first[7]);
    EXPECT_EQ(second[6], "continued: main building stands");
    EXPECT_EQ(second[7], "continued: " + listed);
    EXPECT_EQ(second[8], "continued: living goblins of the village " + std::to_string(count));
    EXPECT_EQ(second[9], "loaded");
}
} // namespace goblinvillage
