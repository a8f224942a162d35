// The scorpions of the sand in the world a new colony starts in. The player marks the sand of the
// surface nearest the home for digging, a few cells at a time as clicks mark them; a dug-out sand
// cell at or above the horizon may let a scorpion out, which goes for the dwarves. The run saves
// once it does; the second run, a new process on the same user folder, loads the slot as the
// menu's "Continue" does and finds it again.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/GameInput.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/races/Scorpion.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "Tarnex/src/Event/EngineEvent.h"
#include "core/PropertyEnum.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace sandscorpion
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 4195;
constexpr int kQuietFrames = 40;
// The scorpion is waited for this many frames at most (five minutes of play).
constexpr int kWatchFrames = 6000;
// Surface sand cells marked at most.
constexpr size_t kSandCells = 60;

class ScorpionApp : public playsupport::SeededApp
{
public:
    explicit ScorpionApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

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
            if (playsupport::AnswerStartMenu(game))
                return;
            // At once: the scorpion and the dwarf it went for fight on, and the dwarf soon wins.
            lines.push_back("scorpions " + std::to_string(playsupport::RegisteredCreatures<Scorpion>().size()));
            End("loaded");
            return;
        }
        World& world = *CurrentWorld;
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_frames < kQuietFrames)
            return;
        if (m_frames == kQuietFrames)
        {
            // The one dwarf reaches the sand, far along the surface, only after minutes: the
            // chance is raised from its 5 percent so that the first cell dug lets a scorpion out.
            Scorpion::SetSpawnChance(100.0f);
            FindWork(world);
            return;
        }
        if (m_frames % 20 == 0)
            MarkMore(world);
        Watch();
        const bool seen = m_scorpionTarget;
        if (!seen && m_frames < kQuietFrames + kWatchFrames)
            return;
        lines.push_back(m_scorpionSeen ? "a scorpion came out of the sand" : "no scorpion came");
        lines.push_back(m_scorpionTarget ? "the scorpion went for a dwarf" : "the scorpion left the dwarves alone");
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    // The sand cells of the surface, nearest columns to the home first.
    void FindWork(World& world)
    {
        const CellPos& home = world.GetHomeCell();
        const int32_t horizon = world.GetHorizonRow();
        for (int32_t d = 0; d < world.GetWidth(); ++d)
            for (int32_t x : {home.x - d, home.x + d})
            {
                if ((d == 0 && x != home.x) || x < 0 || x >= world.GetWidth())
                    continue;
                for (int32_t y = 0; y <= horizon && y < world.GetHeight(); ++y)
                {
                    const BlockType* block = world.GetFrontBlock(x, y);
                    if (!block)
                        continue;
                    if (block->HasPropertyOrBase(Prop_sand) && m_sand.size() < kSandCells)
                        m_sand.push_back(CellPos{x, y});
                }
            }
        lines.push_back("sand " + std::to_string(m_sand.size()));
        if (!m_sand.empty())
            lines.push_back("sand at " + std::to_string(m_sand.front().x - home.x) + "," +
                            std::to_string(m_sand.front().y - home.y));
    }

    // A few more cells marked while the dwarves work through what is marked.
    void MarkMore(World& world)
    {
        AIManager& jobs = *AIManager::Instance();
        if (jobs.GetTasks().size() > 6)
            return;
        for (int i = 0; i < 3 && m_nextSand < m_sand.size(); ++i)
            ClickCell(world, m_sand[m_nextSand++]);
    }

    void Watch()
    {
        for (Scorpion* scorpion : playsupport::RegisteredCreatures<Scorpion>())
        {
            m_scorpionSeen = true;
            if (dynamic_cast<Worker*>(scorpion->GetTarget()))
                m_scorpionTarget = true;
        }
    }

    // A right press and release over the cell, the view centred on it first, as a player who
    // scrolled there would click.
    void ClickCell(World& world, const CellPos& cell) { playsupport::RightClickCell(*GetGame(), world, cell); }

    int m_phase;
    int m_frames = 0;
    bool m_reloaded = false;
    std::vector<CellPos> m_sand;
    size_t m_nextSand = 0;
    bool m_scorpionSeen = false;
    bool m_scorpionTarget = false;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("scorpion" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<ScorpionApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(SandScorpion, DiggingTheSurfaceSandLetsAScorpionOutThatGoesForTheDwarvesAndARestartKeepsIt)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    EXPECT_EQ(first, (std::vector<std::string>{"sand 34", "sand at 48,1", "a scorpion came out of the sand",
                                               "the scorpion went for a dwarf", "saved"}));
    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    EXPECT_EQ(second, (std::vector<std::string>{"scorpions 1", "loaded"}));
}
} // namespace sandscorpion
