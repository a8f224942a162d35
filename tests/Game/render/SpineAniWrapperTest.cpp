// The skeletal animation adapters: playing one named animation, the instance advancing only
// while an adapter plays, pending names, the list syntax, sequences, weighted random picks and
// drawing at the zoom.
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAniWrapperMulti.h"
#include "Tarnex/libs/skeleton/Animation.h"
#include "core/Random.h"
#include "tests/Game/render/SpineTestSupport.h"

#include <map>

namespace
{
using spinetest::SpineFixture;
using Names = std::vector<std::string>;

// Drives the adapters that play named animations on a shared skeleton instance. A test gets one
// entity from Registered and builds one or more adapters on it, so that what one adapter does can
// be seen on the entity and on the others. Where time has to pass it goes through SpineAnimator's
// Update, which advances the entity only while at least one adapter is flagged as playing. The
// adapters' own Update is a separate path, and the pending name needs both.
class SpineAniWrapperTest : public SpineFixture
{
protected:
    // Both data files are written before the entity is asked for, so the catalogue entry "figure"
    // is there to be found by its hash. An entity made by SpineAnimator is also advanced by it,
    // which is why these tests never call the entity's Update themselves.
    Ref<SpineAnimationEntity> Registered()
    {
        dir.Write("data/voduv_resources.xml", "<resources/>");
        dir.Write("data/SpineAnimations.xml",
                  R"(<animations><figure path="spine/figure" json="figure.json"/></animations>)");
        return SpineAnimator::Instance()->CreateEntity(HashString("figure"), 0);
    }
};

TEST_F(SpineAniWrapperTest, AnAdapterPlaysItsAnimationAndTheInstanceAdvancesOnlyMeanwhile)
{
    Ref<SpineAnimationEntity> e = Registered();
    ASSERT_TRUE(e);
    Ref<SpineAniWrapper> walk(new SpineAniWrapper(e.Get(), String("walk")));
    Ref<SpineAniWrapper> attack(new SpineAniWrapper(e.Get(), String("attack")));
    // Constructing an adapter is enough to enter it in the entity's list; neither has played yet.
    EXPECT_EQ(e->GetAdapters().size(), 2u);
    EXPECT_EQ(walk->GetKind(), IAnimation::kSkeletalAnimation);
    SpineAnimator::Instance()->Update(0.25f);
    EXPECT_FALSE(e->HasAnimation());

    walk->SetSpeed(2.0f);
    walk->Play(true);
    EXPECT_TRUE(walk->IsPlaying());
    EXPECT_TRUE(walk->IsCurrent());
    EXPECT_FALSE(attack->IsCurrent());
    EXPECT_TRUE(attack->IsFinished()) << "an adapter that is not current is finished";
    // 0.25 s at speed 2 is 0.5 s of animation time, frame 15 of walk. The animation lasts 1 s, so
    // it is not at its end when IsFinished is asked below.
    SpineAnimator::Instance()->Update(0.25f);
    EXPECT_FLOAT_EQ(e->GetTime(), 0.5f) << "at the adapter's speed";
    EXPECT_EQ(walk->GetEvent(), "step");
    // The order of these three checks matters: IsFinished itself clears the loop, so IsLooping has
    // to be read once before it and once after.
    EXPECT_TRUE(walk->IsLooping());
    EXPECT_FALSE(walk->IsFinished());
    EXPECT_FALSE(walk->IsLooping()) << "asking turns the loop off: the pass ends the animation";
    // Manual mode shows as the off-screen flag of the shared instance, yet attack does not report
    // it, because it is not the current adapter.
    walk->SetManual(true);
    EXPECT_TRUE(e->IsOffScreen());
    EXPECT_TRUE(walk->IsManual());
    EXPECT_FALSE(attack->IsManual());
    walk->SetManual(false);

    walk->Stop();
    EXPECT_FALSE(walk->IsPlaying());
    SpineAnimator::Instance()->Update(0.25f);
    EXPECT_FLOAT_EQ(e->GetTime(), 0.5f) << "no adapter plays";
    walk->Play(false);
    // The tracks are cleared on the entity, behind the adapter's back, and the adapter must still
    // notice that it no longer plays.
    e->ClearTracks();
    EXPECT_FALSE(walk->IsPlaying());

    // The result tells whether the name changed: null for the name it already has, the adapter
    // itself for a new one. An unknown name is accepted here and fails only in Play.
    EXPECT_EQ(walk->SetAnimationName(String("walk")), nullptr);
    EXPECT_EQ(walk->SetAnimationName(String("swim")), walk.Get());
    walk->Play(true);
    EXPECT_FALSE(walk->IsPlaying()) << "no such animation";
    attack.Reset();
    EXPECT_EQ(e->GetAdapters().size(), 1u);
}

// The entity keeps a count of flagged adapters and advances while it is above zero, whichever
// adapter started the current animation. The three adapters share one entity, so a flag counted
// twice or left behind would show in the count.
TEST_F(SpineAniWrapperTest, TheInstanceCountsTheAdaptersFlaggedPlayingAndAdvancesWhileOneIs)
{
    Ref<SpineAnimationEntity> e = Registered();
    ASSERT_TRUE(e);
    Ref<SpineAniWrapper> walk(new SpineAniWrapper(e.Get(), String("walk")));
    Ref<SpineAniWrapper> attack(new SpineAniWrapper(e.Get(), String("attack")));
    Ref<SpineAniWrapperMulti> both = SpineAniWrapperMulti::Create(e.Get(), String("walk,attack"), false);
    ASSERT_TRUE(both);
    EXPECT_EQ(e->GetPlayingAdapterCount(), 0);

    walk->Play(true);
    walk->Play(true);
    attack->Play(true);
    EXPECT_EQ(e->GetPlayingAdapterCount(), 2) << "a second play of a playing adapter counts once";
    // Attack was played last, so its animation is the current one. Stopping it twice must take off
    // one flag, not two, or walk's flag would be lost and the time would stand still.
    attack->Stop();
    attack->Stop();
    EXPECT_EQ(e->GetPlayingAdapterCount(), 1);
    const float before = e->GetTime();
    SpineAnimator::Instance()->Update(0.25f);
    EXPECT_GT(e->GetTime(), before) << "one flagged adapter still plays";

    // The count of 2 is walk, still flagged from before, and the list adapter, which counts as one
    // however many names it holds.
    both->Play(true);
    EXPECT_EQ(e->GetPlayingAdapterCount(), 2);
    e->ClearTracks();
    EXPECT_EQ(e->GetPlayingAdapterCount(), 0) << "clearing the tracks clears every flag";
    const float cleared = e->GetTime();
    SpineAnimator::Instance()->Update(0.25f);
    EXPECT_FLOAT_EQ(e->GetTime(), cleared);

    walk->Play(true);
    attack->SetAnimationName(String("swim"));
    attack->Play(true);
    EXPECT_EQ(e->GetPlayingAdapterCount(), 1) << "a play of no such animation flags nothing";
    walk.Reset();
    EXPECT_EQ(e->GetPlayingAdapterCount(), 0) << "an adapter that goes takes its flag along";
    both->Play(false);
    EXPECT_EQ(e->GetPlayingAdapterCount(), 1);
    const float played = e->GetTime();
    SpineAnimator::Instance()->Update(0.1f);
    EXPECT_GT(e->GetTime(), played);
}

// Two updates work together here: SpineAnimator's moves the time, and the adapter's looks whether
// the animation has ended and then starts the pending one.
TEST_F(SpineAniWrapperTest, APendingNameTakesOverWhenTheAnimationEnds)
{
    Ref<SpineAnimationEntity> e = Registered();
    Ref<SpineAniWrapper> adapter(new SpineAniWrapper(e.Get(), String("attack")));
    adapter->Play(false);
    adapter->SetPendingName(String("idle"));
    adapter->Update(0.1f);
    EXPECT_EQ(e->GetCurrentAnimationName(), "attack");
    // 0.7 s carries attack past its end. The next adapter update starts idle as a loop, although
    // attack was played without one, clears the pending name and takes it as the adapter's own.
    SpineAnimator::Instance()->Update(0.7f);
    adapter->Update(0.1f);
    EXPECT_EQ(e->GetCurrentAnimationName(), "idle");
    EXPECT_TRUE(e->IsLooping());
    EXPECT_TRUE(adapter->GetPendingName().empty());
    EXPECT_EQ(adapter->GetAnimationName(), "idle");
}

TEST_F(SpineAniWrapperTest, TheListSyntax)
{
    Ref<SpineAnimationEntity> e = Registered();
    struct Case
    {
        const char* text;
        Names names;
        // May be longer than the names: an item without a name is dropped from the names but still
        // leaves its weight.
        std::vector<int32_t> weights;
        bool random;
    };
    // In the second case the leading bar makes the list random, "walk-2-9" takes only the 2, "---"
    // has no name but leaves the default weight 1, and the weight "x" is no number and reads as 0.
    // An empty item, as in the first case, leaves neither name nor weight.
    const Case cases[] = {
        {"walk-3,,idle", {"walk", "idle"}, {3, 1}, false},
        {"|walk-2-9,---,idle-x", {"walk", "idle"}, {2, 1, 0}, true},
        {"&attack", {"attack"}, {1}, false},
        {"", {}, {}, false},
    };
    // One adapter goes through every case, so each parse has to replace the lists of the one
    // before.
    Ref<SpineAniWrapperMulti> multi = SpineAniWrapperMulti::Create(e.Get(), String("walk"), false);
    ASSERT_TRUE(multi);
    for (const Case& c : cases)
    {
        EXPECT_EQ(multi->SetAnimationName(String(c.text)), multi.Get()) << c.text;
        EXPECT_EQ(multi->GetNames(), c.names) << c.text;
        EXPECT_EQ(multi->GetWeights(), c.weights) << c.text;
        EXPECT_EQ(multi->IsRandom(), c.random) << c.text;
    }
    EXPECT_EQ(multi->SetAnimationName(String("")), multi.Get()) << "the same text is parsed again";
    EXPECT_FALSE(SpineAniWrapperMulti::Create(nullptr, String("walk"), false));
    Ref<SpineAniWrapperMulti> created = SpineAniWrapperMulti::Create(e.Get(), String("idle-2,walk"), true);
    EXPECT_EQ(created->GetAnimationName(), "idle");
}

TEST_F(SpineAniWrapperTest, ASequencePlaysInOrderAndLoopsItsLast)
{
    Ref<SpineAnimationEntity> e = Registered();
    Ref<SpineAniWrapperMulti> multi = SpineAniWrapperMulti::Create(e.Get(), String("walk"), true);
    multi->SetAnimationName(String("&attack,idle"));
    // The loop asked for applies to the last animation of the list, so attack plays once and idle
    // is queued behind it.
    multi->Play(true);
    EXPECT_EQ(e->GetCurrentAnimationName(), "attack");
    EXPECT_FALSE(e->IsLooping());
    EXPECT_TRUE(multi->IsCurrent());
    // The queued animation takes over once the first has been shown at its end.
    for (int i = 0; i < 3; ++i)
        SpineAnimator::Instance()->Update(0.5f);
    EXPECT_EQ(e->GetCurrentAnimationName(), "idle");
    EXPECT_TRUE(e->IsLooping());
    EXPECT_TRUE(multi->IsCurrent()) << "any animation of the list";
    // Once the adapter is gone the entity may hold no completion listener that could still call
    // it.
    multi.Reset();
    EXPECT_EQ(e->GetCompletionListener(), nullptr);
}

TEST_F(SpineAniWrapperTest, RandomPicksFollowTheWeightsAndUnknownNamesShiftThem)
{
    Ref<SpineAnimationEntity> e = Registered();
    Ref<SpineAniWrapperMulti> multi = SpineAniWrapperMulti::Create(e.Get(), String("walk"), false);
    // Every Play makes a new pick, read back from the entity. The seed is set again for each list,
    // so the counts are the same in every run.
    const auto counts = [&](const char* list) {
        multi->SetAnimationName(String(list));
        std::map<std::string, int> seen;
        Random::Seed(11);
        for (int i = 0; i < 800; ++i)
        {
            multi->Play(false);
            ++seen[e->GetCurrentAnimationName().c_str()];
        }
        return seen;
    };
    std::map<std::string, int> seen = counts("|walk-3,idle");
    EXPECT_EQ(seen.size(), 2u);
    // Weight 3 of 3 + 1 gives 800 x 3/4 = 600. The margin of 60 is about five standard deviations.
    EXPECT_NEAR(seen["walk"], 600, 60);
    // "swim" is not in the skeleton: its weight 5 passes to walk, walk's 1 to idle.
    seen = counts("|swim-5,walk,idle-9");
    // The weights used are 5 and 1, so walk gets 800 x 5/6 = 667 and idle 800 x 1/6 = 133; the 9
    // is left over.
    EXPECT_NEAR(seen["walk"], 667, 60);
    EXPECT_NEAR(seen["idle"], 133, 60);
    EXPECT_EQ(multi->GetAnimations().size(), 2u);
}

TEST_F(SpineAniWrapperTest, DrawingAppliesTheZoom)
{
    Ref<SpineAnimationEntity> e = Registered();
    Ref<SpineAniWrapper> adapter(new SpineAniWrapper(e.Get(), String("walk")));
    Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, 0.5f);
    Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    // Drawn twice so that a zoom multiplied into the scale at each draw would show: the scale must
    // end at 0.5, not 0.25.
    adapter->Draw(vec2f(100.0f, 200.0f), 1.0f, false, 0);
    adapter->Draw(vec2f(100.0f, 200.0f), 1.0f, false, 0);
    ASSERT_FALSE(engine.shapes.empty());
    const spinetest::SpineRecordingEngine::Shape& body = engine.shapes[0];
    // The zoom scales the position as well as the body: 100 x 0.5 = 50 across, and 200 x 0.5 = 100
    // down, less 5 because the body's centre lies 10 units above the root.
    EXPECT_NEAR(body.Centre().x, 50.0f, 0.001f);
    EXPECT_NEAR(body.Centre().y, 95.0f, 0.001f);
    EXPECT_NEAR(body.corners[2].x - body.corners[0].x, 10.0f, 0.001f) << "half of the 20 units wide body";
    EXPECT_FLOAT_EQ(e->GetScale(), 0.5f);
}
} // namespace
