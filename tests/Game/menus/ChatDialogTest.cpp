// The chat window and the chat log: the log placed at "target" in full mode and back to compact,
// the typed line sent without markup, in single play straight into the log, the focus kept on
// the input line; the log's ten lines, countdown and fading.
#include "Source/Game/menus/ChatDialog.h"
#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/net/GameChat.h"
#include "framework/layout/engLayoutInput.h"
#include "tests/Game/menus/MenuTestSupport.h"

#include <vector>

namespace
{
class ChatHost : public IMenuHost
{
public:
    int32_t GetCurrentLevel() const override { return 1; }
    void SetCurrentLevel(int32_t) override {}
    void StartLevel(bool, bool) override {}
    void LoadWithMods(const std::function<void(bool)>&) override {}
    bool LoadSlot(bool, int32_t) override { return false; }
    void AskRestartLevel() override {}
    bool SaveSlotHeader() override { return false; }
    bool IsNetworkGame() const override { return networked; }
    // Only records the line and does not pass it on to the log, so a line found in the log during
    // a network game would have been put there by the dialog.
    void SendChatLine(const std::u16string& line) override { sent.push_back(line); }
    std::u16string GetOwnPersonaName() const override { return u"Urist"; }

    bool networked = false;
    std::vector<std::u16string> sent;
};

// Holds the host and the open dialog. The log is a singleton, so it is cleared at the start of a
// test and released at its end.
class ChatDialogTest : public menutest::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        Layout("ui_chat", R"(<obj class="object" name="black_screen" var="black_screen" size="10|10"/>
            <obj class="object" name="target" var="target" center="300|200" size="400|20"/>
            <obj class="button" name="elsewhere" var="elsewhere" center="800|600" size="40|40"/>
            <obj class="input" name="text" var="text" center="500|700" size="400|30"/>)");
        IMenuHost::Set(&host);
        GameChat::Instance()->Clear();
        // Starts in compact mode, so that a test can see the dialog switch it to full.
        GameChat::Instance()->SetCompact(true);
    }
    void TearDown() override
    {
        // The dialog is let go before the host and the layouts it works with are taken away.
        dialog = nullptr;
        IMenuHost::Set(nullptr);
        GameChat::ReleaseInstance();
        MenuTest::TearDown();
    }
    // Makes a new dialog each time and replaces the one held before, which matters because Enter
    // closes a dialog.
    ChatDialog& Open()
    {
        dialog = new ChatDialog();
        dialog->Show();
        return *dialog;
    }
    // The input line reports a new content.
    void Type(const std::u16string& text)
    {
        engLayoutObject* input = dialog->FindElement("text");
        // Sends the request the input line would raise for a new content, so no single key presses
        // have to be played.
        dialog->OnRequest(engRequest(input, engLayoutObject::kRequestCustom, "text", engRequestParam(text)));
    }

    ChatHost host;
    Ref<ChatDialog> dialog;
};

TEST_F(ChatDialogTest, ShowingPlacesTheLogAtTheTargetInFullModeAndHidingMakesItCompact)
{
    Open();
    EXPECT_TRUE(dialog->IsShown());
    GameChat* chat = GameChat::Instance();
    EXPECT_FALSE(chat->IsCompact());
    // The target is 400 wide around a centre of 300, so its left edge is 300 - 200 = 100. The
    // height used is the centre, 200, and not the upper edge.
    EXPECT_FLOAT_EQ(chat->GetOrigin().x, 100.0f);
    EXPECT_FLOAT_EQ(chat->GetOrigin().y, 200.0f);
    EXPECT_FLOAT_EQ(chat->GetWidth(), 400.0f);
    engLayoutObject* backdrop = dialog->FindElement("black_screen");
    // The layout gives the backdrop as 10 by 10; showing the dialog stretches it to the full
    // screen.
    EXPECT_FLOAT_EQ(backdrop->GetSize().x, 1024.0f);
    EXPECT_FLOAT_EQ(backdrop->GetSize().y, 768.0f);
    dialog->Hide();
    EXPECT_TRUE(chat->IsCompact());
}

TEST_F(ChatDialogTest, EnterSendsTheLineWithoutMarkupAndInSinglePlayStraightIntoTheLog)
{
    // Only the angle brackets themselves are removed, and the text between them stays: "a<b>c"
    // becomes "abc" and "<<>>" becomes empty.
    const struct
    {
        const char16_t* typed;
        const char16_t* sent;
    } cases[] = {{u"a<b>c", u"abc"}, {u"<<>>", u""}, {u"", u""}, {u"hello there", u"hello there"}};
    for (const bool networked : {false, true})
    {
        host.networked = networked;
        host.sent.clear();
        GameChat::Instance()->Clear();
        for (const auto& c : cases)
        {
            Open();
            Type(c.typed);
            dialog->OnKey(13, true);
            // Enter does not close the dialog at once; the next Update reports "ok" as its result.
            EXPECT_EQ(dialog->Update(0.0f), HashString("ok").Hash()) << "Enter also closes";
        }
        const auto& lines = GameChat::Instance()->GetLines();
        if (networked)
        {
            // The network hands the lines back; nothing is added here.
            EXPECT_TRUE(lines.empty());
            // Lines left empty are sent as well, so the count equals the number of cases.
            ASSERT_EQ(host.sent.size(), std::size(cases));
            for (size_t i = 0; i < std::size(cases); ++i)
                EXPECT_EQ(host.sent[i], cases[i].sent);
        }
        else
        {
            // The log ignores a line left empty.
            EXPECT_TRUE(host.sent.empty());
            // Of the four lines, "abc" and "hello there" are not empty, and these must be in the
            // log in the order they were typed.
            std::vector<std::u16string> kept;
            for (const auto& c : cases)
                if (c.sent[0] != u'\0')
                    kept.push_back(c.sent);
            ASSERT_EQ(lines.size(), kept.size());
            for (size_t i = 0; i < kept.size(); ++i)
            {
                EXPECT_EQ(lines[i].text, kept[i]);
                EXPECT_EQ(lines[i].sender, u"Urist");
            }
        }
    }
    // Other keys send nothing.
    Open();
    Type(u"x");
    dialog->OnKey('A', true);
    // The same key code as Enter, but reported as released, which must not send anything.
    dialog->OnKey(13, false);
    EXPECT_EQ(GameChat::Instance()->GetLines().size(), 0u);
}

TEST_F(ChatDialogTest, TheFocusReturnsToTheInputLineAtTheNextUpdate)
{
    Open();
    // The first update gives the input line its focus, so there is something to take away
    // afterwards.
    dialog->Update(0.0f);
    engLayout* layout = dialog->GetLayout();
    ASSERT_NE(layout->GetFocus(), nullptr);
    EXPECT_STREQ(layout->GetFocus()->GetName(), "text");
    layout->SetFocus("elsewhere");
    EXPECT_STRNE(layout->GetFocus()->GetName(), "text");
    dialog->Update(0.0f);
    EXPECT_STREQ(layout->GetFocus()->GetName(), "text");
}

TEST_F(ChatDialogTest, TheLogKeepsTenLinesAndFadesThemOnlyInCompactMode)
{
    GameChat* chat = GameChat::Instance();
    // AddLine does not enforce the limit, so all twelve are there until the log is updated.
    for (int i = 0; i < 12; ++i)
        chat->AddLine(u"line " + Utf8ToWideString(std::to_string(i)), u"P");
    // More than ten go one a frame.
    EXPECT_EQ(chat->GetLines().size(), 12u);
    chat->Update(0.0f);
    chat->Update(0.0f);
    ASSERT_EQ(chat->GetLines().size(), GameChat::kMaxLines);
    EXPECT_EQ(chat->GetLines().front().text, u"line 2");
    EXPECT_EQ(chat->GetLines().front().sender, u"P");
    // Shown for 6 seconds, then fading over 3.
    const struct
    {
        float step;
        bool shown;
        float alpha;
    } steps[] = {{2.0f, true, 1.0f}, {4.0f, false, 1.0f}, {1.5f, false, 0.5f}, {2.0f, false, 0.0f}};
    for (const auto& s : steps)
    {
        chat->Update(s.step);
        EXPECT_EQ(chat->GetLines().back().shown, s.shown) << s.step;
        EXPECT_NEAR(chat->GetLines().back().alpha, s.alpha, 1e-5f) << s.step;
    }
    // Faded lines stay in the log, so they can be brought back with full alpha and a new display
    // time.
    chat->ShowAllLines();
    EXPECT_TRUE(chat->GetLines().back().shown);
    EXPECT_FLOAT_EQ(chat->GetLines().back().alpha, 1.0f);
    EXPECT_FLOAT_EQ(chat->GetLines().back().timeLeft, GameChat::kShownAtLeast);
    chat->SetCompact(false);
    // Far longer than the 9 seconds a line lasts in compact mode, so a countdown still running
    // would have hidden it.
    chat->Update(100.0f);
    EXPECT_TRUE(chat->GetLines().back().shown) << "the full mode keeps every line";
    EXPECT_FLOAT_EQ(chat->GetLines().back().alpha, 1.0f);
}
} // namespace
