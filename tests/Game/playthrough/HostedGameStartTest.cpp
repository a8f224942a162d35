// A game hosted from the start menu's host page: the host's own world is made, its home appears and
// the colony's first dwarves arrive through it, the world is made ready on the host as well (the
// scripts' start hook runs), and the host, new to the game, starts afresh without an error for its
// missing player file.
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
            lines.push_back("home shown, dwarves arrived");
            // The world made ready on the host too: the scripts' "start" hook follows the
            // hosted world's "create" (a world never made ready gets "create" alone).
            const std::vector<std::string>& calls = LuaGameScript::Instance()->GetCalls();
            const auto created = std::find(calls.rbegin(), calls.rend(), std::string("create"));
            const bool started =
                created != calls.rend() && std::find(calls.rbegin(), created, std::string("start")) != created;
            lines.push_back(started ? "world made ready" : "world never made ready");
            End("ended");
        }
        else if (m_frame - m_askedAt > 1200)
        {
            lines.push_back(std::string(home ? "home not shown" : "no home") + ", " + std::to_string(dwarves) +
                            " dwarves");
            End("timed out");
        }
    }

private:
    int m_frame = 0;
    int m_askedAt = 0;
    bool m_asked = false;
    bool m_playing = false;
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
