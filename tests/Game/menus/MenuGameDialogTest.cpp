// The in-game menu: the world summary, the host's and a guest's player lists, the ban list, the
// row buttons and their confirmations, the scroll and the row hover.
#include "Source/Game/menus/MenuGameDialog.h"
#include "Source/Game/menus/DelegateYesNoDialog.h"
#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/world/LevelConfig.h"
#include "framework/layout/engLayoutButton.h"
#include "tests/Game/menus/MenuTestSupport.h"

#include <vector>

namespace
{
// Stands in for the running game. It keeps the questions the menu asks, so a test can look at a
// question and answer it later, and it supplies the play time. The remaining requests do nothing.
class QuestionHost : public IMenuHost
{
public:
    int32_t GetCurrentLevel() const override { return 1; }
    void SetCurrentLevel(int32_t) override {}
    void StartLevel(bool, bool) override {}
    void LoadWithMods(const std::function<void(bool)>&) override {}
    bool LoadSlot(bool, int32_t) override { return false; }
    void AskRestartLevel() override {}
    bool SaveSlotHeader() override { return false; }
    float GetPlayTime() const override { return playTime; }
    // The vector's Ref keeps the question alive after the raw pointer is returned. A test can
    // therefore change the player list between the question and its answer.
    DelegateYesNoDialog* ShowYesNo(const String& layout) override
    {
        questions.push_back(Ref<DelegateYesNoDialog>(new DelegateYesNoDialog(layout)));
        return questions.back().Get();
    }
    void ShowNetSettings(int32_t mode) override { netSettings.push_back(mode); }

    float playTime = 0.0f;
    std::vector<Ref<DelegateYesNoDialog>> questions;
    std::vector<int32_t> netSettings;
};

// The sizes matter to the position and scroll tests: titles are 20 high, active players 40,
// inactive players 50, bans 30, in a list window of 200. Kick, ban and reban start disabled, so a
// hover has to enable them first, while remove starts enabled.
const char* const kMenuLayout = R"(
  <obj class="object" name="main" var="main" size="10|10">
    <obj class="text" name="time" var="time" size="10|10"/>
    <obj class="object" name="campaign" var="campaign" size="10|10">
      <obj class="text" name="level" var="level" size="10|10"/>
      <obj class="text" name="temp" var="temp" size="10|10"/>
      <obj class="text" name="topo" var="topo" size="10|10"/>
      <obj class="text" name="diff" var="diff" size="10|10"/></obj>
    <obj class="object" name="custom" var="custom" size="10|10">
      <obj class="text" name="c_diff" var="c_diff" size="10|10"/>
      <obj class="text" name="tech_mode" var="tech_mode" size="10|10"/>
      <obj class="text" name="game_mode" var="game_mode" size="10|10"/></obj></obj>
  <obj class="object" name="hearthlink" var="hearthlink" center="512|384" size="400|400">
    <obj class="object" name="scroll_list" var="scroll_list" size="300|200">
      <obj class="object" name="container" var="container" size="300|200"/></obj>
    <obj class="slider" name="scroll" var="scroll" center="0|150" size="200|20"/>
    <obj class="object" name="templates" var="templates" visible="0">
      <obj class="text" name="title_players" var="title_players" size="300|20"/>
      <obj class="text" name="title_ban" var="title_ban" size="300|20"/>
      <obj class="object" name="player_template" var="player_template" size="300|40">
        <obj class="button" name="bg" var="bg" size="300|40" checkable="1" image0="bg.png"/>
        <obj class="image" name="color" var="color" size="10|10"/>
        <obj class="text" name="name" var="name" size="100|20"/>
        <obj class="text" name="level" var="level" size="100|20"/>
        <obj class="object" name="butts" var="butts" center="100|0" size="100|40">
          <obj class="button" name="kick" var="kick" center="-25|0" size="40|30" enabled="0"/>
          <obj class="button" name="ban" var="ban" center="25|0" size="40|30" enabled="0"/></obj></obj>
      <obj class="object" name="inactive_player_template" var="inactive_player_template" size="300|50">
        <obj class="button" name="bg" var="bg" size="300|50" checkable="1" image0="bg.png"/>
        <obj class="image" name="color" var="color" size="10|10"/>
        <obj class="text" name="name" var="name" size="100|20"/>
        <obj class="text" name="level" var="level" size="100|20"/>
        <obj class="text" name="last_visit" var="last_visit" size="100|20"/>
        <obj class="text" name="last_visit_h" var="last_visit_h" size="100|20"/>
        <obj class="text" name="last_visit_less" var="last_visit_less" size="100|20"/>
        <obj class="object" name="butts" var="butts" center="100|0" size="60|40">
          <obj class="button" name="remove" var="remove" size="40|30"/></obj></obj>
      <obj class="object" name="ban_template" var="ban_template" size="300|30">
        <obj class="button" name="bg" var="bg" size="300|30" checkable="1"/>
        <obj class="text" name="name" var="name" size="100|20"/>
        <obj class="button" name="reban" var="reban" center="100|0" size="40|20" enabled="0"/></obj></obj></obj>
  <obj class="button" name="options" var="options" center="100|700" size="50|30"/>
  <obj class="button" name="quit" var="quit" center="200|700" size="50|30"/>)";

// The store id identifies the player to the server, and the colour is an index into a colour
// table. Neither is the player's row in the list.
HLK_PlayerEntry Player(uint64_t id, int32_t colour, bool host, bool active, const char16_t* name, int32_t level)
{
    HLK_PlayerEntry entry;
    entry.storeId = id;
    entry.colour = colour;
    entry.host = host;
    entry.active = active;
    entry.name = name;
    entry.level = level;
    return entry;
}

class MenuGameDialogTest : public menutest::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        Layout("ui_gamemenu", kMenuLayout);
        // The pointer is not kept: the object is reached through LevelConfig::Instance() and freed
        // by ReleaseInstance() in TearDown.
        new LevelConfig();
        IMenuHost::Set(&host);
        NetworkHelper::SetGameNetworkMode(0);
    }
    void TearDown() override
    {
        // The dialog goes first, while the host, server, client and level configuration it works
        // with still exist.
        dialog = nullptr;
        IMenuHost::Set(nullptr);
        HLK_Server::DestroyInstance();
        HLK_Client::DestroyInstance();
        NetworkHelper::SetGameNetworkMode(0);
        LevelConfig::ReleaseInstance();
        MenuTest::TearDown();
    }
    // A networked game of the second layer with the players; a host when withServer.
    void Networked(std::vector<HLK_PlayerEntry> players, bool withServer)
    {
        // The mode and the client must be in place before Open, because the menu chooses between
        // the summary and the player list when it is shown.
        NetworkHelper::SetGameNetworkMode(MenuGameDialog::kNetworkModeHearthlink);
        HLK_Client* client = HLK_Client::CreateInstance();
        client->SetLocalServer(withServer);
        if (withServer)
            HLK_Server::CreateInstance();
        client->SetPlayers(std::move(players));
    }
    MenuGameDialog& Open()
    {
        // Replaces the dialog of an earlier call, so a test can open the menu again after changing
        // the data. Rows and HoverClick work on this latest one.
        dialog = new MenuGameDialog();
        // The lambda reads the member at each call, so the age of a last visit is measured against
        // a fixed time that does not depend on the real clock.
        dialog->SetClock([this] { return now; });
        dialog->Show();
        return *dialog;
    }
    // The rows of the list in order.
    std::vector<engLayoutObject*> Rows() const
    {
        std::vector<engLayoutObject*> rows;
        // Without a container the result is empty. The pointers hold only until the list is
        // rebuilt, so they must be fetched again after the player list changes.
        engLayoutObject* container = dialog->GetContainer();
        for (int i = 0; container && i < container->GetChildCount(); ++i)
            rows.push_back(container->GetChild(i));
        return rows;
    }
    static std::u16string RowText(engLayoutObject* row, const char* var, int n = 1)
    {
        // As with a missing element, a wrong type gives "?", so that a template without the text
        // cannot pass for an empty one.
        auto* text = dynamic_cast<engLayoutText*>(row->FindByVar(var));
        return text ? text->GetArgument(n) : u"?";
    }
    // The pointer moves over the element (the row hover runs), then the element is released.
    uint32_t HoverClick(engLayoutObject* element)
    {
        // The move has to come first, since the row buttons are disabled until the pointer is over
        // their row, and a disabled button would not give the click under test.
        const vec2f at = element->GetWorldPosition();
        dialog->OnPointer(engLayoutObject::kMove, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
        return Click(*dialog, element);
    }
    static bool Shown(engLayoutObject* row, const char* var)
    {
        engLayoutObject* element = row->FindByVar(var);
        // False both for a hidden element and for one that the row's template does not have. An
        // active row has no last_visit texts, for example.
        return element && element->IsVisible();
    }

    // Declared before the dialog, so it is destroyed after it.
    QuestionHost host;
    Ref<MenuGameDialog> dialog;
    // In seconds, the unit of the last visits recorded on the server.
    int64_t now = 1'000'000'000;
};

TEST_F(MenuGameDialogTest, ThePlayTimeShowsHoursAndMinutesWithTwoDigits)
{
    // The first case is 32759 s, which is 9 h 5 min 59 s: the seconds are dropped, not rounded up
    // to 06. The last shows that hours neither wrap at 24 nor are cut to two digits.
    const struct
    {
        float seconds;
        const char16_t* hours;
        const char16_t* minutes;
    } cases[] = {
        {9 * 3600 + 5 * 60 + 59, u"09", u"05"},
        {10 * 3600 + 10 * 60, u"10", u"10"},
        {0, u"00", u"00"},
        {123 * 3600 + 59 * 60, u"123", u"59"},
    };
    for (const auto& c : cases)
    {
        host.playTime = c.seconds;
        // The time text is filled when the menu opens, so each case needs a new dialog.
        Open();
        EXPECT_EQ(Argument(*dialog, "time", 1), c.hours) << c.seconds;
        EXPECT_EQ(Argument(*dialog, "time", 2), c.minutes) << c.seconds;
        EXPECT_TRUE(dialog->FindElement("main")->IsVisible());
        EXPECT_FALSE(dialog->FindElement("hearthlink")->IsVisible());
    }
}

TEST_F(MenuGameDialogTest, ACampaignLevelShowsItsClimateByExactWordsAndACustomGameItsModes)
{
    GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
    header->levelNumber = 3;
    Open();
    EXPECT_EQ(Argument(*dialog, "level", 1), u"3");
    EXPECT_TRUE(dialog->FindElement("campaign")->IsVisible());
    EXPECT_FALSE(dialog->FindElement("custom")->IsVisible());
    // The words are compared with their case: "Cold" is not "cold" and falls back to the normal
    // climate, as an empty word does.
    const struct
    {
        const char* word;
        const char* key;
    } temperatures[] = {{"cold", "TempCold"}, {"hot", "TempHot"}, {"Cold", "TempNormal"}, {"", "TempNormal"}};
    for (const auto& c : temperatures)
        EXPECT_STREQ(MenuGameDialog::TemperatureKey(c.word), c.key) << c.word;
    // An unknown word gives the plain, and so does "Hills" because of its capital letter.
    const struct
    {
        const char* word;
        const char* key;
    } landscapes[] = {
        {"mountains", "TopoMountain"}, {"hills", "TopoHills"}, {"Hills", "TopoPlain"}, {"x", "TopoPlain"}};
    for (const auto& c : landscapes)
        EXPECT_STREQ(MenuGameDialog::LandscapeKey(c.word), c.key) << c.word;

    // The same header now describes a custom world. The menu reads it when it opens, so it is
    // opened again.
    header->customWorld = 1;
    header->difficulty = 5;
    Open();
    EXPECT_FALSE(dialog->FindElement("campaign")->IsVisible());
    EXPECT_TRUE(dialog->FindElement("custom")->IsVisible());
    // The custom game's rows carry the "c_" prefix; the campaign's "diff" stays as it was.
    EXPECT_NE(Argument(*dialog, "c_diff", 1), u"");
    EXPECT_EQ(Argument(*dialog, "diff", 1), u"");
}

TEST_F(MenuGameDialogTest, WithoutALevelTheMenuFillsNothingAndStaysHidden)
{
    // TearDown releases the instance a second time, so ReleaseInstance has to accept that there is
    // none.
    LevelConfig::ReleaseInstance();
    Open();
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(Argument(*dialog, "time", 1), u"");
}

TEST_F(MenuGameDialogTest, LastVisitTextsFollowTheElapsedTime)
{
    // The shown value picks one of three texts: 0 for days and hours, 1 for hours alone, 2 for
    // less than an hour. For example 90060 s is 1 day, 1 hour and 1 minute, which gives "01" and
    // "01" without the minute. One second under a day, 86399, gives 23 hours, and 3599 gives no
    // numbers at all.
    const struct
    {
        int64_t elapsed;
        int32_t shown;
        const char16_t* first;
        const char16_t* second;
    } cases[] = {
        {86400 + 3600 + 60, 0, u"01", u"01"},
        {10 * 86400 + 11 * 3600, 0, u"10", u"11"},
        {86400, 0, u"01", u"00"},
        {86399, 1, u"23", u""},
        {3600, 1, u"01", u""},
        {3599, 2, u"", u""},
        {59, 2, u"", u""},
        {0, 2, u"", u""},
    };
    for (const auto& c : cases)
    {
        const MenuGameDialog::LastVisit visit = MenuGameDialog::LastVisitTexts(c.elapsed);
        EXPECT_EQ(visit.shown, c.shown) << c.elapsed;
        EXPECT_EQ(visit.first, c.first) << c.elapsed;
        EXPECT_EQ(visit.second, c.second) << c.elapsed;
    }
}

TEST_F(MenuGameDialogTest, TheHostListsEveryPlayerAndTheBanList)
{
    // Two active and two inactive players, so both row templates are used. The colours 99 and -1
    // lie beyond either end of the colour table.
    Networked({Player(1, 0, true, true, u"Host", 7), Player(2, 1, false, true, u"Guest", 3),
               Player(3, 99, false, false, u"Old name", 2), Player(4, -1, false, false, u"Never", 1)},
              true);
    HLK_Server* server = HLK_Server::Instance();
    // The server's name differs from the client's "Old name", which shows where the row takes it
    // from. The visit lies 90060 s back: 1 day and 1 hour.
    server->SetPlayerSlot(3, u"Away", now - (86400 + 3600 + 60));
    // This player is not in the client's list, so the name in the ban row can come only from the
    // server. The slot is filled before the ban.
    server->SetPlayerSlot(5, u"Cheat", 0);
    server->Ban(5);
    Open();
    EXPECT_FALSE(dialog->FindElement("main")->IsVisible());
    EXPECT_TRUE(dialog->FindElement("hearthlink")->IsVisible());
    const std::vector<engLayoutObject*> rows = Rows();
    // Title, four players, ban title, one ban.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(RowText(rows[1], "name"), u"Host");
    EXPECT_EQ(RowText(rows[1], "level"), u"7");
    EXPECT_FALSE(Shown(rows[1], "butts")) << "the host's own row has no buttons";
    // The host's own row also loses its background image, while the guest's row below keeps the
    // one of the template.
    EXPECT_EQ(dynamic_cast<engLayoutButton*>(rows[1]->FindByVar("bg"))->GetImageName(0), "");
    EXPECT_TRUE(Shown(rows[2], "butts"));
    EXPECT_EQ(dynamic_cast<engLayoutButton*>(rows[2]->FindByVar("bg"))->GetImageName(0), "bg.png");
    // An inactive player shows the name the server keeps and the time since the last visit.
    EXPECT_EQ(RowText(rows[3], "name"), u"Away");
    EXPECT_TRUE(Shown(rows[3], "last_visit"));
    EXPECT_FALSE(Shown(rows[3], "last_visit_h"));
    EXPECT_FALSE(Shown(rows[3], "last_visit_less"));
    EXPECT_EQ(RowText(rows[3], "last_visit", 1), u"01");
    EXPECT_EQ(RowText(rows[3], "last_visit", 2), u"01");
    // Without a recorded visit the player counts as seen just now.
    EXPECT_TRUE(Shown(rows[4], "last_visit_less"));
    EXPECT_FALSE(Shown(rows[4], "last_visit"));
    // Colour indices outside the table give white.
    const Color4i white{255, 255, 255, 255};
    EXPECT_EQ(*rows[3]->FindByVar("color")->GetColor(), white);
    EXPECT_NE(*rows[2]->FindByVar("color")->GetColor(), white);
    EXPECT_EQ(RowText(rows[6], "name"), u"Cheat");
    // Positions run down from the top of the window (height 200): title 20, rows 40 and 50.
    EXPECT_FLOAT_EQ(rows[0]->GetPosition().y, 10 - 100);
    // The first row starts at 25, which is the title's 20 and a gap of 5, and its centre is half
    // of 40 further down: 45 - 100 = -55.
    EXPECT_FLOAT_EQ(rows[1]->GetPosition().y, 25 + 20 - 100);
    EXPECT_FLOAT_EQ(rows[5]->GetPosition().y, 205 + 25 + 10 - 100);
    // 25 + 40 + 40 + 50 + 50 = 205, then 25 above the ban title (20), 10 below it, one ban row.
    EXPECT_FLOAT_EQ(dialog->GetScrollRange(), 205 + 25 + 20 + 10 + 30 - 200);
    EXPECT_TRUE(dialog->FindElement("scroll")->IsVisible());
}

TEST_F(MenuGameDialogTest, AGuestSeesOnlyConnectedPlayersWithoutButtonsOrBans)
{
    // The inactive player stands between the two active ones, so skipping that entry must not
    // leave a gap or end the list early.
    Networked({Player(1, 0, true, true, u"Host", 7), Player(2, 1, false, false, u"Gone", 3),
               Player(3, 2, false, true, u"Me", 1)},
              false);
    Open();
    const std::vector<engLayoutObject*> rows = Rows();
    // The title, "Host" and "Me". Together they are 25 + 40 + 40 = 105 high, well within the
    // window's 200.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(RowText(rows[1], "name"), u"Host");
    EXPECT_EQ(RowText(rows[2], "name"), u"Me");
    EXPECT_FALSE(Shown(rows[2], "butts"));
    // The list fits: no scroll.
    EXPECT_FALSE(dialog->FindElement("scroll")->IsVisible());
    // A rebuild after players left deletes the old rows first.
    HLK_Client::Instance()->SetPlayers({Player(1, 0, true, true, u"Host", 7)});
    // The rows were rebuilt in the open dialog, without another Show: the title and one player are
    // left.
    EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(MenuGameDialogTest, KickAndBanAskFirstAndCheckTheRowAgainWhenConfirmed)
{
    Networked({Player(1, 0, true, true, u"Host", 7), Player(2, 1, false, true, u"Guest", 3)}, true);
    HLK_Server::Instance()->SetPlayerSlot(2, u"Guest", 0);
    Open();
    // The same pointer is used for the ban button later on, so a confirmed kick must not rebuild
    // the list by itself.
    engLayoutObject* guest = Rows()[2];
    HoverClick(guest->FindByVar("kick"));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(std::string(host.questions[0]->GetLayoutName().c_str()), "mess_HLK_kick");
    // The question carries the index in the client's player list. The guest is entry 1 there but
    // row 2 of the list, because row 0 is the title.
    EXPECT_EQ(host.questions[0]->GetValue().AsInt(-1), 1);
    host.questions[0]->OnResult(HashString("ok").Hash());
    // The server gets the store id 2, looked up from the index when the answer arrives and not
    // when the button was clicked.
    EXPECT_EQ(HLK_Server::Instance()->GetKicked(), std::vector<uint64_t>{2});

    HoverClick(guest->FindByVar("ban"));
    ASSERT_EQ(host.questions.size(), 2u);
    // The list shrank before the answer: the stored row is out of range and nothing happens.
    HLK_Client::Instance()->SetPlayers({Player(1, 0, true, true, u"Host", 7)});
    // The question still holds index 1, but the list now has a single entry, so its last valid
    // index is 0.
    host.questions[1]->OnResult(HashString("ok").Hash());
    EXPECT_TRUE(HLK_Server::Instance()->GetBanList().empty());
    EXPECT_EQ(HLK_Server::Instance()->GetKicked().size(), 1u);

    // Confirmed with a valid row: kicked, then banned with the name the server keeps.
    HLK_Client::Instance()->SetPlayers({Player(1, 0, true, true, u"Host", 7), Player(2, 1, false, true, u"G", 3)});
    // Calls the confirmation directly, without a question. The client now calls the player "G", so
    // the "Guest" expected in the ban list must come from the server's slot.
    dialog->OnBanConfirmed(SimpleVariant(1));
    ASSERT_EQ(HLK_Server::Instance()->GetBanList().size(), 1u);
    EXPECT_EQ(HLK_Server::Instance()->GetBanList()[0].name, u"Guest");
    EXPECT_EQ(HLK_Server::Instance()->GetKicked().size(), 2u);
    // One below the first index, one past the last of the two players, and one far outside. None
    // of them may reach the server.
    for (int32_t row : {-1, 2, 1000})
        dialog->OnKickConfirmed(SimpleVariant(row));
    EXPECT_EQ(HLK_Server::Instance()->GetKicked().size(), 2u);
}

TEST_F(MenuGameDialogTest, RemoveAndRebanRebuildTheListAndNeedAServer)
{
    Networked({Player(1, 0, true, true, u"Host", 7), Player(3, 2, false, false, u"Away", 2)}, true);
    HLK_Server* server = HLK_Server::Instance();
    server->SetPlayerSlot(9, u"Banned", 0);
    server->Ban(9);
    Open();
    // The title, two players, the ban title and one ban.
    ASSERT_EQ(Rows().size(), 5u);
    // Re-ban needs no confirmation.
    HoverClick(Rows()[4]->FindByVar("reban"));
    EXPECT_TRUE(server->GetBanList().empty());
    EXPECT_TRUE(host.questions.empty());
    // With the last ban gone, its title disappears too, so the list is two rows shorter.
    EXPECT_EQ(Rows().size(), 3u);

    HoverClick(Rows()[2]->FindByVar("remove"));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(std::string(host.questions[0]->GetLayoutName().c_str()), "mess_HLK_remove");
    // A click released away from the button is no click.
    Click(*dialog, Rows()[2]->FindByVar("remove"), false);
    EXPECT_EQ(host.questions.size(), 1u);
    // The flag alone blocks the removal: the server instance still exists and index 1 is valid.
    server->SetDismissed(true);
    dialog->OnRemoveConfirmed(SimpleVariant(1));
    EXPECT_TRUE(server->GetRemoved().empty()) << "a server shutting down removes nobody";
    server->SetDismissed(false);
    // The question asked before is still open and holds index 1. With the flag cleared, the same
    // removal goes through, with the store id 3.
    host.questions[0]->OnResult(HashString("ok").Hash());
    EXPECT_EQ(server->GetRemoved(), std::vector<uint64_t>{3});
}

TEST_F(MenuGameDialogTest, TheScrollMovesTheRowsAndHoverEnablesTheRowButtons)
{
    // The host and eight guests with the ids 2 to 9, enough to make the list higher than its
    // window.
    std::vector<HLK_PlayerEntry> players{Player(1, 0, true, true, u"Host", 7)};
    for (uint64_t id = 2; id < 10; ++id)
        players.push_back(Player(id, 1, false, true, u"P", 1));
    Networked(players, true);
    Open();
    // 25 + 9 rows of 40 = 385 in a window of 200.
    EXPECT_FLOAT_EQ(dialog->GetScrollRange(), 185.0f);
    engLayoutObject* scroll = dialog->FindElement("scroll");
    // Half of the range of 185 is 92.5. The container moves by the negative of that, because the
    // rows go up as the slider advances.
    dialog->OnRequest(engRequest(scroll, engLayoutObject::kRequestCustom, "scroll", engRequestParam(0.5f)));
    EXPECT_FLOAT_EQ(dialog->GetContainer()->GetPosition().y, -92.5f);
    // Back to the top before the hover part, since the rows' world positions move with the
    // container and the pointer is aimed at one of them.
    dialog->OnRequest(engRequest(scroll, engLayoutObject::kRequestCustom, "scroll", engRequestParam(0.0f)));
    dialog->GetLayout()->Update(0.0f);

    engLayoutObject* row = Rows()[2];
    auto* kick = row->FindByVar("kick");
    EXPECT_FALSE(kick->IsEnabled());
    const vec2f at = row->FindByVar("bg")->GetWorldPosition();
    dialog->OnPointer(engLayoutObject::kMove, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
    EXPECT_TRUE(kick->IsEnabled());
    EXPECT_TRUE(row->FindByVar("ban")->IsEnabled());
    // The hover counts for one row at a time, so the next row's buttons stay disabled.
    EXPECT_FALSE(Rows()[3]->FindByVar("kick")->IsEnabled());
    // A point outside the rows ends the hover, and the buttons must be disabled again.
    dialog->OnPointer(engLayoutObject::kMove, -500, -500);
    EXPECT_FALSE(kick->IsEnabled());
}

TEST_F(MenuGameDialogTest, OptionsQuitAndNetworkSettingsAnswer)
{
    Open();
    EXPECT_EQ(Click(*dialog, "options"), HashString("options").Hash());
    EXPECT_EQ(Click(*dialog, "quit"), HashString("quit").Hash());
    // The release is away from the button here and still gives the answer, unlike the remove
    // button of a player row, which ignores such a release.
    EXPECT_EQ(Click(*dialog, "options", false), HashString("options").Hash()) << "answered on any release";
}
} // namespace
