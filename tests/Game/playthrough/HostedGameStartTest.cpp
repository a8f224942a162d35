// A game hosted from the start menu's host page: the host's own world is made, its home appears and
// the colony's first dwarves arrive through it, the world is made ready on the host as well (the
// scripts' start hook runs), and the host, new to the game, starts afresh without an error for its
// missing player file. Then the hosted game played: the host's dwarves dig what the host marks
// before its own warehouse stands.
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include "Source/Game/buildings/MainWarehouseEntity.h"
#include "Source/Game/lua/LuaGameScript.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/HLK_SetupDialog.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace
{
constexpr int32_t kKeyReturn = 13;

class HostedStartApp : public playsupport::SeededApp
{
public:
    HostedStartApp() : SeededApp(20261220u) { SetAnswersStartMenu(false); }

protected:
    // From the start menu: the host page of the multiplayer window, hosted with the first slot's
    // settings as the Return key does; then play until the colony has dwarves or time runs out.
    void Play(Game& game) override
    {
        ++m_frame;
        if (!m_asked)
        {
            if (game.GetScreenState() != GameScreens::kScreenStartDialog)
                return;
            game.ShowMultiplayerSetup(HLK_SetupDialog::kModeMenu);
            auto* setup = dynamic_cast<HLK_SetupDialog*>(game.GetDialog(GameScreens::kSlotNetworkSetup));
            if (!setup)
            {
                End("no host page");
                return;
            }
            setup->SetPage(HLK_SetupDialog::kPageHost);
            setup->OnKey(kKeyReturn, true);
            m_asked = true;
            m_askedAt = m_frame;
            return;
        }
        const HLK_Server* server = HLK_Server::Running();
        if (!m_playing && server && game.GetScreenState() == GameScreens::kScreenPlay && CurrentWorld &&
            CurrentWorld->GetWidth() > 0)
        {
            m_playing = true;
            lines.push_back("hosted world made");
        }
        if (!m_playing)
        {
            if (m_frame - m_askedAt > 1200)
                End("the hosted world never began");
            return;
        }
        const MainWarehouseEntity* home = MainWarehouseEntity::GetMain();
        const AIManager* jobs = AIManager::InstanceIfExists();
        const int32_t dwarves = jobs ? jobs->CountLivingWorkers() : 0;
        if (home && !home->IsState(MainWarehouseEntity::kNone) && dwarves > 0)
        {
            if (!m_colony)
                lines.push_back("home shown, dwarves arrived");
            m_colony = true;
            if (!PlayColony(game))
                return;
            // The world made ready on the host too: the scripts' "start" hook follows the
            // hosted world's "create" (a world never made ready gets "create" alone).
            const std::vector<std::string>& calls = LuaGameScript::Instance()->GetCalls();
            const auto created = std::find(calls.rbegin(), calls.rend(), std::string("create"));
            const bool started =
                created != calls.rend() && std::find(calls.rbegin(), created, std::string("start")) != created;
            lines.push_back(started ? "world made ready" : "world never made ready");
            End("ended");
        }
        else if (!m_colony && m_frame - m_askedAt > 1200)
        {
            lines.push_back(std::string(home ? "home not shown" : "no home") + ", " + std::to_string(dwarves) +
                            " dwarves");
            End("timed out");
        }
    }

    // One frame of the colony's play once the home shows with dwarves; true when the run may end.
    virtual bool PlayColony(Game&) { return true; }

    int m_frame = 0;

private:
    int m_askedAt = 0;
    bool m_asked = false;
    bool m_playing = false;
    bool m_colony = false;
};

// The hosted game played: a right-button drag over ground beside the home gives dig orders as in a
// single game, the host's dwarves dig the cells, and the cells are open in the world the server
// sends to players.
class HostedDigApp : public HostedStartApp
{
protected:
    bool PlayColony(Game& game) override
    {
        World& world = *CurrentWorld;
        if (m_cells.empty())
        {
            if (!MarkBesideHome(game, world))
            {
                End("no ground to dig beside the home");
                return false;
            }
            m_markedAt = m_frame;
            const AIManager& jobs = *AIManager::Instance();
            int32_t ordered = 0;
            for (const CellPos& cell : m_cells)
                ordered += jobs.FindTask(cell, CharTask::kDig) ? 1 : 0;
            lines.push_back(std::to_string(ordered) + " of " + std::to_string(m_cells.size()) + " ordered");
            return false;
        }
        int32_t dug = 0;
        for (size_t i = 0; i < m_cells.size(); ++i)
            dug += world.GetFrontBlockIndex(m_cells[i].x, m_cells[i].y) != m_blocks[i] ? 1 : 0;
        if (dug == static_cast<int32_t>(m_cells.size()))
        {
            // The server keeps no world of its own: what it sends a joining player is this one.
            lines.push_back("all dug");
            End("ended");
        }
        else if (m_frame - m_markedAt > kDigFrames)
        {
            lines.push_back(std::to_string(dug) + " dug");
            End("timed out");
        }
        return false;
    }

private:
    // Thirty seconds of play.
    static constexpr int kDigFrames = 600;

    // The ground beside the home dragged over with the right button as a player marks it.
    bool MarkBesideHome(Game& game, World& world)
    {
        m_cells = playsupport::GroundBesideHome(world);
        if (m_cells.empty())
            return false;
        for (const CellPos& cell : m_cells)
            m_blocks.push_back(world.GetFrontBlockIndex(cell.x, cell.y));
        playsupport::RightDrag(game, world, m_cells.front(), m_cells.back());
        return true;
    }

    std::vector<CellPos> m_cells;
    std::vector<int32_t> m_blocks;
    int m_markedAt = 0;
};
} // namespace

TEST(HostedGameStart, TheHostGetsItsHomeAndDwarvesAndANewPlayerStartsWithoutAnError)
{
    testsupport::TempDir home;
    const fs::path file = fs::path(home.Path()) / "hosted.txt";
    const pid_t child = playsupport::StartApp(home.Path(), file, [] { return std::make_unique<HostedStartApp>(); });
    ASSERT_EQ(playsupport::WaitChild(child), 0);
    const std::vector<std::string> lines = playsupport::ReadLines(file);
    const std::vector<std::string> expected = {"hosted world made", "home shown, dwarves arrived", "world made ready",
                                               "ended"};
    EXPECT_EQ(lines, expected) << playsupport::Joined(lines);
    // The game's log: the host's world was sent, and a player without a file is no error.
    std::string log;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home.Path()))
        if (entry.path().filename() == "quarrymoot.log")
            for (const std::string& line : playsupport::ReadLines(entry.path()))
                log += line + "\n";
    EXPECT_NE(log.find("Send world data to"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error loading player data"), std::string::npos) << log;
}

TEST(HostedGameStart, TheHostsDwarvesDigWhatTheHostMarks)
{
    testsupport::TempDir home;
    const fs::path file = fs::path(home.Path()) / "dug.txt";
    const pid_t child = playsupport::StartApp(home.Path(), file, [] { return std::make_unique<HostedDigApp>(); });
    ASSERT_EQ(playsupport::WaitChild(child), 0);
    const std::vector<std::string> lines = playsupport::ReadLines(file);
    const std::vector<std::string> expected = {"hosted world made", "home shown, dwarves arrived", "2 of 2 ordered",
                                               "all dug", "ended"};
    EXPECT_EQ(lines, expected) << playsupport::Joined(lines);
}
