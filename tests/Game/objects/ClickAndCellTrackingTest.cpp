// Behaviours that tie objects to the player's clicks and to the grid: the click catcher with its
// listeners, the cell tracker's announcements, and the device-disabling circle.
#include "Source/Game/objects/BlockPositionTracker.h"
#include "Source/Game/objects/ClickCatcherBehaviour.h"
#include "Source/Game/objects/ClickListenerBehaviour.h"
#include "Source/Game/objects/DisableDefaultBlockDrawBehaviour.h"
#include "Source/Game/objects/DisableDevicesBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/world/World.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "tests/Game/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Fixture with a 16 by 12 world whose camera is shifted, so a screen point and its world point
// differ and a missing conversion would show. Components start only during m_manager->Update, so
// the tests update after adding objects and before checking them.
class ClickTest : public objtest::ObjectTest
{
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        m_world.Create(16, 12);
        // Screen (x, y) is world (x + 100, y + 50).
        m_world.SetCameraOffset(-100.0f, -50.0f);
        CurrentWorld = &m_world;
    }
    // An object whose rectangle spans the corners, with a listener.
    ClickListenerBehaviour* Listener(const vec2f& min, const vec2f& max)
    {
        auto* object = new GameObject(true, false);
        object->SetSizeFollowsTransform(false);
        object->GetSizeRect().SetMinMax(min, max);
        auto* listener = new ClickListenerBehaviour();
        object->AddComponent(listener);
        return listener;
    }
    // The catcher registers only listeners that start after it, so a test has to update the
    // manager between this call and the creation of its listeners.
    ClickCatcherBehaviour* Catcher()
    {
        auto* catcher = new ClickCatcherBehaviour();
        (new GameObject(true, false))->AddComponent(catcher);
        return catcher;
    }

    World m_world;
};

// Records which listener took a click.
class NamedListener : public ClickListenerBehaviour
{
public:
    // The base class does the hit test. The override only notes the name when the click was taken
    // and passes the answer on unchanged, so the catcher sees a plain listener.
    bool OnClick(const vec2f& point) override
    {
        const bool taken = ClickListenerBehaviour::OnClick(point);
        if (taken)
            takers.push_back(name);
        return taken;
    }
    std::string name;
    // Shared by the instances so that takers of different objects land in one list; being static
    // it outlives a test and has to be cleared before use.
    static inline std::vector<std::string> takers;
};
} // namespace

TEST_F(ClickTest, FirstStartedListenerTakesAClickOnItsRectangleBorderIncluded)
{
    ClickCatcherBehaviour* catcher = Catcher();
    m_manager->Update(0.01f);
    NamedListener::takers.clear();
    for (const char* name : {"first", "second"})
    {
        auto* object = new GameObject(true, false);
        object->SetSizeFollowsTransform(false);
        object->GetSizeRect().SetMinMax(vec2f(100.0f, 50.0f), vec2f(200.0f, 150.0f));
        auto* listener = new NamedListener();
        listener->name = name;
        object->AddComponent(listener);
    }
    m_manager->Update(0.01f);
    ASSERT_EQ(catcher->GetListenerCount(), 2u);

    struct Case
    {
        const char* what;
        vec2f screen;
        bool taken;
    };
    // With the camera offset, screen (50, 50) is world (150, 100), inside the rectangle from (100,
    // 50) to (200, 150). Screen x 100 becomes 200, exactly on the right border and still a hit;
    // 100.5 becomes 200.5 and misses.
    const Case cases[] = {
        {"inside", {50.0f, 50.0f}, true},        {"top-left corner", {0.0f, 0.0f}, true},
        {"right border", {100.0f, 20.0f}, true}, {"just outside", {100.5f, 20.0f}, false},
        {"far away", {-300.0f, 500.0f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        NamedListener::takers.clear();
        EXPECT_EQ(catcher->OnClick(c.screen.x, c.screen.y), c.taken);
        EXPECT_EQ(NamedListener::takers, c.taken ? std::vector<std::string>{"first"} : std::vector<std::string>{});
    }
}

TEST_F(ClickTest, ListenerBeforeTheCatcherNeverHearsAndADestroyedOneStopsHearing)
{
    ClickListenerBehaviour* early = Listener(vec2f(100.0f, 50.0f), vec2f(160.0f, 110.0f));
    m_manager->Update(0.01f);
    ClickCatcherBehaviour* catcher = Catcher();
    m_manager->Update(0.01f);
    EXPECT_EQ(catcher->GetListenerCount(), 0u);
    // Screen (10, 10) is world (110, 60), inside the early listener's rectangle, so the miss comes
    // from the missing registration and not from the position.
    EXPECT_FALSE(catcher->OnClick(10.0f, 10.0f)) << "the early listener is not registered";
    (void)early;

    ClickListenerBehaviour* late = Listener(vec2f(100.0f, 50.0f), vec2f(160.0f, 110.0f));
    ClickListenerBehaviour* other = Listener(vec2f(100.0f, 50.0f), vec2f(160.0f, 110.0f));
    m_manager->Update(0.01f);
    EXPECT_TRUE(catcher->OnClick(10.0f, 10.0f));
    GameObject::Destroy(late->GetOwner());
    m_manager->Update(0.01f);
    EXPECT_EQ(catcher->GetListenerCount(), 1u);
    // A listener whose object is deleted outright is dropped too, never called.
    delete other->GetOwner();
    // No update runs between the delete and this click, so the catcher has to cope with the dead
    // listener without help from the manager.
    EXPECT_FALSE(catcher->OnClick(10.0f, 10.0f));
    EXPECT_EQ(catcher->GetListenerCount(), 0u);
}

TEST_F(ClickTest, CellTrackerAnnouncesEachNewCellOnce)
{
    struct Case
    {
        const char* what;
        vec2f start;
        std::vector<vec2f> moves;
        std::vector<vec2i> announced;
    };
    // Cells are 60 units wide: x 20 is still in column 0 and x 70 is in column 1. In the second
    // case (130, 70) is cell (2, 1), x 150 stays in it and x 190 enters column 3, which makes two
    // announcements.
    const Case cases[] = {
        {"starts in cell (0, 0): silent until it moves", {10.0f, 10.0f}, {{20.0f, 20.0f}, {70.0f, 20.0f}}, {{1, 0}}},
        {"starts elsewhere: announced at once", {130.0f, 70.0f}, {{150.0f, 70.0f}, {190.0f, 70.0f}}, {{2, 1}, {3, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        struct Sink
        {
            void OnCell(vec2i cell) { cells.push_back(cell); }
            std::vector<vec2i> cells;
        } sink;
        // The address of sink is also the key by which the listener is removed below. The sink
        // lives for one pass of the loop, so the removal must come before the pass ends.
        AddGlobalEventListener("tracked_moved", {new Container<Sink, void(vec2i)>(&sink, &Sink::OnCell), &sink});
        auto* object = new GameObject(true, false);
        object->GetTransform()->SetPosition(c.start);
        auto* tracker =
            static_cast<BlockPositionTracker*>(GameBehaviourFactory::Instance()->Create("BlockPositionTracker"));
        tracker->SetConfigText("<c><event_message value=\"tracked_moved\"/></c>");
        int listened = 0;
        tracker->AddListener([&listened] { ++listened; });
        object->AddComponent(tracker);
        m_manager->Update(0.01f);
        for (const vec2f& to : c.moves)
        {
            object->GetTransform()->SetPosition(to);
            m_manager->Update(0.01f);
        }
        EXPECT_EQ(sink.cells, c.announced);
        EXPECT_EQ(listened, static_cast<int>(c.announced.size()));
        RemoveGlobalEventListeners(&sink);
        // The tracker holds a lambda that refers to listened, and it announces under the event
        // name the next case listens to, so it must be gone before the next pass.
        GameObject::Destroy(object);
        m_manager->Update(0.01f);
    }
}

TEST_F(ClickTest, DeviceCircleIncludesItsBoundaryAndFollowsTheObject)
{
    auto* object = new GameObject(true, false);
    object->GetTransform()->SetCell(5, 5);
    auto* zone =
        static_cast<DisableDevicesBehaviour*>(GameBehaviourFactory::Instance()->Create("DisableDevicesBehaviour"));
    zone->SetConfigText("<c><radius value=\"2\"/></c>");
    object->AddComponent(zone);
    m_manager->Update(0.01f);
    ASSERT_EQ(zone->GetRadius(), 2);

    struct Case
    {
        vec2i offset;
        bool covered;
    };
    // A cell is covered when dx * dx + dy * dy is at most the radius squared, here 4: (2, 0) gives
    // 4 and is in, (2, 1) gives 5 and is out.
    const Case cases[] = {{{0, 0}, true},  {{2, 0}, true},   {{0, -2}, true}, {{1, 1}, true},
                          {{2, 1}, false}, {{-3, 0}, false}, {{2, 2}, false}};
    for (const Case& c : cases)
    {
        const vec2i cell(5 + c.offset.x, 5 + c.offset.y);
        EXPECT_EQ(zone->Covers(cell), c.covered) << c.offset.x << "," << c.offset.y;
        EXPECT_EQ(DisableDevicesBehaviour::IsCellDisabled(cell), c.covered);
    }
    // No update follows the move, so the circle is measured from the object's current cell: from
    // (10, 5), cell (12, 5) is 2 away and (5, 5) is 5 away.
    object->GetTransform()->SetCell(10, 5);
    EXPECT_FALSE(DisableDevicesBehaviour::IsCellDisabled(vec2i(5, 5)));
    EXPECT_TRUE(DisableDevicesBehaviour::IsCellDisabled(vec2i(12, 5)));

    // Absent or unreadable radius: only the own cell.
    for (const char* config : {"<c/>", "<c><radius value=\"wide\"/></c>"})
    {
        auto* small = new DisableDevicesBehaviour();
        small->SetConfigText(config);
        object->AddComponent(small);
        m_manager->Update(0.01f);
        EXPECT_EQ(small->GetRadius(), 0) << config;
        // The first zone is still on the object and covers (11, 5), so the static check would be
        // true there; the new behaviour has to be asked directly.
        EXPECT_TRUE(small->Covers(vec2i(10, 5)));
        EXPECT_FALSE(small->Covers(vec2i(11, 5)));
    }
}
