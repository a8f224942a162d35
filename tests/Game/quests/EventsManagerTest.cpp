// The event log and its kinds: the kind table's lifetimes, replacement, the dropped events, ageing,
// grace and re-activation, clicks with the camera and each kind's action, and the column in a
// layout: its order, counters, hiding, sounds and pop-in pulses.
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/ImpsCountEvent.h"
#include "Source/Game/quests/NewHeroEvent.h"
#include "Source/Game/quests/NewQuestEvent.h"
#include "Source/Game/quests/NewTechEvent.h"
#include "core/Config.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "tests/Game/quests/QuestTestSupport.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace
{
// An event whose condition the test switches, with an equality rule by cell.
class TestEvent : public InfoEvent
{
public:
    // The event keeps the pointer, not the value, so the bool must outlive the event. With a flag,
    // validity ignores a click; without one it follows IsActive, as in the base.
    TestEvent(int32_t kind, const vec2i& cell, bool* valid = nullptr) : InfoEvent(kind, cell), m_valid(valid) {}
    bool IsValid() const override { return m_valid ? *m_valid : IsActive(); }
    bool Equals(const InfoEvent& other) const override { return other.GetCell() == GetCell(); }
    void OnClick() override { ++clicks; }
    std::string GetText() const override { return "title_" + std::to_string(GetKind()); }
    int clicks = 0;

private:
    bool* m_valid;
};

class EventsManagerTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Config* config = Config::Instance();
        // Config is a singleton shared with other tests, so its five values are kept here and put
        // back by the same index in TearDown. The four lifetimes differ from one another, so a
        // kind that took the wrong one of them would show.
        m_saved = {config->eventvalidtimebattle, config->eventvalidtimebuildhouse, config->eventvalidtimecrashhouse,
                   config->eventvalidtimehunger, config->eventrepeat};
        config->eventvalidtimebattle = 20.0f;
        config->eventvalidtimebuildhouse = 30.0f;
        config->eventvalidtimecrashhouse = 40.0f;
        config->eventvalidtimehunger = 50.0f;
        config->eventrepeat = 10.0f;
        // The constructor makes the new object the singleton, so TearDown ends it through
        // ReleaseInstance and log is only a borrowed pointer.
        log = new EventsManager(nullptr);
    }
    void TearDown() override
    {
        EventsManager::ReleaseInstance();
        // Both sources are static hooks that would outlive the test, so they are cleared and no
        // later test calls the lambdas set here.
        ImpsCountEvent::SetImpSource(nullptr);
        ImpsCountEvent::SetCentreSource(nullptr);
        Config* config = Config::Instance();
        config->eventvalidtimebattle = m_saved[0];
        config->eventvalidtimebuildhouse = m_saved[1];
        config->eventvalidtimecrashhouse = m_saved[2];
        config->eventvalidtimehunger = m_saved[3];
        config->eventrepeat = m_saved[4];
        WorldDataTest::TearDown();
    }
    // A layout with the column (120 high) and, per listed kind, an entry 50 high with its two texts.
    std::shared_ptr<engLayout> Column(const std::vector<const char*>& kinds, bool withColumn = true)
    {
        std::string xml = R"(<root size="400|400">)";
        if (withColumn)
            xml += R"(<obj class="group" name="events" var="events" center="0|0" size="60|120"/>)";
        for (const char* kind : kinds)
        {
            // An entry and its two texts are named after the kind, the texts with _count and
            // _title added. The entry starts with visible="0", so one that is seen later was shown
            // by the log.
            const std::string name = kind;
            xml += R"(<obj class="group" name=")" + name + R"(" var=")" + name +
                   R"(" center="5|0" size="60|50" visible="0"><obj class="group" name=")" + name + R"(_count" var=")" +
                   name + R"(_count" size="20|20"/><obj class="group" name=")" + name + R"(_title" var=")" + name +
                   R"(_title" size="40|20"/></obj>)";
        }
        xml += "</root>";
        dir.Write("Layouts/events_column.xml", xml);
        auto layout = std::make_shared<engLayout>(std::string("events_column"));
        // Looks for the first kind, or for the column if no kind is given, and prints the XML, so
        // that a layout that failed to load is not taken for a fault of the log.
        EXPECT_NE(layout->FindObject(kinds.empty() ? "events" : kinds[0]), nullptr) << xml;
        return layout;
    }

    // Stands in for the game: it records scrolls, sounds, diary pages, shops and tech trees, and
    // its flags blockBuilt and cameraAnimating set what the log is told.
    questtest::RecordingQuestsHost host;
    EventsManager* log = nullptr;

private:
    std::array<float, 5> m_saved{};
};

TEST_F(EventsManagerTest, EachKindTakesItsLifetimeFromTheTable)
{
    struct Case
    {
        int32_t kind;
        const char* name;
        float lifetime;
    };
    // The 20, 40 and 50 are the values put into the config by SetUp. A lifetime of -1 means that
    // the event does not age out. The kinds 45 and -1 have no name here and get 30.
    const Case cases[] = {
        {0, "battle", 20.0f},         {1, "build_house", 30.0f}, {2, "crash_house", 40.0f}, {5, "low_healt", 50.0f},
        {7, "task_new", -1.0f},       {14, "siege", 5.0f},       {24, "imps", -1.0f},       {26, "low_energy", 50.0f},
        {44, "event_tornado", 30.0f}, {45, nullptr, 30.0f},      {-1, nullptr, 30.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(InfoEvent(c.kind, vec2i(0, 0)).GetLifetime(), c.lifetime) << c.kind;
        if (c.name)
        {
            EXPECT_STREQ(InfoEvent::Kind(c.kind)->name, c.name);
            EXPECT_EQ(EventsManager::KindByName(c.name), c.kind);
        }
    }
    EXPECT_EQ(EventsManager::KindByName("TASK_NEW"), 7);
    EXPECT_EQ(EventsManager::KindByName("nothing"), 0);
    EXPECT_EQ(NewHeroEvent::KindByName(String("event_hero_frog")), 36);
    InfoEvent plain(3, vec2i(1, 2));
    EXPECT_TRUE(plain.IsValid() && plain.IsActive());
    EXPECT_FALSE(plain.Equals(plain)) << "the base never replaces";
    EXPECT_FLOAT_EQ(plain.GetGrace(), 3.0f);
    EXPECT_EQ(plain.GetWeight(), 1);
    EXPECT_EQ(plain.GetPriority(), 0);
}

TEST_F(EventsManagerTest, AnEqualEventOfTheSameKindReplacesTheListedOne)
{
    log->AddEvent(new TestEvent(0, vec2i(1, 1)));
    log->AddEvent(new TestEvent(0, vec2i(2, 2)));
    log->AddEvent(new TestEvent(9, vec2i(1, 1)));
    // The list holds (1, 1), (2, 2) and the entry of kind 9. The new event takes out the first and
    // goes to the end, which leaves (2, 2) at index 0 and itself at index 2. The Ref keeps it at
    // hand for the pointer comparison.
    Ref<InfoEvent> newer(new TestEvent(0, vec2i(1, 1)));
    log->AddEvent(newer.Get());
    ASSERT_EQ(log->GetEvents().size(), 3u) << "same kind and equal: replaced; another kind stays";
    EXPECT_EQ(log->GetEvents()[2].Get(), newer.Get()) << "the newer is appended";
    EXPECT_EQ(log->GetEvents()[0]->GetCell(), vec2i(2, 2));
    log->AddEvent(new InfoEvent(11, vec2i(1, 1)));
    log->AddEvent(new InfoEvent(11, vec2i(1, 1)));
    EXPECT_EQ(log->GetEvents().size(), 5u) << "a plain event equals none";

    // Two tasks activated in a row leave one task_new entry.
    log->AddEvent(new NewQuestEvent());
    log->AddEvent(new NewQuestEvent());
    log->UpdateList(0.0f);
    EXPECT_EQ(log->GetCounter(7), 1);
}

TEST_F(EventsManagerTest, ADisabledLogAndEarlyBuildNoticesDropTheirEvents)
{
    log->AddEvent(nullptr);
    log->SetEnabled(false);
    log->AddEvent(new InfoEvent(0, vec2i(1, 1)));
    EXPECT_TRUE(log->GetEvents().empty());
    // Events refused while the log was off are not kept for later: once it is on again, the list
    // holds just what is added from here.
    log->SetEnabled(true);
    host.blockBuilt = false;
    log->AddEvent(new InfoEvent(1, vec2i(1, 1)));
    log->AddEvent(new InfoEvent(2, vec2i(1, 1)));
    ASSERT_EQ(log->GetEvents().size(), 1u) << "no block built since the start: build_house is dropped";
    host.blockBuilt = true;
    log->AddEvent(new InfoEvent(1, vec2i(1, 1)));
    EXPECT_EQ(log->GetEvents().size(), 2u);
}

TEST_F(EventsManagerTest, EventsAgeOutAndLeaveAfterTheirGraceTime)
{
    bool holds = true;
    log->AddEvent(new TestEvent(14, vec2i(1, 1)));        // siege: 5 s
    log->AddEvent(new TestEvent(7, vec2i(2, 2), &holds)); // task_new: no lifetime
    // 4.0 + 0.9 = 4.9 stays under the 5 s; the next 0.2 makes 5.1, and the update of zero seconds
    // after it gives the log one more pass to take the entry out.
    log->UpdateList(4.0f);
    log->UpdateList(0.9f);
    EXPECT_EQ(log->GetEvents().size(), 2u);
    log->UpdateList(0.2f);
    log->UpdateList(0.0f);
    ASSERT_EQ(log->GetEvents().size(), 1u) << "the siege's age reached its lifetime";
    holds = false;
    // Here validity and not age ends the entry: 2.9 s lie within the 3 s of grace, and 0.2 more
    // make 3.1.
    log->UpdateList(2.9f);
    EXPECT_EQ(log->GetEvents().size(), 1u) << "the grace time runs";
    log->UpdateList(0.2f);
    EXPECT_TRUE(log->GetEvents().empty()) << "3 s after its condition stopped holding";
}

TEST_F(EventsManagerTest, AClickedEntryMovesTheCameraRunsItsActionAndComesBackAfterTheRepeatTime)
{
    Ref<TestEvent> far(new TestEvent(13, vec2i(4, 5)));
    Ref<TestEvent> placeless(new TestEvent(13, vec2i(0, 0)));
    log->AddEvent(far.Get());
    log->AddEvent(placeless.Get());
    EXPECT_FALSE(log->OpenNewest(20)) << "no event of the kind";
    ASSERT_TRUE(log->OpenNewest(13));
    EXPECT_EQ(placeless->clicks, 1) << "the newest of the kind";
    EXPECT_TRUE(host.scrolls.empty()) << "the cell (0, 0) runs the action without moving the camera";
    EXPECT_FALSE(placeless->IsActive());
    // The search goes from the newest back and passes over inactive entries: placeless was added
    // last but is inactive now, so far is next. With cells of 16, its cell (4, 5) becomes the
    // scroll target (64, 80).
    ASSERT_TRUE(log->OpenNewest(13));
    EXPECT_EQ(far->clicks, 1) << "the newest active one";
    ASSERT_EQ(host.scrolls.size(), 1u);
    EXPECT_EQ(host.scrolls[0], vec2f(64.0f, 80.0f)) << "the cell times the cell size";
    EXPECT_EQ(host.workerDrops, 1);
    EXPECT_FALSE(log->OpenNewest(13)) << "both inactive";
    host.cameraAnimating = true;

    // An inactive event is invalid (the base's rule), so it runs out its grace before it could
    // come back; one whose condition holds comes back after "eventrepeat".
    bool holds = true;
    Ref<TestEvent> kept(new TestEvent(9, vec2i(3, 3), &holds));
    log->AddEvent(kept.Get());
    log->UpdateList(1.0f);
    ASSERT_TRUE(log->OpenNewest(9));
    EXPECT_EQ(host.scrolls.size(), 1u) << "no scroll while a camera animation runs";
    log->UpdateList(0.0f);
    EXPECT_EQ(log->GetCounter(9), 0) << "an inactive event is not counted";
    // These 10 s complete the repeat time, yet the event is still inactive after this update and
    // only the following one wakes it. Its flag holds throughout, so no grace time runs against
    // it.
    log->UpdateList(10.0f);
    EXPECT_FALSE(kept->IsActive());
    log->UpdateList(0.0f);
    EXPECT_TRUE(kept->IsActive()) << "back once the repeat time passed";
    EXPECT_EQ(log->GetCounter(9), 1);
    EXPECT_EQ(log->GetEvents().size(), 1u) << "the clicked plain events ran out their grace";

    engRequest request;
    log->OnClick(request);
    EXPECT_EQ(kept->clicks, 1) << "a request without a sender";
}

TEST_F(EventsManagerTest, EachKindsClickDoesItsOwnAction)
{
    Ref<NewQuestEvent> quest(new NewQuestEvent());
    log->AddEvent(quest.Get());
    ASSERT_TRUE(log->OpenNewest(7));
    EXPECT_EQ(host.diaryPages, std::vector<int32_t>{0});
    EXPECT_FLOAT_EQ(host.diaryDelay, 0.1f);
    EXPECT_FALSE(quest->IsValid());
    // With no lifetime to end it, the clicked entry is invalid and runs through its grace: still
    // listed at 2.9 s, gone at 3.1.
    log->UpdateList(2.9f);
    EXPECT_EQ(log->GetEvents().size(), 1u);
    log->UpdateList(0.2f);
    EXPECT_TRUE(log->GetEvents().empty()) << "the task_new entry leaves 3 s after the click";

    Ref<NewCreatureEvent> creature(new NewCreatureEvent(vec2i(0, 0), 1));
    log->AddEvent(creature.Get());
    ASSERT_TRUE(log->OpenNewest(15));
    EXPECT_EQ(host.diaryPages, (std::vector<int32_t>{0, 1}));
    log->UpdateList(0.0f);
    EXPECT_TRUE(log->GetEvents().empty()) << "an entry with a lifetime leaves at the next update";

    for (const int32_t kind : {34, 36, 43})
        log->AddEvent(new NewHeroEvent(kind, vec2i(0, 0)));
    log->AddEvent(new InfoEvent(9, vec2i(1, 1)));
    ASSERT_TRUE(log->OpenNewest(36));
    // The kinds 34, 36 and 43 go at once, without an update, though only 36 was clicked; kind 9 is
    // there to show that other kinds stay.
    ASSERT_EQ(log->GetEvents().size(), 1u) << "every hero kind leaves";
    EXPECT_EQ(log->GetEvents()[0]->GetKind(), 9);
    EXPECT_EQ(host.shops, 1);

    log->AddEvent(new NewTechEvent());
    ASSERT_TRUE(log->OpenNewest(21));
    EXPECT_EQ(host.techTrees, 1);
}

TEST_F(EventsManagerTest, TheImpsEntryCountsTheImpsAndStepsFromImpToImp)
{
    // Static because the lambda below captures nothing and must still return this list; cleared
    // because it would keep its contents if the test ran again in the same process.
    static std::vector<vec2f> s_imps;
    s_imps.clear();
    ImpsCountEvent::SetImpSource([] { return s_imps; });
    ImpsCountEvent::SetCentreSource([] { return vec2f(500.0f, 500.0f); });
    Ref<ImpsCountEvent> imps(new ImpsCountEvent());
    log->AddEvent(imps.Get());
    log->AddEvent(new InfoEvent(9, vec2i(1, 1)));
    log->UpdateList(0.0f);
    EXPECT_EQ(log->GetCounter(24), 0) << "no imp lives";
    imps->OnClick();
    EXPECT_TRUE(host.scrolls.empty());
    s_imps = {{100.0f, 100.0f}, {480.0f, 520.0f}, {900.0f, 900.0f}};
    log->UpdateList(0.0f);
    // One event gives a counter of 3, so the number shown is not the number of events of the kind.
    // Kind 9 is the newer entry, but priority goes before age in the display order.
    EXPECT_EQ(log->GetCounter(24), 3);
    EXPECT_EQ(log->GetDisplayOrder(), (std::vector<int32_t>{24, 9})) << "priority 1 first";
    imps->OnClick();
    // From (500, 500) the imps are about 566, 28 and 566 away, so index 1 is chosen. The next
    // click steps on to 2 with the centre unchanged, and the one after it wraps to 0.
    EXPECT_EQ(imps->GetFocusIndex(), 1) << "far from every imp: the one nearest the centre";
    imps->OnClick();
    EXPECT_EQ(imps->GetFocusIndex(), 2);
    ImpsCountEvent::SetCentreSource([] { return vec2f(900.0f, 900.0f); });
    imps->OnClick();
    EXPECT_EQ(imps->GetFocusIndex(), 0) << "past the last imp, back to the first";
    ASSERT_EQ(host.scrolls.size(), 3u);
    EXPECT_EQ(host.scrolls[2], vec2f(100.0f, 100.0f));
}

TEST_F(EventsManagerTest, TheColumnListsOneEntryPerKindWithItsCounterTitleSoundAndPulses)
{
    std::shared_ptr<engLayout> layout = Column({"battle", "task_new", "hungry", "imps"});
    new EventsManager(layout);
    // The new manager has taken the place of the one made in SetUp, so log must be fetched again
    // before it is used.
    log = EventsManager::Instance();
    for (int i = 0; i < 3; ++i)
        log->AddEvent(new InfoEvent(0, vec2i(i + 1, 1)));
    log->AddEvent(new NewQuestEvent());
    log->UpdateList(0.0f);
    EXPECT_EQ(log->GetDisplayOrder(), (std::vector<int32_t>{7, 0})) << "newest first";
    EXPECT_EQ(log->GetCounter(0), 3);
    engLayoutObject* battle = layout->FindObject("battle");
    engLayoutObject* task = layout->FindObject("task_new");
    ASSERT_TRUE(battle && task);
    EXPECT_TRUE(battle->IsVisible() && task->IsVisible());
    EXPECT_TRUE(layout->FindObject("events")->IsVisible());
    // The column is 120 high around 0, so its top is at -60; half of an entry 50 high gives -60 +
    // 25 = -35, and the next entry lies 50 further, at 15.
    EXPECT_FLOAT_EQ(task->GetPosition().y, -35.0f) << "from the column's top";
    EXPECT_FLOAT_EQ(battle->GetPosition().y, 15.0f);
    EXPECT_FLOAT_EQ(battle->GetPosition().x, 5.0f) << "x stays";
    EXPECT_EQ(host.sounds, (std::vector<std::string>{"new_quest", "enemy_attack"}));
    log->UpdateList(0.0f);
    EXPECT_EQ(host.sounds.size(), 2u) << "a shown kind plays its sound once";
    // A third kind does not fit into the 120-high column: the oldest is hidden until space frees.
    log->AddEvent(new InfoEvent(3, vec2i(1, 1)));
    // Three entries need 150 and the column has 120, so two fit. The hidden kind keeps its events
    // and its place in the display order.
    log->UpdateList(0.0f);
    EXPECT_EQ(log->GetDisplayOrder(), (std::vector<int32_t>{3, 7, 0}));
    EXPECT_TRUE(layout->FindObject("hungry")->IsVisible());
    EXPECT_FALSE(battle->IsVisible());
    EXPECT_EQ(host.sounds.size(), 2u) << "hungry plays no sound";
    log->RemoveKind(3);
    // RemoveKind takes out the events, and the update then brings the layout in line with the
    // list, so the checks come after it. Battle moves into the freed space.
    log->UpdateList(0.0f);
    EXPECT_FALSE(layout->FindObject("hungry")->IsVisible()) << "a kind without events is hidden";
    EXPECT_TRUE(battle->IsVisible());
    EXPECT_EQ(host.sounds.back(), "enemy_attack") << "shown again, it sounds again";
    log->RemoveKind(7);
    log->RemoveKind(0);
    log->UpdateList(0.0f);
    EXPECT_FALSE(layout->FindObject("events")->IsVisible()) << "an empty log hides the column";
}

TEST_F(EventsManagerTest, AMissingColumnCounts450HighAndMissingEntriesAreSkipped)
{
    std::shared_ptr<engLayout> layout = Column({"battle"}, false);
    new EventsManager(layout);
    log = EventsManager::Instance();
    log->AddEvent(new InfoEvent(0, vec2i(1, 1)));
    log->AddEvent(new InfoEvent(9, vec2i(1, 1)));
    log->UpdateList(0.0f);
    // With 450 as the height the top lies at -225, and half an entry further down is -225 + 25 =
    // -200.
    EXPECT_FLOAT_EQ(layout->FindObject("battle")->GetPosition().y, -200.0f);
    EXPECT_EQ(log->GetCounter(9), 1) << "counted without an entry";
}
} // namespace
