// The beetle nest: the skin drawn by weight and kept on reload, the spawn callback on the
// skeleton's "spawn" event or at once without a "spawn" state, and the death that stops saving,
// drops, plays "die" and fades the object out.
#include "Source/Game/races/BeetleNest.h"
#include "Source/Game/objects/EventBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/render/SpineBehaviour.h"
#include "core/Random.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>

using namespace creaturetest;

namespace
{
// A bare skeleton: one bone and three animations without timelines. The "spawn" event is declared
// but no animation keys it, so it does not fire by itself and the test sets it by hand.
const char* const kNestJson = R"({
  "bones": [{"name": "root"}],
  "events": [{"name": "spawn"}],
  "animations": [{"name": "idle", "bones": []}, {"name": "spawn", "bones": []}, {"name": "die", "bones": []}]
})";

// Both skin names point at the same skeleton file, so the tests tell the skins apart by name
// alone. A test calls Config() before Nest(), because the nest takes its states and skin weights
// from the file that Config() writes.
class BeetleNestTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // The registry is released before the files are written, so that the Instance() call below
        // builds a new one from this test's folder.
        SpineAnimator::ReleaseInstance();
        dir.Write("spine/nest/nest.json", kNestJson);
        dir.Write("data/SpineAnimations.xml", R"(<animations><nest_small path="spine/nest" json="nest.json"/>
                                                 <nest_large path="spine/nest" json="nest.json"/></animations>)");
        SpineAnimator::Instance();
    }
    void TearDown() override
    {
        SpineAnimator::ReleaseInstance();
        CreatureWorldTest::TearDown();
    }
    // The nest configuration with the given states.
    void Config(const std::string& states)
    {
        dir.Write(std::string("data/components/") + BeetleNestBehaviour::kConfigName,
                  "<nest><resources value=\"\"/><states>" + states +
                      R"(</states><spines><spine name="nest_small" weight="1"/>
                         <spine name="nest_large" weight="3"/></spines></nest>)");
    }
    // A nest on the cell that has started.
    BeetleNestBehaviour* Nest(const vec2i& cell = vec2i(4, 2), const String& skin = String())
    {
        // The skin name has to be set before the first update, which starts the nest: a name
        // already there is kept, an empty one leads to the weighted draw. The zero step starts the
        // nest without letting time pass.
        BeetleNestBehaviour* nest = BeetleNestBehaviour::CreateAt(cell);
        nest->SetSkinName(skin);
        m_objects->Update(0.0f);
        return nest;
    }
    static constexpr const char* kAllStates =
        R"(<state name="idle" ani="idle" loop="true"/><state name="spawn" ani="spawn" next="idle"/>
           <state name="die" ani="die"/>)";
};
} // namespace

TEST_F(BeetleNestTest, TheSkinIsDrawnByWeightAndKeptOnReload)
{
    Config(kAllStates);
    Random::Seed(21);
    int large = 0;
    constexpr int kCount = 400;
    for (int i = 0; i < kCount; ++i)
    {
        BeetleNestBehaviour* nest = Nest();
        ASSERT_EQ(nest->GetSkins().size(), 2u);
        large += nest->GetSkinName() == String("nest_large") ? 1 : 0;
        GameObject::Destroy(nest->GetOwner());
    }
    // Weights 1 and 3 give nest_large 3/4 of the draws, 300 of 400. The accepted range is 261 to
    // 339, more than four standard deviations (about 8.7) each way, while an unweighted draw would
    // land near 200.
    EXPECT_GT(large, kCount * 3 / 4 - 40);
    EXPECT_LT(large, kCount * 3 / 4 + 40);

    // The lighter skin is the telling choice: were the given name ignored, the draw would replace
    // it three times in four.
    BeetleNestBehaviour* saved = Nest(vec2i(4, 2), String("nest_small"));
    EXPECT_EQ(saved->GetSkinName(), String("nest_small")) << "a loaded nest keeps its skin";
    ASSERT_NE(saved->GetSpine()->GetSpineEntity(), nullptr);
    EXPECT_EQ(saved->GetOwner()->GetLayerMask(), BeetleNestBehaviour::kLayerMask);
    EXPECT_TRUE(saved->GetOwner()->HasTag(HashString(BeetleNestBehaviour::kTag)));
    testsupport::MemoryByteStream out;
    saved->SaveState(out);
    BeetleNestBehaviour copy;
    testsupport::MemoryByteStream in(out.Bytes());
    ASSERT_TRUE(copy.LoadState(in));
    EXPECT_EQ(copy.GetSkinName(), String("nest_small"));
    // With its last byte gone the record has to be refused, not read as a shorter name.
    testsupport::MemoryByteStream cut(std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().end() - 1));
    EXPECT_FALSE(BeetleNestBehaviour().LoadState(cut));
}

TEST_F(BeetleNestTest, ASpawnCallsBackOnTheSkeletonsEventOrAtOnceWithoutASpawnState)
{
    const struct
    {
        const char* what;
        const char* states;
        bool waits;
    } cases[] = {{"with a spawn state", kAllStates, true}, {"without states", "", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Config(c.states);
        BeetleNestBehaviour* nest = Nest();
        int first = 0;
        int second = 0;
        nest->onSpawned = [&first] { ++first; };
        nest->Spawn();
        if (c.waits)
        {
            // The request has so far moved the state machine to "spawn" and nothing more; the
            // callback is still pending.
            EXPECT_EQ(first, 0);
            EXPECT_EQ(nest->GetStateMachine()->GetCurrentState().Hash(), HashString("spawn").Hash());
            // A second request before the event replaces the first callback: one beetle comes.
            nest->onSpawned = [&second] { ++second; };
            nest->Spawn();
            // Stands in for the animation reaching its event. The next update sees it, runs the
            // pending callback and clears the event, so one event cannot answer two requests.
            nest->GetSpine()->GetSpineEntity()->SetCurrentEvent(String("spawn"));
            m_objects->Update(0.0f);
            EXPECT_EQ(first, 0);
            EXPECT_EQ(second, 1);
            EXPECT_TRUE(nest->GetSpine()->GetSpineEntity()->GetCurrentEvent().empty());
            nest->GetSpine()->GetSpineEntity()->SetCurrentEvent(String("spawn"));
            m_objects->Update(0.0f);
            EXPECT_EQ(second, 1) << "a callback runs once";
        }
        else
        {
            // Without states the callback runs inside Spawn() itself, with no update in between.
            EXPECT_EQ(first, 1);
            nest->Spawn();
            EXPECT_EQ(first, 1) << "emptied after its call";
        }
        GameObject::Destroy(nest->GetOwner());
    }
}

TEST_F(BeetleNestTest, ADyingNestStopsBeingSavedAndGoesAfterItsFade)
{
    const struct
    {
        const char* what;
        const char* states;
        // Seconds from Die() to the destruction of the owner: one second more when the nest has a
        // "die" state.
        float lifetime;
    } cases[] = {{"with a die state", kAllStates, 4.0f}, {"without one", "", 3.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Config(c.states);
        BeetleNestBehaviour* nest = Nest();
        GameObject* owner = nest->GetOwner();
        ASSERT_TRUE(nest->IsSaveable());
        nest->Die();
        EXPECT_FALSE(nest->IsSaveable()) << "no longer saved while the fade runs";
        EXPECT_EQ(nest->GetEvents()->GetEventCount(), 1u);
        float elapsed = 0.0f;
        // Steps of 0.1 s stop at about 3.9 s for a lifetime of 4 and at 2.9 s for 3; the 0.05
        // margin keeps rounding in the sum from adding a step. The 0.2 s step after the loop then
        // crosses the lifetime.
        while (elapsed + 0.1f < c.lifetime - 0.05f)
        {
            nest->GetEvents()->Update(0.1f);
            elapsed += 0.1f;
        }
        EXPECT_FALSE(owner->IsDestroyed());
        EXPECT_LT(nest->GetSpine()->GetColour()[3], 1.0f);
        nest->GetEvents()->Update(0.2f);
        EXPECT_TRUE(owner->IsDestroyed());
        EXPECT_EQ(nest->GetEvents()->GetEventCount(), 0u);
    }
    // The fade's easing: from 1 at t = 0 (nearly) to 0 at t = 1.
    EXPECT_NEAR(BeetleNestBehaviour::FadeEasing(0.0f, 1.0f, 0.0f), 1.0f - 1.0f / 1024.0f, 1e-6f);
    // The curve is not symmetrical: it starts 1/1024 below 1, at about 0.99902, but ends at 0, so
    // nothing of the nest stays visible.
    EXPECT_FLOAT_EQ(BeetleNestBehaviour::FadeEasing(1.0f, 1.0f, 0.0f), 0.0f);
}
