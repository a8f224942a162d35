// The object manager: the order of a frame's passes, fixed-step counts, removal and deletion,
// execution order of objects, finds, the quadtree, pointer events and the manager's lifetime.
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/ai/TransformToParentAI.h"
#include "Source/Game/objects/TransformToParent.h"
#include "Source/Game/world/World.h"
#include "core/IMouseHandler.h"
#include "tests/Game/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace objtest;

namespace
{
// Drives a manager frame by frame with chosen times and reads the outcome from a journal of text
// entries. Objects register with the manager as they are constructed, so the tests just create
// them. Update runs the passes, the recording objects and behaviours write entries such as
// "g.Awake", and TakeJournal hands these over and leaves the journal empty. Update(0.0f) is a full
// frame without a fixed step, which keeps FixedUpdate entries out of the expected lists.
class GameObjectManagerTest : public ObjectTest
{
protected:
    static int Count(const std::vector<std::string>& journal, const std::string& entry)
    {
        // Compares whole entries, so "g.Update" counts neither "g.LateUpdate" nor "p.Update". This
        // suits checks where the number of calls matters and their order does not.
        return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
    }
};

// Makes a new object the first time it is updated.
class Maker : public RecordingBehaviour
{
public:
    Maker() : RecordingBehaviour("maker") {}
    void Update(float dt) override
    {
        RecordingBehaviour::Update(dt);
        // Without this check a further object would be made on each later frame. The new object
        // registers itself while the manager is still inside its update pass, which is the
        // situation the test needs.
        if (!made)
            made = new RecordingObject("made");
    }
    // Null until the first update. The manager owns the object, so nothing is deleted here.
    RecordingObject* made = nullptr;
};

// Destroys its own object the first time it is updated.
class SelfDestroyer : public RecordingBehaviour
{
public:
    SelfDestroyer() : RecordingBehaviour("self") {}
    void Update(float dt) override
    {
        RecordingBehaviour::Update(dt);
        // Destroy only marks the owner and its children, so the behaviour may call it from inside
        // its own update; the object goes at the next frame.
        GameObject::Destroy(GetOwner());
    }
};

// A pointer handler with a fixed answer. Returning true takes the event and ends its way through
// the handlers; returning false lets it go on to the next one.
class Handler : public RecordingBehaviour, public IMouseHandler
{
public:
    Handler(std::string name, bool takes) : RecordingBehaviour(std::move(name)), m_takes(takes) {}
    bool OnMouse(int32_t kind, const vec2i& position) override
    {
        // Only the kind and the x coordinate are recorded: kind 4 at (7, 8) gives "early1.OnMouse
        // 4 7".
        g_journal.push_back(m_name + ".OnMouse " + std::to_string(kind) + " " + std::to_string(position.x));
        return m_takes;
    }
    bool m_takes;
};
} // namespace

TEST_F(GameObjectManagerTest, FirstFrameRunsThePassesInOrder)
{
    auto* object = new RecordingObject("g");
    object->AddComponent(new RecordingBehaviour("b"));
    // One sixtieth of a second is exactly one fixed step, so each pass shows up once in the
    // journal.
    m_manager->Update(1.0f / 60.0f);
    // Each pass finishes before the next begins, and within a pass the object's own hook comes
    // before those of its behaviours.
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"g.Awake", "g.Instantiate", "b.Awake", "g.OnEnable", "b.OnEnable", "g.Start",
                                        "b.Start", "g.FixedUpdate", "b.FixedUpdate", "g.Update", "b.Update",
                                        "g.LateUpdate", "b.LateUpdate"}));
    m_manager->Render();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"b.Render"}));
}

TEST_F(GameObjectManagerTest, FixedStepsFollowTheTotalTime)
{
    struct Case
    {
        std::vector<float> frames;
        // Expected number of fixed steps in each frame, index for index with the frame times.
        std::vector<int> steps;
    };
    // The steps run so far are the total time times 60, rounded up. With frames of 0.01 s the
    // totals are 0.6, 1.2, 1.8 and 2.4 steps, so 1, 2, 2 and 3 have run, and the frames themselves
    // add 1, 1, 0 and 1.
    const Case cases[] = {
        {{0.05f}, {3}},
        {{0.5f}, {30}},
        {{0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f}, {1, 1, 0, 1, 0, 1, 1, 0, 1, 0}},
        {{0.0f, 0.0f}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        // Each case needs clocks that start at zero, or time left from the case before would shift
        // its steps. Deleting the manager also deletes the previous "g"; the entries this leaves
        // do not disturb a count of FixedUpdate.
        delete m_manager;
        m_manager = new GameObjectManager();
        new RecordingObject("g");
        std::vector<int> steps;
        for (float dt : c.frames)
        {
            m_manager->Update(dt);
            // Taking the journal in each frame makes the count that frame's own and not a running
            // total.
            steps.push_back(Count(TakeJournal(), "g.FixedUpdate"));
            // The fixed clock runs ahead of the total time by at most one step.
            EXPECT_GE(m_manager->GetFixedClock(), m_manager->GetTotalTime());
            // The bound is strict: when the total lands on a step, as 0.05 s does on the third, a
            // fourth must not run early.
            EXPECT_LT(m_manager->GetFixedClock() - m_manager->GetTotalTime(), 1.0f / 60.0f);
        }
        EXPECT_EQ(steps, c.steps);
    }
}

TEST_F(GameObjectManagerTest, StepsOfTheLastSecondAreCounted)
{
    new RecordingObject("g");
    // A hundred frames make two seconds, so a count that was not started again each second would
    // read about 120.
    for (int frame = 0; frame < 100; ++frame)
        m_manager->Update(0.02f);
    // The manager's clock counts whole milliseconds: 50 frames of 20 ms make its second, during
    // which 60 steps ran.
    EXPECT_EQ(m_manager->GetStepsLastSecond(), 60);
}

TEST_F(GameObjectManagerTest, ObjectMadeDuringUpdateWaitsForTheNextFrame)
{
    auto* holder = new GameObject(true, false);
    auto* maker = new Maker();
    holder->AddComponent(maker);
    // This frame is long enough for six fixed steps, but they run before the update pass, when the
    // new object does not exist yet.
    m_manager->Update(0.1f);
    ASSERT_NE(maker->made, nullptr);
    // Registration is immediate: the object is already in the list although none of its hooks has
    // run.
    EXPECT_NE(std::find(m_manager->GetObjects().begin(), m_manager->GetObjects().end(), maker->made),
              m_manager->GetObjects().end());
    std::vector<std::string> journal = TakeJournal();
    EXPECT_EQ(Count(journal, "made.Awake") + Count(journal, "made.Start") + Count(journal, "made.FixedUpdate") +
                  Count(journal, "made.Update"),
              0);
    // No time passes, yet the object is awoken, started and updated within this one frame.
    m_manager->Update(0.0f);
    journal = TakeJournal();
    EXPECT_EQ(Count(journal, "made.Awake"), 1);
    EXPECT_EQ(Count(journal, "made.Start"), 1);
    EXPECT_EQ(Count(journal, "made.Update"), 1);
}

TEST_F(GameObjectManagerTest, InactiveObjectWaitsUntilActivated)
{
    auto* object = new RecordingObject("g");
    object->SetActive(false);
    // SetActive runs the enable and disable hooks at once, so their entries are dropped here to
    // leave only what the frame itself causes.
    TakeJournal();
    m_manager->Update(0.1f);
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_FALSE(object->IsAwoken());
    object->SetActive(true);
    TakeJournal();
    m_manager->Update(0.0f);
    const std::vector<std::string> journal = TakeJournal();
    // Activating did not awake the object; the manager does that in the frame after it.
    EXPECT_EQ(Count(journal, "g.Awake"), 1);
    EXPECT_EQ(Count(journal, "g.Start"), 1);
    EXPECT_TRUE(object->IsStarted());
}

TEST_F(GameObjectManagerTest, DestroyedObjectIsRemovedAndDeletedNextFrame)
{
    auto* parent = new RecordingObject("p");
    auto* child = new RecordingObject("c");
    // The child has no destroyer of its own; it is marked because its parent is.
    child->GetTransform()->SetParent(parent->GetTransform());
    parent->AddComponent(new SelfDestroyer());
    auto* kept = new RecordingObject("kept");
    // An externally owned object is removed from the manager like the others but not deleted, so
    // the test has to delete it.
    kept->SetExternallyOwned(true);
    m_manager->Update(0.0f);
    GameObject::Destroy(kept);
    EXPECT_TRUE(parent->IsDestroyed() && child->IsDestroyed());
    TakeJournal();

    // These become false when their objects are deleted, so they can be checked afterwards where
    // the raw pointers can't.
    SafeRef<GameObject> parentRef(parent), childRef(child);
    m_manager->Update(0.0f);
    const std::vector<std::string> journal = TakeJournal();
    EXPECT_EQ(Count(journal, "self.OnDestroy"), 1);
    EXPECT_EQ(Count(journal, "p.~"), 1);
    EXPECT_EQ(Count(journal, "c.~"), 1);
    EXPECT_EQ(Count(journal, "kept.OnDestroy"), 1);
    EXPECT_EQ(Count(journal, "kept.~"), 0);
    // Removal comes before the update pass, so a marked object gets no further update.
    EXPECT_EQ(Count(journal, "p.Update") + Count(journal, "kept.Update"), 0);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(m_manager->GetObjects().empty());
    EXPECT_EQ(m_manager->FindObjectOfType<SelfDestroyer>(), nullptr);
    EXPECT_TRUE(kept->IsRemoved());
    delete kept;
    // OnDestroy already ran when the manager removed the object, and the destructor must not run
    // it a second time.
    EXPECT_EQ(Count(TakeJournal(), "kept.OnDestroy"), 0);
}

TEST_F(GameObjectManagerTest, ObjectsRunInExecutionOrder)
{
    // The objects are made in the reverse of the expected order, so that construction order alone
    // can't pass the test.
    auto* late = new RecordingObject("late");
    late->AddComponent(new TransformToParentAI());
    auto* middle = new RecordingObject("middle");
    middle->AddComponent(new TransformToParent());
    auto* first = new RecordingObject("first");
    auto* second = new RecordingObject("second");
    m_manager->Update(0.0f);
    // The list itself is sorted. The two objects without a listed behaviour come first and keep
    // the order in which they were made.
    EXPECT_EQ(m_manager->GetObjects(), (std::vector<GameObject*>{first, second, middle, late}));
    TakeJournal();
    m_manager->Update(0.0f);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"first.Update", "second.Update", "middle.Update", "late.Update",
                                                       "first.LateUpdate", "second.LateUpdate", "middle.LateUpdate",
                                                       "late.LateUpdate"}));
}

TEST_F(GameObjectManagerTest, ObjectsThatAreNotUpdatableGetOnlyFixedSteps)
{
    auto* entity = new RecordingObject("e", false, true);
    entity->SetExternallyOwned(true);
    m_manager->Update(1.0f / 60.0f);
    const std::vector<std::string> journal = TakeJournal();
    EXPECT_EQ(Count(journal, "e.Awake"), 1);
    EXPECT_EQ(Count(journal, "e.FixedUpdate"), 1);
    EXPECT_EQ(Count(journal, "e.Update") + Count(journal, "e.LateUpdate"), 0);
    // Nor does the manager delete it.
    delete m_manager;
    // The fixture must not keep a pointer to the deleted manager.
    m_manager = nullptr;
    EXPECT_EQ(Count(TakeJournal(), "e.~"), 0);
    delete entity;
}

TEST_F(GameObjectManagerTest, FindsByTypeTagNameMaskAndIdentity)
{
    auto* a = new GameObject("crate", true, false);
    // Differs from the others only in letter case: names are compared exactly, while tags ignore
    // case.
    auto* b = new GameObject("Crate", true, false);
    auto* c = new GameObject("crate", true, false);
    a->AddTag("chest");
    c->AddTag("chest");
    b->SetLayerMask(32);
    // 33 is 32 + 1, so this object answers both to the bit of b and to the default mask 1 that a
    // still has.
    c->SetLayerMask(33);
    auto* other = new OtherBehaviour();
    b->AddComponent(other);
    auto* base = new RecordingBehaviour();
    c->AddComponent(base);
    m_manager->Update(0.0f);

    // The object of b comes first and holds a subclass of RecordingBehaviour, but the lookup takes
    // the exact class and passes it over.
    EXPECT_EQ(m_manager->FindObjectOfType<RecordingBehaviour>(), base);
    EXPECT_EQ(m_manager->FindObjectOfType<OtherBehaviour>(), other);
    EXPECT_EQ(m_manager->FindObjectOfType<TransformToParent>(), nullptr);
    EXPECT_EQ(m_manager->FindWithTag("CHEST"), a);
    EXPECT_EQ(m_manager->FindGameObjectsWithTag("chest"), (std::vector<GameObject*>{a, c}));
    EXPECT_EQ(m_manager->FindByName("crate"), (std::vector<GameObject*>{a, c}));
    EXPECT_EQ(m_manager->FindByLayerMask(32), (std::vector<GameObject*>{b, c}));
    EXPECT_EQ(m_manager->FindByLayerMask(2), (std::vector<GameObject*>{}));
    // A mask of several bits finds every object that shares any one of them.
    EXPECT_EQ(m_manager->FindByLayerMask(3), (std::vector<GameObject*>{a, c}));
    EXPECT_EQ(m_manager->FindByLayerMask(34), (std::vector<GameObject*>{b, c}));
    EXPECT_EQ(m_manager->FindByIdentifier(b->GetIdentity()->GetIdentifier()), b);
    EXPECT_EQ(m_manager->FindByIdentifier(0), nullptr);
}

TEST_F(GameObjectManagerTest, ABehaviourDestroyedBeforeItsObjectsFirstFrameNeverWakes)
{
    auto* object = new GameObject(true, false);
    object->AddComponent(new RecordingBehaviour("keep"));
    auto* gone = new RecordingBehaviour("gone");
    object->AddComponent(gone);
    // The behaviour is only marked here and stays in the object's list, which is why it still gets
    // OnEnable. It is dropped after the start pass and before the first update.
    GameBehaviour::Destroy(gone);
    m_manager->Update(0.0f);
    // Neither awoken nor started; the object's OnEnable still reaches every behaviour it holds.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"keep.Awake", "keep.OnEnable", "gone.OnEnable", "keep.Start",
                                                       "gone.OnDestroy", "gone.~", "keep.Update", "keep.LateUpdate"}));
    EXPECT_EQ(object->GetBehaviours().size(), 1u);
}

TEST_F(GameObjectManagerTest, SingletonBehavioursExistOnce)
{
    auto* first = new RecordingBehaviour("first");
    // No behaviour of this class exists yet, so the manager makes an object to hold it and passes
    // on the config name and the saveable flag.
    EXPECT_EQ(m_manager->GetOrCreateSingleton(first, "a.xml", true), first);
    ASSERT_NE(first->GetOwner(), nullptr);
    EXPECT_TRUE(first->GetOwner()->IsSaveable());
    EXPECT_EQ(first->GetConfigName(), "a.xml");
    // The manager takes ownership of the argument and deletes it when one of its class exists
    // already. Callers must go on with the returned pointer, not with the one they passed.
    EXPECT_EQ(m_manager->GetOrCreateSingleton(new RecordingBehaviour("second"), "", false), first);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"second.~"}));
    EXPECT_EQ(m_manager->GetObjects().size(), 1u);
    // A null behaviour makes no object, so the count below stays at one.
    EXPECT_EQ(m_manager->GetOrCreateSingleton(nullptr, "", false), nullptr);
    EXPECT_EQ(m_manager->CreateObjectWithBehaviour(nullptr, "", false), nullptr);
    EXPECT_EQ(m_manager->GetObjects().size(), 1u);
}

TEST_F(GameObjectManagerTest, PointerEventsGoToHandlersInExecutionOrder)
{
    // Made first, but its listed behaviour places it behind the unlisted ones once a frame has
    // sorted the objects.
    auto* late = new GameObject(true, false);
    late->AddComponent(new TransformToParentAI());
    late->AddComponent(new Handler("late", true));
    auto* early = new GameObject(true, false);
    early->AddComponent(new Handler("early1", false));
    early->AddComponent(new Handler("early2", true));
    auto* inactive = new GameObject(true, false);
    inactive->AddComponent(new Handler("inactive", true));
    inactive->SetActive(false);
    m_manager->Update(0.0f);
    TakeJournal();

    // early1 declines, early2 takes the event, and late is therefore not asked.
    EXPECT_TRUE(m_manager->OnMouse(4, vec2i(7, 8)));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"early1.OnMouse 4 7", "early2.OnMouse 4 7"}));
    // Handlers of an inactive object are skipped, so the event now gets as far as late.
    early->SetActive(false);
    TakeJournal();
    EXPECT_TRUE(m_manager->OnMouse(1, vec2i(3, 0)));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"late.OnMouse 1 3"}));
    late->SetActive(false);
    EXPECT_FALSE(m_manager->OnMouse(1, vec2i(3, 0)));
}

TEST_F(GameObjectManagerTest, QuadTreeIndexesObjectsOnceTheWorldHasASize)
{
    auto* early = new GameObject(true, false);
    early->GetTransform()->SetPosition(100.0f, 100.0f);
    m_manager->Update(0.0f);
    QuadTrees::QuadTree::PointList found;
    GameObjectManager::GetQuadTree()->QueryRadius(vec2f(100.0f, 100.0f), 10.0f, found, ~0u);
    EXPECT_TRUE(found.empty()); // flushed before the world existed

    World world;
    world.Resize(20, 10);
    CurrentWorld = &world;
    auto* tagged = new GameObject(true, false);
    tagged->AddTag("ore");
    tagged->SetLayerMask(4);
    tagged->GetTransform()->SetCell(3, 2);
    // Shares the cell but has no tag and keeps the default mask 1, so the checks below must tell
    // the two objects apart.
    auto* plain = new GameObject(true, false);
    plain->GetTransform()->SetCell(3, 2);
    m_manager->Update(0.0f);
    const BBox& bounds = GameObjectManager::GetQuadTree()->GetBounds();
    EXPECT_EQ(bounds.GetMin(), vec2f(-5.0f, -5.0f));
    // A world of 20 by 10 gives 40 times 30 by 40 times 20, which is 1200 by 800: ten more than
    // the world each way before scaling.
    EXPECT_EQ(bounds.GetSize(), vec2f(40.0f * 30.0f, 40.0f * 20.0f));

    EXPECT_TRUE(m_manager->HasObjectWithTagInCell(vec2i(3, 2), "ore", 4));
    EXPECT_TRUE(m_manager->HasObjectWithTagInCell(vec2i(3, 2), "ore", 4 | 2)) << "any shared bit";
    // Tag and mask must match on the same object: the tagged one has mask 4, and the one with mask
    // 1 has no tag.
    EXPECT_FALSE(m_manager->HasObjectWithTagInCell(vec2i(3, 2), "ore", 1));
    EXPECT_FALSE(m_manager->HasObjectWithTagInCell(vec2i(4, 2), "ore", ~0u));

    // Moved objects are placed again once a second of the manager's time.
    tagged->GetTransform()->SetCell(9, 7);
    m_manager->Update(0.5f);
    EXPECT_FALSE(m_manager->HasObjectWithTagInCell(vec2i(9, 7), "ore", ~0u));
    // The two halves add up to the full second, after which the new cell is found.
    m_manager->Update(0.5f);
    EXPECT_TRUE(m_manager->HasObjectWithTagInCell(vec2i(9, 7), "ore", ~0u));

    GameObject::Destroy(tagged);
    m_manager->Update(0.0f);
    found.clear();
    GameObjectManager::GetQuadTree()->QueryRadius(vec2f(0.0f, 0.0f), 5000.0f, found, ~0u);
    // Besides the destroyed object, early is absent too: it was flushed before the world had a
    // size and has not moved since.
    EXPECT_EQ(found, (QuadTrees::QuadTree::PointList{plain->GetTransform()}));
}

TEST_F(GameObjectManagerTest, DestructionDeletesOwnedObjectsWithoutCallingBack)
{
    auto* owned = new RecordingObject("owned");
    owned->AddComponent(new RecordingBehaviour("b"));
    auto* external = new RecordingObject("external");
    external->SetExternallyOwned(true);
    m_manager->Update(0.0f);
    TakeJournal();
    // A new manager replaces the old one, which deletes its objects while no manager exists.
    m_manager = new GameObjectManager();
    const std::vector<std::string> journal = TakeJournal();
    EXPECT_EQ(Count(journal, "owned.~"), 1);
    // The behaviour still gets its OnDestroy although its object is deleted without having been
    // marked.
    EXPECT_EQ(Count(journal, "b.OnDestroy"), 1);
    EXPECT_EQ(Count(journal, "external.~"), 0);
    EXPECT_TRUE(m_manager->GetObjects().empty());
    // Its manager is gone by now, and deleting it must leave the new manager's list untouched.
    delete external;
    EXPECT_TRUE(m_manager->GetObjects().empty());
}

TEST_F(GameObjectManagerTest, ChangesInAQuietSceneReachTheNextFrame)
{
    // A scene in which nothing was made, destroyed or activated for some frames still sees each of
    // these at the next frame.
    struct Case
    {
        const char* what;
        void (*change)(RecordingObject*);
        // The journal entry that the next frame must produce exactly once.
        const char* expected;
    };
    const Case cases[] = {
        {"destroyed", [](RecordingObject* o) { GameObject::Destroy(o); }, "g.OnDestroy"},
        {"activated", [](RecordingObject* o) { o->SetActive(true); }, "g.Awake"},
        {"start again", [](RecordingObject* o) { o->SetStarted(false); }, "g.Start"},
        {"awake again", [](RecordingObject* o) { o->SetAwoken(false); }, "g.Awake"},
    };
    for (const Case& c : cases)
    {
        auto* object = new RecordingObject("g");
        // This case has to begin inactive, so the quiet frames pass without awaking the object.
        if (std::string(c.what) == "activated")
            object->SetActive(false);
        for (int frame = 0; frame < 3; ++frame)
            m_manager->Update(0.0f);
        TakeJournal();
        // Entries written by the change itself count as well, but activating writes only OnEnable,
        // so the expected Awake must come from the frame.
        c.change(object);
        m_manager->Update(0.0f);
        EXPECT_EQ(Count(TakeJournal(), c.expected), 1) << c.what;
        // The frame above has already deleted a destroyed object, so its pointer must not be used
        // again.
        if (std::string(c.what) != "destroyed")
            GameObject::Destroy(object);
        m_manager->Update(0.0f);
        // An object left over would also write entries as "g" and spoil the counts of the next
        // case.
        ASSERT_TRUE(m_manager->GetObjects().empty()) << c.what;
    }
}
