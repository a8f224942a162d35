// The kraken's eye and tentacles: the eye's group, its closing and opening, damage to open and
// closed eyes and the hidden health bar; the tentacles' choice of action, the action start, the
// strike with its knock-back, the catch, the swallow and the release, the cut and the regrowth of a
// group, and the static limbs.
#include "Source/Game/objects/IHealthBar.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/world/WorldCell.h"
#include "tests/Game/races/KrakenTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using creaturetest::RecordingCreature;
using krakentest::KrakenWorldTest;
using krakentest::TestDwarf;

class KrakenPartsTest : public KrakenWorldTest
{
protected:
    // An awake kraken of the kind.
    Kraken* Awake(const char* kind = "kraken")
    {
        Kraken* kraken = MakeKraken(kind);
        kraken->OnRemoveBlockOption(vec2i(20, 16), CellFlags::kHidden);
        Step();
        // Nothing attacks unless a test lets it.
        kraken->SetAttackTimer(1000.0f);
        return kraken;
    }
    // Frames of dt until seconds have passed.
    void Run(float seconds, float dt = 0.25f)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
            Step(dt);
    }
    // The centre of the tentacles' attack area (two cells left of the body).
    vec2f AreaCentre(const Kraken& kraken) const { return kraken.GetTransform()->GetPosition() + vec2f(-120.0f, 0.0f); }
};

TEST_F(KrakenPartsTest, TheEyeWatchesTheTentaclesOfItsGroup)
{
    Kraken* kraken = Awake();
    const auto eyes = kraken->GetComponents<KrakenEye>();
    const auto tentacles = kraken->GetTentacles();
    ASSERT_EQ(eyes.size(), 2u);
    EXPECT_EQ(eyes[0]->GetTentacles(), tentacles);
    EXPECT_TRUE(eyes[1]->GetTentacles().empty());
    EXPECT_EQ(tentacles[0]->GetSiblings(), tentacles);
    // The eye copies the body's health; the bar stays hidden until a hit.
    EXPECT_FLOAT_EQ(eyes[0]->GetHealth(), 200.0f);
    ASSERT_NE(eyes[0]->GetHealthBar(), nullptr);
    EXPECT_TRUE(eyes[0]->GetHealthBar()->IsHeldHidden());
    EXPECT_TRUE(tentacles[0]->GetHealthBar()->IsHeldHidden());
    tentacles[0]->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_FALSE(tentacles[0]->GetHealthBar()->IsHeldHidden());
    EXPECT_TRUE(tentacles[1]->GetHealthBar()->IsHeldHidden());
}

TEST_F(KrakenPartsTest, AnOpenEyeHurtsTheBodyAClosedOneNothing)
{
    Kraken* kraken = Awake();
    KrakenEye* eye = kraken->GetComponents<KrakenEye>()[0];
    ASSERT_TRUE(eye->IsAlive());
    EXPECT_EQ(eye->GetHostility(), 4);
    kraken->SetHealt(20.0f);
    eye->ApplyDamage(nullptr, 30.0f, 0);
    EXPECT_FLOAT_EQ(kraken->GetHealt(), 0.0f) << "not -10";
    EXPECT_TRUE(eye->IsInState(KrakenEye::kHit));
    EXPECT_FALSE(eye->GetHealthBar()->IsHeldHidden());

    kraken->SetHealt(50.0f);
    eye->SetAnimationState(KrakenEye::kClose);
    EXPECT_FALSE(eye->IsAlive());
    EXPECT_EQ(eye->GetHostility(), 16);
    eye->ApplyDamage(nullptr, 30.0f, 0);
    EXPECT_FLOAT_EQ(kraken->GetHealt(), 50.0f);
    EXPECT_TRUE(eye->IsInState(KrakenEye::kClose));
}

TEST_F(KrakenPartsTest, TheEyeClosesWhileItsGroupIsCutAndOpensAfterTheRegrowth)
{
    Kraken* kraken = Awake();
    const auto eyes = kraken->GetComponents<KrakenEye>();
    KrakenEye* eye = eyes[0];
    KrakenEye* lonely = eyes[1];
    KrakenTentacles* tentacle = kraken->GetTentacles()[0];
    tentacle->ApplyDamage(nullptr, 100.0f, 0);
    ASSERT_FLOAT_EQ(tentacle->GetHealth(), 0.0f);
    // Each frame in which the eye is open over a cut tentacle queues one more closing.
    Step(1.0f);
    Step(1.0f);
    EXPECT_EQ(eye->GetPendingToggles(), 2u);
    EXPECT_TRUE(eye->IsInState(KrakenEye::kIdle));
    Run(4.0f, 1.0f);
    EXPECT_TRUE(eye->IsInState(KrakenEye::kClose));
    EXPECT_TRUE(lonely->IsInState(KrakenEye::kIdle)) << "an eye without tentacles never closes";
    eye->SetMarked(true);
    Step(0.1f);
    EXPECT_FALSE(eye->IsMarked()) << "a closed eye drops its attack mark";
    // The group grows back 30 s after the cut; the eye opens 5 s after that.
    Run(26.0f, 1.0f);
    ASSERT_FLOAT_EQ(tentacle->GetHealth(), 20.0f);
    EXPECT_TRUE(eye->IsInState(KrakenEye::kClose));
    Run(6.0f, 1.0f);
    EXPECT_TRUE(eye->IsInState(KrakenEye::kIdle));
}

TEST_F(KrakenPartsTest, ChoosingAnActionByWeight)
{
    using Actions = std::vector<std::pair<HashString, float>>;
    const HashString attack("attack");
    const HashString grab("grab");
    EXPECT_EQ(KrakenTentacles::ChooseFrom({}, attack), attack);
    EXPECT_EQ(KrakenTentacles::ChooseFrom(Actions{{grab, 0.0f}, {HashString("x"), 0.0f}}, attack), attack);
    // Weights 1 and 3: "attack" below a draw of 0.25, the other one above.
    int attacks = 0;
    const int draws = 4000;
    Random::Seed(3);
    for (int i = 0; i < draws; ++i)
        attacks += KrakenTentacles::ChooseFrom(Actions{{grab, 3.0f}, {attack, 1.0f}}, HashString("none")) == attack;
    EXPECT_NEAR(static_cast<double>(attacks) / draws, 0.25, 0.03);
    // The same draws decide by the running share of the sorted weights.
    Random::Seed(9);
    const float r = Random::Float();
    Random::Seed(9);
    EXPECT_EQ(KrakenTentacles::ChooseFrom(Actions{{grab, 3.0f}, {attack, 1.0f}}, HashString("none")),
              r < 0.25f ? attack : grab);
}

TEST_F(KrakenPartsTest, OneActionStartBlocksEveryTentacleForTheCoolDown)
{
    Kraken* kraken = Awake();
    Dwarf(AreaCentre(*kraken));
    Step(0.0f);
    kraken->SetAttackTimer(0.0f);
    // With a frame of one second each eligible tentacle's chance is certain: the first takes the
    // cool-down and the second waits.
    Step(1.0f);
    const auto tentacles = kraken->GetTentacles();
    const int attacking = static_cast<int>(std::count_if(
        tentacles.begin(), tentacles.end(), [](KrakenTentacles* t) { return t->IsInState(KrakenTentacles::kAttack); }));
    EXPECT_EQ(attacking, 1);
    EXPECT_GT(kraken->GetAttackTimer(), 3.0f);
}

TEST_F(KrakenPartsTest, TheStrikeHitsAndKnocksBackFromTheLastToTheFirst)
{
    Kraken* kraken = Awake("kraken_sure");
    KrakenTentacles* tentacle = kraken->GetTentacles()[0];
    ASSERT_FLOAT_EQ(tentacle->GetAttackChance(), 1.0f);
    EXPECT_FLOAT_EQ(tentacle->GetSide(), -1.0f) << "the left bone";
    RecordingCreature* first = Make("runner");
    RecordingCreature* second = Make("runner");
    for (RecordingCreature* c : {first, second})
    {
        c->SetLayerMask(0x20);
        c->PlaceAtPoint(AreaCentre(*kraken));
        c->GetSizeRect().SetPosition(AreaCentre(*kraken));
    }
    TestDwarf* dwarf = Dwarf(AreaCentre(*kraken));
    Step(0.0f);
    tentacle->OnAttackEvent();
    ASSERT_EQ(tentacle->GetHitCount(), 3u);
    EXPECT_EQ(dwarf->hits, 1);
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 98.0f);
    // 100 ms later the last found is pushed to the tentacle's side, then the next.
    Step(0.1f);
    EXPECT_EQ(tentacle->GetHitCount(), 2u);
    Step(0.1f);
    EXPECT_EQ(tentacle->GetHitCount(), 1u);
    Step(0.1f);
    EXPECT_EQ(tentacle->GetHitCount(), 0u);
    for (RecordingCreature* c : {first, second})
        EXPECT_EQ(c->GetState(), AI::kStateFalling);
    // An empty area: no hits and no knock-back.
    GameObject::Destroy(dwarf);
    GameObject::Destroy(first);
    GameObject::Destroy(second);
    Step(0.0f);
    tentacle->OnAttackEvent();
    EXPECT_EQ(tentacle->GetHitCount(), 0u);
}

TEST_F(KrakenPartsTest, AGoneCreatureIsSkippedByTheKnockBack)
{
    Kraken* kraken = Awake("kraken_sure");
    KrakenTentacles* tentacle = kraken->GetTentacles()[0];
    RecordingCreature* runner = Make("runner");
    runner->SetLayerMask(0x20);
    runner->PlaceAtPoint(AreaCentre(*kraken));
    runner->GetSizeRect().SetPosition(AreaCentre(*kraken));
    Step(0.0f);
    tentacle->OnAttackEvent();
    ASSERT_EQ(tentacle->GetHitCount(), 1u);
    GameObject::Destroy(runner);
    Step(0.0f);
    Step(0.2f);
    EXPECT_EQ(tentacle->GetHitCount(), 0u);
}

TEST_F(KrakenPartsTest, CatchSwallowEatAndSpit)
{
    Kraken* kraken = Awake("kraken_sure");
    KrakenTentacles* tentacle = kraken->GetTentacles()[0];
    TestDwarf* dwarf = Dwarf(AreaCentre(*kraken));
    Step(0.0f);
    tentacle->SetAnimationState(KrakenTentacles::kCatchIdle);
    tentacle->CatchCreature();
    ASSERT_EQ(tentacle->GetCaught().size(), 1u);
    EXPECT_EQ(dwarf->messages, std::vector<std::string>{"catch_by_zombie"});
    Step(0.1f);
    EXPECT_EQ(dwarf->GetTransform()->GetPosition(), tentacle->GetCatchPoint()->GetTransform()->GetPosition());
    // After the catch time in "_catch_idle" the tentacle swallows.
    Run(3.0f, 0.5f);
    EXPECT_TRUE(tentacle->IsInState(KrakenTentacles::kCatchEat));
    tentacle->SwallowCaught();
    EXPECT_TRUE(tentacle->GetCaught().empty());
    ASSERT_EQ(tentacle->GetSwallowed().size(), 1u);
    // Eaten at 30 a second down to a tenth of its health, then spat out.
    Run(4.0f, 0.5f);
    EXPECT_TRUE(tentacle->GetSwallowed().empty());
    EXPECT_LE(dwarf->GetHealth(), 10.0f);
    EXPECT_GT(dwarf->GetHealth(), 0.0f);
    EXPECT_EQ(dwarf->messages.back(), "catch_by_zombie_free");
}

TEST_F(KrakenPartsTest, AHitWhileHoldingDelaysTheSwallowAndAGoneCreatureIsLetGo)
{
    Kraken* kraken = Awake("kraken_sure");
    KrakenTentacles* tentacle = kraken->GetTentacles()[0];
    TestDwarf* dwarf = Dwarf(AreaCentre(*kraken));
    Step(0.0f);
    tentacle->SetAnimationState(KrakenTentacles::kCatchIdle);
    tentacle->CatchCreature();
    tentacle->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_TRUE(tentacle->IsInState(KrakenTentacles::kHitCatch));
    Run(3.5f, 0.5f);
    EXPECT_TRUE(tentacle->IsInState(KrakenTentacles::kHitCatch));
    ASSERT_EQ(tentacle->GetCaught().size(), 1u);
    // The held creature is destroyed: it is no longer held and nothing reads it.
    GameObject::Destroy(dwarf);
    Step(0.1f);
    Step(0.1f);
    EXPECT_TRUE(tentacle->GetCaught().empty());
    tentacle->ReleaseAll();
}

TEST_F(KrakenPartsTest, TheKrakensDeathLetsGoOfWhatItHolds)
{
    Kraken* kraken = Awake("kraken_sure");
    KrakenTentacles* tentacle = kraken->GetTentacles()[0];
    TestDwarf* dwarf = Dwarf(AreaCentre(*kraken));
    Step(0.0f);
    tentacle->CatchCreature();
    SafeRef<GameObject> kept(dwarf);
    kraken->SetHealt(0.0f);
    Step(0.1f);
    Step(0.1f);
    Step(0.1f);
    ASSERT_NE(kept.Get(), nullptr);
    EXPECT_FALSE(dwarf->IsDestroyed());
    EXPECT_EQ(dwarf->messages.back(), "catch_by_zombie_free");
}

TEST_F(KrakenPartsTest, ACutGroupBleedsAndGrowsBackTogether)
{
    Kraken* kraken = Awake();
    const auto tentacles = kraken->GetTentacles();
    const size_t children = kraken->GetTransform()->GetChildren().size();
    tentacles[1]->ApplyDamage(nullptr, 25.0f, 0);
    for (KrakenTentacles* t : tentacles)
        EXPECT_FLOAT_EQ(t->GetHealth(), 0.0f);
    tentacles[1]->ApplyDamage(nullptr, 5.0f, 0);
    Step(0.1f);
    for (KrakenTentacles* t : tentacles)
    {
        EXPECT_TRUE(t->IsInState(KrakenTentacles::kCut));
        EXPECT_FALSE(t->IsAlive());
    }
    EXPECT_EQ(kraken->GetTransform()->GetChildren().size(), children + 2) << "one blood object each";
    Run(2.0f, 0.5f);
    for (KrakenTentacles* t : tentacles)
        EXPECT_TRUE(t->IsInState(KrakenTentacles::kCutIdle));
    Run(28.0f, 1.0f);
    // A tentacle that updates before the one that took the fatal hit sees the regrowth a frame later.
    Step(0.1f);
    for (KrakenTentacles* t : tentacles)
    {
        EXPECT_FLOAT_EQ(t->GetHealth(), 20.0f);
        EXPECT_TRUE(t->IsInState(KrakenTentacles::kCutRegen) || t->IsInState(KrakenTentacles::kIdle));
    }
}

TEST_F(KrakenPartsTest, AStaticPartMirrorsAndPassesDamageOn)
{
    Kraken* kraken = Awake("kraken_sure");
    KrakenTentacles* still = kraken->GetTentacles()[1];
    ASSERT_TRUE(still->IsStaticPart());
    EXPECT_FLOAT_EQ(still->GetHealth(), 100.0f);
    still->ApplyDamage(nullptr, 5.0f, 0);
    EXPECT_FLOAT_EQ(kraken->GetHealt(), 97.5f);
    Step(0.1f);
    EXPECT_FLOAT_EQ(still->GetHealth(), 97.5f);
    // The body's damage never goes below 0.
    kraken->SetHealt(1.0f);
    Step(0.0f);
    still->ApplyDamage(nullptr, 40.0f, 0);
    EXPECT_FLOAT_EQ(kraken->GetHealt(), 0.0f);
}
} // namespace
