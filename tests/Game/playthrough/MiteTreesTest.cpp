// The mites of the trees in the world a new colony starts in. The player marks the trees nearest
// the home for felling, a few cells at a time as clicks mark them; a dwarf's strike on a tree of
// at least three blocks may bring a mite out at its top, which drops onto the dwarf at work below
// and fights it. The run saves once it does; the second run, a new process on the same user
// folder, loads the slot as the menu's "Continue" does and finds it again.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/GameInput.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/races/Mite.h"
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
namespace mitetrees
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 4178;
constexpr int kQuietFrames = 40;
// The mite is waited for this many frames at most (ten minutes of play).
constexpr int kWatchFrames = 12000;
// Tree cells marked at most.
constexpr size_t kTreeCells = 80;

class MiteApp : public playsupport::SeededApp
{
public:
    explicit MiteApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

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
            // At once: the mite and the dwarf it dropped onto fight on, and the dwarf soon wins.
            lines.push_back("mites " + std::to_string(playsupport::RegisteredCreatures<Mite>().size()));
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
            FindWork(world);
            return;
        }
        if (m_frames % 20 == 0)
            MarkMore(world);
        Watch();
        const bool seen = m_miteTarget;
        if (!seen && m_frames < kQuietFrames + kWatchFrames)
            return;
        lines.push_back(m_miteSeen ? "a mite came out of a tree" : "no mite came");
        lines.push_back(m_miteTarget ? "the mite went for a dwarf" : "the mite left the dwarves alone");
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    // The tree cells, nearest columns to the home first.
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
                    if (block->HasPropertyOrBase(Prop_tree) && m_trees.size() < kTreeCells)
                        m_trees.push_back(CellPos{x, y});
                }
            }
        lines.push_back("tree cells " + std::to_string(m_trees.size()));
        if (!m_trees.empty())
            lines.push_back("a tree at " + std::to_string(m_trees.front().x - home.x) + "," +
                            std::to_string(m_trees.front().y - home.y));
    }

    // A few more cells marked while the dwarves work through what is marked.
    void MarkMore(World& world)
    {
        AIManager& jobs = *AIManager::Instance();
        if (jobs.GetTasks().size() > 6)
            return;
        for (int i = 0; i < 3 && m_nextTree < m_trees.size(); ++i)
            ClickCell(world, m_trees[m_nextTree++]);
    }

    void Watch()
    {
        for (Mite* mite : playsupport::RegisteredCreatures<Mite>())
        {
            m_miteSeen = true;
            if (dynamic_cast<Worker*>(mite->GetTarget()))
                m_miteTarget = true;
        }
    }

    // A right press and release over the cell, the view centred on it first, as a player who
    // scrolled there would click.
    void ClickCell(World& world, const CellPos& cell) { playsupport::RightClickCell(*GetGame(), world, cell); }

    int m_phase;
    int m_frames = 0;
    bool m_reloaded = false;
    std::vector<CellPos> m_trees;
    size_t m_nextTree = 0;
    bool m_miteSeen = false;
    bool m_miteTarget = false;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("mite" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<MiteApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(MiteTrees, FellingTheTreesBringsAMiteOutThatDropsOntoADwarfAndARestartKeepsIt)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    EXPECT_EQ(first, (std::vector<std::string>{"tree cells 35", "a tree at -5,-3", "a mite came out of a tree",
                                               "the mite went for a dwarf", "saved"}));
    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    EXPECT_EQ(second, (std::vector<std::string>{"mites 1", "loaded"}));
}
} // namespace mitetrees
