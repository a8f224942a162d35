// Game objects: the behaviour order, exact-class lookups, the object's own update with its
// awaking, dropping and deleting of behaviours, tags, activation, the skeleton lookups and the
// invulnerability search.
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/ai/TransformToParentAI.h"
#include "Source/Game/objects/IInvulnerable.h"
#include "Source/Game/objects/ISpineEntityable.h"
#include "Source/Game/objects/TransformToParent.h"
#include "core/IMouseHandler.h"
#include "tests/Game/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace objtest;

namespace
{
// Exercises objects and their behaviours in two ways: through whole manager frames, and by calling
// the object's own Update, which leaves out the manager's other passes such as LateUpdate. The
// journal shows which hooks ran and in what order. Objects on the stack are deleted by their
// scope, while those made with new are left to the manager or deleted by the test. Behaviours
// given to an object belong to it unless they are marked as externally owned.
class GameObjectTest : public ObjectTest
{
protected:
    // An object that the manager has awoken and started, with its behaviours.
    GameObject* Running(GameObject* object)
    {
        m_manager->Update(0.0f);
        EXPECT_TRUE(object->IsAwoken() && object->IsStarted());
        g_journal.clear();
        return object;
    }
    // Gives the behaviours in list order. One that does not record is taken for one of the two
    // transform classes, told apart by exact type, so another class added in a test would be
    // misnamed.
    static std::vector<std::string> Names(const GameObject& object)
    {
        std::vector<std::string> names;
        for (GameBehaviour* b : object.GetBehaviours())
            if (auto* r = dynamic_cast<RecordingBehaviour*>(b))
                names.push_back(r->m_name);
            else
                names.push_back(typeid(*b) == typeid(TransformToParent) ? "TransformToParent" : "TransformToParentAI");
        return names;
    }
};

// Adds a behaviour to its owner from inside its own update, once.
class Spawner : public RecordingBehaviour
{
public:
    Spawner() : RecordingBehaviour("spawner") {}
    void Update(float dt) override
    {
        RecordingBehaviour::Update(dt);
        // Takes the child out of the field before adding it. Adding can shift the list so that
        // this behaviour is updated again in the same pass, and the cleared field then keeps the
        // child from being added twice.
        if (GameBehaviour* child = m_child)
        {
            m_child = nullptr;
            GetOwner()->AddComponent(child);
        }
    }
    // Set by the test before an update; null means there is nothing to add. The owner takes the
    // behaviour over.
    GameBehaviour* m_child = nullptr;
};

// Takes each pointer event it is offered. It lets the tests check that an object's list of mouse
// handlers follows the adding and removal of behaviours.
class Clickable : public RecordingBehaviour, public IMouseHandler
{
public:
    Clickable() : RecordingBehaviour("click") {}
    bool OnMouse(int32_t, const vec2i&) override { return true; }
};

class SkeletonBehaviour : public GameBehaviour, public ISpineEntityable
{
public:
    explicit SkeletonBehaviour(SpineAnimationEntity* entity) : m_entity(entity) {}
    SpineAnimationEntity* GetSpineEntity() override { return m_entity; }
    SpineAnimationEntity* m_entity;
};

// Is an object and a skeleton holder at once. Its GetSpineEntity hides the search in GameObject,
// so a test of that search has to name the base class in the call.
class SkeletonObject : public GameObject, public ISpineEntityable
{
public:
    explicit SkeletonObject(SpineAnimationEntity* entity) : GameObject(true, false), m_entity(entity) {}
    SpineAnimationEntity* GetSpineEntity() override { return m_entity; }
    SpineAnimationEntity* m_entity;
};

// Turns a number into a pointer that serves as an identity. It points at no entity, so it may be
// compared but never dereferenced.
SpineAnimationEntity* FakeEntity(uintptr_t n) { return reinterpret_cast<SpineAnimationEntity*>(n); }
} // namespace

TEST_F(GameObjectTest, ConstructionRegistersWithTheManager)
{
    auto* named = new GameObject("crate", true, true);
    auto* entity = new GameObject(false, true);
    EXPECT_EQ(named->GetName(), "crate");
    // Ids are handed out in order of construction, starting at 0 with a new manager.
    EXPECT_EQ(named->GetTransform()->GetId(), 0);
    EXPECT_EQ(entity->GetTransform()->GetId(), 1);
    EXPECT_EQ(m_manager->GetNextId(), 2);
    EXPECT_EQ(m_manager->GetObjects(), (std::vector<GameObject*>{named, entity}));
    EXPECT_EQ(named->GetTransform()->GetOwner(), named);
    EXPECT_EQ(named->GetSizeRect().GetSize(), vec2f(60.0f, 60.0f));
    EXPECT_EQ(named->GetLayerMask(), 1);
    // Only updatable objects get a network identity, each its own.
    ASSERT_NE(named->GetIdentity(), nullptr);
    EXPECT_EQ(entity->GetIdentity(), nullptr);
    // The temporary object lives until the end of this statement, so both identities exist while
    // they are compared.
    EXPECT_NE(named->GetIdentity()->GetIdentifier(), GameObject(true, false).GetIdentity()->GetIdentifier());
    delete entity;

    // Without a manager an object is made but not registered.
    delete GameObjectManager::InstanceIfExists();
    // With no manager to hand out ids, the object still gets a transform, with id 0.
    GameObject alone(true, false);
    EXPECT_EQ(alone.GetTransform()->GetId(), 0);
}

TEST_F(GameObjectTest, BehavioursAreOrderedByExecutionIndex)
{
    GameObject object(true, false);
    auto* first = new RecordingBehaviour("first");
    auto* second = new OtherBehaviour("second");
    object.AddComponent(first);
    object.AddComponent(second);
    // Two classes without a place keep the order of adding, and a listed class comes after them.
    auto* ai = new TransformToParentAI();
    object.AddComponent(ai);
    EXPECT_EQ(ai->GetExecutionIndex(), 8);
    EXPECT_EQ(first->GetExecutionIndex(), -1);
    // The object takes its own place from the first listed behaviour it receives, here 8.
    EXPECT_EQ(object.GetExecutionIndex(), 8);
    // A lower place goes in front of a higher one; the object keeps the place it took first.
    object.AddComponent(new TransformToParent());
    // A later unlisted behaviour goes behind the other unlisted ones, in front of the listed.
    object.AddComponent(new RecordingBehaviour("third"), "cfg.xml");
    EXPECT_EQ(Names(object),
              (std::vector<std::string>{"first", "second", "third", "TransformToParent", "TransformToParentAI"}));
    EXPECT_EQ(object.GetExecutionIndex(), 8);
    // Position 2 is "third": it was added last but stands behind the two other unlisted
    // behaviours, and it carries the config name given on adding.
    EXPECT_EQ(object.GetBehaviours()[2]->GetConfigName(), "cfg.xml");
    EXPECT_EQ(first->GetOwner(), &object);
    EXPECT_EQ(first->GetTransform(), object.GetTransform());
}

TEST_F(GameObjectTest, ExactClassLookups)
{
    GameObject parent(true, false), child(true, false), grandchild(true, false);
    child.GetTransform()->SetParent(parent.GetTransform());
    grandchild.GetTransform()->SetParent(child.GetTransform());
    auto* other = new OtherBehaviour();
    parent.AddComponent(other);
    auto* childBase = new RecordingBehaviour("c1");
    auto* grandBase = new RecordingBehaviour("g1");
    child.AddComponent(childBase);
    grandchild.AddComponent(grandBase);
    // Added after the grandchild got its behaviour, to show that GetComponents follows the tree
    // and not the order of adding.
    auto* second = new RecordingBehaviour("c2");
    child.AddComponent(second);

    // A subclass never answers for its base.
    EXPECT_EQ(parent.GetComponent<RecordingBehaviour>(), nullptr);
    EXPECT_FALSE(parent.HasComponent<RecordingBehaviour>());
    EXPECT_EQ(parent.GetComponent<OtherBehaviour>(), other);
    EXPECT_EQ(child.GetComponent<RecordingBehaviour>(), childBase);
    // The parent itself holds only the subclass, so the search moves on to the child.
    EXPECT_EQ(parent.GetComponentInChildren<RecordingBehaviour>(), childBase);
    EXPECT_EQ(grandchild.GetComponentInParent<OtherBehaviour>(), other);
    // The search upwards begins with the object itself, so its own behaviour wins over the one in
    // the child above it.
    EXPECT_EQ(grandchild.GetComponentInParent<RecordingBehaviour>(), grandBase);
    EXPECT_EQ(child.GetComponentInParent<TransformToParent>(), nullptr);
    // The order is by object, then by place within the object: both behaviours of the child come
    // before the one of the grandchild.
    EXPECT_EQ(parent.GetComponents<RecordingBehaviour>(),
              (std::vector<RecordingBehaviour*>{childBase, second, grandBase}));
}

TEST_F(GameObjectTest, TagsAndChildSearch)
{
    GameObject parent(true, false), child(true, false), grandchild(true, false);
    child.GetTransform()->SetParent(parent.GetTransform());
    grandchild.GetTransform()->SetParent(child.GetTransform());
    parent.AddTag("Boss");
    parent.AddTag("boss"); // same hash: not added again
    grandchild.AddTag("loot");
    child.AddTag("minion");
    EXPECT_EQ(parent.GetTags().size(), 1u);
    EXPECT_TRUE(parent.HasTag("BOSS"));
    // Takes the tag as text and also ignores letter case, but needs the whole tag: "bos" does not
    // match "boss".
    EXPECT_TRUE(parent.HasTagText("bOsS"));
    EXPECT_FALSE(parent.HasTagText("bos"));
    // The object is checked before its children, so it can be its own result.
    EXPECT_EQ(parent.FindWithTagInChildren("boss"), &parent);
    EXPECT_EQ(parent.FindWithTagInChildren("minion"), &child);
    EXPECT_EQ(parent.FindWithTagInChildren("loot"), nullptr); // grandchildren are not searched
    EXPECT_EQ(parent.GetTransform()->FindChildWithTag("minion"), &child);
}

TEST_F(GameObjectTest, ActivationReachesBehavioursAndChildren)
{
    auto* parent = new RecordingObject("p");
    auto* child = new RecordingObject("c");
    child->GetTransform()->SetParent(parent->GetTransform());
    parent->AddComponent(new RecordingBehaviour("pb"));
    child->SetActive(false);
    // Hooks run inside SetActive itself; no frame is needed and the objects have not even been
    // awoken.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"c.OnDisable"}));
    child->SetActive(false); // unchanged: no hooks
    EXPECT_TRUE(g_journal.empty());

    parent->SetActive(false);
    // The child was inactive already but is told again, as the call passes down to the children
    // whatever their own state.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"p.OnDisable", "pb.OnDisable", "c.OnDisable"}));
    // The child's own flag is set now, but it counts as active in the hierarchy only once its
    // parent is active too.
    child->SetActive(true); // still inactive below an inactive parent
    EXPECT_FALSE(child->IsActiveInHierarchy());
    TakeJournal();
    parent->SetActive(true);
    EXPECT_TRUE(child->IsActiveInHierarchy());
    // The order is the object, its behaviours, then its children. The child needs no call of its
    // own, since its flag was set while the parent was inactive.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"p.OnEnable", "pb.OnEnable", "c.OnEnable"}));
    // Asked directly, the hooks run even when nothing changed.
    parent->UpdateActiveInHierarchy();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"p.OnEnable", "pb.OnEnable", "c.OnEnable"}));
}

TEST_F(GameObjectTest, UpdateAwakesStartsAndUpdatesNewBehaviours)
{
    GameObject* object = Running(new GameObject(true, false));
    auto* late = new RecordingBehaviour("late");
    auto* off = new RecordingBehaviour("off");
    // A disabled behaviour is not even awoken; that waits until the first frame in which it is
    // enabled.
    off->SetEnabled(false);
    object->AddComponent(late);
    object->AddComponent(off);
    m_manager->Update(0.0f);
    // A behaviour added to a running object is awoken, started and updated in one frame, and it
    // gets no OnEnable.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"late.Awake", "late.Start", "late.Update", "late.LateUpdate"}));
    EXPECT_FALSE(off->IsAwoken());
    off->SetEnabled(true);
    m_manager->Update(0.0f);
    // New behaviours are awoken and started ahead of the update pass, so off.Start comes before
    // late.Update although late stands first in the list.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"off.Awake", "off.Start", "late.Update", "off.Update",
                                                       "late.LateUpdate", "off.LateUpdate"}));
}

TEST_F(GameObjectTest, BehaviourAddedBehindTheCurrentOneIsUpdatedInTheSamePass)
{
    GameObject* object = Running(new GameObject(true, false));
    auto* spawner = new Spawner();
    object->AddComponent(spawner);
    // Awakes and starts the spawner while its child is still null, so that the next call shows
    // nothing but the adding.
    object->Update(0.0f);
    TakeJournal();
    spawner->m_child = new RecordingBehaviour("behind");
    object->Update(0.0f);
    // The new behaviour lands behind the spawner and the running pass still reaches it. Awaking
    // happens before the pass, so its first update comes before its Awake, which follows in the
    // next update.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"spawner.Update", "behind.Update"}));
    object->Update(0.0f);
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"behind.Awake", "behind.Start", "spawner.Update", "behind.Update"}));
}

TEST_F(GameObjectTest, BehaviourAddedInFrontOfTheCurrentOneShiftsTheList)
{
    GameObject* object = Running(new GameObject(true, false));
    object->AddComponent(new RecordingBehaviour("a"));
    auto* spawner = new Spawner();
    object->AddComponent(spawner);
    // A later place than the behaviour it adds, as a class listed in the execution order has.
    spawner->SetExecutionIndex(20);
    object->Update(0.0f);
    TakeJournal();
    spawner->m_child = new RecordingBehaviour("front");
    object->Update(0.0f);
    // The list is a, spawner, with the spawner at position 1. The new behaviour is inserted at 1
    // and pushes the spawner to 2, so the pass meets the spawner a second time and misses the new
    // behaviour.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"a.Update", "spawner.Update", "spawner.Update"}));
    object->Update(0.0f);
    // In the next update the new behaviour is awoken and started, and each of the three is updated
    // once, in list order.
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"front.Awake", "front.Start", "a.Update", "front.Update", "spawner.Update"}));
}

TEST_F(GameObjectTest, DestroyedBehaviourIsDroppedAndDeletedByTheNextUpdate)
{
    GameObject* object = Running(new GameObject(true, false));
    auto* keep = new RecordingBehaviour("keep");
    auto* drop = new Clickable();
    object->AddComponent(keep);
    object->AddComponent(drop);
    m_manager->Update(0.0f);
    EXPECT_EQ(object->GetMouseHandlers().size(), 1u);
    EXPECT_EQ(m_manager->FindObjectOfType<Clickable>(), drop);
    TakeJournal();

    // Shows the deletion without touching the raw pointer, which is no longer valid after the
    // update.
    SafeRef<GameBehaviour> ref(drop);
    // Only marks the behaviour. It stays in the list until the object's next update drops it,
    // before any of the remaining behaviours is updated.
    GameObject::DestroyComponent(drop);
    GameObject::DestroyComponent(nullptr);
    object->Update(0.0f);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"click.OnDestroy", "click.~", "keep.Update"}));
    EXPECT_FALSE(ref);
    EXPECT_EQ(object->GetBehaviours(), (std::vector<GameBehaviour*>{keep}));
    // The handler list and the manager's lookup by type must forget the behaviour as well, or they
    // would hold a pointer to deleted memory.
    EXPECT_TRUE(object->GetMouseHandlers().empty());
    EXPECT_EQ(m_manager->FindObjectOfType<Clickable>(), nullptr);
}

TEST_F(GameObjectTest, DroppedBehaviourIsDeletedUnlessItIsExternallyOwned)
{
    // The owner's flag does not matter; only a behaviour that owns itself survives being dropped.
    struct Case
    {
        bool objectExternal;
        bool behaviourExternal;
        bool deleted;
    };
    // The last column is the opposite of the second: the first makes no difference in any of the
    // four combinations.
    const Case cases[] = {{false, false, true}, {true, false, true}, {true, true, false}, {false, true, false}};
    for (const Case& c : cases)
    {
        GameObject object(true, false);
        object.SetExternallyOwned(c.objectExternal);
        auto* behaviour = new RecordingBehaviour("x");
        behaviour->SetExternallyOwned(c.behaviourExternal);
        object.AddComponent(behaviour);
        // Set by hand, as no manager frame runs here to awake the object.
        object.SetAwoken(true);
        object.Update(0.0f);
        // Drops the entries from awaking and starting, so the journal below covers only the update
        // that removes the behaviour.
        TakeJournal();
        GameBehaviour::Destroy(behaviour);
        object.Update(0.0f);
        const std::vector<std::string> j = TakeJournal();
        EXPECT_EQ(std::count(j.begin(), j.end(), "x.~"), c.deleted ? 1 : 0);
        EXPECT_TRUE(object.GetBehaviours().empty());
        if (!c.deleted)
        {
            // A surviving behaviour must not point to an object that may be gone before it. The
            // test owns it from here on and deletes it.
            EXPECT_EQ(behaviour->GetOwner(), nullptr);
            delete behaviour;
        }
    }
}

TEST_F(GameObjectTest, DeletingAnAttachedBehaviourLeavesNoTrace)
{
    GameObject* object = Running(new GameObject(true, false));
    auto* clickable = new Clickable();
    object->AddComponent(clickable);
    // Deletes the behaviour directly, without marking it or waiting for an update, so its
    // destructor has to take it out of the owner's and the manager's lists.
    delete clickable;
    EXPECT_TRUE(object->GetBehaviours().empty());
    EXPECT_TRUE(object->GetMouseHandlers().empty());
    EXPECT_EQ(m_manager->FindObjectOfType<Clickable>(), nullptr);
    // With the handler gone nothing takes the event; a stale entry would be called through a
    // deleted pointer here.
    EXPECT_FALSE(m_manager->OnMouse(4, vec2i(1, 1)));
}

TEST_F(GameObjectTest, DeletingAnObjectLetsItsBehavioursGo)
{
    auto* object = new GameObject(true, false);
    auto* owned = new RecordingBehaviour("owned");
    auto* shared = new RecordingBehaviour("shared");
    shared->SetExternallyOwned(true);
    object->AddComponent(owned);
    object->AddComponent(shared);
    delete object;
    // Each step covers both behaviours before the next begins: OnDisable, then OnDestroy, then
    // deletion, which the externally owned one is spared.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"owned.OnDisable", "shared.OnDisable", "owned.OnDestroy",
                                                       "shared.OnDestroy", "owned.~"}));
    // The survivor is released from its owner, so that it can be deleted later on its own.
    EXPECT_EQ(shared->GetOwner(), nullptr);
    EXPECT_TRUE(m_manager->GetObjects().empty());
    EXPECT_EQ(m_manager->FindObjectOfType<RecordingBehaviour>(), nullptr);
    delete shared;
}

TEST_F(GameObjectTest, ConfigurationRenamesOnlyWhenTheObjectAwakesTheBehaviour)
{
    auto* early = new GameObject("first", true, false);
    auto* atStart = new RecordingBehaviour("a");
    atStart->SetConfigText("<c><GameObjectName value=\"renamed\"/></c>");
    early->AddComponent(atStart);
    m_manager->Update(0.0f);
    // Here the manager awoke the behaviour as part of the object's first frame: the configuration
    // was read, as the parameter shows, but the name was not applied.
    EXPECT_EQ(early->GetName(), "first");
    EXPECT_EQ(atStart->GetParam("GameObjectName"), "renamed");

    auto* later = new RecordingBehaviour("b");
    later->SetConfigText("<c><GameObjectName value=\"hero\"/><speed value=\"3\"/></c>");
    early->AddComponent(later);
    m_manager->Update(0.0f);
    // This behaviour joined a running object, so the object's own update awoke it, and that is the
    // way on which the name is applied.
    EXPECT_EQ(early->GetName(), "hero");
    EXPECT_EQ(later->GetParam("speed"), "3");

    // A configuration text given again awakes the behaviour again with the new text.
    TakeJournal();
    later->SetConfigText("<c><speed value=\"5\"/></c>");
    m_manager->Update(0.0f);
    // The behaviour is awoken again but not started again: there is no "b.Start" between b.Awake
    // and a.Update.
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"b.Awake", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
    EXPECT_EQ(later->GetParam("speed"), "5");
    // The new text names only speed, so the name read from the first text remains among the
    // parameters.
    EXPECT_EQ(later->GetParam("GameObjectName"), "hero");
}

TEST_F(GameObjectTest, SkeletonLookupsSearchBehavioursAndParents)
{
    GameObject parent(true, false), child(true, false);
    child.GetTransform()->SetParent(parent.GetTransform());
    EXPECT_EQ(child.GetSpineEntity(), nullptr);

    auto* parentSkeleton = new SkeletonBehaviour(FakeEntity(0x10));
    parent.AddComponent(parentSkeleton);
    // Looks at the object's own behaviours only; the variant for parents goes on up the tree.
    EXPECT_EQ(child.FindSpineEntityableComponent(), nullptr);
    EXPECT_EQ(child.FindSpineEntityableComponentInParents(), parentSkeleton);
    EXPECT_EQ(child.GetSpineEntity(), FakeEntity(0x10));

    child.AddComponent(new SkeletonBehaviour(FakeEntity(0x20)));
    // The object's own skeleton now hides the one on the parent, which was the answer before.
    EXPECT_EQ(child.GetSpineEntity(), FakeEntity(0x20));

    // An object that is a skeleton holder itself answers before its behaviours.
    SkeletonObject holder(FakeEntity(0x30));
    holder.AddComponent(new SkeletonBehaviour(FakeEntity(0x40)));
    // The cast is needed because the ISpineEntityable part lies at another address than the
    // GameObject part; the comparison is between interface pointers.
    EXPECT_EQ(holder.FindSpineEntityable(), static_cast<ISpineEntityable*>(&holder));
    // Names the base class so that the search in GameObject runs and not the method of
    // SkeletonObject, which would return the same entity without searching.
    EXPECT_EQ(holder.GameObject::GetSpineEntity(), FakeEntity(0x30));
}

TEST_F(GameObjectTest, DestroyMarksDescendants)
{
    GameObject a(true, false), b(true, false), c(true, false), other(true, false);
    b.GetTransform()->SetParent(a.GetTransform());
    c.GetTransform()->SetParent(b.GetTransform());
    // Marks the whole branch at once, two levels down. No frame runs, so the marked objects on the
    // stack are not removed or deleted by the manager.
    GameObject::Destroy(&a);
    GameObject::Destroy(nullptr);
    EXPECT_TRUE(a.IsDestroyed() && b.IsDestroyed() && c.IsDestroyed());
    EXPECT_FALSE(other.IsDestroyed());
}

TEST_F(GameObjectTest, TransformToParentMovesTheParent)
{
    GameObject parent(true, false);
    auto* child = new GameObject(true, false);
    child->GetTransform()->SetParent(parent.GetTransform());
    child->GetTransform()->SetPosition(130.0f, 40.0f);
    child->AddComponent(new TransformToParent());
    m_manager->Update(0.0f);
    // The movement goes upwards: the parent has taken the position that was set on the child.
    EXPECT_EQ(parent.GetTransform()->GetPosition(), vec2f(130.0f, 40.0f));

    // Without a parent nothing happens.
    child->GetTransform()->SetParent(nullptr);
    child->GetTransform()->SetPosition(1.0f, 1.0f);
    m_manager->Update(0.0f);
    EXPECT_EQ(parent.GetTransform()->GetPosition(), vec2f(130.0f, 40.0f));
}

namespace
{
// Empty on purpose: the search goes by whether a behaviour has the interface, not by any state it
// holds.
struct Shield : GameBehaviour, IInvulnerable
{
};
struct ShieldObject : GameObject, IInvulnerable
{
    ShieldObject() : GameObject(true, false) {}
};
} // namespace

// The object itself, then its behaviours, then its children depth first; null when none.
TEST_F(GameObjectTest, InvulnerabilityIsFoundOnTheObjectItsBehavioursOrItsChildren)
{
    // Null is a valid argument and gives null, the same answer as for an object on which nothing
    // is found.
    EXPECT_EQ(GameObject::FindInvulnerable(nullptr), nullptr);
    GameObject plain(true, false);
    EXPECT_EQ(GameObject::FindInvulnerable(&plain), nullptr);

    ShieldObject self;
    // Gives the object a second possible answer, so the check proves that the object itself is
    // preferred to its behaviours.
    auto* ownShield = new Shield();
    self.AddComponent(ownShield);
    EXPECT_EQ(GameObject::FindInvulnerable(&self), static_cast<IInvulnerable*>(&self));

    GameObject root(true, false), first(true, false), deep(true, false), second(true, false);
    first.GetTransform()->SetParent(root.GetTransform());
    deep.GetTransform()->SetParent(first.GetTransform());
    second.GetTransform()->SetParent(root.GetTransform());
    auto* deepShield = new Shield();
    auto* secondShield = new Shield();
    deep.AddComponent(deepShield);
    second.AddComponent(secondShield);
    // The branch of first is searched to its end before second is looked at, so the shield two
    // levels down wins over the one directly below root.
    EXPECT_EQ(GameObject::FindInvulnerable(&root), static_cast<IInvulnerable*>(deepShield)) << "depth first";
    auto* rootShield = new Shield();
    root.AddComponent(rootShield);
    // A behaviour on root itself ends the search before any child is visited, although the shield
    // further down is still there.
    EXPECT_EQ(GameObject::FindInvulnerable(&root), static_cast<IInvulnerable*>(rootShield)) << "own behaviours first";
}
