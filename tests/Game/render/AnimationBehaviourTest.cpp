// The animation state machine on the test figure's skeleton: state lists read from data, weighted
// choices, allow and denied lists, timed states moving on, linking animations and blend times,
// requests made before a skeleton exists, and the saved state.
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/ISpineEntityable.h"
#include "Tarnex/libs/skeleton/AnimationState.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "framework/engXml.h"
#include "tests/Game/render/SpineTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <map>
#include <string>
#include <vector>

namespace
{
using spinetest::SpineFixture;
using testsupport::MemoryByteStream;

// Runs an AnimationBehaviour against a loaded skeleton and reads each outcome from both sides:
// state name, timer and listeners from the behaviour, animation name, time and blend from the
// skeleton. SetUp loads the skeleton before Make hands it to a behaviour. All behaviours from Make
// record into the same changes and ends lists, so a test that makes several has to clear them
// between checks. Where a test steps both objects, the skeleton goes first, so that the
// behaviour's update can notice an animation that finished in the same step.
class AnimationBehaviourTest : public SpineFixture
{
protected:
    void SetUp() override
    {
        SpineFixture::SetUp();
        skeleton = Instance(Figure().Get());
        ASSERT_TRUE(skeleton->EnsureLoaded());
        // The weighted draws and the random start time are checked against bounds, so every test
        // starts from the same seed.
        Random::Seed(7);
    }

    // A behaviour (not attached to an object) with the states of the XML's root and the figure's
    // skeleton, listeners recording into changes and ends.
    std::unique_ptr<AnimationBehaviour> Make(const char* xml, bool withSkeleton = true)
    {
        auto animation = std::make_unique<AnimationBehaviour>();
        engXml doc;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return a pointer.
        EXPECT_TRUE(doc.Parse(xml)) << xml;
        animation->LoadStates(doc.GetRoot());
        if (withSkeleton)
            animation->SetSkeleton(skeleton.Get());
        // The previous name is empty when the first state is entered, so that change is recorded
        // as ">walk". Both listeners capture the fixture, so the behaviour must not outlive it.
        animation->AddStateChangedListener([this](const HashString& previous, const HashString& current) {
            changes.push_back(std::string(previous.Text().c_str()) + ">" + current.Text().c_str());
        });
        animation->AddStateEndedListener([this](const HashString& current) { ends.push_back(current.Text().c_str()); });
        return animation;
    }
    // Compares text, not hash, so letter case matters here: a state listed as "Walk" but asked for
    // as "walk" reads back as "walk".
    static std::string Current(const AnimationBehaviour& animation)
    {
        return animation.GetCurrentState().Text().c_str();
    }
    std::string Playing() { return skeleton->GetCurrentAnimationName().c_str(); }

    // Behaviours get only the raw pointer. The ones made inside a test body are destroyed before
    // this member is.
    Ref<SpineAnimationEntity> skeleton;
    std::vector<std::string> changes;
    std::vector<std::string> ends;
};

TEST_F(AnimationBehaviourTest, StateListsReadFromTheFirstStateOnAndKeepEarlierTransitionsAndMixes)
{
    // The empty entry in "walk|3,,attack" is dropped and "attack", given no weight, gets 1. The
    // trailing comma in the allow list adds nothing either. The note is skipped without ending the
    // list, since the mix after it is still read.
    auto animation = Make(R"(<states>
        <mix from="x" to="y" duration="9"/>
        <state name="Walk" ani="walk|3,,attack" loop="true" next="idle" duration="1.5" allow="idle, b,"
               denied="c" random_time="true"/>
        <transition from="walk" to="idle" ani="attack"/>
        <note name="ignored"/>
        <mix to="idle" duration="0.25"/>
        <state name="idle"/>
    </states>)");
    const auto& states = animation->GetStates();
    ASSERT_EQ(states.size(), 2u);
    const AnimationBehaviour::AnimationState& walk = states[0];
    // The list spells it "Walk"; the hashes match because letter case does not count in them.
    EXPECT_EQ(walk.name.Hash(), HashString("walk").Hash());
    ASSERT_EQ(walk.animations.size(), 2u);
    EXPECT_EQ(walk.animations[0].name, "walk");
    EXPECT_FLOAT_EQ(walk.animations[0].weight, 3.0f);
    EXPECT_EQ(walk.animations[1].name, "attack");
    EXPECT_FLOAT_EQ(walk.animations[1].weight, 1.0f);
    EXPECT_TRUE(walk.loop);
    EXPECT_EQ(walk.next.Hash(), HashString("idle").Hash());
    EXPECT_FLOAT_EQ(walk.duration, 1.5f);
    // Entries are not trimmed: " b" is its own name.
    ASSERT_EQ(walk.allow.size(), 2u);
    EXPECT_EQ(walk.allow[1].Hash(), HashString(" b").Hash());
    ASSERT_EQ(walk.denied.size(), 1u);
    EXPECT_TRUE(walk.randomTime);
    const AnimationBehaviour::AnimationState& idle = states[1];
    EXPECT_TRUE(idle.animations.empty());
    EXPECT_FALSE(idle.loop);
    // Hash 0 stands for no state, here for a state that names no successor.
    EXPECT_EQ(idle.next.Hash(), 0u);
    EXPECT_FLOAT_EQ(idle.duration, 0.0f);
    EXPECT_FALSE(idle.randomTime);
    // The mix before the first state is not read.
    ASSERT_EQ(animation->GetMixes().size(), 1u);
    // The empty "from" shows which mix was kept: the skipped one has from="x".
    EXPECT_TRUE(animation->GetMixes()[0].from.empty());
    ASSERT_EQ(animation->GetTransitions().size(), 1u);
    EXPECT_EQ(animation->GetTransitions()[0].animation, "attack");

    // A second list replaces the states and appends to the transitions and mixes.
    engXml doc;
    // One state replaces the earlier two, while transitions and mixes each grow from 1 to 2. A mix
    // without attributes still counts as an entry.
    ASSERT_TRUE(doc.Parse(R"(<s><state name="run"/><transition from="a" to="b"/><mix/></s>)"));
    animation->LoadStates(doc.GetRoot());
    ASSERT_EQ(animation->GetStates().size(), 1u);
    EXPECT_EQ(animation->GetTransitions().size(), 2u);
    EXPECT_EQ(animation->GetMixes().size(), 2u);
    EXPECT_EQ(animation->FindStateIndex([](const auto& s) { return s.name.Hash() == HashString("run").Hash(); }), 0);
    EXPECT_EQ(animation->FindStateIndex([](const auto&) { return false; }), -1);
}

TEST_F(AnimationBehaviourTest, AnimationsAreDrawnByWeight)
{
    auto animation =
        Make(R"(<s><state name="fight" ani="walk|3,attack" loop="true"/><state name="never" ani="idle|0,walk"/></s>)");
    std::map<std::string, int> drawn;
    for (int i = 0; i < 4000; ++i)
    {
        // Without force the second request would find "fight" already current and leave it alone,
        // so nothing new would be drawn.
        animation->SetState(HashString("fight"), 0.0f, true);
        ++drawn[Playing()];
    }
    // Two keys mean that nothing but the listed animations played, and that the division below has
    // a divisor above zero.
    ASSERT_EQ(drawn.size(), 2u);
    // Weights 3 and 1 give about 3000 and 1000 of the 4000 draws, a ratio of 3. The bounds accept
    // between 2889 and 3090 draws of "walk".
    const double ratio = static_cast<double>(drawn["walk"]) / drawn["attack"];
    EXPECT_GT(ratio, 2.6);
    EXPECT_LT(ratio, 3.4);
    EXPECT_TRUE(skeleton->IsLooping());
    // A weight of 0 is never drawn.
    for (int i = 0; i < 50; ++i)
    {
        animation->SetState(HashString("never"), 0.0f, true);
        EXPECT_EQ(Playing(), "walk");
    }
}

TEST_F(AnimationBehaviourTest, AllowAndDeniedListsDecideFromWhichStatesAStateIsEntered)
{
    struct Case
    {
        const char* from;
        const char* to;
        bool entered;
    };
    // "guard" allows only a and b; "rest" denies a; "free" has neither list.
    const Case cases[] = {
        {"c", "guard", false}, {"a", "guard", true}, {"b", "guard", true},    {"a", "rest", false},
        {"c", "rest", true},   {"b", "free", true},  {"c", "missing", false},
    };
    // The behaviour is new for each case, so its current state comes from that case's "from"
    // alone. States a, b and c have no lists and can therefore be entered first.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        auto animation = Make(R"(<s>
            <state name="a" ani="idle" loop="true"/><state name="b" ani="idle" loop="true"/>
            <state name="c" ani="idle" loop="true"/>
            <state name="guard" ani="walk" allow="a,b"/><state name="rest" ani="walk" denied="a"/>
            <state name="free" ani="walk"/>
        </s>)");
        animation->SetState(HashString(c.from));
        ASSERT_EQ(Current(*animation), c.from);
        animation->SetState(HashString(c.to));
        // A refused request leaves the current state as it was. Asking for "missing", which is not
        // in the list, ends the same way as a denied one.
        EXPECT_EQ(Current(*animation), c.entered ? c.to : c.from);
        // The source states play "idle" and the targets "walk", so the skeleton shows separately
        // whether the state was entered.
        EXPECT_EQ(Playing(), c.entered ? "walk" : "idle");
    }
    // A state with an allow list is refused as the very first state (no current state).
    auto first = Make(R"(<s><state name="guard" ani="walk" allow="a"/></s>)");
    first->SetState(HashString("guard"));
    EXPECT_EQ(first->GetCurrentState().Hash(), 0u);
}

TEST_F(AnimationBehaviourTest, ReenteringNeedsForceAndTellsNoChangeListener)
{
    auto animation =
        Make(R"(<s><state name="walk" ani="walk" loop="true"/><state name="idle" ani="idle" loop="true"/></s>)");
    animation->SetState(HashString("walk"));
    skeleton->Update(0.4f, true);
    // Differs from the current state only in letter case, so it counts as the same state and the
    // animation runs on from 0.4.
    animation->SetState(HashString("WALK"));
    EXPECT_FLOAT_EQ(skeleton->GetTime(), 0.4f) << "the same state without force";
    animation->SetState(HashString("walk"), 0.0f, true);
    EXPECT_FLOAT_EQ(skeleton->GetTime(), 0.0f) << "replayed";
    animation->SetState(HashString("idle"));
    EXPECT_EQ(changes, (std::vector<std::string>{">walk", "walk>idle"}));
    // The three are the first "walk", the forced replay and "idle". The ignored "WALK" is not
    // counted, and the replay is counted although no change listener hears of it.
    EXPECT_EQ(animation->GetStateChangeCount(), 3);
}

TEST_F(AnimationBehaviourTest, TimedStatesEndAndMoveOnAndFinishedAnimationsEndToo)
{
    auto animation = Make(R"(<s><state name="wait" ani="walk" loop="true" duration="2" next="strike"/>
                   <state name="strike" ani="attack" next="strike"/><state name="idle" ani="idle" loop="true"/></s>)");
    animation->SetState(HashString("wait"));
    // Three steps of 0.5 take the 2 second timer down to 0.5, one step short of the end.
    for (int i = 0; i < 3; ++i)
    {
        skeleton->Update(0.5f, true);
        animation->Update(0.5f);
    }
    EXPECT_EQ(Current(*animation), "wait");
    EXPECT_FLOAT_EQ(animation->GetStateTimer(), 0.5f);
    EXPECT_TRUE(ends.empty());
    skeleton->Update(0.5f, true);
    animation->Update(0.5f);
    EXPECT_EQ(ends, (std::vector<std::string>{"wait"}));
    EXPECT_EQ(Current(*animation), "strike");
    EXPECT_EQ(Playing(), "attack");
    // A state that names itself as next restarts when its animation finishes (0.6 s).
    skeleton->Update(0.7f, true);
    animation->Update(0.7f);
    EXPECT_EQ(ends, (std::vector<std::string>{"wait", "strike"}));
    EXPECT_FLOAT_EQ(skeleton->GetTime(), 0.0f);
    // The restart of "strike" was reported as an end, but not as a change, because the state
    // stayed the same.
    EXPECT_EQ(changes, (std::vector<std::string>{">wait", "wait>strike"}));

    // A duration passed in is used by a state without one.
    animation->SetState(HashString("idle"), 3.0f);
    EXPECT_FLOAT_EQ(animation->GetStateTimer(), 3.0f);
    // A looping state without duration never ends.
    for (int i = 0; i < 10; ++i)
    {
        skeleton->Update(1.0f, true);
        animation->Update(1.0f);
    }
    EXPECT_EQ(Current(*animation), "idle");
    EXPECT_EQ(ends.size(), 2u);
}

TEST_F(AnimationBehaviourTest, TransitionsLinkGivenStatesAndMixesSetTheBlendTime)
{
    auto animation = Make(R"(<s>
        <state name="s" ani="idle" loop="true"/><state name="t" ani="walk" loop="true"/><state name="u" ani="idle"/>
        <transition from="s" to="t" ani="attack"/>
        <transition from="t" ani="attack"/>
        <mix from="s" to="t" duration="0.3"/>
        <mix to="u" duration="0.1"/>
    </s>)");
    animation->SetState(HashString("s"));
    animation->SetState(HashString("t"));
    // The linking animation plays once, then the state's own.
    EXPECT_EQ(Playing(), "attack");
    EXPECT_FALSE(skeleton->IsLooping());
    // The blend time applies to the linking animation, the first one to play after the change from
    // s to t.
    EXPECT_FLOAT_EQ(skeleton->GetCurrentEntry()->mixDuration, 0.3f);
    // The queued animation takes over at the update after the linking one was shown to its end.
    skeleton->Update(0.7f, true);
    skeleton->Update(0.1f, true);
    EXPECT_EQ(Playing(), "walk");
    EXPECT_TRUE(skeleton->IsLooping());
    // Back from t to s: no transition matches (one without a "to" list never does).
    animation->SetState(HashString("s"));
    EXPECT_EQ(Playing(), "idle");
    // A mix without a "from" list matches every state before.
    animation->SetState(HashString("u"));
    EXPECT_FLOAT_EQ(skeleton->GetCurrentEntry()->mixDuration, 0.1f);
    // Forcing the same state sets no mix.
    animation->SetState(HashString("u"), 0.0f, true);
    EXPECT_NE(skeleton->GetCurrentEntry()->mixDuration, 0.1f);
}

TEST_F(AnimationBehaviourTest, RequestsWithoutASkeletonWaitAndRandomTimeStartsMidway)
{
    auto animation = Make(
        R"(<s><state name="a" ani="walk" loop="true" random_time="true"/><state name="b" ani="idle"/></s>)", false);
    animation->SetState(HashString("b"));
    animation->SetState(HashString("a"));
    EXPECT_EQ(animation->GetCurrentState().Hash(), 0u);
    // There is one pending slot, holding a hash. The request for "a" replaced the one for "b",
    // which is never entered or reported.
    EXPECT_EQ(animation->GetPendingState(), HashString("a").Hash());
    animation->Update(0.1f);
    EXPECT_EQ(animation->GetCurrentState().Hash(), 0u) << "still no skeleton";
    // State "a" is in the list, but without a skeleton there is no animation to play it with.
    EXPECT_FALSE(animation->HasPlayableState(HashString("a")));
    animation->SetSkeleton(skeleton.Get());
    animation->Update(0.1f);
    EXPECT_EQ(Current(*animation), "a") << "the last request wins";
    EXPECT_EQ(animation->GetPendingState(), 0u);
    // A state without random_time would start at 0.
    EXPECT_GT(skeleton->GetTime(), 0.0f);
    EXPECT_LT(skeleton->GetTime(), 1.0f);
    EXPECT_TRUE(animation->HasPlayableState(HashString("b")));
    animation->AddState(HashString("swim"), "swim", true, HashString());
    // The state exists now, but the figure has no animation of that name. "fly" below fails
    // earlier, having no state at all.
    EXPECT_FALSE(animation->HasPlayableState(HashString("swim")));
    EXPECT_FALSE(animation->HasPlayableState(HashString("fly")));
    EXPECT_EQ(changes, (std::vector<std::string>{">a"}));
}

TEST_F(AnimationBehaviourTest, TheSavedStateIsHashThenNameAndReturnsAtTheFirstUpdate)
{
    auto animation =
        Make(R"(<s><state name="idle" ani="idle" loop="true"/><state name="Walk" ani="walk" loop="true"/></s>)");
    animation->SetState(HashString("Walk"));
    // Makes the enabled byte 0, so that loading it back has a visible effect on a new behaviour.
    animation->SetEnabled(false);
    MemoryByteStream out;
    animation->SaveState(out);
    const uint32_t hash = HashString("Walk").Hash();
    // The base's enabled byte, the hash, the name with its length counting the NUL.
    const std::vector<uint8_t> expected = {
        0, uint8_t(hash), uint8_t(hash >> 8), uint8_t(hash >> 16), uint8_t(hash >> 24), 5, 0, 0, 0, 'W', 'a', 'l', 'k',
        0};
    // 14 bytes: 1 for enabled, 4 for the hash, 4 for the length and 5 for "Walk" with its NUL.
    // Hash and length are written low byte first.
    EXPECT_EQ(out.Bytes(), expected);

    struct Case
    {
        const char* what;
        int version;
        std::vector<uint8_t> bytes;
        bool ok;
        const char* entered;
    };
    const uint32_t idle = HashString("idle").Hash();
    const std::vector<uint8_t> idleHash = {uint8_t(idle), uint8_t(idle >> 8), uint8_t(idle >> 16), uint8_t(idle >> 24)};
    auto with = [](std::vector<uint8_t> head, std::vector<uint8_t> tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const int current = SaveVersion::kCurrent;
    // The last version whose records have no enabled byte. Its case therefore starts at the hash,
    // one byte into the expected record.
    const int noEnabledByte = SaveVersion::kBehaviourEnabled - 1;
    // In the hand-made records the leading 1 is the enabled byte, so {1, 1, 2, 3, 4} carries the
    // hash 0x04030201, which matches no state. A name length of 1 is the NUL alone, an empty name,
    // and leaves the choice to the hash. An unknown hash still loads, but the next update enters
    // nothing; a record that ends early is refused.
    const Case cases[] = {
        {"hash and name", current, expected, true, "Walk"},
        {"before the enabled byte", noEnabledByte, std::vector<uint8_t>(expected.begin() + 1, expected.end()), true,
         "Walk"},
        // The name decides over a stale hash.
        {"name over hash", current, with({1, 1, 2, 3, 4}, {5, 0, 0, 0, 'w', 'a', 'l', 'k', 0}), true, "walk"},
        {"hash alone", current, with(with({1}, idleHash), {1, 0, 0, 0, 0}), true, "idle"},
        {"an unknown hash", current, with({1, 1, 2, 3, 4}, {1, 0, 0, 0, 0}), true, ""},
        {"no name", current, with({1}, idleHash), false, ""},
        {"a name longer than the record", current, with(with({1}, idleHash), {9, 0, 0, 0, 'i'}), false, ""},
        {"nothing", current, {}, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The list belongs to the fixture and would still hold the changes of the case before.
        changes.clear();
        auto loaded =
            Make(R"(<s><state name="idle" ani="idle" loop="true"/><state name="Walk" ani="walk" loop="true"/></s>)");
        MemoryByteStream in(c.bytes);
        {
            // The version applies only inside this block, so the update and the second save below
            // run outside it.
            FileUtils::LoadVersionScope version(c.version);
            ASSERT_EQ(loaded->LoadState(in), c.ok);
        }
        EXPECT_EQ(loaded->GetCurrentState().Hash(), 0u) << "entered only at the next update";
        loaded->Update(0.1f);
        EXPECT_EQ(Current(*loaded), c.entered);
        if (*c.entered)
        {
            EXPECT_EQ(changes, (std::vector<std::string>{std::string(">") + c.entered}));
        }
        // Only the first case has exactly these bytes. Its behaviour comes back disabled, yet the
        // direct Update call above still entered the state.
        if (c.bytes == expected)
        {
            EXPECT_FALSE(loaded->IsEnabled());
            MemoryByteStream again;
            loaded->SaveState(again);
            EXPECT_EQ(again.Bytes(), expected);
        }
    }
}

TEST_F(AnimationBehaviourTest, OnAnObjectItReadsItsConfigurationBindsTheSkeletonAndClearsItsTrack)
{
    std::unique_ptr<GameObjectManager> manager(new GameObjectManager());
    // Stands in for the component that owns a skeleton: the animation behaviour on the same object
    // gets its skeleton through this interface.
    struct Holder : public GameBehaviour, public ISpineEntityable
    {
        SpineAnimationEntity* GetSpineEntity() override { return entity; }
        SpineAnimationEntity* entity = nullptr;
    };
    auto* object = new GameObject(true, false);
    auto* holder = new Holder();
    holder->entity = skeleton.Get();
    object->AddComponent(holder);
    auto* animation = new AnimationBehaviour();
    animation->SetConfigText(R"(<c><track value="2"/><states>
        <state name="idle" ani="idle" loop="true"/><state name="walk" ani="walk" loop="true"/></states></c>)");
    object->AddComponent(animation);
    // This one update is enough for the configuration to be read, the skeleton bound and the first
    // listed state entered.
    manager->Update(0.1f);
    EXPECT_EQ(animation->GetTrack(), 2);
    EXPECT_EQ(animation->GetSkeleton(), skeleton.Get());
    EXPECT_EQ(Current(*animation), "idle") << "the first state at start";
    EXPECT_EQ(skeleton->GetTrack(), 2);
    // The track has to be occupied here, or finding it empty after the destruction would prove
    // nothing.
    ASSERT_NE(skeleton->GetState()->GetCurrent(2), nullptr);

    // "track" that reads as 0 or as no number keeps the track.
    for (const char* track : {"0", "abc", ""})
    {
        AnimationBehaviour other;
        other.SetConfigText((std::string("<c><track value=\"") + track + "\"/></c>").c_str());
        other.LoadConfig();
        // Set between LoadConfig and Awake, so a track value taken from the configuration in Awake
        // would overwrite the 5.
        other.SetTrack(5);
        other.Awake();
        EXPECT_EQ(other.GetTrack(), 5) << track;
    }

    GameObject::Destroy(object);
    // The object's removal is checked after another manager update. The fixture still holds the
    // skeleton, so its track can be inspected once the object is gone.
    manager->Update(0.1f);
    EXPECT_EQ(skeleton->GetState()->GetCurrent(2), nullptr);
}
} // namespace
