// The host/join window on its shipped layout: the pages and the two modes, clicks released
// outside, "cancel" and Escape, the held questions; the join page's rows, band, keys, sort headers,
// favourites, pings and joins; the host page's slots, defaults, controls by slot and mode, the
// technology and wave selectors, deletion and hosting with a blank or padded name.
#include "Source/Game/net/HLK_SetupDialog.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/menus/DelegateYesNoDialog.h"
#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/menus/ModListDialog.h"
#include "Source/Game/menus/YesNoDialog.h"
#include "Source/Game/net/GameChat.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_Lobby.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/world/LevelConfig.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"
#include "framework/layout/engLayoutButton.h"
#include "tests/Game/menus/MenuTestSupport.h"
#include "tests/Game/net/HlkClientFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// Click and Frame hand back the window's answer as a raw hash, so the expected answers are hashed
// once here and compared as numbers. An answer of 0 means that the window stays open and has
// nothing to say yet.
const uint32_t kCancel = HashString("cancel").Hash();
// The answer after hosting. It must stay distinct from "cancel", because the two tell the game
// different things about whether to wait for a world.
const uint32_t kClose = HashString("close").Hash();

// A menu host that does nothing: levels are never started, loaded or saved through it. The one
// value with an effect on these tests is the persona name, from which the host page builds the
// default world name "Brak`s world".
class PersonaHost : public IMenuHost
{
public:
    int32_t GetCurrentLevel() const override { return 0; }
    void SetCurrentLevel(int32_t) override {}
    void StartLevel(bool, bool) override {}
    void LoadWithMods(const std::function<void(bool)>&) override {}
    bool LoadSlot(bool, int32_t) override { return false; }
    void AskRestartLevel() override {}
    bool SaveSlotHeader() override { return false; }
    std::u16string GetOwnPersonaName() const override { return u"Brak"; }
};

// Reads a whole file from the source tree's content directory in binary mode, so line ends stay as
// they are on disk. A file that cannot be opened gives an empty string and no failure here; the
// trouble then shows later, as missing layout elements.
std::string ReadContent(const std::string& relative)
{
    // Without the variable the path starts at the working directory, so the tests then have to be
    // run from the root of the source tree.
    const char* source = std::getenv("QM_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(source ? source : ".") / "content" / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Drives a real window without a player or a network: Open shows it, Answer plays the server list,
// Click and OnKey stand for input, and Frame gives it time. Much of the window's work is put off
// to its next update, so a test usually has to run Frame after setting a prompt's result or
// pressing a key before it looks at the outcome.
class HLK_SetupDialogTest : public menutest::MenuTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first; what follows adds this window's needs to it: a user folder
        // for the saves, the shipped layouts, and the templates.
        MenuTest::SetUp();
        std::filesystem::create_directories(dir / "user");
        for (const char* layout : {"ui_hearthlink_setup", "mess_password", "mess_remove_host", "mess_join_with_mods",
                                   "mess_join_with_diff_mods", "mods_list"})
            dir.Write(std::string("Layouts/") + layout + ".xml",
                      ReadContent(std::string("Layouts/") + layout + ".xml"));
        dir.Write("data/templates.xml", ReadContent("data/templates.xml"));
        // Both singletons are made anew after the templates are written, so that nothing loaded
        // for an earlier test is carried over. The planet types go before the loader and come back
        // after it. The new objects are not kept here; ReleaseInstance is how they are let go.
        PlanetTypes::ReleaseInstance();
        XmlLoader::ReleaseInstance();
        new XmlLoader();
        new PlanetTypes();
        IHLK_ClientHost::Set(&host);
        IMenuHost::Set(&menuHost);
        // The profile is shared by the tests of one program, and the window writes to it: the sort
        // test, for one, leaves a favourite and a sort column behind. Without this reset the row
        // order and the chosen slot would depend on which test ran before.
        Profile::Instance()->GetFavouriteServers().clear();
        Profile::Instance()->GetRecentGames().clear();
        Profile::Instance()->SetSort(-1, true);
        Profile::Instance()->SetSetupSlot(0);
    }
    void TearDown() override
    {
        // The window goes first, while the client, the lobby and both hosts still exist, since it
        // still does work as it goes, such as saving its sort to the profile.
        dialog = Ref<HLK_SetupDialog>();
        HLK_Client::DestroyInstance();
        HLK_Lobby::DestroyInstance();
        // The registered pointers lead to members of this fixture, which end with it, so they are
        // cleared before that happens.
        IHLK_ClientHost::Set(nullptr);
        IMenuHost::Set(nullptr);
        DialogManager::ReleaseInstance();
        MenuTest::TearDown();
    }
    // Shows a new window in the given mode and keeps it in the fixture, where the other helpers
    // find it. The new window is built before the previous one is let go. A reference from an
    // earlier Open should not be used after the next call.
    HLK_SetupDialog& Open(int32_t mode = HLK_SetupDialog::kModeMenu)
    {
        dialog = Ref<HLK_SetupDialog>(new HLK_SetupDialog(mode));
        dialog->Show();
        return *dialog;
    }
    // Builds a list entry whose three ids all differ but come from one number: guid 3 has lobby
    // 1003 and server 2003. A test can thus tell which id the window used. The ping of -100 stands
    // for one not yet measured.
    static ServerBrowserEntry Entry(uint64_t guid, const std::string& name, int32_t players = 1)
    {
        ServerBrowserEntry entry;
        entry.guid = guid;
        entry.lobbyId = 1000 + guid;
        entry.serverId = 2000 + guid;
        entry.serverName = name;
        entry.members = players;
        entry.maxPlayers = 5;
        entry.ping = -100;
        return entry;
    }
    // A list answer with the entries.
    void Answer(const std::vector<ServerBrowserEntry>& entries)
    {
        // Puts the entries straight into the browser and then calls the window's own list handler,
        // so no request is sent and the rows exist as soon as this returns. It needs an open
        // window.
        HLK_ServerBrowser::Instance()->GetEntries() = entries;
        dialog->OnServerList();
    }
    // A press or release of the element, the pointer over it or away.
    uint32_t Click(engLayoutObject* element, bool over = true)
    {
        // The pointer is moved before the release is sent, because the window counts a release as
        // a click only when the pointer is on the element. With over false the pointer goes to
        // (-500, -500), outside the window, as when a player drags away before letting go.
        const vec2f at = element->GetWorldPosition();
        dialog->GetLayout()->HandleInput(engLayoutObject::kMove,
                                         over ? vec2i(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y))
                                              : vec2i(-500, -500));
        return dialog->OnRequest(engRequest(element, engLayoutObject::kRequestEvent, element->GetVar(),
                                            engRequestParam::FromTextC("unclick")));
    }
    // An element that is not found is recorded as a failure under its name and answers 0, so the
    // test goes on instead of crashing on a null pointer.
    uint32_t Click(const char* name, bool over = true)
    {
        engLayoutObject* element = Find(name);
        EXPECT_NE(element, nullptr) << name;
        return element ? Click(element, over) : 0;
    }
    // The element of the name on the shown page (the layout repeats "cancel").
    engLayoutObject* Find(const char* name) const
    {
        // The search starts below the shown page, so that a repeated name gives the element the
        // player would see. Names outside that page are then looked up in the whole window; null
        // comes back if both searches fail.
        const char* page = dialog->GetPage() == HLK_SetupDialog::kPageHost ? "page_host" : "page_join";
        engLayoutObject* root = dialog->FindElement(page);
        engLayoutObject* found = root ? root->FindByVar(name) : nullptr;
        return found ? found : dialog->FindElement(name);
    }
    // The container's children stand in the same order as GetRows, so the same index serves both.
    // Callers keep it within the number of rows.
    engLayoutObject* Row(int32_t i) const { return dialog->FindElement("container")->GetChild(i); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const ServerRow& row : dialog->GetRows())
            names.push_back(row.name);
        return names;
    }
    std::u16string TextOf(engLayoutObject* parent, const char* var) const
    {
        auto* text = dynamic_cast<engLayoutText*>(parent->FindByVar(var));
        return text ? text->GetArgument(1) : u"<none>";
    }
    // Runs a frame of the window.
    uint32_t Frame(float dt = 0.016f) { return dialog->Update(dt); }

    // The hosts are declared before the window, so they are destroyed after it, even if it were
    // still held when the fixture ends.
    hlktest::RecordingHost host;
    PersonaHost menuHost;
    Ref<HLK_SetupDialog> dialog;
};

// The code looks elements up by name, so a renamed or removed one in the layout would otherwise
// show up much later. The failure message gives the name that is missing. The limit of 800 by 600
// is the menu's size.
TEST_F(HLK_SetupDialogTest, TheShippedLayoutHoldsEveryElementAndFitsTheMenuSize)
{
    HLK_SetupDialog& window = Open();
    const vec2f size = window.GetLayout()->GetSize();
    EXPECT_LE(size.x, 800.0f);
    EXPECT_LE(size.y, 600.0f);
    for (const char* name : {"black_screen",   "page_join",
                             "page_host",      "server_list",
                             "container",      "templates",
                             "item",           "scroll",
                             "join",           "refresh",
                             "favorites",      "show_mods",
                             "create_host",    "filter_global",
                             "name_sort",      "type_sort",
                             "pass_sort",      "players_sort",
                             "ping_sort",      "name_sort_up",
                             "ping_sort_down", "name",
                             "t_creative",     "t_survival",
                             "lock",           "fav",
                             "last",           "mods",
                             "players",        "ping",
                             "slots",          "empty_saves",
                             "creative_saves", "survival_saves",
                             "load",           "create_new",
                             "slot_title",     "slot_map",
                             "slot_time",      "game_type",
                             "max_players",    "max_dwarfs",
                             "respawn_time",   "personal_res_count",
                             "mana_count",     "planets",
                             "sizes",          "weather",
                             "difficult",      "mana_nerf",
                             "wave_freq",      "tech_mode",
                             "world_name",     "password",
                             "unlim_res",      "unlim_res_group",
                             "title_spine",    "survival_title",
                             "creative_title", "play_host",
                             "continue_host",  "delete",
                             "back",           "cancel"})
        EXPECT_NE(window.FindElement(name), nullptr) << name;
    // The prompts are answered with "ok" or "cancel", so each of these layouts has to carry both
    // buttons. Their width is held to the menu's as well.
    for (const char* layout : {"mess_password", "mess_remove_host", "mess_join_with_mods", "mess_join_with_diff_mods"})
    {
        Ref<Dialog> notice(new Dialog(String(layout)));
        EXPECT_NE(notice->FindElement("ok"), nullptr) << layout;
        EXPECT_NE(notice->FindElement("cancel"), nullptr) << layout;
        EXPECT_LE(notice->GetLayout()->GetSize().x, 800.0f) << layout;
    }
}

// Walks through both modes with one fixture. Each Open replaces the window before it, and the
// client matters as much as the page: leaving from the menu ends it, while leaving the view of a
// running session must not, as that would end the game being played.
TEST_F(HLK_SetupDialogTest, PagesModesCancelAndEscape)
{
    HLK_SetupDialog& window = Open();
    EXPECT_EQ(window.GetPage(), HLK_SetupDialog::kPageJoin);
    // The list filter starts at 1; 0 is the local-network list.
    EXPECT_EQ(window.GetListFilter(), 1);
    EXPECT_TRUE(window.FindElement("page_join")->IsVisible());
    EXPECT_FALSE(window.FindElement("page_host")->IsVisible());
    // A press released away from "create_host" is no click.
    Click("create_host", false);
    EXPECT_EQ(window.GetPage(), HLK_SetupDialog::kPageJoin);
    Click("create_host");
    EXPECT_EQ(window.GetPage(), HLK_SetupDialog::kPageHost);
    EXPECT_TRUE(window.FindElement("page_host")->IsVisible());
    Click("back");
    EXPECT_EQ(window.GetPage(), HLK_SetupDialog::kPageJoin);
    // "cancel" in mode 0 ends the client and answers "cancel".
    ASSERT_NE(HLK_Client::Instance(), nullptr);
    EXPECT_EQ(Click("cancel"), kCancel);
    EXPECT_EQ(HLK_Client::Instance(), nullptr);

    // Mode 1 opens on the host page; Escape answers "cancel" and keeps the running session's client.
    HLK_SetupDialog& view = Open(HLK_SetupDialog::kModeInGame);
    EXPECT_EQ(view.GetPage(), HLK_SetupDialog::kPageHost);
    // Key 27 is Escape. The window's answer is read from the next frame and not from the key call.
    view.OnKey(27, true);
    EXPECT_NE(HLK_Client::Instance(), nullptr);
    EXPECT_EQ(Frame(), kCancel);
    // "back" in mode 1 closes the window.
    HLK_SetupDialog& again = Open(HLK_SetupDialog::kModeInGame);
    Click("back");
    EXPECT_TRUE(again.IsClosed());
    // Enter on the host page of the viewer hosts nothing.
    HLK_SetupDialog& viewer = Open(HLK_SetupDialog::kModeInGame);
    // Key 13 is Enter, which does host when the host page was reached from the menu. Here a
    // session is already running, so no lobby may appear and both hosting buttons stay hidden.
    viewer.OnKey(13, true);
    EXPECT_EQ(HLK_Lobby::Instance(), nullptr);
    EXPECT_FALSE(Find("play_host")->IsVisible());
    EXPECT_FALSE(Find("continue_host")->IsVisible());
}

// Uses thirty rows because that is more than the list can show at once, which brings the slider,
// the hidden rows and the page keys into play.
TEST_F(HLK_SetupDialogTest, RowsFromAListAnswerWithTheirTextsBandAndKeys)
{
    HLK_SetupDialog& window = Open();
    std::vector<ServerBrowserEntry> entries;
    for (uint64_t i = 1; i <= 30; ++i)
        entries.push_back(Entry(i, "Game " + std::to_string(100 + i), 2));
    // This entry carries the long name, the lock and the mods at once, so one row shows how each
    // of them is drawn.
    entries[0].serverName = "A name of twenty-five ch";
    entries[0].hasPassword = true;
    entries[0].mods = {"beards"};
    entries.push_back(ServerBrowserEntry()); // neither lobby nor server: skipped
    Answer(entries);
    ASSERT_EQ(window.GetRows().size(), 30u);
    ASSERT_EQ(window.FindElement("container")->GetChildCount(), 30);
    EXPECT_EQ(window.GetSelectedRow(), 0);
    EXPECT_TRUE(window.GetPingRound().IsPinging());
    // Unmeasured pings sort first by ping ascending; the texts of the first row.
    const int32_t first = [&] {
        // The row is looked up by its guid, since the window sorts the entries and the first one
        // given need not be the first one shown.
        for (int32_t i = 0; i < 30; ++i)
            if (window.GetRows()[static_cast<size_t>(i)].guid == 1)
                return i;
        return -1;
    }();
    // Stops the test here if the row was not found, as -1 would otherwise be used as an index
    // below.
    ASSERT_GE(first, 0);
    // The name given has 24 characters and the row shows the first 20 of them.
    EXPECT_EQ(TextOf(Row(first), "name"), u"A name of twenty-fiv");
    EXPECT_TRUE(Row(first)->FindByVar("lock")->IsVisible());
    EXPECT_TRUE(Row(first)->FindByVar("mods")->IsVisible());
    EXPECT_FALSE(Row(first)->FindByVar("fav")->IsVisible());
    EXPECT_EQ(TextOf(Row(first), "ping"), u"");
    // The rows outside the band are hidden, the slider shows.
    EXPECT_GT(window.GetScrollExtent(), 0.0f);
    EXPECT_TRUE(window.FindElement("scroll")->IsVisible());
    EXPECT_TRUE(Row(0)->IsVisible());
    EXPECT_FALSE(Row(29)->IsVisible());
    // The keys: Down, Page Down past the end, Down on the last row, Page Up, Up at the top.
    struct Step
    {
        int32_t key;
        int32_t selected;
    };
    // Page Down and Page Up move by ten and stop at the ends: 1, 11, 21, then 29 instead of 31;
    // and back 29, 19, 9, then 0 instead of -1. Down on the last row and Up on the first leave the
    // selection where it is.
    for (const Step& step : {Step{40, 1}, Step{34, 11}, Step{34, 21}, Step{34, 29}, Step{40, 29}, Step{33, 19},
                             Step{33, 9}, Step{33, 0}, Step{38, 0}})
    {
        window.OnKey(step.key, true);
        EXPECT_EQ(window.GetSelectedRow(), step.selected) << step.key;
    }
    // The steps above ended on row 0, so three Page Downs give 10, 20 and then the last row, 29,
    // which was hidden at the start.
    window.OnKey(34, true);
    window.OnKey(34, true);
    window.OnKey(34, true);
    EXPECT_TRUE(Row(29)->IsVisible()) << "the selection scrolls into view";
    EXPECT_TRUE(dynamic_cast<engLayoutButton*>(Row(29))->IsChecked());
    // A new, empty answer: no rows, no slider, no ping round.
    Answer({});
    EXPECT_EQ(window.FindElement("container")->GetChildCount(), 0);
    EXPECT_FALSE(window.FindElement("scroll")->IsVisible());
    EXPECT_FALSE(window.GetPingRound().IsPinging());
}

// The three names and player counts are chosen so that the two columns give different orders: by
// name alpha, bravo, charlie, and by players alpha with 1, charlie with 2, bravo with 3. A sort by
// the wrong column therefore shows at once.
TEST_F(HLK_SetupDialogTest, SortHeadersFavouritesAndPingsFollowTheSelection)
{
    HLK_SetupDialog& window = Open();
    Answer({Entry(1, "bravo", 3), Entry(2, "alpha", 1), Entry(3, "charlie", 2)});
    Click("name_sort");
    EXPECT_EQ(window.GetSortColumn(), HLK_ServerRows::kColumnName);
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "bravo", "charlie"}));
    EXPECT_TRUE(window.FindElement("name_sort_up")->IsVisible());
    EXPECT_FALSE(window.FindElement("ping_sort_up")->IsVisible());
    // A second click on the same header turns the order round, and the arrow changes with it.
    Click("name_sort");
    EXPECT_EQ(Names(), (std::vector<std::string>{"charlie", "bravo", "alpha"}));
    EXPECT_TRUE(window.FindElement("name_sort_down")->IsVisible());
    // The selection follows its row: "alpha", now last.
    window.OnKey(40, true);
    // Two Downs reach the last of three rows from wherever the selection stood, since Down stops
    // at the end. The test thus need not know where the two sorts left it.
    window.OnKey(40, true);
    ASSERT_EQ(window.GetSelectedRow(), 2);
    Click("players_sort");
    // A header clicked for the first time sorts upwards, although the name column was just sorted
    // downwards. "alpha" has the fewest players and goes from the last row to the first, taking
    // the selection along.
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "charlie", "bravo"}));
    EXPECT_EQ(window.GetSelectedRow(), 0);
    // A favourite goes first, whatever the column, and is kept in the profile.
    window.OnKey(40, true);
    // From row 0 two Downs select "bravo", which has the most players and would stay last if
    // favourites did not go first. Its guid, 1, is what the profile keeps.
    window.OnKey(40, true);
    Click("favorites");
    EXPECT_EQ(Names().front(), "bravo");
    EXPECT_EQ(Profile::Instance()->GetFavouriteServers(), (std::vector<uint64_t>{1}));
    EXPECT_TRUE(Row(0)->FindByVar("fav")->IsVisible());
    // A ping answer writes its row's text; 999 ms shows, 1000 ms does not.
    SendGlobalEvent(HashString("Hearthlink_PingTime"), Arguments2<uint64_t, float>(2003, 0.999f));
    // The answer names its game by the server id, 2000 plus the guid, and gives the time in
    // seconds, which the row shows as whole milliseconds. Here 1.0 is 1000 ms, the first value too
    // long to show.
    SendGlobalEvent(HashString("Hearthlink_PingTime"), Arguments2<uint64_t, float>(2002, 1.0f));
    for (int32_t i = 0; i < 3; ++i)
    {
        const ServerRow& row = window.GetRows()[static_cast<size_t>(i)];
        if (row.guid == 3)
        {
            EXPECT_EQ(TextOf(Row(i), "ping"), u"999");
        }
        if (row.guid == 2)
        {
            EXPECT_EQ(TextOf(Row(i), "ping"), u"");
        }
    }
    // The window saves the sort when it goes.
    dialog = Ref<HLK_SetupDialog>();
    // The last header clicked was the players one. The favourite changed the order of the rows but
    // not the column, so the profile gets the players column, sorted upwards.
    EXPECT_EQ(Profile::Instance()->GetSortColumn(), HLK_ServerRows::kColumnPlayers);
    EXPECT_TRUE(Profile::Instance()->GetSortAscending());
}

// The values of the first entry all differ from one another, so a tooltip that mixed up two of its
// fields would not pass.
TEST_F(HLK_SetupDialogTest, TheFilterElementChoosesTheListAndRowsCarryTheirTooltip)
{
    HLK_SetupDialog& window = Open();
    ServerBrowserEntry entry = Entry(1, "Ann's world");
    entry.ownerName = "Ann";
    entry.time = 3725;
    entry.techMode = 2;
    entry.difficulty = 3;
    Answer({entry, Entry(2, "other")});
    // Every row is bound to its server in the row tooltip.
    LayoutHintServer* hint = window.GetServerHint();
    ASSERT_NE(hint, nullptr);
    int32_t ann = -1;
    for (int32_t i = 0; i < 2; ++i)
        if (window.GetRows()[static_cast<size_t>(i)].guid == 1)
            ann = i;
    ASSERT_GE(ann, 0);
    const LayoutHintServer::Record* record = hint->FindServer(Row(ann));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->ownerName, "Ann");
    EXPECT_EQ(record->time, 3725);
    EXPECT_EQ(record->techTree, 2);
    EXPECT_EQ(record->difficulty, 3);
    // Resting on the row shows the tooltip after half a second, through the window's frames.
    const vec2f at = Row(ann)->GetBounds().GetCenter();
    window.OnPointer(engLayoutObject::kMove, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
    Frame(0.3f);
    // The tooltip needs half a second of rest: 0.3 s is too short, and the second frame brings the
    // total to 0.6 s.
    EXPECT_FALSE(window.FindElement("ServerHint")->IsVisible());
    Frame(0.3f);
    EXPECT_TRUE(window.FindElement("ServerHint")->IsVisible());
    EXPECT_EQ(TextOf(window.FindElement("ServerHint"), "owner"), u"Ann");

    // Clearing the filter element asks for the local-network list at the next refresh (which
    // answers at once with no game); the host page does not take the filter.
    engLayoutObject* filter = Find("filter_global");
    ASSERT_NE(filter, nullptr);
    // The request is handed to the window as the element would send it. It changes the filter
    // alone; the two rows stay until the refresh.
    window.OnRequest(engRequest(filter, engLayoutObject::kRequestCustom, "filter_global", engRequestParam(false)));
    EXPECT_EQ(window.GetListFilter(), 0);
    EXPECT_EQ(window.GetRows().size(), 2u) << "nothing before the refresh";
    Click("refresh");
    EXPECT_TRUE(window.GetRows().empty());
    window.OnRequest(engRequest(filter, engLayoutObject::kRequestCustom, "filter_global", engRequestParam(true)));
    EXPECT_EQ(window.GetListFilter(), 1);
    // The event is global and reaches the window whichever page is shown, so the window itself has
    // to ignore it here. The filter was put back to 1 just before, so that a wrongly accepted 0
    // would be seen.
    window.SetPage(HLK_SetupDialog::kPageHost);
    SendGlobalEvent(HashString("OnFilterChange"), Arguments2<const char*, int32_t>("filter_global", 0));
    EXPECT_EQ(window.GetListFilter(), 1);
}

TEST_F(HLK_SetupDialogTest, APingRoundSendsOnePingEveryTenthOfASecond)
{
    HLK_SetupDialog& window = Open();
    Answer({Entry(1, "a"), Entry(2, "b")});
    EXPECT_TRUE(window.GetPingRound().IsPinging());
    Frame(0.05f);
    // The cursor counts the rows already pinged. At 0.05 s none has been; the next frame brings
    // the total to 0.11 s, past the first tenth, and the cursor moves to 1.
    EXPECT_EQ(window.GetPingRound().GetCursor(), 0u);
    Frame(0.06f);
    EXPECT_EQ(window.GetPingRound().GetCursor(), 1u);
    Frame(0.1f);
    Frame(0.1f);
    // Two more frames of a tenth each are enough for the second row and the end of the round. It
    // then rests until the five-second ticker starts the next one over the same rows.
    EXPECT_FALSE(window.GetPingRound().IsPinging());
    SendGlobalEvent(HashString("FiveSecondsTicker"));
    EXPECT_TRUE(window.GetPingRound().IsPinging());
}

// Follows one join through its chain of prompts. Each prompt's result is just stored when it is
// set; the window reads it in its next frame, drops the prompt and either opens the next one or
// joins.
TEST_F(HLK_SetupDialogTest, JoinsWithTheModsNoticeThePasswordAndWithoutALobby)
{
    HLK_SetupDialog& window = Open();
    ServerBrowserEntry modded = Entry(1, "modded");
    modded.mods = {"beards"};
    modded.hasPassword = true;
    Answer({modded});
    // "join" shows the mods notice first (no local mod: the "mods" form); its answer goes on.
    Click("join");
    ASSERT_NE(window.GetPrompt(), nullptr);
    EXPECT_EQ(window.GetPrompt()->GetLayoutName(), String("mess_join_with_mods"));
    // While the notice is up, the window's own clicks wait.
    EXPECT_EQ(Frame(), 0u);
    // With this notice "cancel" does not give up the join: it is the answer that carries on to the
    // password.
    window.GetPrompt()->SetResult(HashString("cancel"));
    Frame();
    // Then the password prompt of the protected game.
    ASSERT_NE(window.GetPrompt(), nullptr);
    EXPECT_EQ(window.GetPrompt()->GetLayoutName(), String("mess_password"));
    auto* prompt = dynamic_cast<TextInputDialog*>(window.GetPrompt());
    ASSERT_NE(prompt, nullptr);
    // The value is set before the result, so that both are in place when the next frame reads the
    // prompt.
    prompt->SetValue(SimpleVariant(String("hunter2")));
    prompt->SetResult(HashString("ok"));
    Frame();
    EXPECT_EQ(window.GetPrompt(), nullptr);
    EXPECT_EQ(HLK_Client::Instance()->GetServerName(), "modded");
    // The lobby is 1000 plus the guid of 1, so the join went through the lobby and not through the
    // server id, 2001.
    EXPECT_EQ(HLK_Client::Instance()->GetJoinedLobby(), 1001u);
    EXPECT_EQ(host.waitScreens, std::vector<std::string>{"join"}) << "the joining form shows at once";

    // Enter joins without the mods notice; a row without a lobby is joined through its server.
    HLK_Client::DestroyInstance();
    // The client of the first join was destroyed above, and opening the window makes a new one, so
    // the name and state checked below can come from the second join alone.
    HLK_SetupDialog& second = Open();
    ServerBrowserEntry bare = Entry(2, "bare");
    // A lobby id of 0 means that the game has no lobby. The server id, 2002, is still set, which
    // is enough to keep the row in the list and to connect directly.
    bare.lobbyId = 0;
    bare.mods = {"beards"};
    Answer({bare});
    second.OnKey(13, true);
    EXPECT_EQ(second.GetPrompt(), nullptr);
    EXPECT_EQ(HLK_Client::Instance()->GetServerName(), "bare");
    EXPECT_EQ(HLK_Client::Instance()->GetState(), HLK_ClientState::kConnecting);
}

TEST_F(HLK_SetupDialogTest, AnEmptySlotGetsItsDefaultsAndThePersonaNameOnce)
{
    HLK_SetupDialog& window = Open();
    Click("create_host");
    ASSERT_EQ(window.GetSlots().size(), 6u);
    // The slot is held by reference, so the checks below see what the window itself works with.
    SlotSettings& slot = window.GetSlots()[0];
    EXPECT_TRUE(slot.empty);
    EXPECT_EQ(slot.worldName, "Brak`s world");
    EXPECT_FALSE(slot.defaultNamePending) << "the size selector's announcement ends the pending name";
    EXPECT_EQ(slot.maxPlayers, 5);
    EXPECT_EQ(slot.techMode, 2);
    EXPECT_EQ(slot.planet, "greenvale") << "a planet the game does not offer gives way to the one shown";
    EXPECT_EQ(slot.size, "normal");
    EXPECT_EQ(window.FindElement("slots")->GetChildCount(), 6);
    // An empty slot: "play_host" shown, "delete" and "continue_host" hidden, the world's kind
    // editable.
    EXPECT_TRUE(Find("play_host")->IsVisible());
    EXPECT_FALSE(Find("continue_host")->IsVisible());
    EXPECT_FALSE(Find("delete")->IsVisible());
    // With no world in the slot its kind and planet can still be chosen. Once a world has been
    // saved there the kind is fixed and this selector is disabled.
    EXPECT_TRUE(window.FindSelector("game_type")->IsEnabled());
    EXPECT_TRUE(window.FindSelector("planets")->IsEnabled());
    // A typed name stays when the slot is applied again.
    window.OnRequest(engRequest(Find("world_name"), engLayoutObject::kRequestCustom, "world_name",
                                engRequestParam(std::u16string(u"Deep halls"))));
    // The pending mark was already cleared, so applying the slot again keeps the typed name and
    // does not put the persona's name back over it.
    window.ApplySlot();
    EXPECT_EQ(window.GetSlots()[0].worldName, "Deep halls");
}

TEST_F(HLK_SetupDialogTest, CreativeWithUnlimitedResourcesLocksTheOpenedTreeAndDifficultyZeroTheWaves)
{
    HLK_SetupDialog& window = Open();
    Click("create_host");
    SlotSettings& slot = window.GetSlots()[0];
    // In survival the technology selector offers two choices. The creative step below cuts them to
    // one, and going back must restore both.
    ASSERT_EQ(window.FindSelector("tech_mode")->GetItems().size(), 2u);
    SendGlobalEvent(HashString("OnHostChange"),
                    Arguments3<std::string, int, UIItem>("game_type", 1, UIItem{1, "Creative", ""}));
    // The event carries the selector's name, the chosen value and the chosen item, as a player's
    // choice would. The slot takes the value over at once, without a frame.
    EXPECT_EQ(slot.gameType, 1);
    EXPECT_TRUE(window.FindElement("unlim_res_group")->IsVisible());
    ASSERT_EQ(window.FindSelector("tech_mode")->GetItems().size(), 1u);
    // Value 3 is not just shown but written to the slot as well, so a creative world is hosted
    // with the opened tree although the player cannot touch the disabled selector.
    EXPECT_EQ(window.FindSelector("tech_mode")->GetItems()[0].value, 3u);
    EXPECT_FALSE(window.FindSelector("tech_mode")->IsEnabled());
    EXPECT_EQ(slot.techMode, 3);
    SendGlobalEvent(HashString("OnHostChange"),
                    Arguments3<std::string, int, UIItem>("game_type", 0, UIItem{0, "Survival", ""}));
    EXPECT_EQ(window.FindSelector("tech_mode")->GetItems().size(), 2u);
    EXPECT_TRUE(window.FindSelector("tech_mode")->IsEnabled());
    SendGlobalEvent(HashString("OnHostChange"),
                    Arguments3<std::string, int, UIItem>("difficult", 0, UIItem{0, "VeryEasy", "VeryEasy"}));
    // Difficulty 0 makes the wave frequency pointless, so its selector is locked; difficulty 3
    // opens it again.
    EXPECT_FALSE(window.FindSelector("wave_freq")->IsEnabled());
    SendGlobalEvent(HashString("OnHostChange"),
                    Arguments3<std::string, int, UIItem>("difficult", 3, UIItem{3, "Hard", "Hard"}));
    EXPECT_TRUE(window.FindSelector("wave_freq")->IsEnabled());
}

TEST_F(HLK_SetupDialogTest, ReturnOnTheHostPageHostsAsTheButtonDoes)
{
    HLK_SetupDialog& window = Open();
    Click("create_host");
    // The key only asks; the window's next step hosts and answers "close" although hosting closes
    // every window (a window closed so answers "cancel", and the game would not wait for its world).
    EXPECT_TRUE(window.OnKey(13, true));
    EXPECT_EQ(HLK_Lobby::Instance(), nullptr);
    EXPECT_EQ(Frame(), kClose);
    ASSERT_NE(HLK_Lobby::Instance(), nullptr);
    EXPECT_EQ(host.waitScreens, std::vector<std::string>{"host"});
    // A second frame after hosting would add another "host" wait screen if the key's request were
    // still held.
    Frame();
    EXPECT_EQ(host.waitScreens.size(), 1u) << "asked once, hosted once";
}

TEST_F(HLK_SetupDialogTest, HostingWritesTheSlotWithTheTrimmedNameAndAsksForALobby)
{
    struct Case
    {
        // The name as typed into the slot, and the name expected in the saved header.
        const char* typed;
        const char* hosted;
    };
    // A name of three blanks is empty once trimmed and becomes "<...>"; " Deep halls " loses just
    // its outer blanks. The order matters: the second case's save is left on disk, and the part
    // after the loop needs it.
    for (const Case& c : {Case{"   ", "<...>"}, Case{" Deep halls ", "Deep halls"}})
    {
        HLK_SetupDialog& window = Open();
        Click("create_host");
        // The name and password are written straight into the slot, past the edit fields, so the
        // trimming seen below is done by the hosting itself.
        window.GetSlots()[0].worldName = c.typed;
        window.GetSlots()[0].password = "secret";
        EXPECT_EQ(Click("play_host"), kClose) << c.typed;
        SlotSettings written;
        // The header is read back from the disk and not from the window, which shows that the slot
        // was really saved before the lobby was asked for.
        ASSERT_TRUE(HLK_Saves::ReadSlotHeader(HLK_Saves::GetSlotFolder(0) + "mp.sav", written)) << c.typed;
        EXPECT_EQ(written.worldName, c.hosted);
        EXPECT_EQ(written.password, "secret");
        ASSERT_NE(HLK_Lobby::Instance(), nullptr) << "the client asked for the store lobby";
        EXPECT_EQ(HLK_Client::Instance()->GetServerInfo().maxPlayers, 5);
        EXPECT_EQ(host.waitScreens, std::vector<std::string>{"host"}) << "the hosting form fades in";
        // The hosted world is described by the planet's multiplayer level file and the slot.
        const SlotSettings& hosted = window.GetSlots()[0];
        // The level's description is compared with the slot's own values, so the check holds
        // whatever planet, size and weather the defaults give.
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->GetLevelId(), String("levels/" + hosted.planet + ".xml"));
        EXPECT_EQ(level->GetPlanetType().Hash(), HashString(hosted.planet.c_str()).Hash());
        const GameSaveHeader* header = level->GetHeader();
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->customWorld, 1);
        // The header takes its game kind from the slot's technology mode and not from the slot's
        // game type.
        EXPECT_EQ(header->gameKind, hosted.techMode);
        EXPECT_EQ(header->secondValue, 0);
        EXPECT_EQ(header->difficulty, hosted.difficulty);
        EXPECT_EQ(header->planetTypeName, String(hosted.planet.c_str()));
        EXPECT_EQ(header->sizeTemplate, String(hosted.size.c_str()));
        EXPECT_EQ(header->humidityTemplate, String(hosted.weather.c_str()));
        // The recording host and the singletons last for the whole test, so they are cleared after
        // each case. Otherwise the next pass would find two wait screens, or a lobby left from
        // this one.
        host.waitScreens.clear();
        HLK_Client::DestroyInstance();
        HLK_Lobby::DestroyInstance();
        // The first case's folder is removed so that the next pass again starts from an empty
        // slot.
        if (c.hosted != std::string("Deep halls"))
            std::filesystem::remove_all(HLK_Saves::GetSlotFolder(0));
    }
    // The slot now holds a world: "continue_host" and "delete" show; deletion empties it again.
    HLK_SetupDialog& window = Open();
    Click("create_host");
    EXPECT_FALSE(window.GetSlots()[0].empty);
    EXPECT_TRUE(Find("continue_host")->IsVisible());
    EXPECT_TRUE(Find("delete")->IsVisible());
    EXPECT_FALSE(window.FindSelector("game_type")->IsEnabled());
    // The click only asks. The save is still there until the prompt has been answered with "ok"
    // and a frame has run.
    Click("delete");
    ASSERT_NE(window.GetPrompt(), nullptr);
    EXPECT_EQ(window.GetPrompt()->GetLayoutName(), String("mess_remove_host"));
    window.GetPrompt()->SetResult(HashString("ok"));
    Frame();
    EXPECT_TRUE(window.GetSlots()[0].empty);
    EXPECT_FALSE(std::filesystem::exists(HLK_Saves::GetSlotFolder(0) + "mp.sav"));
}

// The session is set on the client before the window opens, since this mode fills its first slot
// from the running client and not from a save. The other five slots still exist but are hidden.
TEST_F(HLK_SetupDialogTest, TheInGameViewShowsTheRunningSessionWithEveryControlDisabled)
{
    HLK_Client* client = HLK_Client::CreateInstance();
    ServerInfo info;
    info.gameType = 1;
    info.maxPlayers = 3;
    info.maxDwarfs = 8;
    client->SetServerInfo(info);
    client->SetServerName("Running hall");
    client->SetPassword("hunter2");
    HLK_SetupDialog& view = Open(HLK_SetupDialog::kModeInGame);
    ASSERT_EQ(view.GetSlots().size(), 6u);
    const SlotSettings& running = view.GetSlots()[0];
    EXPECT_FALSE(running.hidden);
    EXPECT_TRUE(view.GetSlots()[1].hidden);
    EXPECT_EQ(running.worldName, "Running hall");
    EXPECT_EQ(running.password, "hunter2") << "a joined client's password";
    EXPECT_EQ(running.maxPlayers, 3);
    EXPECT_FALSE(view.FindElement("black_screen")->IsVisible());
    // The values can be looked at but not changed, as the world they describe is already being
    // played.
    for (const char* name : {"game_type", "max_players", "difficult", "wave_freq", "tech_mode"})
        EXPECT_FALSE(view.FindSelector(name)->IsEnabled()) << name;
    EXPECT_FALSE(Find("world_name")->IsEnabled());
    EXPECT_FALSE(Find("delete")->IsVisible());
}
} // namespace

namespace
{
TEST_F(HLK_SetupDialogTest, TheModListHoldsTheWindowAndTheWheelScrollsOnlyTheJoinPage)
{
    HLK_SetupDialog& window = Open();
    std::vector<ServerBrowserEntry> entries;
    for (uint64_t i = 1; i <= 30; ++i)
        entries.push_back(Entry(i, "Game " + std::to_string(i)));
    entries[0].mods = {"beards"};
    // Mod ids travel in the list as text; the mod list dialog turns "77" into the number checked
    // below.
    entries[0].modIds = {"77"};
    Answer(entries);
    // The wheel moves the list on the join page.
    const float start = window.FindElement("container")->GetPosition().y;
    // A wheel step of -1 moves the container up, to a smaller y, which brings later rows into
    // view.
    window.OnPointer(HLK_SetupDialog::kWheelKind, 0, -1);
    EXPECT_LT(window.FindElement("container")->GetPosition().y, start);
    // On the host page it does not.
    Click("create_host");
    const float host = window.FindElement("container")->GetPosition().y;
    window.OnPointer(HLK_SetupDialog::kWheelKind, 0, 1);
    EXPECT_EQ(window.FindElement("container")->GetPosition().y, host);
    Click("back");
    Answer(entries); // the join page asked for a new list
    // The selected row with mods opens their list, which holds the window until it closes.
    for (int32_t i = 0; i < static_cast<int32_t>(window.GetRows().size()); ++i)
        if (window.GetRows()[static_cast<size_t>(i)].guid == 1)
        {
            // The loop goes only downwards, so it counts on the selection standing at or above the
            // wanted row after the new answer.
            while (window.GetSelectedRow() < i)
                window.OnKey(40, true);
        }
    Click("show_mods");
    ASSERT_NE(window.GetModList(), nullptr);
    ASSERT_EQ(window.GetModList()->GetGameMods().size(), 1u);
    EXPECT_EQ(window.GetModList()->GetGameMods()[0].id, 77u);
    // The window's own answer is set while the mod list is open. It must be kept and not lost: the
    // first frame gives 0, and the frame that closes the list gives "cancel".
    window.SetResult(HashString("cancel"));
    EXPECT_EQ(Frame(), 0u) << "the window's own answer waits behind the mod list";
    window.GetModList()->SetResult(HashString("ok"));
    EXPECT_EQ(Frame(), kCancel) << "the frame the mod list closes runs the window again";
    EXPECT_EQ(window.GetModList(), nullptr);
}
} // namespace
