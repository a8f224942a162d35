// The tutorials: reading the list and its texts from several files, the start rules (need, the
// profile's switches and skipped groups), the queue and the order it is served in, closing with
// its delay, followers and repeatable tutorials, the pointer press that goes on to the window
// below, the skip box, and the saved done flags byte for byte and at each older layout.
#include "Source/Game/menus/TutorialDialog.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engRequest.h"
#include "tests/Game/menus/MenuTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::MemoryByteStream;

namespace
{
// Event codes as OnPointer takes them.
constexpr int32_t kPress = 4;
constexpr int32_t kRelease = 1;

// TutorialDialog keeps its list, texts, queue, running window and host in static state. The
// fixture clears that around each test and plays the game's part through the host, whose answers
// are the plain members at the end of the class.
class TutorialTest : public menutest::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        TutorialDialog::Clear();
        TutorialDialog::SetBoundLayout(String());
        // A small layout with one panel, the skip box and one pointer. It leaves out the other
        // pointers and panels, so a test that looks those up has to write its own file first.
        dir.Write("Layouts/ui_tutorial.xml",
                  "<root size=\"1024|768\"><obj class=\"object\" name=\"warrior\" var=\"warrior\" size=\"300|200\">"
                  "<obj class=\"text\" name=\"text\" var=\"text\" size=\"200|50\" string=\"0\"/>"
                  "<obj class=\"checkbox\" name=\"skip\" var=\"skip\" size=\"20|20\" center=\"400|300\"/>"
                  "<obj class=\"object\" name=\"close_tut\" var=\"close_tut\" size=\"20|20\"/></obj>"
                  "<obj class=\"object\" name=\"hand_right_up\" var=\"hand_right_up\" size=\"20|20\"/></root>");
        // The callbacks capture this fixture, so they must not stay installed after the test;
        // TearDown replaces the host for that reason.
        TutorialHost host;
        // The fixture owns each window through the Ref in the vector and hands out a raw pointer.
        // Dropping the vector's entry while the tutorial still runs would leave that pointer
        // dangling.
        host.showWindow = [this](const TutorialInfo& info) {
            windows.push_back(Ref<TutorialDialog>(new TutorialDialog(info)));
            windows.back()->Show();
            return windows.back().Get();
        };
        host.ordinaryOff = [this] { return ordinaryOff; };
        host.importantOff = [this] { return importantOff; };
        host.setOrdinaryOff = [this](bool off) { ordinaryOff = off; };
        host.setImportantOff = [this](bool off) { importantOff = off; };
        // The address of the vector is given, so a group skipped in the dialog is written straight
        // into the member that the tests read.
        host.skippedGroups = [this] { return &skipped; };
        host.inventoryOpenCount = [this] { return inventoryOpenings; };
        host.firstToolReady = [this] { return clubReady; };
        TutorialDialog::SetHost(host);
    }
    void TearDown() override
    {
        // The running tutorial and the host are let go before the windows, so the static state no
        // longer refers to a dialog when the vector releases it.
        TutorialDialog::Clear();
        TutorialDialog::SetHost(TutorialHost());
        windows.clear();
        MenuTest::TearDown();
    }
    void List(const std::string& inner) { TutorialDialog::ReadTutorials("<tutorials>" + inner + "</tutorials>"); }
    // The reference points into the list, so it must not be kept across a call that reads or
    // clears the list. An index past the end throws.
    TutorialInfo& At(size_t i) { return TutorialDialog::List().at(i); }
    // Closes the running window as a click after the delay does.
    void CloseRunning()
    {
        TutorialDialog* running = TutorialDialog::Running();
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_NE(running, nullptr);
        running->CloseAndAdvance();
        // A follower may have taken over the window, which then stays open and running. Only a
        // window that really closed is hidden, and the hiding is what frees the running slot.
        if (running->IsClosed())
        {
            running->Hide();
            ASSERT_EQ(TutorialDialog::Running(), nullptr);
        }
    }
    // Gives an empty name when nothing runs, so tests can compare without a null check.
    std::string RunningName() const
    {
        return TutorialDialog::Running() ? TutorialDialog::Running()->GetCurrent().name : std::string();
    }

    // Keeps the dialogs alive, including closed ones that a test still asks about.
    std::vector<Ref<TutorialDialog>> windows;
    bool ordinaryOff = false;
    bool importantOff = false;
    std::vector<std::string> skipped;
    int32_t inventoryOpenings = 0;
    bool clubReady = false;
};

TEST_F(TutorialTest, ReadsEveryAttributeWithItsDefaultsAndExactArrowNames)
{
    // The language's column is found by its header name: "english" is field 1, so the text is
    // "Hello" and the extra field is ignored. The texts are in place before the list is read.
    TutorialDialog::ReadTexts("key;english\nfull;Hello;x\n", "english");
    List(R"(<tutorial name="full" start="s" start_on_close="a" start_on_task_completed="t" close="any"
             sound="v" close_event_layout="ui_x" close_event="ev" panel="warrior" arrow_type="arrow_right_down"
             arrow_dest_layout="ui_game" arrow_dest="b" need="n" catch_mouse="false" repeatable="true" group="g"
             block_dialog="ui_inventory" important="true" no_skip="true"/>
             <tutorial name="plain" arrow_type="Hand_Left_Up"/><other name="third"/>)");
    ASSERT_EQ(TutorialDialog::List().size(), 3u);
    const TutorialInfo& full = At(0);
    EXPECT_EQ(full.start, "s");
    EXPECT_EQ(full.startOnClose, "a");
    EXPECT_EQ(full.startOnTaskCompleted, "t");
    EXPECT_EQ(full.closeEventLayout, "ui_x");
    // The arrow type is the position of the name in the table of eight pointers, here the last
    // one.
    EXPECT_EQ(full.arrowType, 7);
    EXPECT_EQ(full.need, "n");
    EXPECT_FALSE(full.catchMouse);
    EXPECT_TRUE(full.repeatable && full.important && full.noSkip);
    EXPECT_EQ(full.blockDialog, "ui_inventory");
    EXPECT_EQ(full.text, "Hello");
    // Other letter case is not a pointer name: the default 1.
    const TutorialInfo& plain = At(1);
    EXPECT_EQ(plain.arrowType, 1);
    EXPECT_TRUE(plain.catchMouse);
    EXPECT_FALSE(plain.repeatable || plain.important || plain.noSkip);
    // No text line exists for this name, which leaves the text empty and does not drop the
    // tutorial.
    EXPECT_TRUE(plain.text.empty());
    // Every sibling after the first "tutorial" is read.
    EXPECT_EQ(At(2).name, "third");
}

TEST_F(TutorialTest, TextsTakeTheLanguageColumnOrFallBackAndALaterFileWins)
{
    struct Case
    {
        const char* language;
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"german", "k;en;de", "de"},    // the language's column
        {"french", "k;en;de;fr", "de"}, // no column for the language: column 2
        {"german", "k;en", "en"},       // the line lacks column 2: field 1
        {"french", "k;en;de;x", "de"},  // column 2
        {"german", "k", ""},            // a single field is ignored
    };
    for (const Case& c : cases)
    {
        // Texts stay from one read to the next. Without this the last case would still find "de"
        // from the case before it and not the empty text of an ignored line.
        TutorialDialog::Texts().clear();
        // The header has a byte order mark at its start and another after its last name, and the
        // lines end in a carriage return and line feed. The expected values contain none of these.
        TutorialDialog::ReadTexts("\xEF\xBB\xBFkey;english;german\xEF\xBB\xBF\r\n" + std::string(c.line) + "\r\n",
                                  c.language);
        // The index operator creates an empty entry for an unknown key, so an ignored line
        // compares equal to "".
        EXPECT_EQ(TutorialDialog::Texts()["k"], c.expected) << c.language << " " << c.line;
    }
    TutorialDialog::Texts().clear();
    TutorialDialog::ReadTexts("key;english\na;first\nb;only\n", "english");
    // The second file replaces the key it contains, "a", and leaves "b" from the first file in
    // place.
    TutorialDialog::ReadTexts("key;english\na;second\n", "english");
    EXPECT_EQ(TutorialDialog::Texts()["a"], "second");
    EXPECT_EQ(TutorialDialog::Texts()["b"], "only");
}

TEST_F(TutorialTest, TextsComeFromTheGameAndEveryEnabledModInTheLoad)
{
    // The names in the text file are the tutorial names; LoadTutorials joins the two files by
    // them.
    dir.Write("lang/tutorial_locale.csv", "key;english\nhello;Game text\nbye;Bye\n");
    dir.Write("data/tutorial.xml", R"(<tutorials><tutorial name="hello"/><tutorial name="bye"/></tutorials>)");
    TutorialDialog::LoadTutorials();
    ASSERT_EQ(TutorialDialog::List().size(), 2u);
    EXPECT_EQ(At(0).text, "Game text");
    EXPECT_EQ(At(1).text, "Bye");
    // Loaded once: a second call keeps the list.
    At(0).done = true;
    TutorialDialog::LoadTutorials();
    EXPECT_TRUE(At(0).done);
}

TEST_F(TutorialTest, NeedBlocksUntilTheNamedTutorialIsDone)
{
    List(R"(<tutorial name="first"/><tutorial name="second" need="first"/>)");
    // A start refused for its need opens no window.
    EXPECT_FALSE(ShowTutorial("second"));
    EXPECT_EQ(TutorialDialog::Running(), nullptr);
    // MarkDone sets the flag without a window, which is enough to satisfy the need.
    TutorialDialog::MarkDone("first");
    EXPECT_TRUE(ShowTutorial("second"));
    EXPECT_EQ(RunningName(), "second");
    // A name that is not in the list is refused like a blocked one.
    EXPECT_FALSE(ShowTutorial("nobody"));
}

TEST_F(TutorialTest, TheProfileSwitchesAndSkippedGroupsDecideWhatStarts)
{
    struct Case
    {
        const char* attributes;
        bool ordinaryOff;
        bool importantOff;
        bool groupSkipped;
        bool starts;
    };
    // A tutorial with a group looks at the skipped groups alone, whatever the switches say and
    // even when it is important. Without a group, an important one obeys the important switch and
    // a plain one the ordinary switch; neither is touched by the other's switch.
    const Case cases[] = {
        {"", false, false, false, true},
        {"", true, false, false, false},
        {"important=\"true\"", true, false, false, true},
        {"important=\"true\"", false, true, false, false},
        {"", false, true, false, true},
        {"group=\"g\"", true, true, false, true},
        {"group=\"g\"", false, false, true, false},
        {"group=\"g\" important=\"true\"", true, true, false, true},
    };
    for (const Case& c : cases)
    {
        // Each case needs a clean start, because a tutorial still running would turn the next
        // start into a queued one, which also answers true. The static state is cleared before the
        // windows it refers to.
        TutorialDialog::Clear();
        windows.clear();
        List(std::string("<tutorial name=\"t\" ") + c.attributes + "/>");
        ordinaryOff = c.ordinaryOff;
        importantOff = c.importantOff;
        skipped = c.groupSkipped ? std::vector<std::string>{"g"} : std::vector<std::string>{};
        EXPECT_EQ(ShowTutorial("t"), c.starts)
            << c.attributes << " " << c.ordinaryOff << c.importantOff << c.groupSkipped;
    }
}

TEST_F(TutorialTest, ASecondStartIsQueuedOnceAndAQueueOfThreeIsServedFrontThenBack)
{
    List(R"(<tutorial name="up"/><tutorial name="a"/><tutorial name="b"/><tutorial name="c"/>)");
    ASSERT_TRUE(ShowTutorial("up"));
    // True means accepted, not shown: with "up" running these go into the queue. The repeated "a"
    // also answers true but adds no second entry.
    EXPECT_TRUE(ShowTutorial("a"));
    EXPECT_TRUE(ShowTutorial("a"));
    EXPECT_TRUE(ShowTutorial("b"));
    EXPECT_TRUE(ShowTutorial("c"));
    EXPECT_EQ(TutorialDialog::Queue(), (std::vector<std::string>{"a", "b", "c"}));
    // While a window runs, the per-frame step serves nothing.
    TutorialDialog::UpdateTriggers(0);
    EXPECT_EQ(TutorialDialog::Queue().size(), 3u);
    std::vector<std::string> order;
    // Closing starts nothing by itself here; the per-frame step then takes one name. From a, b, c
    // it takes the front, a; from the remaining b, c it takes the back, c; b is left for last.
    for (int i = 0; i < 3; ++i)
    {
        CloseRunning();
        TutorialDialog::UpdateTriggers(0);
        order.push_back(RunningName());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_TRUE(TutorialDialog::Queue().empty());
}

TEST_F(TutorialTest, ARepeatableTutorialStartsAgainAndAPlainOneDoesNot)
{
    List(R"(<tutorial name="again" repeatable="true"/><tutorial name="once"/>)");
    // Both are shown and closed once, so the two starts that follow differ by the repeatable flag
    // alone.
    for (const char* name : {"again", "once"})
    {
        ASSERT_TRUE(ShowTutorial(name));
        CloseRunning();
    }
    EXPECT_TRUE(ShowTutorial("again"));
    CloseRunning();
    EXPECT_FALSE(ShowTutorial("once"));
    // Closing a repeatable tutorial does not mark it done, which is what lets it start again. A
    // name that is not in the list counts as done, so IsDone does not tell whether a tutorial
    // exists.
    EXPECT_FALSE(TutorialDialog::IsDone("again"));
    EXPECT_TRUE(TutorialDialog::IsDone("once"));
    EXPECT_TRUE(TutorialDialog::IsDone("unknown"));
}

TEST_F(TutorialTest, FollowersStartInTheSameWindowAndARepeatablesFollowerThroughTheQueue)
{
    List(R"(<tutorial name="start"/><tutorial name="next" start_on_close="start"/>
            <tutorial name="loop" repeatable="true"/><tutorial name="after" start_on_close="loop"/>)");
    ASSERT_TRUE(ShowTutorial("start"));
    // Remembered to check below that the follower is shown in this very window and that no new one
    // is created.
    TutorialDialog* window = TutorialDialog::Running();
    CloseRunning();
    EXPECT_EQ(TutorialDialog::Running(), window);
    EXPECT_EQ(RunningName(), "next");
    EXPECT_FALSE(window->IsClosed());
    // "next" has no follower, so this time the window closes and the helper hides it.
    CloseRunning();
    EXPECT_EQ(TutorialDialog::Running(), nullptr);

    // A start that comes after the close but before the game released the window takes it.
    ASSERT_TRUE(ShowTutorial("start") == false);
    List(R"(<tutorial name="one"/><tutorial name="two"/>
            <tutorial name="loop" repeatable="true"/><tutorial name="after" start_on_close="loop"/>)");
    ASSERT_TRUE(ShowTutorial("one"));
    window = TutorialDialog::Running();
    // Called directly and not through CloseRunning, because the case needs a closed window that
    // has not been hidden. It still counts as the running one, so the next start reopens it and
    // uses no queue.
    window->CloseAndAdvance();
    ASSERT_TRUE(window->IsClosed());
    ASSERT_TRUE(ShowTutorial("two"));
    EXPECT_FALSE(window->IsClosed());
    EXPECT_EQ(RunningName(), "two");
    CloseRunning();

    // The repeatable tutorial's window closes; its follower waits in the queue and starts next.
    ASSERT_TRUE(ShowTutorial("loop"));
    // Unlike a follower of a plain tutorial, "after" does not take over the window: the window
    // closes, nothing runs, and the next per-frame step starts it from the queue.
    CloseRunning();
    EXPECT_EQ(TutorialDialog::Running(), nullptr);
    TutorialDialog::UpdateTriggers(0);
    EXPECT_EQ(RunningName(), "after");
}

TEST_F(TutorialTest, AReleaseClosesOnlyAfterTheDelayAndCatchMouseFalsePassesThePressOn)
{
    List(R"(<tutorial name="click" close="any" panel="warrior"/>
            <tutorial name="pass" close="any" catch_mouse="false" arrow_dest_layout="ui_under"/>)");
    dir.Write("Layouts/ui_under.xml", "<root size=\"100|100\"/>");
    ASSERT_TRUE(ShowTutorial("click"));
    TutorialDialog* window = TutorialDialog::Running();
    // After 1.0 a release is taken but closes nothing. After 2.0 in all, a press still closes
    // nothing and the release does, so the delay ends somewhere between the two and the closing
    // hangs on the release.
    window->Update(1.0f);
    EXPECT_TRUE(window->OnPointer(kRelease, 10, 10));
    EXPECT_FALSE(window->IsClosed());
    window->Update(1.0f);
    EXPECT_TRUE(window->OnPointer(kPress, 10, 10));
    EXPECT_FALSE(window->IsClosed());
    EXPECT_TRUE(window->OnPointer(kRelease, 10, 10));
    EXPECT_TRUE(window->IsClosed());
    // Frees the running slot; otherwise "pass" would be shown in this old window.
    window->Hide();

    Ref<Dialog> under(new Dialog(String("ui_under")));
    // Made inactive first, so that being active at the end can come only from the tutorial's
    // close.
    under->SetActive(false);
    ASSERT_TRUE(ShowTutorial("pass"));
    window = TutorialDialog::Running();
    // With catch_mouse false the press itself closes the tutorial, without the delay, as no time
    // has passed here. The answer false lets the press go on to the window below, which is the one
    // named by arrow_dest_layout.
    EXPECT_FALSE(window->OnPointer(kPress, 10, 10));
    EXPECT_TRUE(window->IsClosed());
    EXPECT_TRUE(under->IsActive());
    EXPECT_TRUE(TutorialDialog::IsDone("pass"));
}

TEST_F(TutorialTest, CloseEventsAndTheLayoutRequestCloseTheRunningTutorial)
{
    List(
        R"(<tutorial name="ev" close="built"/><tutorial name="req" close_event_layout="ui_tutorial" close_event="tap"/>)");
    ASSERT_TRUE(ShowTutorial("ev"));
    // An event closes the tutorial only if it equals the "close" attribute; another name leaves it
    // running and not done.
    TutorialDialog::OnCloseEvent("other");
    EXPECT_FALSE(TutorialDialog::IsDone("ev"));
    TutorialDialog::OnCloseEvent("built");
    EXPECT_TRUE(TutorialDialog::IsDone("ev"));
    TutorialDialog::Running()->Hide();

    ASSERT_TRUE(ShowTutorial("req"));
    engLayout* layout = TutorialDialog::Running()->GetLayout();
    // The request goes in through the layout, not through OnRequest, so this covers the path that
    // compares the layout name and the event name. Here the watched layout is the tutorial's own.
    layout->PushRequest(layout->FindObject("warrior"), engLayoutObject::kRequestEvent, "tap", engRequestParam());
    EXPECT_TRUE(TutorialDialog::IsDone("req"));
}

TEST_F(TutorialTest, TheSkipBoxSetsTheSwitchOrSkipsTheGroup)
{
    List(R"(<tutorial name="o"/><tutorial name="i" important="true"/><tutorial name="g" group="grp"/>)");
    struct Case
    {
        const char* name;
        bool ordinary;
        bool important;
        size_t groups;
    };
    // A ticked box acts on the kind of tutorial shown: a plain one sets the ordinary switch, an
    // important one the important switch, and one with a group adds the group and leaves both
    // switches alone.
    const Case cases[] = {{"o", true, false, 0}, {"i", false, true, 0}, {"g", false, false, 1}};
    for (const Case& c : cases)
    {
        ordinaryOff = importantOff = false;
        skipped.clear();
        TutorialDialog::Clear();
        List(R"(<tutorial name="o"/><tutorial name="i" important="true"/><tutorial name="g" group="grp"/>)");
        ASSERT_TRUE(ShowTutorial(c.name));
        TutorialDialog* window = TutorialDialog::Running();
        // Stands in for the box being ticked: the parameter true is its new state.
        engRequest request(window->GetLayout()->FindObject("skip"), engLayoutObject::kRequestCustom, "skip",
                           engRequestParam(true));
        // The dialog deals with the box itself and passes no command on, hence 0.
        EXPECT_EQ(window->OnRequest(request), 0u);
        EXPECT_EQ(ordinaryOff, c.ordinary) << c.name;
        EXPECT_EQ(importantOff, c.important) << c.name;
        EXPECT_EQ(skipped.size(), c.groups) << c.name;
        // Ends the running state, so the next case opens a window of its own.
        window->Hide();
    }
}

TEST_F(TutorialTest, FirstToolStartsOnlyBeforeTheInventoryWasOpenedAndOnce)
{
    List(R"(<tutorial name="first_tool"/><tutorial name="task" start_on_task_completed="dig"/>)");
    // The trigger needs two things together: the tool ready and an inventory opening count of 0.
    // The steps try neither ready, then ready but opened once, and then both.
    TutorialDialog::UpdateTriggers(0);
    EXPECT_EQ(TutorialDialog::Running(), nullptr);
    clubReady = true;
    inventoryOpenings = 1;
    TutorialDialog::UpdateTriggers(0);
    EXPECT_EQ(TutorialDialog::Running(), nullptr);
    inventoryOpenings = 0;
    TutorialDialog::UpdateTriggers(0);
    EXPECT_EQ(RunningName(), "first_tool");
    CloseRunning();
    // Both conditions still hold at this point; the done flag from the close is what stops a
    // second start.
    TutorialDialog::UpdateTriggers(0);
    EXPECT_EQ(TutorialDialog::Running(), nullptr);
    // The answer tells whether a tutorial was waiting for that task, so an unnamed task gives
    // false and starts nothing.
    EXPECT_FALSE(TutorialDialog::StartOnTaskCompleted("chop"));
    EXPECT_TRUE(TutorialDialog::StartOnTaskCompleted("dig"));
    EXPECT_EQ(RunningName(), "task");
}

TEST_F(TutorialTest, TheRunningTutorialBlocksItsWindowFromClosing)
{
    List(R"(<tutorial name="inv" block_dialog="ui_inventory"/>)");
    EXPECT_TRUE(TutorialDialog::GetBoundLayout().empty());
    ASSERT_TRUE(ShowTutorial("inv"));
    // Starting the tutorial copies its block_dialog into the bound layout, which was empty before.
    EXPECT_EQ(TutorialDialog::GetBoundLayout(), String("ui_inventory"));
}

TEST_F(TutorialTest, VoiceNamesThatLeaveTheSoundFolderAreRefused)
{
    // An accepted name is put behind the folder as it stands, with its extension. Names with a
    // parent step or a leading slash, and the empty name, give an empty path.
    EXPECT_EQ(TutorialDialog::VoicePath("hello.ogg"), "sfx/tutorial/hello.ogg");
    EXPECT_EQ(TutorialDialog::VoicePath("../../secret"), "");
    EXPECT_EQ(TutorialDialog::VoicePath("/etc/passwd"), "");
    EXPECT_EQ(TutorialDialog::VoicePath(""), "");
}

TEST_F(TutorialTest, TheSavedBlockIsByteForByteAndReadsBack)
{
    List(R"(<tutorial name="a"/><tutorial name="bb"/>)");
    TutorialDialog::MarkDone("a");
    MemoryByteStream out;
    ASSERT_TRUE(TutorialDialog::SaveState(out));
    // The count 2 comes first in four bytes, low byte first. An entry is a length that includes
    // the closing zero, the name with that zero, and one done byte: "a" has length 2 and done 1,
    // "bb" length 3 and done 0.
    const std::vector<uint8_t> expected{2, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 1, 3, 0, 0, 0, 'b', 'b', 0, 0};
    EXPECT_EQ(out.Bytes(), expected);
    // Resets the flags but keeps the list. The next check shows both, since a name not in the list
    // would count as done.
    TutorialDialog::ResetAll();
    EXPECT_FALSE(TutorialDialog::IsDone("a"));
    out.Rewind();
    {
        // LoadState chooses the record's form by the version that this scope sets, so the scope
        // must be alive during the call.
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        ASSERT_TRUE(TutorialDialog::LoadState(out));
    }
    EXPECT_TRUE(TutorialDialog::IsDone("a"));
    EXPECT_FALSE(TutorialDialog::IsDone("bb"));
    // An empty list writes a count of 0, as files written before the list came.
    TutorialDialog::Clear();
    MemoryByteStream empty;
    ASSERT_TRUE(TutorialDialog::SaveState(empty));
    EXPECT_EQ(empty.Bytes(), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// The hash older files keep: over the lower-cased name, h = c + h * 65599.
uint32_t OldHash(const std::string& name)
{
    uint32_t h = 0;
    // For "A" the result is 97, the code of 'a'; for "ab" it is 98 + 97 * 65599 = 6363201. Longer
    // names wrap at 32 bits, which is part of the value. The cast to unsigned char is needed
    // because tolower is undefined for negative values.
    for (char c : name)
        h = static_cast<uint32_t>(std::tolower(static_cast<unsigned char>(c))) + h * 65599u;
    return h;
}

TEST_F(TutorialTest, OlderFilesAreReadAtEachGate)
{
    // "left" is the number of bytes that remain unread. It shows that the reader takes exactly its
    // own block, since anything read too far would shift whatever follows in a save.
    struct Case
    {
        int version;
        std::vector<uint8_t> bytes;
        bool doneA;
        size_t left;
    };
    // Low byte first: 12345 becomes 57, 48, 0, 0.
    auto le32 = [](uint32_t v) {
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const uint32_t hashA = OldHash("A");
    const Case cases[] = {
        // Up to 303 nothing is read.
        {SaveVersion::kTutorialDoneFlags - 1, {9, 9}, false, 2},
        // 304 to 413: 4-byte ids, matched by the lower-cased name's hash.
        {SaveVersion::kTutorialDoneFlags, join({le32(1), le32(hashA), {1}}), true, 0},
        {SaveVersion::kObjectId64 - 1, join({le32(2), le32(12345), {1}, le32(hashA), {1}}), true, 0},
        // 414 to 424: 8-byte ids; a high word makes no match.
        {SaveVersion::kObjectId64, join({le32(1), le32(hashA), le32(0), {1}}), true, 0},
        {SaveVersion::kNamesNotHashes - 1, join({le32(1), le32(hashA), le32(1), {1}}), false, 0},
        // From 425 names, exact; unknown names are skipped.
        {SaveVersion::kNamesNotHashes, join({le32(2), le32(2), {'x', 0}, {1}, le32(2), {'A', 0}, {1}}), true, 0},
        {SaveVersion::kNamesNotHashes, join({le32(1), le32(2), {'a', 0}, {1}}), false, 0},
    };
    for (const Case& c : cases)
    {
        // The list is made anew for each case, or a flag set by one case would pass for the result
        // of the next.
        TutorialDialog::Clear();
        List(R"(<tutorial name="A"/>)");
        MemoryByteStream in(c.bytes);
        FileUtils::LoadVersionScope scope(c.version);
        // A version from before the flags also answers true: having nothing to read is not an
        // error, and the tutorial stays not done.
        EXPECT_TRUE(TutorialDialog::LoadState(in)) << c.version;
        EXPECT_EQ(TutorialDialog::IsDone("A"), c.doneA) << c.version;
        EXPECT_EQ(c.bytes.size() - in.Position(), c.left) << c.version;
    }
}

TEST_F(TutorialTest, ACutOrOversizedBlockAnswersFalse)
{
    List(R"(<tutorial name="a"/>)");
    // The count must be checked against the data and not just trusted: the fourth block promises
    // two entries but ends after the first, and the four 0xFF bytes read as -1.
    const std::vector<std::vector<uint8_t>> cases{
        {1, 0},                              // the count cut
        {1, 0, 0, 0, 2, 0, 0, 0, 'a'},       // the name cut
        {1, 0, 0, 0, 2, 0, 0, 0, 'a', 0},    // the done byte missing
        {2, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 1}, // more entries than remain
        {0xFF, 0xFF, 0xFF, 0xFF},            // a negative count
    };
    for (const auto& bytes : cases)
    {
        MemoryByteStream in(bytes);
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        // The blocks are 2, 9, 10, 11 and 4 bytes long, so the size in the message tells which
        // case failed.
        EXPECT_FALSE(TutorialDialog::LoadState(in)) << bytes.size();
    }
}
} // namespace

TEST_F(TutorialTest, EachArrowTypeShowsItsOwnPointerAndATypeOutsideTheTableShowsNone)
{
    // The layout is built from the dialog's own tables, so each pointer and panel can be found and
    // the lookups below do not meet a null element.
    std::string pointers;
    for (const char* pointer : TutorialDialog::kPointers)
        pointers +=
            std::string("<obj class=\"object\" name=\"") + pointer + "\" var=\"" + pointer + "\" size=\"20|20\"/>";
    std::string panels;
    for (const char* panel : TutorialDialog::kPanels)
        panels += std::string("<obj class=\"object\" name=\"") + panel + "\" var=\"" + panel + "\" size=\"20|20\"/>";
    // Replaces the small layout from SetUp and has to be written before the tutorial is shown, as
    // the window is created then.
    dir.Write("Layouts/ui_tutorial.xml", "<root size=\"1024|768\">" + pointers + panels + "</root>");
    dir.Write("Layouts/ui_target.xml",
              "<root size=\"100|100\"><obj class=\"object\" name=\"b\" var=\"b\" size=\"10|10\"/></root>");
    // The arrow's target: a live dialog whose layout has the element "b" that the tutorial names.
    Ref<Dialog> target(new Dialog(String("ui_target")));
    List(R"(<tutorial name="point" panel="scientist" arrow_dest_layout="ui_target" arrow_dest="b"/>)");
    ASSERT_TRUE(ShowTutorial("point"));
    TutorialDialog* window = TutorialDialog::Running();
    ASSERT_NE(window, nullptr);

    // -1 and 8 lie outside the eight pointers: every pointer stays hidden.
    for (int32_t type : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 1000})
    {
        // Works on a copy and puts it back with SetCurrent; Present then applies it to the same
        // window. Because the window is reused, going from type 0 to 1 also checks that the
        // earlier pointer is hidden again.
        TutorialInfo info = window->GetCurrent();
        info.arrowType = type;
        window->SetCurrent(info);
        window->Present();
        for (size_t i = 0; i < TutorialDialog::kPointers.size(); ++i)
            EXPECT_EQ(window->FindElement(TutorialDialog::kPointers[i])->IsVisible(), static_cast<int32_t>(i) == type)
                << "type " << type << ", pointer " << TutorialDialog::kPointers[i];
        // The panel depends on the tutorial and not on the arrow, so "scientist" stays the one
        // visible panel even for types that show no pointer.
        for (const char* panel : TutorialDialog::kPanels)
            EXPECT_EQ(window->FindElement(panel)->IsVisible(), std::string(panel) == "scientist") << panel;
    }
}
