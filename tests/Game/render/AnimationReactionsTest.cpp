// Behaviours driven by an object's animation: random switches between animation states, and the
// reactions to skeletal animation events (templates applied, sounds played).
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/ISpineEntityable.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/EventInstantiateBehaviour.h"
#include "Source/Game/render/EventSoundBehaviour.h"
#include "Source/Game/render/RandomStateBehaviour.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/HashString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A skeleton holder as the skeletal behaviours are.
class TestSkeletonHolder : public GameBehaviour, public ISpineEntityable
{
public:
    SpineAnimationEntity* GetSpineEntity() override { return &entity; }
    SpineAnimationEntity entity{String("figure")};
};

class TestReactionMark : public GameBehaviour
{
};
} // namespace

REGISTER_GAME_BEHAVIOUR(TestReactionMark)

namespace
{
class AnimationReactionsTest : public ::testing::Test
{
protected:
    void SetUp() override { manager = new GameObjectManager(); }
    void TearDown() override
    {
        delete GameObjectManager::InstanceIfExists();
        // The skeletons looked their resource up in the catalogue, which would keep this folder.
        SpineAnimator::ReleaseInstance();
    }

    GameBehaviour* Make(const char* name, const char* config)
    {
        GameBehaviour* behaviour = GameBehaviourFactory::Instance()->Create(name);
        EXPECT_NE(behaviour, nullptr) << name;
        if (behaviour && config)
            behaviour->SetConfigText(config);
        return behaviour;
    }
    // The states the switches name, each playing a looping animation of its own name.
    static void AddStates(AnimationBehaviour* animation)
    {
        for (const char* name : {"a", "b", "c", "x", "idle"})
            animation->AddState(HashString(name), name, true, HashString());
    }
    // An animation behaviour on the object's skeleton (one is added when the object has none),
    // waiting to enter the state; without a state it has no states yet.
    static AnimationBehaviour* Animation(GameObject* object, const char* state)
    {
        if (!object->GetSpineEntity())
            object->AddComponent(new TestSkeletonHolder());
        auto* animation = new AnimationBehaviour();
        if (state)
        {
            AddStates(animation);
            animation->SetState(HashString(state));
        }
        object->AddComponent(animation);
        return animation;
    }
    // The state after each frame of 0.5 s.
    std::vector<std::string> States(const AnimationBehaviour* animation, int frames)
    {
        std::vector<std::string> states;
        for (int i = 0; i < frames; ++i)
        {
            manager->Update(0.5f);
            states.push_back(animation->GetCurrentState().Text().c_str());
        }
        return states;
    }
    static size_t ChildCount(const GameObject* object) { return object->GetTransform()->GetChildren().size(); }

    GameObjectManager* manager = nullptr;
};

TEST_F(AnimationReactionsTest, SwitchesBackAndForthOnlyFromTheirOwnState)
{
    auto* object = new GameObject(true, false);
    AnimationBehaviour* animation = Animation(object, "a");
    GameBehaviour* random = Make("RandomStateBehaviour", R"(<c><switches>
        <switch state="a" to="b" interval="1"/>
        <any state="b" to="a" interval="1.5"/>
    </switches></c>)");
    object->AddComponent(random);
    // a->b due at 1, 2, 3 ...; b->a due at 1.5, 3 ...: each acts only on its own state.
    EXPECT_EQ(States(animation, 5), (std::vector<std::string>{"a", "b", "a", "b", "b"}));
    // A repeated awake cancels the old switches rather than doubling them.
    const int before = animation->GetStateChangeCount();
    random->SetConfigText(R"(<c><switches><s state="b" to="c" interval="10"/></switches></c>)");
    States(animation, 4);
    EXPECT_EQ(animation->GetStateChangeCount(), before);
}

TEST_F(AnimationReactionsTest, OnlyTheFirstAnimationCountsAndAMissingStateMeansNone)
{
    auto* object = new GameObject(true, false);
    AnimationBehaviour* first = Animation(object, "x");
    AnimationBehaviour* second = Animation(object, "a");
    object->AddComponent(
        Make("RandomStateBehaviour", R"(<c><switches><s state="a" to="b" interval="0.5"/></switches></c>)"));
    States(first, 4);
    EXPECT_EQ(std::string(first->GetCurrentState().Text().c_str()), "x");
    EXPECT_EQ(std::string(second->GetCurrentState().Text().c_str()), "a");

    // Without a "state" attribute the switch applies to an animation with no state yet.
    auto* fresh = new GameObject(true, false);
    // Its states come after it started (as objects that load their own lists give them), so that
    // none is entered at start.
    AnimationBehaviour* unset = Animation(fresh, nullptr);
    fresh->AddComponent(Make("RandomStateBehaviour", R"(<c><switches><s to="idle" interval="1"/></switches></c>)"));
    EXPECT_EQ(States(unset, 1), (std::vector<std::string>{""}));
    AddStates(unset);
    EXPECT_EQ(States(unset, 1), (std::vector<std::string>{"idle"}));

    // Without a configuration nothing is scheduled.
    auto* bare = new GameObject(true, false);
    auto* random = static_cast<RandomStateBehaviour*>(Make("RandomStateBehaviour", nullptr));
    bare->AddComponent(random);
    manager->Update(0.5f);
    EXPECT_EQ(random->GetScheduler().PendingCount(), 0u);
}

TEST_F(AnimationReactionsTest, TemplatesApplyOnTheirEventsFromTheFirstEventElementOn)
{
    auto* parent = new GameObject(true, false);
    auto* skeleton = new TestSkeletonHolder();
    parent->AddComponent(skeleton);
    auto* object = new GameObject(true, false);
    object->GetTransform()->SetParent(parent->GetTransform());
    auto* react = static_cast<EventInstantiateBehaviour*>(Make("EventInstantiateBehaviour", R"(<c>
        <before value="land"><gameobject name="never"/></before>
        <event value="step,jump"><behaviour value="TestReactionMark"/></event>
        <other value="land"><gameobject name="dust"/></other>
        <event value="jump, land"><gameobject name="puff"/></event>
    </c>)"));
    object->AddComponent(react);
    manager->Update(0.1f);
    ASSERT_EQ(react->GetEntries().size(), 3u);
    // Bound to the nearest skeleton up the chain.
    EXPECT_EQ(react->GetAnimationEntity(), &skeleton->entity);

    struct Case
    {
        const char* event;
        size_t marks;
        size_t children;
    };
    // "jump" matches the first entry and the last (the list reader trims the blank before
    // "land"); every firing makes fresh behaviours and objects.
    const Case cases[] = {{"", 0, 0}, {"step", 1, 0}, {"step", 2, 0}, {"land", 2, 2}, {"jump", 3, 3}, {"Jump", 3, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.event);
        skeleton->entity.SetCurrentEvent(c.event);
        manager->Update(0.1f);
        EXPECT_EQ(object->GetComponents<TestReactionMark>().size(), c.marks);
        EXPECT_EQ(ChildCount(object), c.children);
    }
    for (const Transform* child : object->GetTransform()->GetChildren())
        EXPECT_NE(std::string(child->GetOwner()->GetName().c_str()), "never");
}

TEST_F(AnimationReactionsTest, WithoutASkeletonNothingReactsAndSoundsNeedTheirExactEvent)
{
    auto* object = new GameObject(true, false);
    auto* react = static_cast<EventInstantiateBehaviour*>(
        Make("EventInstantiateBehaviour", R"(<c><event value="step"><gameobject name="dust"/></event></c>)"));
    object->AddComponent(react);
    auto* sound = static_cast<EventSoundBehaviour*>(Make("EventSoundBehaviour", R"(<c>
        <event value="step" sound="thud"/>
        <next value="step"/>
        <event sound="never"/>
    </c>)"));
    object->AddComponent(sound);
    manager->Update(0.1f);
    EXPECT_EQ(react->GetAnimationEntity(), nullptr);
    EXPECT_EQ(sound->GetAnimationEntity(), nullptr);
    // A skeleton that comes later is never watched.
    auto* skeleton = new TestSkeletonHolder();
    object->AddComponent(skeleton);
    skeleton->entity.SetCurrentEvent("step");
    manager->Update(0.1f);
    EXPECT_EQ(ChildCount(object), 0u);
    EXPECT_EQ(react->GetAnimationEntity(), nullptr);

    // The pairs, in document order: a missing sound or event is the empty name.
    ASSERT_EQ(sound->GetPairs().size(), 3u);
    EXPECT_EQ(std::string(sound->GetPairs()[0].sound.c_str()), "thud");
    EXPECT_TRUE(sound->GetPairs()[1].sound.empty());
    EXPECT_TRUE(sound->GetPairs()[2].event.empty());
}
} // namespace
