// The debug console: typed lines, the eight commands, their texts and errors.
#include "Source/Game/app/ConsoleCmd.h"
#include "Source/Game/app/ConsoleCommands.h"
#include "framework/engGameApp.h"
#include "framework/engLog.h"
#include "tests/Game/app/GameTestSupport.h"

using gametest::GameTest;

namespace
{
// Each test starts without a console, so a line left half typed by one test cannot run into the
// next. Type and Run feed keys through the fake engine and return only what that call wrote, while
// the typed line itself lives on in ConsoleCmd between calls.
class ConsoleTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ConsoleCmd::ReleaseInstance();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the console goes first, while what the base class
        // set up still stands.
        ConsoleCmd::ReleaseInstance();
        GameTest::TearDown();
    }
    // Types the text, one key a frame, and hands over what the console wrote.
    std::string Type(const std::string& text)
    {
        engine.console.clear();
        engine.Type(text);
        // Ends only because each Pump takes one key off the queue; a Pump that left its key there
        // would hang the test.
        while (!engine.keys.empty())
            ConsoleCmd::Instance()->Pump();
        return engine.console;
    }
    // The carriage return enters the line and is echoed as a line feed, so the result starts with
    // the typed text and "\n", followed by the command's own output.
    std::string Run(const std::string& line) { return Type(line + "\r"); }
};

// The first line is the echo of the typed command, not part of the listing.
const char* const kHelp = "help\n"
                          "Listing all commands...\n"
                          "   help : list all commands.\n"
                          "   server : create server\n"
                          "   lan : list lan servers\n"
                          "   inet : list internet servers\n"
                          "   close : close current server\n"
                          "   con : connect to selected server, usage: con <server num>\n"
                          "   dis : disconnect from server\n"
                          "   lobby : search lobbies, or create one: lobby [new]\n";
} // namespace

TEST_F(ConsoleTest, HelpListsTheEightCommandsInOrder) { EXPECT_EQ(Run("help"), kHelp); }

TEST_F(ConsoleTest, TheNameIsTrimmedAndCaseInsensitive)
{
    const std::string out = Run("  HeLP   ");
    EXPECT_NE(out.find("Listing all commands...\n"), std::string::npos);
    // The echo keeps case and blanks as typed: two blanks, four letters, three blanks and the line
    // feed make ten characters.
    EXPECT_EQ(out.substr(0, 10), "  HeLP   \n");
}

TEST_F(ConsoleTest, UnknownNamesAndIgnoredKeysWriteNothing)
{
    // A known name followed by more letters is no match, and no error tells the user so.
    EXPECT_EQ(Run("helpme"), "helpme\n");
    // A backspace is neither echoed nor taken off the line; punctuation is ignored too.
    EXPECT_EQ(Type("hel\bp!"), "help");
    EXPECT_EQ(ConsoleCmd::Instance()->GetLine(), "help");
    // Completes the line left by the previous Type. The output was cleared in between, so it
    // begins with the echoed line feed: 1 + 24 characters.
    EXPECT_EQ(Type("\r").substr(0, 25), "\nListing all commands...\n");
    EXPECT_EQ(ConsoleCmd::Instance()->GetLine(), "");
}

TEST_F(ConsoleTest, APumpReadsOneKeyAFrame)
{
    engine.Type("ab");
    ConsoleCmd::Instance()->Pump();
    EXPECT_EQ(ConsoleCmd::Instance()->GetLine(), "a");
    EXPECT_EQ(engine.keys.size(), 1u);
    // No key waiting: nothing happens.
    ConsoleCmd::Instance()->Pump();
    // The pump before took the b, so this one finds the queue empty and must leave the line alone.
    ConsoleCmd::Instance()->Pump();
    EXPECT_EQ(ConsoleCmd::Instance()->GetLine(), "ab");
}

TEST_F(ConsoleTest, ConnectChecksItsServerNumber)
{
    struct Case
    {
        const char* line;
        const char* error;
    } cases[] = {
        {"con", "   error: syntax: con <server num>\n"}, {"CON", "   error: syntax: con <server num>\n"},
        {"con 0", "   error: invalid server num\n"},     {"con first", "   error: invalid server num\n"},
        {"con 3", "   error: invalid server num\n"},     {"con 99", "   error: invalid server num\n"},
    };
    HLK_Client* client = HLK_Client::CreateInstance();
    // Two entries make 1 and 2 the valid numbers, so 0 and 3 test both edges.
    client->GetServerBrowser().GetEntries().resize(2);
    client->GetServerBrowser().GetEntries()[0].lobbyId = 101;
    client->GetServerBrowser().GetEntries()[1].lobbyId = 202;
    for (const Case& c : cases)
    {
        const std::string out = Run(c.line);
        // Cuts off the echo up to its line feed; what remains must be the error and nothing else.
        EXPECT_EQ(out.substr(out.find('\n') + 1), c.error) << c.line;
    }
    // None of the refused lines may have set a server.
    EXPECT_EQ(client->GetServerStoreId(), 0u);
    // Numbers count from 1, so 2 picks entry 1 with id 202; the extra blank does no harm.
    Run("con  2");
    EXPECT_EQ(client->GetServerStoreId(), 202u);
    EXPECT_EQ(client->GetState(), HLK_ClientState::kConnecting);
}

TEST_F(ConsoleTest, ConnectWithoutAClientFindsNoServer)
{
    const std::string out = Run("con 1");
    EXPECT_EQ(out.substr(out.find('\n') + 1), "   error: invalid server num\n");
    // The refused command must not create a client as a side effect.
    EXPECT_EQ(HLK_Client::Instance(), nullptr);
}

// The multiplayer commands drive the client and write nothing beyond the echo of the line: what
// they start is shown by the network layer itself.
TEST_F(ConsoleTest, TheServerCommandsDriveTheClientQuietly)
{
    EXPECT_EQ(Run("server"), "server\n");
    HLK_Client* client = HLK_Client::Instance();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->GetHostedGames(), 1);
    EXPECT_EQ(client->GetHostedSettings().serverName, "");
    EXPECT_EQ(client->GetHostedSettings().maxPlayers, 0);
    // Filled first so that the emptying done by lan can be seen.
    client->GetServerBrowser().GetEntries().resize(3);
    EXPECT_EQ(Run("lan"), "lan\n");
    EXPECT_TRUE(client->GetServerBrowser().GetEntries().empty()) << "no local list: empty at once";
    EXPECT_EQ(Run("inet"), "inet\n");
    EXPECT_FALSE(client->GetServerBrowser().IsRefreshing()) << "no store to ask: an empty answer";
    // The list is empty after lan and inet, so con 1 needs an entry put in by hand.
    client->GetServerBrowser().GetEntries().resize(1);
    client->GetServerBrowser().GetEntries()[0].lobbyId = 7;
    EXPECT_EQ(Run("con 1"), "con 1\n");
    EXPECT_EQ(client->GetServerStoreId(), 7u);
    EXPECT_EQ(Run("dis"), "dis\n");
    EXPECT_EQ(client->GetState(), HLK_ClientState::kIdle);
    EXPECT_EQ(Run("close"), "close\n");
    EXPECT_TRUE(client->IsClosed());
    EXPECT_EQ(Run("lobby"), "lobby\n");
}

TEST_F(ConsoleTest, LobbySearchesCreatesOrIgnores)
{
    // The counts are running totals, as one lobby serves all the lines: "new" in either case and
    // the shortened "ne" each add a creation, while "newer" and "old" add neither a search nor a
    // creation.
    struct Case
    {
        const char* line;
        int searches;
        int creations;
    } cases[] = {{"lobby", 1, 0},    {"lobby new", 1, 1},   {"lobby NEW", 1, 2},
                 {"lobby ne", 1, 3}, {"lobby newer", 1, 3}, {"lobby old", 1, 3}};
    for (const Case& c : cases)
    {
        Run(c.line);
        ASSERT_NE(Lobby::Instance(), nullptr) << c.line;
        EXPECT_EQ(Lobby::Instance()->GetSearches(), c.searches) << c.line;
        EXPECT_EQ(Lobby::Instance()->GetCreations(), c.creations) << c.line;
    }
}

TEST_F(ConsoleTest, ConsolePrintWritesTheConsoleAndTheLog)
{
    struct Listener : engLog::Listener
    {
        void OnLogMessage(const std::u16string& text, int32_t level) override
        {
            lines.emplace_back(std::string(text.begin(), text.end()), level);
        }
        std::vector<std::pair<std::string, int32_t>> lines;
    } listener;
    // The log passes messages on while an application exists.
    engGameApp app(u"Quarrymoot", u"test", 0);
    engLog::Instance()->AddListener(&listener);
    const int32_t mask = engLog::Instance()->GetLevelMask();
    // Opens every level so that the message arrives whatever mask was set; the old mask is put
    // back because the log is shared with other tests.
    engLog::Instance()->SetLevelMask(engLog::kAllLevels);
    ConsolePrint("Start.");
    engLog::Instance()->SetLevelMask(mask);
    // The listener is a local object, so it must leave the log before it goes out of scope.
    engLog::Instance()->RemoveListener(&listener);
    EXPECT_EQ(engine.console, "Start.\n");
    // Exactly one message at level 2, without the line feed that the console adds.
    EXPECT_EQ(listener.lines, (std::vector<std::pair<std::string, int32_t>>{{"Start.", 2}}));
}
