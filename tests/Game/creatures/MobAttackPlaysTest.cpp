// A data-driven mob strikes once for each play of its "attack" animation, never on every frame;
// its movement animations are measured against the skeleton's reference speed.
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/creatures/BaseMobInterfaces.h"
#include "Source/Game/creatures/MobActionsBehaviour.h"
#include "Source/Game/creatures/MobControlAnimationSpeed.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/ISpineEntityable.h"
#include "tests/Game/render/SpineTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Takes the mob's strikes and lends it a skeleton.
class StrikeCounter : public GameBehaviour, public IMobAttackBehaviour, public ISpineEntityable
{
public:
    bool OnDamage(IEnemyBase*, float, int32_t) override { return false; }
    bool Attack() override
    {
        ++strikes;
        return true;
    }
    SpineAnimationEntity* GetSpineEntity() override { return skeleton.Get(); }

    Ref<SpineAnimationEntity> skeleton;
    int strikes = 0;
};

class MobAttackPlaysTest : public spinetest::SpineFixture
{
};
} // namespace

TEST_F(MobAttackPlaysTest, EachPlayOfTheAttackStrikesOnce)
{
    auto mob = std::make_unique<BaseMob>(String("gnaw"));
    auto* counter = new StrikeCounter();
    mob->AddComponent(counter);
    counter->skeleton = Instance(Figure().Get());
    SpineAnimationEntity& skeleton = *counter->skeleton;
    mob->Start();
    auto* actions = new MobActionsBehaviour();
    mob->AddComponent(actions);

    const auto frames = [&](int count, float dt) {
        for (int i = 0; i < count; ++i)
        {
            skeleton.Update(dt, false);
            actions->Update(dt);
        }
    };
    ASSERT_TRUE(skeleton.SetAnimationByName(String("walk"), true));
    frames(3, 0.1f);
    EXPECT_EQ(counter->strikes, 0) << "no attack playing";

    // One play of 0.6 s over many frames: one strike.
    ASSERT_TRUE(skeleton.SetAnimationByName(String("attack"), false));
    frames(5, 0.1f);
    EXPECT_EQ(counter->strikes, 1);

    // Walking in between, then a new play: one more.
    ASSERT_TRUE(skeleton.SetAnimationByName(String("walk"), true));
    frames(2, 0.1f);
    ASSERT_TRUE(skeleton.SetAnimationByName(String("attack"), false));
    frames(2, 0.1f);
    EXPECT_EQ(counter->strikes, 2);

    // A looping attack strikes once a round: three rounds of 0.6 s, frames of 0.1 s.
    ASSERT_TRUE(skeleton.SetAnimationByName(String("walk"), true));
    frames(1, 0.1f);
    ASSERT_TRUE(skeleton.SetAnimationByName(String("attack"), true));
    frames(17, 0.1f);
    EXPECT_EQ(counter->strikes, 5);
}

TEST_F(MobAttackPlaysTest, TheReferenceSpeedIsTheSkeletonsElseItsCurrentAnimations)
{
    // The skeleton's own value wins over its animation's.
    Ref<SpineAnimationEntity> own =
        Instance(Figure(R"(<settings><walk for_speed="40"/></settings>)", R"(for_speed="80")").Get());
    ASSERT_TRUE(own->SetAnimationByName(String("walk"), true));
    EXPECT_FLOAT_EQ(MobControlAnimationSpeed::ReferenceSpeed(*own), 80.0f);

    // Without it, the current animation's; an animation without one gives 0.
    Ref<SpineAnimationEntity> byAnimation = Instance(Figure(R"(<settings><walk for_speed="40"/></settings>)").Get());
    ASSERT_TRUE(byAnimation->SetAnimationByName(String("walk"), true));
    EXPECT_FLOAT_EQ(MobControlAnimationSpeed::ReferenceSpeed(*byAnimation), 40.0f);
    ASSERT_TRUE(byAnimation->SetAnimationByName(String("idle"), true));
    EXPECT_FLOAT_EQ(MobControlAnimationSpeed::ReferenceSpeed(*byAnimation), 0.0f);
}
