// A rock gnaw in play: the registry makes one creature of the base (no behaviour-based mob beside
// it), its animations are the base's array from its definition with the climbing four after the
// base's numbers, all on one skeleton, and the creatures' draw pass draws that skeleton once; a mob
// read back from its record keeps its animations and draws once as well. The shipped kind reads
// alike. Frost stops a mob's skeleton.
#include "Source/Game/combat/Affecter.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/creatures/MobControlAnimationSpeed.h"
#include "Source/Game/creatures/MobGameObject.h"
#include "Source/Game/creatures/MobRenderBehaviour.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineRenderBehaviour.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/render/SpineTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace creaturetest;

namespace
{
// The shipped rock gnaw's list.
constexpr const char* kGnawAnimations = R"(<animations>
    <ani name="stop" ani="figure\idle"/><ani name="move" ani="figure\walk"/><ani name="attack" ani="figure\attack"/>
    <ani name="rock_climb" ani="figure\walk"/><ani name="rock_climb_down" ani="figure\walk"/>
    <ani name="rock_climb_end" ani="figure\idle"/><ani name="rock_climb_down_end" ani="figure\idle"/></animations>)";

class BaseMobDrawTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        engSetEngine(&recording);
        dir.Write("data/SpineAnimations.xml",
                  R"(<animations><figure path="spine/figure" json="figure.json"/></animations>)");
        dir.Write("spine/figure/figure.json", spinetest::kFigureJson);
        for (const char16_t* name : {u"spine/figure/body", u"spine/figure/arm", u"spine/figure/cloak"})
        {
            recording.AddPicture(name, 32, 16);
            recording.existing.insert(std::u16string(name) + u".png");
        }
        SpineAnimator::Instance();
        Creatures(std::string(R"(<creature name="rockgnaw"><params><ai value="BaseMob"/><healt value="80"/>
            <height value="44"/><width value="40"/><walk_speed value="70"/></params>)") +
                  kGnawAnimations + "</creature>");
        world.SetHorizonRow(10);
        world.SetScreenSize(600, 240);
        world.SetCameraOffset(0.0f, 0.0f);
        world.UpdateView();
        new Frustum(&world);
    }
    void TearDown() override
    {
        // The mobs and their skeletons go before the skeleton catalogue.
        Frustum::ReleaseInstance();
        MonstersManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        SpineAnimator::ReleaseInstance();
        CreatureWorldTest::TearDown();
    }
    // A rock gnaw made by the registry on the cell, with the object the registry made.
    BaseMob* Spawn(const vec2i& cell, GameObject** object = nullptr)
    {
        GameObject* made = nullptr;
        Creature* creature = MonstersManager::Instance()->CreateCreature(String("rockgnaw"), cell, true, &made);
        if (object)
            *object = made;
        return dynamic_cast<BaseMob*>(creature);
    }
    // The shapes one skeleton of the figure gives when drawn (its first draw draws nothing).
    size_t OneSkeleton()
    {
        Ref<SpineAnimationEntity> figure = SpineAnimator::Instance()->CreateEntityByName("figure", 1);
        EXPECT_TRUE(figure);
        figure->Draw(vec2f(100.0f, 100.0f), false, 0.0f);
        recording.shapes.clear();
        figure->Draw(vec2f(100.0f, 100.0f), false, 0.0f);
        return recording.shapes.size();
    }
    // The shapes of one pass of the creatures' drawing on the mob's layer, after a first pass.
    size_t DrawnShapes(const BaseMob& mob)
    {
        MonstersManager::Instance()->DrawCreatures(mob.GetDrawLayer());
        recording.shapes.clear();
        MonstersManager::Instance()->DrawCreatures(mob.GetDrawLayer());
        return recording.shapes.size();
    }

    spinetest::SpineRecordingEngine recording;
};
} // namespace

TEST_F(BaseMobDrawTest, ARockGnawIsOneCreatureOfTheBaseDrawnByOneSkeleton)
{
    GameObject* object = nullptr;
    BaseMob* gnaw = Spawn(vec2i(3, 2), &object);
    ASSERT_NE(gnaw, nullptr);
    EXPECT_EQ(object, static_cast<GameObject*>(gnaw)) << "the registry made one object";
    EXPECT_EQ(dynamic_cast<MobGameObject*>(object), nullptr);
    EXPECT_EQ(gnaw->GetComponent<MobRenderBehaviour>(), nullptr);
    EXPECT_EQ(gnaw->GetComponent<SpineRenderBehaviour>(), nullptr);

    // The base's numbers and the climbing four, all on one skeleton.
    ASSERT_EQ(gnaw->GetAnimations().size(), static_cast<size_t>(BaseMob::kAnimationSlots));
    for (int32_t number : {AI::kAnimStop, AI::kAnimMove, BaseMob::kAnimRockClimb, BaseMob::kAnimRockClimbDown,
                           BaseMob::kAnimRockClimbEnd, BaseMob::kAnimRockClimbDownEnd})
    {
        SCOPED_TRACE(number);
        const auto* wrapper = dynamic_cast<const SpineAniWrapper*>(gnaw->GetAnimation(number));
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(wrapper->GetInstance(), gnaw->GetAnimationSkeletons().at(0).Get());
    }
    EXPECT_EQ(gnaw->GetAnimationSkeletons().size(), 1u);
    EXPECT_EQ(AI::AnimationNumber(String("rock_climb")), BaseMob::kAnimRockClimb) << "the numbers stay";
    EXPECT_EQ(AI::AnimationNumber(String("rock_climb_down_end")), BaseMob::kAnimRockClimbDownEnd);

    const Color3i light = world.GetLightAt(gnaw->GetPosition(), 0, -1);
    ASSERT_TRUE(light.r > 1 || light.g > 1 || light.b > 1) << "the test needs the mob in the light";
    const size_t one = OneSkeleton();
    ASSERT_GT(one, 0u);
    EXPECT_EQ(DrawnShapes(*gnaw), one);
}

TEST_F(BaseMobDrawTest, AGnawReadBackFromItsRecordKeepsItsAnimationsAndDrawsOnce)
{
    BaseMob* gnaw = Spawn(vec2i(3, 2));
    ASSERT_NE(gnaw, nullptr);
    gnaw->SetAnimation(AI::kAnimMove);
    testsupport::MemoryByteStream stream;
    gnaw->SaveState(stream);
    stream.Rewind();

    BaseMob* copy = Spawn(vec2i(6, 2));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->LoadState(stream));
    EXPECT_EQ(copy->GetAnimationIndex(), AI::kAnimMove);
    ASSERT_NE(copy->GetCurrentAnimation(), nullptr);
    EXPECT_EQ(copy->GetAnimationSkeletons().size(), 1u);
    EXPECT_NE(copy->GetAnimationSkeletons()[0].Get(), gnaw->GetAnimationSkeletons()[0].Get())
        << "each mob has a skeleton of its own";
    const size_t one = OneSkeleton();
    EXPECT_EQ(DrawnShapes(*copy), 2 * one) << "two mobs, each drawn once";
}

TEST_F(BaseMobDrawTest, TheShippedRockGnawAndItsKindsReadTheirAnimations)
{
    const char* source = std::getenv("QM_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::filesystem::current_path(std::filesystem::path(source) / "content");
    SpineAnimator::ReleaseInstance();
    SpineAnimator::Instance();
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    for (const char* kind : {"rockgnaw", "temple_witch", "takmak"})
    {
        SCOPED_TRACE(kind);
        auto* mob = new BaseMob(String(kind), &world);
        ASSERT_NE(mob->LoadParams(), nullptr);
        for (int32_t number : {AI::kAnimStop, AI::kAnimMove, BaseMob::kAnimRockClimb, BaseMob::kAnimRockClimbDownEnd})
            EXPECT_NE(mob->GetAnimation(number), nullptr) << number;
        EXPECT_EQ(mob->GetAnimationSkeletons().size(), 1u);
    }
}

// Frost stops a mob: its skeletal animation pauses while its affecters report it frozen and runs
// again once the frost is gone, the playback of its movement animation stands still, and the
// frame's speed is the frost's factor, applied once.
TEST_F(BaseMobDrawTest, FrostPausesTheMobsSkeletonAndSlowsItOnceAFrame)
{
    BaseMob* gnaw = Spawn(vec2i(3, 2));
    ASSERT_NE(gnaw, nullptr);
    ASSERT_FALSE(gnaw->GetAnimationSkeletons().empty());
    SpineAnimationEntity* skeleton = gnaw->GetAnimationSkeletons().front().Get();
    auto* animation = new AnimationBehaviour();
    gnaw->AddComponent(animation);
    animation->SetSkeleton(skeleton);
    auto* control = new MobControlAnimationSpeed();
    gnaw->AddComponent(control);
    control->Awake();
    const auto paused = [&] { return gnaw->GetCurrentAnimation() && gnaw->GetCurrentAnimation()->IsPaused(); };

    std::unique_ptr<AffecterInterface> frost = CreateAffecter(HashName("frost"));
    frost->SetValue(0.5f);
    frost->SetDuration(1.0f);
    gnaw->AddAffecter(std::move(frost));
    for (int i = 0; i < 3; ++i)
        gnaw->Update(0.1f);
    ASSERT_NE(dynamic_cast<SpineAniWrapper*>(gnaw->GetCurrentAnimation()), nullptr);
    EXPECT_TRUE(gnaw->AffecterContainer::IsFrozen());
    EXPECT_TRUE(paused());
    EXPECT_FLOAT_EQ(gnaw->GetSpeedFactor(), 0.5f);
    skeleton->SetSpeed(1.0f);
    control->Update(0.1f);
    EXPECT_FLOAT_EQ(skeleton->GetSpeed(), 0.0f) << "a frozen mob's skeleton stands still";

    // The frost runs out: frozen one frame more (the affecters run after the freezing step), then
    // the animation runs again at the creature's own speed.
    gnaw->Update(1.0f);
    gnaw->Update(0.01f);
    gnaw->Update(0.01f);
    EXPECT_FALSE(gnaw->AffecterContainer::IsFrozen());
    EXPECT_FALSE(paused());
    EXPECT_FLOAT_EQ(gnaw->GetSpeedFactor(), 1.0f);
}
