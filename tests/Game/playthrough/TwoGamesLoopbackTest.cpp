// Two games on one machine over the loopback store: the real application twice, each in a child
// process with a scratch home, both on one broker that the test runs. The first hosts from the host
// page; the second finds the hosted game in the join page's list, joins it and receives the host's
// world. A dig order the host gives is dug by the host's dwarves, and the cells are open in the
// joiner's world too; a creature the host kills is gone in the joiner's world. In the second test
// a dig order the joiner gives is then dug by a dwarf of the joiner's own colony, and the host
// sees those cells open.
// The two games say what they see through notes in a folder both can read, and each keeps a
// trace of its course (its dwarves and jobs) that a failure shows.
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/LoopbackGames.h"
#include "tests/support/TempDir.h"

#include "Source/Game/buildings/MainWarehouseEntity.h"
#include "Source/Game/dwarves/DwarfSpawner.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/HLK_ServerBrowser.h"
#include "Source/Game/net/HLK_SetupDialog.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/world/LevelConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace
{
constexpr int32_t kKeyReturn = 13;
// Seconds a game waits at most in one stage of its script (for the other game's next step, or for
// its own dwarf): frames follow each other at once, so the wait is measured on the clock, each
// stage on its own so that a slow start under load leaves the later stages their time.
constexpr auto kPatience = std::chrono::seconds(60);
// Seconds a game waits at most for the other one's whole part.
constexpr auto kSessionPatience = std::chrono::seconds(200);
// Seconds the test waits for both games to end.
constexpr auto kTestPatience = std::chrono::seconds(240);
using Clock = std::chrono::steady_clock;

// The creature of the registry with the network id, or none.
Creature* FindCreature(uint64_t id)
{
    const MonstersManager* creatures = MonstersManager::InstanceIfExists();
    if (!creatures || id == 0)
        return nullptr;
    for (Creature* creature : creatures->GetCreatures())
        if (creature && creature->GetNetworkId() == id)
            return creature;
    return nullptr;
}

// A game's log of what it did and when, for a failure's trace: one line a note, the seconds since
// the game began first. Every few seconds of the clock it notes the game's dwarves, and it notes
// every change of the job list.
class Trace
{
public:
    explicit Trace(fs::path file) : m_file(std::move(file)) {}

    void Note(const std::string& text) const
    {
        const double seconds = std::chrono::duration<double>(Clock::now() - m_since).count();
        std::ofstream out(m_file, std::ios::app);
        out << std::fixed << std::setprecision(1) << seconds << " s, frame " << m_frames << ": " << text << '\n';
    }
    void Count() { ++m_frames; }
    // A frame of play: its dwarves and jobs.
    void Frame()
    {
        const AIManager* jobs = AIManager::InstanceIfExists();
        if (!jobs)
            return;
        std::ostringstream list;
        for (const Ref<CharTask>& task : jobs->GetTasks())
            list << ' ' << task->type << " at " << task->cell.x << ',' << task->cell.y
                 << (task->worker ? " taken" : " open");
        if (list.str() != m_jobs)
        {
            m_jobs = list.str();
            Note("jobs:" + m_jobs);
        }
        if (Clock::now() - m_lastDwarves < std::chrono::seconds(3))
            return;
        m_lastDwarves = Clock::now();
        std::ostringstream text;
        const auto describe = [&text](const Worker* worker, const char* kind) {
            const vec2i cell = worker->GetOccupiedCell();
            text << ' ' << kind << " dwarf at " << cell.x << ',' << cell.y << " state " << worker->GetState()
                 << " activity " << worker->GetActivity() << (worker->IsAlive() ? "" : " dead");
            if (const CharTask* task = worker->GetTask())
                text << " job " << task->type << " at " << task->cell.x << ',' << task->cell.y;
            text << ';';
        };
        for (const Worker* worker : jobs->GetWorkers())
            describe(worker, worker->IsRemoteReplica() ? "other's" : "own");
        for (const Worker* worker : jobs->GetRemoteWorkers())
            describe(worker, "other's");
        // The colony's arrivals: its level, the game mode, the called and owed dwarves, the
        // spawner's plan and the home's arrival.
        text << " level " << CharLevels::Instance()->GetLevel() << ", mode "
             << (LevelConfig::InstanceIfExists() && LevelConfig::InstanceIfExists()->GetHeader()
                     ? LevelConfig::InstanceIfExists()->GetHeader()->secondValue
                     : -1)
             << ", called " << DwarfSpawner::GetRequestedCount() << ", owed " << DwarfSpawner::GetOwedCount();
        for (GameBehaviour* behaviour : GameObjectManager::Instance()->FindObjectsOfType(typeid(DwarfSpawner)))
            if (auto* spawner = dynamic_cast<DwarfSpawner*>(behaviour))
                for (const DwarfSpawner::Task& task : spawner->GetTasks())
                    text << ", plan " << task.kind << " in " << task.time << (task.started ? " started" : "");
        const MainWarehouseEntity* home = MainWarehouseEntity::GetMain();
        text << (!home ? ", no home" : home->IsBusy() ? ", home busy" : "");
        if (CurrentWorld)
            for (const Ref<ItemEntity>& entity : CurrentWorld->GetItemEntities())
                if (const auto* building = dynamic_cast<const MainWarehouseEntity*>(entity.Get()))
                    text << ", " << (building == home ? "the" : "a") << " home at " << building->GetCellPos().x << ','
                         << building->GetCellPos().y << " in state '" << building->GetCurrentState().Text().c_str()
                         << "'" << (building->GetFlag() != 0 ? " (a copy)" : "");
        Note("dwarves:" + text.str());
    }

private:
    fs::path m_file;
    Clock::time_point m_since = Clock::now();
    Clock::time_point m_lastDwarves = Clock::now();
    int64_t m_frames = 0;
    std::string m_jobs;
};

std::string WorldSize(const World& world)
{
    return std::to_string(world.GetWidth()) + "x" + std::to_string(world.GetHeight());
}

std::string NoteOf(const std::vector<CellPos>& cells)
{
    std::string text;
    for (const CellPos& cell : cells)
        text += std::to_string(cell.x) + " " + std::to_string(cell.y) + " ";
    return text;
}

std::vector<CellPos> CellsOf(const std::string& note)
{
    std::vector<CellPos> cells;
    std::istringstream in(note);
    for (int32_t x = 0, y = 0; in >> x >> y;)
        cells.push_back(CellPos{x, y});
    return cells;
}

// Whether no cell holds a solid front block any more.
bool AllOpen(const World& world, const std::vector<CellPos>& cells)
{
    return std::all_of(cells.begin(), cells.end(), [&world](const CellPos& cell) {
        return world.GetFrontBlockIndex(cell.x, cell.y) < 0 || world.GetFrontBlock(cell.x, cell.y)->through;
    });
}

// Two cells of ground beside the home that a game's player marks for digging, as a player does: a
// right drag over them. A press can land on something over the cells (a dwarf's speech bubble
// takes presses while it shows): while a cell has neither a dig job nor is dug, the player marks
// it again a little later, the whole drag when no cell took, a click on each one that did not.
class DigMarks
{
public:
    // Chooses the cells and drags over them; false when there is no ground beside the home.
    bool Start(Game& game, World& world)
    {
        m_cells = playsupport::GroundBesideHome(world);
        if (m_cells.empty())
            return false;
        for (const CellPos& cell : m_cells)
            m_blocks.push_back(world.GetFrontBlockIndex(cell.x, cell.y));
        playsupport::RightDrag(game, world, m_cells.front(), m_cells.back());
        return true;
    }
    // One frame while the marks wait to be dug: true once every cell is dug.
    bool Step(Game& game, World& world, const Trace& trace)
    {
        const AIManager* jobs = AIManager::InstanceIfExists();
        std::vector<CellPos> unmarked;
        size_t dug = 0;
        for (size_t i = 0; i < m_cells.size(); ++i)
        {
            if (world.GetFrontBlockIndex(m_cells[i].x, m_cells[i].y) != m_blocks[i])
                ++dug;
            else if (!jobs || !jobs->FindTask(m_cells[i], CharTask::kDig))
                unmarked.push_back(m_cells[i]);
        }
        if (dug == m_cells.size())
            return true;
        if (unmarked.empty() || ++m_framesUnmarked < kFramesBeforeAgain)
            return false;
        m_framesUnmarked = 0;
        if (unmarked.size() == m_cells.size() - dug && dug == 0)
        {
            trace.Note("no cell took the marks: dragged again");
            playsupport::RightDrag(game, world, m_cells.front(), m_cells.back());
            return false;
        }
        for (const CellPos& cell : unmarked)
        {
            trace.Note("marked " + NoteOf({cell}) + "again");
            playsupport::RightClick(game, world, cell);
        }
        return false;
    }
    const std::vector<CellPos>& Cells() const { return m_cells; }

private:
    static constexpr int kFramesBeforeAgain = 10;
    std::vector<CellPos> m_cells;
    std::vector<int32_t> m_blocks;
    int m_framesUnmarked = 0;
};

// The stage of a game's script that it waits in: each stage has its own patience on the clock, so
// that a slow start under load leaves the later stages their whole time.
class Stage
{
public:
    void Next() { m_since = Clock::now(); }
    bool Overdue(Clock::duration patience = kPatience) const { return Clock::now() - m_since > patience; }

private:
    Clock::time_point m_since = Clock::now();
};

// A game of the test: each frame counted in its trace, each line it notes for the test traced too.
class TracedApp : public playsupport::SeededApp
{
public:
    TracedApp(uint32_t seed, const fs::path& shared, const std::string& name)
        : SeededApp(seed), m_shared(shared), m_trace(shared / (name + "_trace.txt"))
    {
        SetAnswersStartMenu(false);
    }

    // Every frame: the frame counted, and each change of whether the game loads, has a world and
    // its job system, and of its screen, noted.
    void Update(float dt) override
    {
        m_trace.Count();
        const Game* game = GetGame();
        std::ostringstream state;
        state << (!game               ? "no game"
                  : game->IsLoading() ? "loading"
                                      : "running")
              << ", screen " << (game ? game->GetScreenState() : -1) << (CurrentWorld ? "" : ", no world")
              << (AIManager::InstanceIfExists() ? "" : ", no job system");
        if (state.str() != m_state)
        {
            m_state = state.str();
            m_trace.Note("game " + m_state);
        }
        SeededApp::Update(dt);
    }

protected:
    void Play(Game& game) final
    {
        m_trace.Frame();
        Step(game);
    }
    virtual void Step(Game& game) = 0;
    void Stop(const std::string& why)
    {
        m_trace.Note(why);
        End(why);
    }
    // Notes the line and begins the next stage.
    void Say(const std::string& line)
    {
        lines.push_back(line);
        m_trace.Note(line);
        m_stage.Next();
    }

    fs::path m_shared;
    Trace m_trace;
    Stage m_stage;
    std::string m_state;
};

// The host: hosts from the host page with Return, then plays until the joiner is done: its dwarf
// digs what it marks, it kills a creature the joiner has a copy of, and it sees open the cells the
// joiner's dwarf dug.
class HostApp : public TracedApp
{
public:
    // With joinersDig the host waits, after its own stages, to see the joiner's dug cells open.
    HostApp(const fs::path& shared, bool joinersDig) : TracedApp(20261221u, shared, "host"), m_joinersDig(joinersDig) {}

protected:
    void Step(Game& game) override
    {
        if (!m_asked)
        {
            if (game.GetScreenState() != GameScreens::kScreenStartDialog)
                return;
            game.ShowMultiplayerSetup(HLK_SetupDialog::kModeMenu);
            auto* setup = dynamic_cast<HLK_SetupDialog*>(game.GetDialog(GameScreens::kSlotNetworkSetup));
            if (!setup)
                return GiveUp("no host page");
            setup->SetPage(HLK_SetupDialog::kPageHost);
            setup->OnKey(kKeyReturn, true);
            m_asked = true;
            return;
        }
        if (!m_playing)
        {
            if (HLK_Server::Running() && game.GetScreenState() == GameScreens::kScreenPlay && CurrentWorld &&
                CurrentWorld->GetWidth() > 0)
            {
                m_playing = true;
                playsupport::LeaveNote(m_shared, "host_world", WorldSize(*CurrentWorld));
                Say("hosting");
            }
            else if (m_stage.Overdue())
                GiveUp("the hosted world never began");
            return;
        }
        if (!playsupport::ReadNote(m_shared, "joiner_done").empty())
            return Stop("ended");
        if (m_begun.Overdue(kSessionPatience))
            return GiveUp("the joiner never finished");
        const HLK_Client* client = HLK_Client::Instance();
        const size_t players = client ? client->GetPlayers().size() : 0;
        if (!m_joined)
        {
            if (players >= 2 && !playsupport::ReadNote(m_shared, "joiner_playing").empty())
            {
                m_joined = true;
                Say("a second player joined");
            }
            return;
        }
        World& world = *CurrentWorld;
        if (!m_dug)
            return DigBesideTheHome(game, world);
        if (!m_killed)
            return KillACreature();
        if (!m_joinersDig)
            return;
        if (!m_sawJoinersDig)
        {
            const std::string dug = playsupport::ReadNote(m_shared, "joiner_dug");
            if (dug.empty() || !AllOpen(world, CellsOf(dug)))
                return;
            m_sawJoinersDig = true;
            Say("the joiner's dug cells are open here");
            playsupport::LeaveNote(m_shared, "host_saw", "1");
        }
    }

private:
    // Once a dwarf of the colony lives, marks ground beside the home; its dwarf digs it.
    void DigBesideTheHome(Game& game, World& world)
    {
        const AIManager* jobs = AIManager::InstanceIfExists();
        if (!m_marked)
        {
            if (!jobs || jobs->CountLivingWorkers() == 0)
            {
                if (m_stage.Overdue())
                    GiveUp("no dwarf of its own");
                return;
            }
            if (!m_marks.Start(game, world))
                return GiveUp("no ground to dig beside the home");
            m_marked = true;
            Say("marked");
            return;
        }
        if (!m_marks.Step(game, world, m_trace))
        {
            if (m_stage.Overdue())
                GiveUp("its dwarf never dug the marked cells");
            return;
        }
        m_dug = true;
        Say("dug");
        playsupport::LeaveNote(m_shared, "dug", NoteOf(m_marks.Cells()));
    }

    // A living creature of this game is named to the joiner; once the joiner has its copy, a
    // lethal blow kills it here.
    void KillACreature()
    {
        if (m_victim == 0)
        {
            if (const MonstersManager* creatures = MonstersManager::InstanceIfExists())
                for (Creature* creature : creatures->GetCreatures())
                    if (creature && creature->IsAlive() && !creature->IsNetworkReplica() &&
                        !creature->IsType(MonstersManager::kCategoryFish) && !creature->KeepsBodyWhenDead() &&
                        creature->GetNetworkId() != 0)
                    {
                        m_victim = creature->GetNetworkId();
                        playsupport::LeaveNote(m_shared, "victim", std::to_string(m_victim));
                        return;
                    }
            if (m_stage.Overdue())
                GiveUp("no creature to kill");
            return;
        }
        if (playsupport::ReadNote(m_shared, "victim_known").empty())
            return;
        Creature* victim = FindCreature(m_victim);
        m_killed = true;
        if (!victim || !victim->IsAlive())
            return GiveUp("the named creature died before the blow");
        victim->SetHealth(0.0f);
        victim->Kill();
        Say("killed a creature");
        playsupport::LeaveNote(m_shared, "killed", "1");
    }

    // Ends the run, saying why, and tells the joiner not to wait for this game any more.
    void GiveUp(const std::string& why)
    {
        playsupport::LeaveNote(m_shared, "host_gave_up", why);
        Stop(why);
    }

    Stage m_begun;
    bool m_asked = false;
    bool m_playing = false;
    bool m_joined = false;
    bool m_marked = false;
    bool m_dug = false;
    DigMarks m_marks;
    uint64_t m_victim = 0;
    bool m_killed = false;
    bool m_joinersDig;
    bool m_sawJoinersDig = false;
};

// The joiner: joins the hosted game from the join page of the multiplayer window, plays once the
// world has come, sees the host's dug cells open and the host's killed creature gone; then a dwarf
// of its own colony digs what it marks, and the host sees those cells open.
class JoinerApp : public TracedApp
{
public:
    // With ownDig a dwarf of the joiner's own colony digs what the joiner marks, after the host's
    // stages.
    JoinerApp(const fs::path& shared, bool ownDig) : TracedApp(20261222u, shared, "joiner"), m_ownDig(ownDig) {}

protected:
    void Step(Game& game) override
    {
        if (!m_playing)
        {
            FindAndJoin(game);
            const HLK_Client* client = HLK_Client::Instance();
            // Connected, the client waits for the host's world for 90 s of its engine's time, which
            // the fixed frame step runs far ahead of the clock in frames as light as these: paced
            // while it waits, it gives the host about 18 s of the clock to send the world, however
            // busy the machine, instead of about 4.
            if (client && client->GetState() == HLK_ClientState::kConnected)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (client && client->GetState() == HLK_ClientState::kPlaying &&
                game.GetScreenState() == GameScreens::kScreenPlay && CurrentWorld && CurrentWorld->GetWidth() > 0)
            {
                m_playing = true;
                Say("playing in slot " + std::to_string(client->GetOwnSlot()));
                const std::string host = playsupport::ReadNote(m_shared, "host_world");
                Say(WorldSize(*CurrentWorld) == host ? "the host's world"
                                                     : "another world: " + WorldSize(*CurrentWorld) + " for " + host);
                playsupport::LeaveNote(m_shared, "joiner_playing", "1");
            }
            else if (m_stage.Overdue())
            {
                const auto* setup = dynamic_cast<HLK_SetupDialog*>(game.GetDialog(GameScreens::kSlotNetworkSetup));
                const HLK_Client* waiting = HLK_Client::Instance();
                Say(!m_chose ? "no lobby listed" : "listed, never playing");
                Say("rows " + std::to_string(setup ? static_cast<int>(setup->GetRows().size()) : -1) +
                    ", client state " + std::to_string(waiting ? waiting->GetState() : -1));
                Finish();
            }
            return;
        }
        World& world = *CurrentWorld;
        if (!m_sawHostsDig)
        {
            const std::string dug = playsupport::ReadNote(m_shared, "dug");
            if (dug.empty())
                return WaitForHost("the host's dig never came");
            if (!AllOpen(world, CellsOf(dug)))
                return Wait("the dug cells stayed closed here");
            m_sawHostsDig = true;
            Say("the host's dug cells are open here");
        }
        if (!m_sawKill)
            return SeeTheKill();
        if (!m_ownDig)
            return Finish();
        DigWithOwnDwarf(game, world);
    }

private:
    void SeeTheKill()
    {
        const std::string victim = playsupport::ReadNote(m_shared, "victim");
        if (victim.empty())
            return WaitForHost("the host named no creature");
        const uint64_t id = std::stoull(victim);
        if (!m_knowsVictim)
        {
            if (!FindCreature(id))
                return Wait("the host's named creature is not here");
            m_knowsVictim = true;
            playsupport::LeaveNote(m_shared, "victim_known", "1");
            return;
        }
        if (playsupport::ReadNote(m_shared, "killed").empty())
            return WaitForHost("the host's blow never came");
        if (const Creature* copy = FindCreature(id); copy && copy->IsActiveSelf())
            return Wait("the host's killed creature lives on here");
        m_sawKill = true;
        Say("the host's killed creature is gone here");
    }

    // This colony's own dwarf arrives, digs what this game marks, and the host sees the cells open.
    void DigWithOwnDwarf(Game& game, World& world)
    {
        if (!m_ownDwarf)
        {
            const AIManager* jobs = AIManager::InstanceIfExists();
            int32_t own = 0, shown = 0;
            for (const Worker* dwarf : jobs ? jobs->GetWorkers() : std::vector<Worker*>())
                (dwarf->IsRemoteReplica() ? shown : own) += dwarf->IsAlive() ? 1 : 0;
            if (own == 0)
                return Wait("no dwarf of its own arrived (" + std::to_string(shown) + " of the host's shown)");
            m_ownDwarf = true;
            Say("a dwarf of its own");
            return;
        }
        if (!m_marked)
        {
            if (!m_marks.Start(game, world))
            {
                Say("no ground to dig beside the home");
                return Finish();
            }
            m_marked = true;
            Say("marked");
            return;
        }
        if (!m_dug)
        {
            if (!m_marks.Step(game, world, m_trace))
                return Wait("its own dwarf never dug the marked cells");
            m_dug = true;
            Say("dug");
            playsupport::LeaveNote(m_shared, "joiner_dug", NoteOf(m_marks.Cells()));
            return;
        }
        if (playsupport::ReadNote(m_shared, "host_saw").empty())
            return WaitForHost("the host never saw the cells open");
        Say("the host saw its dug cells open");
        Finish();
    }

    // Waits for this game's own stage on the clock; past the stage's patience the run ends,
    // saying for what it waited.
    void Wait(const std::string& what)
    {
        if (m_stage.Overdue())
        {
            Say(what);
            Finish();
        }
    }
    // Waits for a stage of the host, which has its own patience: until the host gives up.
    void WaitForHost(const std::string& what)
    {
        if (!playsupport::ReadNote(m_shared, "host_gave_up").empty() || m_stage.Overdue(kSessionPatience))
        {
            Say(what);
            Finish();
        }
    }

    // The join page of the multiplayer window: the list asked again until the hosted game shows,
    // its row chosen and joined as the join button does.
    void FindAndJoin(Game& game)
    {
        if (m_chose || playsupport::ReadNote(m_shared, "host_world").empty())
            return;
        auto* setup = dynamic_cast<HLK_SetupDialog*>(game.GetDialog(GameScreens::kSlotNetworkSetup));
        if (!setup)
        {
            if (game.GetScreenState() != GameScreens::kScreenStartDialog)
                return;
            game.ShowMultiplayerSetup(HLK_SetupDialog::kModeMenu);
            setup = dynamic_cast<HLK_SetupDialog*>(game.GetDialog(GameScreens::kSlotNetworkSetup));
            if (!setup)
                return;
            setup->SetPage(HLK_SetupDialog::kPageJoin);
        }
        const HLK_ServerBrowser* browser = HLK_ServerBrowser::Instance();
        if (setup->GetRows().empty())
        {
            if (!browser || !browser->IsRefreshing())
                setup->RefreshServerList();
            return;
        }
        setup->SelectRow(0);
        m_chose = true;
        Say("lobby listed");
        setup->BeginJoin(true);
    }

    void Finish()
    {
        playsupport::LeaveNote(m_shared, "joiner_done", "1");
        Stop("ended");
    }

    bool m_ownDig;
    bool m_chose = false;
    bool m_playing = false;
    bool m_sawHostsDig = false;
    bool m_knowsVictim = false;
    bool m_sawKill = false;
    bool m_ownDwarf = false;
    bool m_marked = false;
    bool m_dug = false;
    DigMarks m_marks;
};

int WaitPumping(testsupport::LoopbackGames& games, pid_t child, std::chrono::steady_clock::time_point deadline)
{
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        games.Broker().Service(5);
    if (ended == 0)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
} // namespace

namespace
{
// Plays the two games, the joiner's own dig too when joinersDig; the games' lines as expected.
void PlayTwoGames(bool joinersDig)
{
    testsupport::LoopbackGames games;
    ASSERT_TRUE(games.started);
    const std::string port = std::to_string(games.Broker().GetPort());
    testsupport::TempDir shared;
    const fs::path folder(shared.Path());
    fs::create_directories(folder / "host");
    fs::create_directories(folder / "joiner");
    const pid_t host =
        playsupport::StartApp(folder / "host", folder / "host.txt",
                              [folder, joinersDig] { return std::make_unique<HostApp>(folder, joinersDig); }, false,
                              {"-loopback:" + port, "-user:Host"});
    const pid_t joiner =
        playsupport::StartApp(folder / "joiner", folder / "joiner.txt",
                              [folder, joinersDig] { return std::make_unique<JoinerApp>(folder, joinersDig); }, false,
                              {"-loopback:" + port, "-user:Joiner"});
    const auto deadline = std::chrono::steady_clock::now() + kTestPatience;
    // The broker is serviced while either game runs.
    const int joinerStatus = WaitPumping(games, joiner, deadline);
    const int hostStatus = WaitPumping(games, host, deadline);
    const std::vector<std::string> hostLines = playsupport::ReadLines(folder / "host.txt");
    const std::vector<std::string> joinerLines = playsupport::ReadLines(folder / "joiner.txt");
    EXPECT_EQ(hostStatus, 0);
    EXPECT_EQ(joinerStatus, 0);
    std::vector<std::string> hostExpected = {"hosting", "a second player joined", "marked", "dug", "killed a creature"};
    std::vector<std::string> joinerExpected = {"lobby listed", "playing in slot 1", "the host's world",
                                               "the host's dug cells are open here",
                                               "the host's killed creature is gone here"};
    if (joinersDig)
    {
        hostExpected.push_back("the joiner's dug cells are open here");
        for (const char* line : {"a dwarf of its own", "marked", "dug", "the host saw its dug cells open"})
            joinerExpected.push_back(line);
    }
    hostExpected.push_back("ended");
    joinerExpected.push_back("ended");
    std::string traces = "\nhost:" + playsupport::Joined(playsupport::ReadLines(folder / "host_trace.txt")) +
                         "\njoiner:" + playsupport::Joined(playsupport::ReadLines(folder / "joiner_trace.txt"));
    // The end of each game's log, for a failure.
    std::string logs;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename() == "quarrymoot.log")
        {
            const std::vector<std::string> log = playsupport::ReadLines(entry.path());
            logs += "\n" + entry.path().string() + ":" +
                    playsupport::Joined(
                        std::vector<std::string>(log.end() - std::min<ptrdiff_t>(log.size(), 60), log.end()));
        }
    traces += logs;
    // QM_TWO_GAMES_TRACE=1 shows the traces of a run that passed too.
    if (std::getenv("QM_TWO_GAMES_TRACE"))
        std::cout << traces << std::endl;
    EXPECT_EQ(hostLines, hostExpected) << playsupport::Joined(hostLines) << traces;
    EXPECT_EQ(joinerLines, joinerExpected) << playsupport::Joined(joinerLines) << traces;
}
} // namespace

TEST(TwoGamesLoopback, AJoiningGameReceivesTheHostsWorldAndSeesWhatTheHostDigsAndKills) { PlayTwoGames(false); }

// A block change the joiner sends goes unreliable (message 23): a lost one under heavy load fails
// this test, which the trace then shows.
TEST(TwoGamesLoopback, AJoinedColonysOwnDwarfDigsWhatItsPlayerMarksAndTheHostSeesIt) { PlayTwoGames(true); }
