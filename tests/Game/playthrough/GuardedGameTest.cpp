// A hosted game with a password, played by two games on one machine over the loopback store: the
// real application twice, each in a child process with a scratch home, both on one broker that the
// test runs. The host types the game's name and password into the host page, takes a player slot
// away and hosts. The joiner finds the game in the join page's list with its lock, answers the
// password question wrongly and is refused with the reason in its chat log, back at the main menu;
// then it joins with the right password. Both play: a chat line typed on either side reaches the
// other's chat log, a technology the joiner researches is voted open on the host, and the host
// kicks the joiner from the game menu: the joiner reads why in its chat log and is back at the main
// menu. Neither game writes a password to its log. The games say what they see through notes in a
// folder both can read. (The host's dig seen by the joiner is the two-games test's.)
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/LoopbackGames.h"
#include "tests/support/TempDir.h"

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/UI_SelectLeftRight.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/TechNode.h"
#include "Source/Game/menus/DelegateYesNoDialog.h"
#include "Source/Game/menus/MenuGameDialog.h"
#include "Source/Game/net/GameChat.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/HLK_ServerBrowser.h"
#include "Source/Game/net/HLK_SetupDialog.h"
#include "core/CoreServices.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutInput.h"
#include "framework/layout/engLayoutText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sstream>

namespace guardedgame
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
// Seconds a game waits for one step of the other at most: frames follow each other at once, so
// the waits are measured on the clock.
constexpr auto kPatience = std::chrono::seconds(40);

constexpr const char* kGameName = "Granite Hall";
constexpr const char* kPassword = "deep-vein-7";
constexpr const char* kWrongPassword = "shallow-vein";
constexpr const char16_t* kHostLine = u"Welcome to the hall";
constexpr const char16_t* kJoinerLine = u"Thanks, digging now";

constexpr int32_t kKeyBackspace = 8;
constexpr int32_t kKeyEnd = 35;

// Every line either game writes to its log, kept for the password check and the refusal's line.
std::vector<std::string>* g_log = nullptr;
CoreServices::LogFn g_previousLog = nullptr;
void KeepLogLine(int level, std::string_view text)
{
    if (g_log)
        g_log->emplace_back(text);
    if (g_previousLog)
        g_previousLog(level, text);
}

std::string Narrow(const std::u16string& text)
{
    std::string narrow;
    for (char16_t c : text)
        narrow.push_back(c < 128 ? static_cast<char>(c) : '?');
    return narrow;
}

std::string WorldSize(const World& world)
{
    return std::to_string(world.GetWidth()) + "x" + std::to_string(world.GetHeight());
}

// A release of the pointer over the element, as the layout reports a click: the pointer moves
// over it and the element's "unclick" event goes into its layout's queue, which the window reads
// in its next update. False when the window has no such element shown.
bool Click(Dialog& dialog, engLayoutObject* element)
{
    if (!element)
        return false;
    for (engLayoutObject* around = element; around; around = around->GetParent())
        if (!around->IsVisible())
            return false;
    const vec2f at = element->GetWorldPosition();
    const vec2i point(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
    dialog.OnPointer(engLayoutObject::kMove, point.x, point.y);
    dialog.GetLayout()->HandleInput(engLayoutObject::kMove, point);
    dialog.GetLayout()->PushRequest(element, engLayoutObject::kRequestEvent, element->GetName(),
                                    engRequestParam::FromText("unclick"));
    return true;
}

bool Click(Dialog& dialog, const char* name) { return Click(dialog, dialog.FindElement(name)); }

// The chat log holds a line with the text (and, when given, a sender that contains the name).
bool ChatHas(const std::u16string& text, const std::u16string& sender = {}, bool noSender = false)
{
    const GameChat* chat = GameChat::InstanceIfExists();
    if (!chat)
        return false;
    for (const GameChat::Line& line : chat->GetLines())
        if (line.text == text && (noSender ? line.sender.empty() : line.sender.find(sender) != std::u16string::npos))
            return true;
    return false;
}

// The application of either game: its log kept, a script of stages, each waited for on the clock.
class GuardedApp : public playsupport::SeededApp
{
public:
    GuardedApp(uint32_t seed, fs::path shared) : SeededApp(seed), m_shared(std::move(shared))
    {
        SetAnswersStartMenu(false);
    }

    void Init() override
    {
        playsupport::SeededApp::Init();
        g_log = &m_log;
        g_previousLog = CoreServices::GetLog();
        CoreServices::SetLog(&KeepLogLine);
    }

    // Whether either password shows in a line of the log.
    bool LoggedAPassword() const
    {
        for (const std::string& line : m_log)
            if (line.find(kPassword) != std::string::npos || line.find(kWrongPassword) != std::string::npos)
                return true;
        return false;
    }
    bool Logged(const std::string& text) const
    {
        return std::any_of(m_log.begin(), m_log.end(),
                           [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    }

protected:
    // Types the text into the window's input element as a player does: the element takes the
    // focus, the old text is erased with Backspace and every character arrives as typed text.
    void Type(Dialog& dialog, const char* element, const std::string& text)
    {
        engLayout* layout = dialog.GetLayout();
        layout->SetFocus(std::string_view(element));
        auto* input = dynamic_cast<engLayoutInput*>(dialog.FindElement(element));
        const size_t old = input ? input->GetInputText().size() : 0;
        layout->HandleKey(kKeyEnd, 1);
        for (size_t i = 0; i < old; ++i)
            layout->HandleKey(kKeyBackspace, 1);
        for (char c : text)
            OnTextInput(static_cast<int32_t>(static_cast<unsigned char>(c)));
    }

    // Presses Enter in the chat window once its frame has come; true until then.
    bool SendsTheChatLine(Game& game)
    {
        if (m_frame < m_sendAt)
            return true;
        if (m_sendAt != 0)
        {
            game.OnKey(Game::kKeyEnter, true);
            game.OnKey(Game::kKeyEnter, false);
            m_sendAt = 0;
        }
        return false;
    }

    void Next(const std::string& line = {})
    {
        if (!line.empty())
            lines.push_back(line);
        const double at = std::chrono::duration<double>(Clock::now() - m_start).count();
        m_times << "stage " << m_stage << " done at " << at << " s" << (line.empty() ? "" : ": " + line) << '\n';
        ++m_stage;
        m_since = Clock::now();
    }
    // The stages' times go to a file of the shared folder for the test's trace.
    void WriteTimes(const std::string& name) { std::ofstream(m_shared / name) << m_times.str(); }
    // False while the condition does not hold; past the patience the run ends, saying for what it
    // waited.
    bool Waited(const std::string& what, bool holds, Clock::duration patience = kPatience)
    {
        if (holds)
            return true;
        if (Clock::now() - m_since > patience)
            Finish("waited in vain for " + what);
        return false;
    }
    virtual void Finish(const std::string& why) { End(why); }

    fs::path m_shared;
    int m_stage = 0;
    int m_frame = 0;
    int m_sendAt = 0;
    Clock::time_point m_since = Clock::now();
    Clock::time_point m_start = Clock::now();
    std::ostringstream m_times;
    std::vector<std::string> m_log;
};

// The host: hosts from the host page with a name, a password and four player slots, then plays
// with the joiner and kicks it at the end.
class HostApp : public GuardedApp
{
public:
    explicit HostApp(fs::path shared) : GuardedApp(20261223u, std::move(shared)) {}

protected:
    void Play(Game& game) override
    {
        ++m_frame;
        if (!m_toldRefusal && Logged("Password incorrect."))
        {
            m_toldRefusal = true;
            lines.push_back("the server refused a wrong password");
        }
        const bool joinerDone = !playsupport::ReadNote(m_shared, "joiner_done").empty();
        if (m_stage > 2 && m_stage < 7 && joinerDone)
        {
            Finish("the joiner ended early");
            return;
        }
        World* world = CurrentWorld;
        switch (m_stage)
        {
        case 0:
            if (game.GetScreenState() != GameScreens::kScreenStartDialog)
                return;
            game.ShowMultiplayerSetup(HLK_SetupDialog::kModeMenu);
            if (auto* setup = SetupPage(game))
            {
                setup->SetPage(HLK_SetupDialog::kPageHost);
                Next();
            }
            else
                Finish("no host page");
            break;
        case 1:
            // The host page's inputs and the player slots, then "play".
            // One player slot fewer, then the name and the password typed (a frame later, as a
            // player's hand moves from the selector to the inputs).
            if (auto* setup = SetupPage(game); setup && !m_typed)
            {
                if (UI_SelectLeftRight* players = setup->FindSelector("max_players"); players && !m_stepped)
                {
                    players->StepLeft();
                    m_stepped = true;
                    return;
                }
                Type(*setup, "world_name", kGameName);
                Type(*setup, "password", kPassword);
                m_typed = true;
                Next();
            }
            break;
        case 2:
            if (auto* setup = SetupPage(game); setup && !m_clicked)
            {
                const SlotSettings& slot = setup->GetSlots()[size_t(setup->GetSelectedSlot())];
                lines.push_back("typed " + slot.worldName +
                                (slot.password == kPassword ? ", the password" : ", no password") + ", " +
                                std::to_string(slot.maxPlayers) + " slots");
                m_clicked = Click(*setup, "play_host");
                if (!m_clicked)
                    return Finish("no play button");
            }
            if (Waited("the hosted world", HLK_Server::Running() && game.GetScreenState() == GameScreens::kScreenPlay &&
                                               world && world->GetWidth() > 0))
            {
                playsupport::LeaveNote(m_shared, "host_world", WorldSize(*world));
                Next("hosting");
            }
            break;
        case 3:
            if (Waited("the joiner", Players() >= 2 && !playsupport::ReadNote(m_shared, "joiner_playing").empty(),
                       3 * kPatience))
                Next("a second player joined");
            break;
        case 4:
            // The chat: Enter opens the chat window, the line is typed and Enter sends it.
            if (game.GetScreenState() == GameScreens::kScreenPlay)
            {
                game.OnKey(Game::kKeyEnter, true);
                game.OnKey(Game::kKeyEnter, false);
                if (Dialog* chat = game.GetDialog(GameScreens::kSlotChat))
                {
                    Type(*chat, "text", Narrow(kHostLine));
                    m_sendAt = m_frame + 1;
                    Next();
                }
            }
            break;
        case 5:
            // Enter a frame after the typing, once the window has read the typed line.
            if (SendsTheChatLine(game))
                return;
            if (Waited("the joiner's chat line", ChatHas(kJoinerLine, u"Joiner")))
            {
                Next("the joiner's chat line is in the log");
                playsupport::LeaveNote(m_shared, "host_read_chat", "1");
            }
            break;
        case 6:
        {
            // The technology the joiner opened is voted open for every player.
            const std::string voted = playsupport::ReadNote(m_shared, "voted");
            if (voted.empty())
            {
                Waited("the joiner's technology", false);
                return;
            }
            Reciper* recipes = Reciper::InstanceIfExists();
            const TechNode* node = recipes ? recipes->FindTechNode(static_cast<uint32_t>(std::stoul(voted))) : nullptr;
            if (Waited("the voted technology", node && node->state == TechNode::kOpened))
                Next("the joiner's technology is open here");
            break;
        }
        case 7:
            // The game menu's player list: the joiner's row asks before it kicks.
            if (game.GetScreenState() == GameScreens::kScreenPlay)
            {
                game.OnKey(Game::kKeyEscape, true);
                game.OnKey(Game::kKeyEscape, false);
            }
            if (auto* menu = dynamic_cast<MenuGameDialog*>(game.GetDialog(GameScreens::kSlotGameMenu)))
            {
                menu->GetLayout()->Update(0.0f);
                // The pointer moves over the row (its buttons light up) and the row's kick button
                // is released under it: the menu reads the release at once, while it is hovered.
                if (engLayoutObject* kick = JoinerKick(*menu); kick && kick->IsVisible())
                {
                    const vec2f at = kick->GetWorldPosition();
                    const vec2i point(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
                    menu->OnPointer(engLayoutObject::kMove, point.x, point.y);
                    menu->GetLayout()->HandleInput(engLayoutObject::kMove, point);
                    menu->OnRequest(engRequest(kick, engLayoutObject::kRequestEvent, kick->GetName(),
                                               engRequestParam::FromText("unclick")));
                    Next();
                }
                else
                    Waited("the joiner's kick button", false);
            }
            break;
        case 8:
            // The question waits for the host's "ok".
            if (Dialog* question = game.GetDialog(GameScreens::kSlotQuestion);
                Waited("the kick question", question != nullptr && HasActiveJoiner()) && question)
            {
                lines.push_back("asked before the kick");
                Click(*question, "ok");
                Next();
            }
            break;
        case 9:
            // The kick goes through the server: the joiner's slot is let go.
            if (Waited("the joiner gone", !HasActiveJoiner() && Logged("Kicking player")))
                Next("kicked the joiner");
            break;
        default:
            if (Waited("the joiner's end", joinerDone))
                Finish("ended");
            break;
        }
    }

    void Finish(const std::string& why) override
    {
        if (LoggedAPassword())
            lines.push_back("a password in the log");
        WriteTimes("host_times.txt");
        End(why);
    }

private:
    HLK_SetupDialog* SetupPage(Game& game)
    {
        return dynamic_cast<HLK_SetupDialog*>(game.GetDialog(GameScreens::kSlotNetworkSetup));
    }
    static size_t Players()
    {
        const HLK_Client* client = HLK_Client::Instance();
        return client ? client->GetPlayers().size() : 0;
    }
    static bool HasActiveJoiner()
    {
        const HLK_Client* client = HLK_Client::Instance();
        if (!client)
            return false;
        for (const HLK_PlayerEntry& player : client->GetPlayers())
            if (!player.host && player.active)
                return true;
        return false;
    }
    // The kick button of the joiner's row in the game menu.
    static engLayoutObject* JoinerKick(MenuGameDialog& menu)
    {
        engLayoutObject* container = menu.GetContainer();
        for (int i = 0; container && i < container->GetChildCount(); ++i)
        {
            engLayoutObject* row = container->GetChild(i);
            auto* name = dynamic_cast<engLayoutText*>(row->FindByVar("name"));
            if (name && name->GetArgument(1) == u"Joiner")
                return row->FindByVar("kick");
        }
        return nullptr;
    }
    bool m_clicked = false;
    bool m_stepped = false;
    bool m_typed = false;
    bool m_toldRefusal = false;
};

// The joiner: finds the game, is refused for a wrong password, joins with the right one, plays and
// is kicked.
class JoinerApp : public GuardedApp
{
public:
    explicit JoinerApp(fs::path shared) : GuardedApp(20261224u, std::move(shared)) {}

protected:
    void Play(Game& game) override
    {
        ++m_frame;
        switch (m_stage)
        {
        case 0:
            if (Waited("the hosted game", !playsupport::ReadNote(m_shared, "host_world").empty(), 2 * kPatience) &&
                OpenJoinPage(game))
                Next();
            break;
        case 1:
            if (HLK_SetupDialog* setup = Listed(game))
            {
                const ServerRow& row = setup->GetRows().front();
                lines.push_back("listed " + row.name + (row.hasPassword ? ", locked, " : ", open, ") +
                                std::to_string(row.maxPlayers) + " slots");
                setup->SelectRow(0);
                setup->BeginJoin(true);
                Next();
            }
            break;
        case 2:
            if (Answer(game, kWrongPassword))
                Next();
            break;
        case 3:
        {
            // The refusal's reason goes to the chat log as a notice; the game leaves for the menu.
            const std::u16string reason = u"Wrong password.";
            m_sawReason = m_sawReason || ChatHas(reason, {}, true);
            if (Waited("the refusal", m_sawReason && game.GetScreenState() == GameScreens::kScreenStartDialog))
            {
                lines.push_back("refused: " + Narrow(reason));
                Next(Logged("Multiplayer authentication failed") ? "back at the menu, the failure logged"
                                                                 : "back at the menu, nothing logged");
            }
            break;
        }
        case 4:
            if (OpenJoinPage(game))
                Next();
            break;
        case 5:
            if (HLK_SetupDialog* setup = Listed(game))
            {
                setup->SelectRow(0);
                setup->BeginJoin(true);
                Next();
            }
            break;
        case 6:
            if (Answer(game, kPassword))
                Next();
            break;
        case 7:
        {
            const HLK_Client* client = HLK_Client::Instance();
            if (Waited("the joined world", client && client->GetState() == HLK_ClientState::kPlaying &&
                                               game.GetScreenState() == GameScreens::kScreenPlay && CurrentWorld &&
                                               CurrentWorld->GetWidth() > 0))
            {
                lines.push_back("playing in slot " + std::to_string(client->GetOwnSlot()));
                lines.push_back(WorldSize(*CurrentWorld) == playsupport::ReadNote(m_shared, "host_world")
                                    ? "the host's world"
                                    : "another world");
                playsupport::LeaveNote(m_shared, "joiner_playing", "1");
                Next();
            }
            break;
        }
        case 8:
            if (Waited("the host's chat line", ChatHas(kHostLine, u"Host")))
                Next("the host's chat line is in the log");
            break;
        case 9:
            if (game.GetScreenState() == GameScreens::kScreenPlay)
            {
                game.OnKey(Game::kKeyEnter, true);
                game.OnKey(Game::kKeyEnter, false);
                if (Dialog* chat = game.GetDialog(GameScreens::kSlotChat))
                {
                    Type(*chat, "text", Narrow(kJoinerLine));
                    m_sendAt = m_frame + 1;
                    Next();
                }
            }
            break;
        case 10:
            if (SendsTheChatLine(game))
                return;
            if (Waited("the host reading the chat", !playsupport::ReadNote(m_shared, "host_read_chat").empty()))
                Next();
            break;
        case 11:
            // A technology researched here is voted open for every player by the server.
            if (const uint32_t key = ResearchATechnology(); key != 0)
            {
                playsupport::LeaveNote(m_shared, "voted", std::to_string(key));
                Next("researched a technology");
            }
            else
                Finish("no technology to research");
            break;
        case 12:
        {
            const std::u16string reason = u"You were kicked from the game.";
            m_sawKick = m_sawKick || ChatHas(reason, {}, true);
            if (Waited("the kick", m_sawKick && game.GetScreenState() == GameScreens::kScreenStartDialog))
            {
                lines.push_back("kicked: " + Narrow(reason));
                Next("back at the menu");
                Finish("ended");
            }
            break;
        }
        default: break;
        }
    }

    void Finish(const std::string& why) override
    {
        if (LoggedAPassword())
            lines.push_back("a password in the log");
        WriteTimes("joiner_times.txt");
        playsupport::LeaveNote(m_shared, "joiner_done", "1");
        End(why);
    }

private:
    bool OpenJoinPage(Game& game)
    {
        if (game.GetScreenState() != GameScreens::kScreenStartDialog)
            return false;
        game.ShowMultiplayerSetup(HLK_SetupDialog::kModeMenu);
        auto* setup = dynamic_cast<HLK_SetupDialog*>(game.GetDialog(GameScreens::kSlotNetworkSetup));
        if (!setup)
            return false;
        setup->SetPage(HLK_SetupDialog::kPageJoin);
        return true;
    }
    // The join page once the hosted game is in its list; the list is asked again until then.
    HLK_SetupDialog* Listed(Game& game)
    {
        auto* setup = dynamic_cast<HLK_SetupDialog*>(game.GetDialog(GameScreens::kSlotNetworkSetup));
        if (!Waited("the hosted game in the list", setup && !setup->GetRows().empty()) || !setup)
        {
            const HLK_ServerBrowser* browser = HLK_ServerBrowser::Instance();
            if (setup && (!browser || !browser->IsRefreshing()))
                setup->RefreshServerList();
            return nullptr;
        }
        return setup;
    }
    // The password question: the password typed and "ok" clicked.
    bool Answer(Game& game, const char* password)
    {
        auto* setup = dynamic_cast<HLK_SetupDialog*>(game.GetDialog(GameScreens::kSlotNetworkSetup));
        auto* prompt = setup ? dynamic_cast<TextInputDialog*>(setup->GetPrompt()) : nullptr;
        if (!Waited("the password question", prompt != nullptr) || !prompt)
            return false;
        Type(*prompt, "input", password);
        return Click(*prompt, "ok");
    }
    // Researches the first technology open for research as crafting does: its first recipe is
    // made again and again until the technology is complete. Its key's hash; 0 when there is none
    // or it never completes.
    static uint32_t ResearchATechnology()
    {
        Reciper* recipes = Reciper::InstanceIfExists();
        if (!recipes)
            return 0;
        for (int level = 0; level < Reciper::kTechLevels; ++level)
            for (const TechNode& each : recipes->GetTechLevel(level))
                if (each.state == TechNode::kAvailable && !each.library && !each.recipes.empty())
                {
                    const TechNode* node = recipes->FindTechNode(each.key.Hash());
                    Recipe* recipe = each.recipes.front();
                    for (int made = 0; node && node->state == TechNode::kAvailable && made < 5000; ++made)
                        recipe->OnCrafted(false);
                    return node && node->state == TechNode::kOpened ? node->key.Hash() : 0;
                }
        return 0;
    }

    bool m_sawReason = false;
    bool m_sawKick = false;
};

int WaitPumping(testsupport::LoopbackGames& games, pid_t child, Clock::time_point deadline)
{
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && Clock::now() < deadline)
        games.Broker().Service(5);
    if (ended == 0)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
} // namespace guardedgame

TEST(GuardedGame, AWrongPasswordIsRefusedTheRightOneJoinsAndTheTwoPlayUntilTheHostKicksTheJoiner)
{
    namespace fs = std::filesystem;
    using guardedgame::Clock;
    using guardedgame::HostApp;
    using guardedgame::JoinerApp;
    using guardedgame::WaitPumping;
    testsupport::LoopbackGames games;
    ASSERT_TRUE(games.started);
    const std::string port = std::to_string(games.Broker().GetPort());
    testsupport::TempDir shared;
    const fs::path folder(shared.Path());
    fs::create_directories(folder / "host");
    fs::create_directories(folder / "joiner");
    const auto started = Clock::now();
    const pid_t host = playsupport::StartApp(folder / "host", folder / "host.txt",
                                             [folder] { return std::make_unique<HostApp>(folder); }, false,
                                             {"-loopback:" + port, "-user:Host"});
    const pid_t joiner = playsupport::StartApp(folder / "joiner", folder / "joiner.txt",
                                               [folder] { return std::make_unique<JoinerApp>(folder); }, false,
                                               {"-loopback:" + port, "-user:Joiner"});
    const auto deadline = started + std::chrono::seconds(110);
    // The broker is serviced while either game runs.
    const int joinerStatus = WaitPumping(games, joiner, deadline);
    const int hostStatus = WaitPumping(games, host, deadline);
    const std::vector<std::string> hostLines = playsupport::ReadLines(folder / "host.txt");
    const std::vector<std::string> joinerLines = playsupport::ReadLines(folder / "joiner.txt");
    EXPECT_EQ(hostStatus, 0);
    EXPECT_EQ(joinerStatus, 0);
    const std::vector<std::string> hostExpected = {"typed Granite Hall, the password, 4 slots",
                                                   "hosting",
                                                   "the server refused a wrong password",
                                                   "a second player joined",
                                                   "the joiner's chat line is in the log",
                                                   "the joiner's technology is open here",
                                                   "asked before the kick",
                                                   "kicked the joiner",
                                                   "ended"};
    const std::vector<std::string> joinerExpected = {"listed Granite Hall, locked, 4 slots",
                                                     "refused: Wrong password.",
                                                     "back at the menu, the failure logged",
                                                     "playing in slot 1",
                                                     "the host's world",
                                                     "the host's chat line is in the log",
                                                     "researched a technology",
                                                     "kicked: You were kicked from the game.",
                                                     "back at the menu",
                                                     "ended"};
    EXPECT_EQ(hostLines, hostExpected) << playsupport::Joined(hostLines);
    EXPECT_EQ(joinerLines, joinerExpected) << playsupport::Joined(joinerLines);
    for (const char* file : {"host_times.txt", "joiner_times.txt"})
        std::printf("[ times    ] %s:%s\n", file, playsupport::Joined(playsupport::ReadLines(folder / file)).c_str());
    std::printf("[ times    ] the whole play: %.1f s\n", std::chrono::duration<double>(Clock::now() - started).count());
}
