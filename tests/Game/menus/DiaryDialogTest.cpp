// The diary: the fallback to the notes (at spread 6 on a biome level), paging at its limits with
// the page sound, the page numbers, the bestiary switch that stays checked, a spread chosen
// outside the lists, the press outside the book; the tasks tab (newest unfinished first, measured
// onto the pages, progress, awards, the short thousands form, the "new" mark); the bestiary tab
// (the catalogue matched to the profile, the opening at the newest kind, danger levels, an
// unreadable catalogue).
#include "Source/Game/menus/DiaryDialog.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/menus/TutorialDialog.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/quests/Beastiary.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/NewQuestEvent.h"
#include "Source/Game/quests/QuestInstance.h"
#include "Source/Game/quests/QuestRequire.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/Profile.h"
#include "framework/engXml.h"
#include "framework/layout/engLayoutButton.h"
#include "tests/Game/menus/MenuTestSupport.h"

#include <string>
#include <vector>

namespace
{
// The session the diary sees in these tests: one player alone, no peers, every other flag off.
// Only "biome" can change, and a test sets it before opening the dialog. The fixture hands over a
// plain pointer to its own member, so the pointer has to be taken back before the fixture goes.
struct LevelSource : GameSession::ISource
{
    int32_t GetNetworkMode() const override { return GameSession::kNetworkAlone; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return biome; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
    bool biome = false;
};

// A requirement with a fixed progress.
class CountRequire : public QuestRequire
{
public:
    // Progress and requirement are fixed here for good: Load reads nothing and OnEvent reports no
    // change, so no event fired while a task is set up can alter the "3/10" a test expects.
    CountRequire(int32_t progress, int32_t required) : QuestRequire(1), m_done(progress), m_needed(required) {}
    void Load(const TiXmlElement*) override {}
    bool OnEvent(QuestEventCode, const engRequestParam&) override { return false; }
    bool SaveState(IByteStream&) const override { return true; }
    bool LoadState(IByteStream&) override { return true; }
    int32_t GetProgress() const override { return m_done; }
    int32_t GetRequired() const override { return m_needed; }

private:
    int32_t m_done;
    int32_t m_needed;
};

// A task slot of the given height, with its children.
std::string TaskSlot(int n, int height)
{
    // Only the outer group takes the height. The children have fixed sizes, so a test steers the
    // page layout through the slot alone. The names "ico" and "c" repeat inside "a1" and "a2", so
    // a lookup for an award's icon has to start from its own group and not from the slot.
    return "<obj class=\"group\" name=\"task" + std::to_string(n) + "\" var=\"task" + std::to_string(n) +
           "\" center=\"0|0\" size=\"200|" + std::to_string(height) + R"(">
        <obj class="image" name="ico" var="ico" size="50|50"/>
        <obj class="text" name="name" var="name" size="100|20" string="0"/>
        <obj class="text" name="desc" var="desc" size="100|20" expand="5" string="0"/>
        <obj class="image" name="new" var="new" size="10|10"/>
        <obj class="text" name="count" var="count" size="50|20" string="0"/>
        <obj class="group" name="awards" var="awards" size="100|20">
            <obj class="text" name="exp" var="exp" size="50|20" string="0"/>
            <obj class="group" name="a1" var="a1" size="20|20"><obj class="image" name="ico" var="ico" size="20|20"/>
                <obj class="text" name="c" var="c" size="20|20" string="0"/></obj>
            <obj class="group" name="a2" var="a2" size="20|20"><obj class="image" name="ico" var="ico" size="20|20"/>
                <obj class="text" name="c" var="c" size="20|20" string="0"/></obj>
        </obj></obj>)";
}

std::string BeastSlot(int n)
{
    // The four images of "hostility" carry names but no "var", and the tests reach them by index.
    // Their order therefore matters: child 0 stands for level 0 and child 3 for level 3.
    return "<obj class=\"group\" name=\"beast" + std::to_string(n) + "\" var=\"beast" + std::to_string(n) +
           R"(" size="200|300">
        <obj class="image" name="preview" var="preview" size="50|50"/>
        <obj class="text" name="name" var="name" size="100|20" string="0"/>
        <obj class="text" name="desc" var="desc" size="100|20" string="0"/>
        <obj class="group" name="hostility" var="hostility" size="40|10">
            <obj class="image" name="h0" size="10|10"/><obj class="image" name="h1" size="10|10"/>
            <obj class="image" name="h2" size="10|10"/><obj class="image" name="h3" size="10|10"/></obj></obj>)";
}

class DiaryDialogTest : public menutest::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // The user folder is moved into the test's own directory before a profile is made, so
        // discovered kinds and seen tasks do not reach a real profile or leak in from one.
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir / "user/");
        // The singletons are dropped at the start as well as at the end, so a test begins without
        // tasks, notices or kinds left by whatever ran before it.
        Profile::ReleaseInstance();
        EventsManager::ReleaseInstance();
        QuestsManager::ReleaseInstance();
        Beastiary::GetTexts().clear();
        GameSession::SetSource(&level);
        // The default book. Eight note spreads are needed for the biome test, since spread 6 must
        // exist. The fourth task slot is taller than the others, so a fourth task does not fit
        // beside the third.
        WriteLayout({120, 120, 120, 220}, 8);
    }
    void TearDown() override
    {
        // The dialog is let go first, while the managers and the session source it works with
        // still exist. Only then are they released, and the base fixture comes down last.
        diary = nullptr;
        // The source is a member of this fixture, so the session must not keep its address past
        // the test.
        GameSession::SetSource(nullptr);
        Profile::ReleaseInstance();
        EventsManager::ReleaseInstance();
        QuestsManager::ReleaseInstance();
        Messager::ReleaseInstance();
        // InstanceIfExists is used because most tests here never play a sound, and Instance would
        // create the object only to destroy it. Live sounds are cleared before the instance is
        // released.
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sounds->Clear();
        Sounds::ReleaseInstance();
        Beastiary::GetTexts().clear();
        MenuTest::TearDown();
    }
    // The book with four task slots of the heights, "page_size" 300 high and the notes spreads.
    void WriteLayout(const std::vector<int>& slotHeights, int noteSpreads, bool pageSize = true)
    {
        // Task slots are named from 1 ("task1" for the first height), while the note spreads below
        // are named from 0, which matches GetPage directly.
        std::string tasks;
        for (size_t k = 0; k < slotHeights.size(); ++k)
            tasks += TaskSlot(static_cast<int>(k + 1), slotHeights[k]);
        std::string notes;
        for (int s = 0; s < noteSpreads; ++s)
            notes += "<obj class=\"group\" name=\"spread" + std::to_string(s) + "\" var=\"spread" + std::to_string(s) +
                     "\" size=\"10|10\"/>";
        // "hittest" is centred at 512|384 and measures 800 by 600, so the book covers x from 112
        // to 912 and y from 84 to 684. The presses at 1000|760 and 20|20 in the pointer test rely
        // on lying outside that area. With pageSize false the "page_size" object is left out
        // altogether, which is how a test reaches the fixed count of tasks a spread.
        Layout("mess_diary",
               R"(<obj class="image" name="hittest" var="hittest" center="512|384" size="800|600">
            <obj class="checkbox" name="sw_task" var="sw_task" size="20|20" checkable="1"/>
            <obj class="checkbox" name="sw_beastiary" var="sw_beastiary" size="20|20" checkable="1"/>
            <obj class="checkbox" name="sw_notes" var="sw_notes" size="20|20" checkable="1"/>
            <obj class="group" name="tab_tasks" var="tab_tasks" size="800|600">)" +
                   std::string(
                       pageSize
                           ? R"(<obj class="object" name="page_size" var="page_size" center="0|0" size="200|300"/>)"
                           : "") +
                   tasks + R"(</obj>
            <obj class="group" name="tab_beastiary" var="tab_beastiary" size="800|600">)" +
                   BeastSlot(1) + BeastSlot(2) + R"(</obj>
            <obj class="group" name="tab_notes" var="tab_notes" size="800|600">)" +
                   notes + R"(</obj>
            <obj class="group" name="tab_notes_single" var="tab_notes_single" size="10|10"/>
            <obj class="button" name="prev" var="prev" size="20|20"/><obj class="button" name="next" var="next" size="20|20"/>
            <obj class="text" name="pageh1" var="pageh1" size="50|20" string="0"/>
            <obj class="text" name="pageh2" var="pageh2" size="50|20" string="0"/>
            <obj class="group" name="pages" var="pages" size="100|20">
                <obj class="button" name="p0" var="p0" size="10|10" checkable="1"/>
                <obj class="button" name="p1" var="p1" size="10|10" checkable="1"/>
                <obj class="button" name="p2" var="p2" size="10|10" checkable="1"/></obj>
        </obj>)");
    }
    DiaryDialog& Open(DiaryDialog::DiaryPage tab)
    {
        // The new dialog replaces the one held before, so a reference returned by an earlier Open
        // is dead after the next call. The layout, the tasks, the catalogue and the profile are
        // prepared before this call, because the tests check the tab and the spread as soon as it
        // returns.
        diary = new DiaryDialog(tab);
        diary->Show();
        return *diary;
    }
    QuestInstance* Task(const std::string& title, bool finished = false)
    {
        // The task is activated first and marked finished afterwards, so a finished task has gone
        // through the same steps as an open one. The manager owns the instance. The returned
        // pointer is good only until QuestsManager is released.
        QuestInstance* task = QuestsManager::Instance()->AddInstance(title);
        task->SetPrepareAwards(false);
        task->SetTexts(title, title + " desc");
        task->RebuildTexts();
        QuestsManager::Instance()->ActivateTask(task);
        task->SetFinished(finished);
        return task;
    }
    bool Visible(const char* name) const
    {
        engLayoutObject* element = diary->FindElement(name);
        // A name that is not in the layout counts as hidden. An EXPECT_FALSE on a misspelt name
        // would therefore pass, so names here need care.
        return element && element->IsVisible();
    }
    bool Checked(const char* name) const
    {
        auto* box = dynamic_cast<engLayoutButton*>(diary->FindElement(name));
        // An element that is missing or is not a button reads as unchecked, with the same caution
        // for EXPECT_FALSE.
        return box && box->IsChecked();
    }
    std::u16string SlotText(const char* slot, const char* child) const
    {
        // The search starts inside the slot because every slot has children of the same names. The
        // slot itself must exist, as it is not checked for null. A child that is not a text gives
        // "?", which cannot be confused with the empty string that some tests expect.
        auto* text = dynamic_cast<engLayoutText*>(diary->FindElement(slot)->FindByVar(child));
        return text ? text->GetArgument(1) : u"?";
    }
    uint32_t Turn(const char* name)
    {
        engLayoutObject* button = diary->FindElement(name);
        // The click goes straight to OnRequest instead of through the layout's queue, so the page
        // has turned when this returns and the handler's result can be checked. It also works on a
        // hidden button, which is how the limits are tried.
        return diary->OnRequest(
            engRequest(button, engLayoutObject::kRequestEvent, name, engRequestParam::FromText("click")));
    }
    void Switch(const char* name, bool on = true)
    {
        engLayoutObject* box = diary->FindElement(name);
        // This sends only the request of a changed switch and leaves the box itself alone. What
        // Checked reports afterwards is thus the diary's doing and not this helper's.
        diary->OnRequest(engRequest(box, engLayoutObject::kRequestCustom, name, engRequestParam(on)));
    }
    void Catalogue(const std::string& inner)
    {
        // Until this is called the test directory holds no catalogue from this fixture, and the
        // unreadable catalogue test depends on that. A second call replaces the first file.
        dir.Write("data/beastiary.xml", "<beastiary>" + inner + "</beastiary>");
    }

    // The session holds this object's address from SetUp to TearDown, so a test can change "biome"
    // between two dialogs without setting the source again.
    LevelSource level;
    Ref<DiaryDialog> diary;
};
} // namespace

TEST_F(DiaryDialogTest, WithoutTasksTheNotesShowAtTheFirstSpreadOrAtSpreadSixOnABiomeLevel)
{
    // Both runs ask for the tasks tab with no task in the manager, so both have to fall back. The
    // level kind alone decides the spread.
    for (const bool biome : {false, true})
    {
        SCOPED_TRACE(biome);
        level.biome = biome;
        DiaryDialog& d = Open(DiaryDialog::kTasks);
        EXPECT_EQ(d.GetMode(), DiaryDialog::kNotes);
        EXPECT_EQ(d.GetPage(), biome ? 6 : 0);
        // The switch of a tab with nothing to show is hidden, not just unchecked, so the player
        // cannot go back to an empty tab.
        EXPECT_FALSE(Visible("sw_task"));
        EXPECT_TRUE(Checked("sw_notes"));
        EXPECT_FALSE(Checked("sw_task"));
        EXPECT_TRUE(Visible("tab_notes"));
        EXPECT_FALSE(Visible("tab_tasks"));
        EXPECT_FALSE(Visible("tab_notes_single"));
        // A notes spread has two printed pages, so spread s carries the numbers 2s + 1 and 2s + 2.
        // For spread 6 that is 13 and 14, and the eight spreads give a total of 8 x 2 = 16.
        EXPECT_EQ(d.GetPageCount(), 8);
        EXPECT_TRUE(d.FindElement(biome ? "spread6" : "spread0")->IsVisible());
        EXPECT_FALSE(d.FindElement(biome ? "spread0" : "spread6")->IsVisible());
        // Pages 13 and 14 of 16 on a biome level.
        EXPECT_EQ(menutest::MenuTest::Argument(d, "pageh1", 1), biome ? u"13" : u"1");
        EXPECT_EQ(menutest::MenuTest::Argument(d, "pageh2", 1), biome ? u"14" : u"2");
        EXPECT_EQ(menutest::MenuTest::Argument(d, "pageh2", 2), u"16");
    }
}

TEST_F(DiaryDialogTest, PagingStopsAtBothEndsAndHidesItsButtonsThere)
{
    // Three spreads put the last one at index 2, so two turns reach the end. The layout has to be
    // rewritten before the dialog is opened.
    WriteLayout({120, 120, 120, 220}, 3);
    engXml sounds;
    ASSERT_TRUE(sounds.Parse(R"(<sounds><sound name="page_turn" file="sounds/page.wav"/></sounds>)"));
    Sounds::Instance()->LoadCatalogueFrom(sounds.GetRoot());
    // The two turns below follow each other with no time between them. The quiet time is set to
    // zero so that each can leave its own sound, as the count of 2 requires.
    Sounds::Instance()->SetQuietTime(0.0f);
    // Counts the instances still alive and not the calls made. It works as a running total because
    // this test never advances the sounds, so none of them runs out between two checks.
    const auto turns = [] {
        size_t n = 0;
        for (const Ref<SoundInstance>& sound : Sounds::Instance()->GetLive())
            n += sound->GetSound() && sound->GetSound()->name == HashString("page_turn") ? 1 : 0;
        return n;
    };
    DiaryDialog& d = Open(DiaryDialog::kNotes);
    EXPECT_FALSE(Visible("prev"));
    EXPECT_TRUE(Visible("next"));
    // A click at spread 0 is sent although the button is hidden. The limit has to hold in the
    // handler too: the page stays and no sound is started.
    Turn("prev");
    EXPECT_EQ(d.GetPage(), 0);
    EXPECT_EQ(turns(), 0u);
    Turn("next");
    Turn("next");
    EXPECT_EQ(d.GetPage(), 2);
    EXPECT_EQ(turns(), 2u);
    EXPECT_TRUE(Visible("prev"));
    EXPECT_FALSE(Visible("next"));
    // At the last spread the handler returns 0, leaves the page at 2 and adds no third sound.
    EXPECT_EQ(Turn("next"), 0u);
    EXPECT_EQ(d.GetPage(), 2);
    EXPECT_EQ(turns(), 2u) << "no sound at the last spread";
    EXPECT_TRUE(d.FindElement("spread2")->IsVisible());
    // A request of another element turns nothing.
    Turn("pageh1");
    EXPECT_EQ(d.GetPage(), 2);
}

TEST_F(DiaryDialogTest, PageNumbersCountAgainstTheTabsPagesAndHideTheMissingRightPage)
{
    // Five kinds at one kind a page make three spreads. The printed total is 5, the number of
    // kinds, and not 6, the number of page places.
    Catalogue(R"(<beast creature="a"/><beast creature="b"/><beast creature="c"/><beast creature="d"/>
        <beast creature="e"/>)");
    for (const char* name : {"a", "b", "c", "d", "e"})
        Profile::Instance()->AddBestiaryName(name);
    DiaryDialog& d = Open(DiaryDialog::kBestiary);
    // The order runs from the last spread back to the first on purpose. The right page number is
    // hidden at spread 2, where it would be 6 of 5, and has to come back at spread 1, where the
    // pages are 3 and 4.
    const struct
    {
        int32_t page;
        const char16_t* left;
        bool right;
    } cases[] = {{2, u"5", false}, {1, u"3", true}, {0, u"1", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.page);
        d.SetPage(c.page);
        // The page is set directly and not by a click, so the numbers and slots are brought up to
        // date by hand before they are read.
        d.Refresh();
        EXPECT_EQ(menutest::MenuTest::Argument(d, "pageh1", 1), c.left);
        EXPECT_EQ(menutest::MenuTest::Argument(d, "pageh1", 2), u"5");
        EXPECT_EQ(Visible("pageh2"), c.right);
        if (c.right)
        {
            EXPECT_EQ(menutest::MenuTest::Argument(d, "pageh2", 2), u"5");
        }
    }
}

TEST_F(DiaryDialogTest, TheBestiarySwitchStaysCheckedAndAPagesChildChoosesASpread)
{
    // A kind needs both halves to appear: its name among the profile's discoveries and an entry in
    // the catalogue. With either missing, the bestiary would be empty and the switch below would
    // have nothing to show.
    Profile::Instance()->AddBestiaryName("wolf");
    Catalogue(R"(<beast creature="wolf" file="gfx/wolf" hostility="danger"/>)");
    DiaryDialog& d = Open(DiaryDialog::kNotes);
    // Pending requests as the unchecked switches would leave them.
    d.GetLayout()->PushRequest(d.FindElement("sw_task"), engLayoutObject::kRequestCustom, "sw_task",
                               engRequestParam(false));
    // Both requests wait in the layout's queue while the bestiary switch below goes straight to
    // the handler. They are thus handled after the tab has changed, which is the order that could
    // send the diary back to another tab.
    d.GetLayout()->PushRequest(d.FindElement("sw_notes"), engLayoutObject::kRequestCustom, "sw_notes",
                               engRequestParam(false));
    Switch("sw_beastiary");
    EXPECT_EQ(d.GetMode(), DiaryDialog::kBestiary);
    EXPECT_TRUE(Checked("sw_beastiary"));
    EXPECT_FALSE(Checked("sw_task"));
    EXPECT_FALSE(Checked("sw_notes"));
    // An update of no length delivers the two waiting requests. Each carries false, and a switch
    // turned off must not be taken as choosing its tab.
    d.Update(0.0f);
    EXPECT_EQ(d.GetMode(), DiaryDialog::kBestiary) << "no bounce to another tab";
    EXPECT_TRUE(Visible("tab_beastiary"));

    // The child at index 0 of "pages" chooses spread -1: empty pages.
    Switch("p0");
    // The spread is the child's index less one, so index 0 gives -1. The value is kept as it is
    // and not pulled into the range, so the display has to cope with a spread that holds no
    // entries.
    EXPECT_EQ(d.GetPage(), -1);
    EXPECT_FALSE(Visible("beast1"));
    EXPECT_FALSE(Visible("beast2"));
    Switch("p1");
    // Index 1 gives spread 0, where the only kind stands on the left page again. This shows that
    // the empty spread did no lasting harm.
    EXPECT_EQ(d.GetPage(), 0);
    EXPECT_TRUE(Visible("beast1"));
}

TEST_F(DiaryDialogTest, APressOutsideTheBookClosesItAndFallsThroughOnTheHudsButton)
{
    DiaryDialog& d = Open(DiaryDialog::kNotes);
    // "hit_p" is centred at 20|20 and 40 wide, so it covers 0 to 40 on both axes, well away from
    // the book's left edge at 112.
    Layout("ui_game", R"(<obj class="object" name="hit_p" var="hit_p" center="20|20" size="40|40"/>)");
    Ref<Dialog> hud(new Dialog(String("ui_game")));
    // The layout is updated once so that its elements have their places before the hit test. The
    // assertion after it checks the setup itself: if the HUD were not hit at 20|20, the last press
    // would try the wrong case.
    hud->GetLayout()->Update(0.0f);
    ASSERT_TRUE(hud->GetLayout()->HitTestObject("hit_p", vec2i(20, 20)));
    // Inside the book: the base handles it and the diary stays.
    d.OnPointer(engLayoutObject::kLeftDown, 512, 384);
    EXPECT_FALSE(d.IsClosed());
    // Outside, away from the HUD: closed and taken.
    EXPECT_TRUE(d.OnPointer(engLayoutObject::kLeftDown, 1000, 760));
    EXPECT_TRUE(d.IsClosed());
    // Outside, on the HUD's "hit_p": closed, and left for the HUD.
    Ref<DiaryDialog> again(new DiaryDialog(DiaryDialog::kNotes));
    // A second diary is needed because the first one is already closed by the press before.
    again->Show();
    EXPECT_FALSE(again->OnPointer(engLayoutObject::kLeftDown, 20, 20));
    EXPECT_TRUE(again->IsClosed());
    // Hiding marks the tab tutorials done.
    TutorialDialog::ReadTutorials(R"(<tutorials><tutorial name="beastiary"/><tutorial name="beastiary_open"/>
        <tutorial name="notes_open"/></tutorials>)");
    for (const char* tutorial : {"beastiary", "beastiary_open", "notes_open"})
        ASSERT_FALSE(TutorialDialog::IsDone(tutorial)) << tutorial;
    // The tutorials are read in after the dialogs were opened and are checked as not done just
    // before this call, so it is Hide that marks them.
    again->Hide();
    for (const char* tutorial : {"beastiary", "beastiary_open", "notes_open"})
        EXPECT_TRUE(TutorialDialog::IsDone(tutorial)) << tutorial;
    // The tutorial list is static and would outlive this test, so it is emptied here.
    TutorialDialog::Clear();
}

TEST_F(DiaryDialogTest, TasksShowNewestUnfinishedFirstWithProgressAwardsAndTheNewMarkOnce)
{
    // Five tasks are added in this order, and the finished "two" and "three" drop out. What
    // remains, newest first, is "five", "four", "one", which become slots 1, 2 and 3.
    QuestInstance* oldest = Task("one");
    Task("two", true);
    Task("three", true);
    QuestInstance* fourth = Task("four");
    // A requirement of 3 out of 10 prints "3/10". The newest task gets 0 out of 1, for which the
    // count text stays empty instead of reading "0/1".
    fourth->AddRequirement(Ref<QuestRequire>(new CountRequire(3, 10)));
    fourth->GetAward().SetExperience(1500);
    QuestInstance* newest = Task("five");
    newest->AddRequirement(Ref<QuestRequire>(new CountRequire(0, 1)));
    newest->GetAward().SetExperience(999);
    oldest->GetAward().SetExperience(2000);
    const size_t questNotices = EventsManager::Instance()->GetEvents().size();
    // Activating the tasks must have left at least one notice. Otherwise the check for an empty
    // log after opening would prove nothing.
    ASSERT_GE(questNotices, 1u);

    DiaryDialog& d = Open(DiaryDialog::kTasks);
    ASSERT_EQ(d.GetTasks().size(), 3u);
    // The inner numbers are slot indices and not task numbers. Slots 0 and 1 belong to the left
    // page, 2 and 3 to the right one.
    EXPECT_EQ(d.GetTaskSpreads(), (std::vector<std::vector<int32_t>>{{0, 1, 2}}));
    EXPECT_EQ(d.GetPage(), 0);
    EXPECT_EQ(d.GetTasks()[0].Get(), newest);
    EXPECT_EQ(d.GetTasks()[2].Get(), oldest);
    EXPECT_TRUE(Checked("sw_task"));
    EXPECT_EQ(EventsManager::Instance()->GetEvents().size(), 0u) << "the new-quest notice is taken off the log";
    // Slots 1 and 2 fit the left page (100 + 100 < 300); the third task starts the right page.
    EXPECT_EQ(SlotText("task1", "name"), u"five");
    EXPECT_EQ(SlotText("task1", "count"), u"");
    EXPECT_EQ(SlotText("task1", "exp"), u"999");
    EXPECT_EQ(SlotText("task2", "name"), u"four");
    EXPECT_EQ(SlotText("task2", "count"), u"3/10");
    EXPECT_EQ(SlotText("task2", "exp"), u"1.5k");
    EXPECT_EQ(SlotText("task3", "exp"), u"2k");
    EXPECT_TRUE(d.FindElement("task1")->FindByVar("new")->IsVisible());
    // Without award items both places are hidden.
    EXPECT_FALSE(d.FindElement("task1")->FindByVar("a1")->IsVisible());
    // One icon for each listed task; the finished ones have none.
    EXPECT_EQ(d.GetIcons().size(), 3u);
    // Showing the task is enough to mark it as seen, while its "new" mark stays up for this
    // opening. The second opening below reads the stored flag and finds the mark gone.
    EXPECT_TRUE(newest->IsSeen());

    // Shown once: no "new" mark the next time.
    diary = nullptr;
    Open(DiaryDialog::kTasks);
    EXPECT_FALSE(diary->FindElement("task1")->FindByVar("new")->IsVisible());
}

TEST_F(DiaryDialogTest, TasksAreMeasuredOntoThePagesAndTheFirstOfAPageIsAlwaysPlaced)
{
    const struct
    {
        std::vector<int> heights;
        size_t tasks;
        // One list for each spread, holding the slots that its tasks take in order. A skipped
        // index is a place that was passed over: in {0, 2, 3} the tall first slot fills the left
        // page, so slot 1 stays unused and the second task moves to the right page.
        std::vector<std::vector<int32_t>> spreads;
        int32_t pageTotal;
    } cases[] = {
        // 100 + 100 fits the page of 300; 100 + 200 does not: the fourth task starts a spread.
        {{120, 120, 120, 220}, 4, {{0, 1, 2}, {0}}, 3},
        // A slot taller than the page still takes the first place of its page.
        {{420, 120, 120, 120}, 3, {{0, 2, 3}}, 2},
        // Two tasks: the right page stays empty.
        {{120, 120, 120, 120}, 2, {{0, 1}}, 1},
        {{120, 120, 120, 120}, 5, {{0, 1, 2, 3}, {0}}, 3},
    };
    // The page total counts pages up to the last one in use. Spreads {0, 1, 2} and {0} give 2 + 1
    // = 3, since the last right page is empty, and {0, 1} alone gives 1. In the first case 100 +
    // 200 equals the page's 300 and still does not fit, so a sum has to stay below the page
    // height.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tasks);
        WriteLayout(c.heights, 2);
        // The tasks of the case before are dropped so that the count starts from zero. The layout
        // was rewritten just above, and both have to happen before Open measures the slots.
        QuestsManager::ReleaseInstance();
        for (size_t t = 0; t < c.tasks; ++t)
            Task("t" + std::to_string(t));
        DiaryDialog& d = Open(DiaryDialog::kTasks);
        EXPECT_EQ(d.GetTaskSpreads(), c.spreads);
        EXPECT_EQ(d.GetPageCount(), static_cast<int32_t>(c.spreads.size()));
        EXPECT_EQ(d.GetPageTotal(), c.pageTotal);
        size_t shown = 0;
        // Walks through every spread and adds up the visible slots: the first case shows 3 and
        // then 1, which makes 4. A task left out, or a slot still visible from the spread before,
        // would change the sum.
        for (int32_t p = 0; p < d.GetPageCount(); ++p)
        {
            d.SetPage(p);
            d.ShowTasksPage();
            for (const char* slot : {"task1", "task2", "task3", "task4"})
                shown += Visible(slot) ? 1 : 0;
        }
        EXPECT_EQ(shown, c.tasks) << "every task on exactly one page";
    }
    // Without "page_size": four tasks a spread.
    WriteLayout({120, 120, 120, 120}, 2, false);
    QuestsManager::ReleaseInstance();
    for (int t = 0; t < 5; ++t)
        Task("t" + std::to_string(t));
    // With nothing to measure against, five tasks divide as 4 + 1 and make two spreads.
    EXPECT_EQ(Open(DiaryDialog::kTasks).GetPageCount(), 2);
}

TEST_F(DiaryDialogTest, TheShortThousandsForm)
{
    // Values below 1000 stay as they are. Above that there is at most one decimal, and it is
    // dropped when it is zero: 2000 becomes "2k" and not "2.0k". 12345 is 12.345 thousand and
    // shows as "12.3k".
    const std::pair<int32_t, const char*> cases[] = {
        {999, "999"}, {1000, "1k"}, {1500, "1.5k"}, {2000, "2k"}, {12345, "12.3k"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(DiaryDialog::ShortThousands(value), text) << value;
}

TEST_F(DiaryDialogTest, TheBestiaryShowsTheDiscoveredKindsOfTheCatalogueAndOpensAtTheNewest)
{
    // The columns are found by their heading, here "en". The row with the kind's own name gives
    // the title, and the row with "_desc" added gives the description. The troll has no row on
    // purpose.
    Beastiary::ReadTexts("key;comment;en\nwolf;n;Wolf\nwolf_desc;d;Grey.\nyeti;n;Yeti\n", "en", "table.csv");
    // Each line tries one rule. "Wolf" matches the profile's "wolf" despite the capital, and the
    // second wolf is ignored. The element called "other" still counts because it comes after the
    // first "beast", whereas the "note" before it does not.
    Catalogue(R"(<note creature="bear" file="gfx/bear"/>
        <beast creature="Wolf" file="gfx/wolf" hostility="danger"/>
        <beast creature="toad" file="gfx/toad" hostility="harmless"/>
        <beast creature="wolf" file="gfx/second_wolf" hostility="harmless"/>
        <other creature="yeti" file="gfx/yeti" hostility="scary"/>
        <beast creature="troll" file="gfx/troll" hostility="verydanger"/>
        <beast creature="bear" file="gfx/bear" hostility="nodanger"/>)");
    // The order of discovery matters, as the last name added is the newest. "bear" ends up at
    // index 3 of the four entries, and 3 / 2 = 1 is the spread the dialog opens at.
    for (const char* name : {"wolf", "ghost", "yeti", "troll", "bear"})
        Profile::Instance()->AddBestiaryName(name);
    DiaryDialog& d = Open(DiaryDialog::kBestiary);
    // The ghost has no entry and the toad was not discovered; "bear" before the first "beast" is
    // not an entry, its later one is.
    ASSERT_EQ(d.GetBestiary().size(), 4u);
    EXPECT_EQ(d.GetBestiary()[0].file, "gfx/wolf") << "the first of two entries";
    EXPECT_EQ(d.GetBestiary()[0].title, "Wolf");
    EXPECT_EQ(d.GetBestiary()[0].description, "Grey.");
    // Index 3 is the bear, and its "nodanger" stands for level 1. This also shows that the later
    // entry was used, since the earlier note has no hostility.
    EXPECT_EQ(d.GetBestiary()[3].hostility, 1);
    EXPECT_EQ(d.GetPageCount(), 2);
    EXPECT_EQ(d.GetPageTotal(), 4);
    // Opened from the notice: the spread of the newest kind.
    EXPECT_EQ(d.GetPage(), 1);
    EXPECT_FALSE(Visible("next"));
    // Spread 1 starts with entry 2, the troll. It has no row in the text table, so its name is
    // empty and the entry is still shown.
    EXPECT_EQ(SlotText("beast1", "name"), u"");
    engLayoutObject* levels = d.FindElement("beast1")->FindByVar("hostility");
    // The troll is "verydanger", level 3. Only the image of the level itself is lit, so child 2
    // stays hidden and the images do not add up like a bar.
    EXPECT_TRUE(levels->GetChild(3)->IsVisible());
    EXPECT_FALSE(levels->GetChild(2)->IsVisible());

    // Level 2 is both "danger" and the answer for anything unknown, including an empty text. The
    // comparison minds capitals, unlike the match of the creature names, so "Harmless" gives 2 and
    // not 0.
    const std::pair<const char*, int32_t> levelsByText[] = {
        {"harmless", 0}, {"nodanger", 1}, {"danger", 2}, {"verydanger", 3}, {"scary", 2}, {"", 2}, {"Harmless", 2}};
    for (const auto& [text, level] : levelsByText)
        EXPECT_EQ(DiaryDialog::HostilityLevel(text), level) << text;
}

TEST_F(DiaryDialogTest, ThreeKindsMakeTwoSpreadsAndTheLastHidesTheRightPage)
{
    Catalogue(R"(<beast creature="a"/><beast creature="b"/><beast creature="c"/>)");
    for (const char* name : {"a", "b", "c"})
        Profile::Instance()->AddBestiaryName(name);
    DiaryDialog& d = Open(DiaryDialog::kNotes);
    Switch("sw_beastiary");
    // Reached by its switch the tab starts at spread 0, while a dialog opened directly on the
    // bestiary goes to the newest kind, which would be spread 1 here.
    EXPECT_EQ(d.GetPage(), 0);
    Turn("next");
    EXPECT_EQ(d.GetPage(), 1);
    EXPECT_TRUE(Visible("beast1"));
    EXPECT_FALSE(Visible("beast2"));
    // Three kinds fill pages 1 and 2 of the first spread and page 3 of the second. A right page
    // would be number 4 of 3, so both its slot and its number are hidden.
    EXPECT_EQ(menutest::MenuTest::Argument(d, "pageh1", 1), u"3");
    EXPECT_FALSE(Visible("pageh2"));
}

TEST_F(DiaryDialogTest, AnUnreadableCatalogueShowsTheErrorLineAndFallsBackToTheNotes)
{
    Messager::Instance();
    // A discovered kind is present, so an empty profile cannot be the cause of the fallback. No
    // catalogue is written before the dialog opens, and the missing file is reported in the same
    // words as a corrupt one.
    Profile::Instance()->AddBestiaryName("wolf");
    DiaryDialog& d = Open(DiaryDialog::kBestiary);
    EXPECT_EQ(d.GetMode(), DiaryDialog::kNotes);
    EXPECT_FALSE(Visible("sw_beastiary"));
    ASSERT_FALSE(Messager::GetLines().empty());
    // The whole line is compared, including the backslash in the path, although the tests write
    // the same file with a forward slash.
    EXPECT_EQ(std::string(Messager::GetLines().back().text.c_str()), "Error loading xml: data\\beastiary.xml corrupt.");

    // A catalogue without a discovered kind falls back without a line.
    Messager::Clear();
    Catalogue(R"(<beast creature="toad"/>)");
    diary = nullptr;
    Open(DiaryDialog::kBestiary);
    EXPECT_EQ(diary->GetMode(), DiaryDialog::kNotes);
    EXPECT_TRUE(Messager::GetLines().empty());
}
