// The wound on random bones of a creature: the bones chosen, the effects and lights that follow
// them, the damage once a second and the removal after the duration.
#include "Source/Game/combat/RandomBoneDamage.h"
#include "Source/Game/ai/AI.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/ISpineEntityable.h"
#include "Source/Game/render/DLightPos.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Tarnex/libs/skeleton/Bone.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "core/Random.h"
#include "tests/Game/render/SpineTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
// Five bones: the root at the origin and four limbs.
const char* const kFigure = R"({
  "bones": [
    {"name": "root"},
    {"name": "head", "parent": "root", "y": -20},
    {"name": "arm", "parent": "root", "x": 10, "y": -10},
    {"name": "leg", "parent": "root", "x": -5, "y": 10},
    {"name": "tail", "parent": "root", "x": -15}
  ]
})";

// An animation that holds a skeleton and reports the skeletal kind without being the skeleton
// adapter: it carries no bones for the wound.
class LookalikeAnimation : public IAnimation, public ISpineEntityable
{
public:
    explicit LookalikeAnimation(Ref<SpineAnimationEntity> entity) : m_entity(std::move(entity)) {}
    SpineAnimationEntity* GetSpineEntity() override { return m_entity.Get(); }
    void Draw(const vec2f&, float, bool, int32_t) override {}
    void Update(float) override {}
    int32_t GetKind() const override { return kSkeletalAnimation; }
    const String& GetEvent() const override { return m_event; }
    void SetEvent(const String&) override {}
    void ClearEvent() override {}
    void Play(bool) override {}
    void Stop() override {}
    bool IsFinished() const override { return false; }
    bool IsPlaying() const override { return true; }
    bool IsPaused() const override { return false; }
    bool IsLooping() const override { return true; }
    void SetPaused(bool) override {}
    void SetManual(bool) override {}
    bool IsManual() const override { return false; }
    void SetFrozen(bool) override {}

private:
    Ref<SpineAnimationEntity> m_entity;
    String m_event;
};

class BoneCreature : public Battle
{
public:
    BoneCreature() : Battle(String("troll")) {}
};

class RandomBoneDamageTest : public spinetest::SpineFixture
{
protected:
    void SetUp() override
    {
        SpineFixture::SetUp();
        dir.Write("spine/troll/troll.json", kFigure);
        new GameObjectManager();
        Random::Seed(42u);
    }
    void TearDown() override
    {
        Effecter::ReleaseInstance();
        DynamicLighting::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        Random::Seed(5489u);
        SpineFixture::TearDown();
    }
    // A creature drawn with the figure skeleton through the skeleton adapter (or, without it,
    // through a look-alike animation); attributes go to the skeleton's resource.
    BoneCreature* MakeCreature(bool adapter = true, const std::string& attributes = "",
                               const std::string& json = "troll.json")
    {
        auto* creature = new BoneCreature();
        Ref<SpineAnimation> resource =
            Resource(R"(<troll path="spine/troll" json=")" + json + R"(" )" + attributes + "/>");
        entity = Instance(resource.Get());
        // The animation at the creature's current number ("stop" at first).
        std::vector<Ref<IAnimation>>& animations = creature->GetAnimations();
        animations.resize(static_cast<size_t>(creature->GetAnimationIndex()) + 1);
        if (adapter)
            animations.back() = Ref<IAnimation>(new SpineAniWrapper(entity.Get(), String("idle")));
        else
            animations.back() = Ref<IAnimation>(new LookalikeAnimation(entity));
        return creature;
    }
    RandomBoneDamage* Wound(GameObject& object, const std::string& params)
    {
        auto* wound = new RandomBoneDamage();
        wound->SetConfigText(String("<root>" + params + "</root>"));
        object.AddComponent(wound);
        object.SetAwoken(true);
        object.Update(0.0f);
        return wound;
    }
    // Runs updates of the step for the seconds; the times (from the start) at which the creature
    // was hit and the time at which the wound was gone.
    static std::string Run(GameObject& object, const IEnemyBase& target, float step, float seconds)
    {
        std::string log;
        int32_t hits = target.GetHitCount();
        const int steps = static_cast<int>(seconds / step + 0.5f);
        for (int i = 1; i <= steps; ++i)
        {
            const bool had = !object.GetBehaviours().empty();
            object.Update(step);
            for (; hits < target.GetHitCount(); ++hits)
                log += "hit@" + std::to_string(i * static_cast<int>(step * 1000)) + " ";
            if (had && object.GetBehaviours().empty())
                log += "gone@" + std::to_string(i * static_cast<int>(step * 1000)) + " ";
        }
        return log;
    }

    Ref<SpineAnimationEntity> entity;
};
} // namespace

TEST_F(RandomBoneDamageTest, ParametersAndTheirDefaults)
{
    const struct
    {
        const char* params;
        float damage, duration;
        vec2f bones;
        float light;
    } cases[] = {
        {"", 1.0f, 3.0f, {0, 0}, 0.0f},
        {R"(<damage value="5"/><duration value="2.5"/><bone_count value="2,4"/><light value="0.7"/>)",
         5.0f,
         2.5f,
         {2, 4},
         0.7f},
        {R"(<damage value="x"/><duration value="0"/><bone_count value="3"/>)", 1.0f, 3.0f, {3, 3}, 0.0f},
        {R"(<duration value="-1"/><bone_count value="4,2"/><light value="-2"/>)", 1.0f, -1.0f, {4, 2}, -2.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.params);
        auto* object = new GameObject(String("o"), true, false);
        RandomBoneDamage* wound = Wound(*object, c.params);
        EXPECT_EQ(wound->GetDamage(), c.damage);
        EXPECT_EQ(wound->GetDuration(), c.duration);
        EXPECT_EQ(wound->GetBoneCount(), c.bones);
        EXPECT_EQ(wound->GetLight(), c.light);
    }
}

TEST_F(RandomBoneDamageTest, DamageOnceASecondUntilTheDurationIsOver)
{
    const struct
    {
        const char* duration;
        const char* log;
    } cases[] = {
        // At 3 s both tasks are due: the removal (inserted first) runs, then the damage.
        {"", "hit@1000 hit@2000 hit@3000 gone@3100 "},
        {R"(<duration value="2.5"/>)", "hit@1000 hit@2000 gone@2600 "},
        {R"(<duration value="0.5"/>)", "gone@600 "},
        // Removed by the scheduler update of the starting frame, dropped at the next update.
        {R"(<duration value="-1"/>)", "gone@100 "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.duration);
        BoneCreature* creature = MakeCreature();
        Wound(*creature, std::string(c.duration) + R"(<bone_count value="2"/>)");
        EXPECT_EQ(Run(*creature, *creature, 0.1f, 5.0f), c.log);
        EXPECT_EQ(creature->GetDamageTaken(), static_cast<float>(creature->GetHitCount()));
    }
}

TEST_F(RandomBoneDamageTest, DifferentRandomBonesWithinTheCount)
{
    const struct
    {
        const char* count;
        size_t low, high;
    } cases[] = {{"2,4", 2, 4}, {"4,2", 2, 4}, {"3", 3, 3}, {"2.9", 2, 2}, {"", 0, 0}, {"9", 5, 5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        std::set<size_t> seen;
        for (int round = 0; round < 30; ++round)
        {
            BoneCreature* creature = MakeCreature();
            RandomBoneDamage* wound =
                Wound(*creature, std::string(R"(<bone_count value=")") + c.count + R"("/><light value="1"/>)");
            const std::vector<Skel::Bone*>& bones = wound->GetBones();
            seen.insert(bones.size());
            EXPECT_GE(bones.size(), c.low);
            EXPECT_LE(bones.size(), c.high);
            EXPECT_EQ(std::set<Skel::Bone*>(bones.begin(), bones.end()).size(), bones.size()) << "no bone twice";
            EXPECT_EQ(wound->GetEffects().size(), bones.size());
            EXPECT_EQ(wound->GetLights().size(), bones.size());
            delete creature;
        }
        EXPECT_EQ(seen.size(), c.high - c.low + 1) << "every count of the range turns up";
    }
}

TEST_F(RandomBoneDamageTest, WithoutASkeletonCreatureOnlyTheDamageRuns)
{
    // No Battle on the object: no bones, and no damage to anyone, until the removal.
    auto* plain = new GameObject(String("rock"), true, false);
    RandomBoneDamage* lonely = Wound(*plain, R"(<bone_count value="3"/><light value="1"/>)");
    EXPECT_EQ(lonely->GetCreature(), nullptr);
    EXPECT_TRUE(lonely->GetBones().empty());
    plain->Update(1.0f);
    plain->Update(2.0f);
    plain->Update(0.1f);
    EXPECT_TRUE(plain->GetBehaviours().empty());

    // A creature whose animation is not the skeleton adapter: no bones, yet the damage every second.
    BoneCreature* framed = MakeCreature(false);
    RandomBoneDamage* wound = Wound(*framed, R"(<bone_count value="3"/><light value="1"/>)");
    EXPECT_TRUE(wound->GetBones().empty());
    EXPECT_TRUE(wound->GetLights().empty());
    EXPECT_EQ(Run(*framed, *framed, 0.5f, 2.0f), "hit@1000 hit@2000 ");
}

TEST_F(RandomBoneDamageTest, EffectsAndLightsFollowTheirBonesWithTheCreaturesFacing)
{
    const struct
    {
        const char* what;
        int8_t facing;
        bool mirrored;
        float sign;
    } cases[] = {
        {"facing right", 1, false, 1.0f},
        {"facing left", -1, false, -1.0f},
        {"facing left, mirrored resource", -1, true, 1.0f},
        {"no facing", 0, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BoneCreature* creature =
            MakeCreature(true, std::string(R"(scale="0.5" mirror=")") + (c.mirrored ? "true" : "false") + R"(")");
        creature->PlaceAtPoint(vec2f(500.0f, 300.0f));
        creature->SetFacing(c.facing);
        creature->SetDrawScale(2.0f);
        RandomBoneDamage* wound = Wound(*creature, R"(<bone_count value="5"/><light value="1"/>)");
        ASSERT_EQ(wound->GetLights().size(), 5u);
        creature->Update(0.016f);
        for (size_t i = 0; i < wound->GetBones().size(); ++i)
        {
            const Skel::Bone& bone = *wound->GetBones()[i];
            // s x (k x (sign x bx)), s x (k x by) from the object's position.
            const vec2f expected(500.0f + 2.0f * (0.5f * (c.sign * bone.worldX)), 300.0f + 2.0f * (0.5f * bone.worldY));
            EXPECT_EQ(wound->GetLights()[i]->GetPosition(60), expected) << bone.data->name;
        }
        // An empty "effect" starts no effect; the lights follow all the same.
        for (int32_t index : wound->GetEffects())
            EXPECT_EQ(index, -1);
        delete creature;
    }
}

TEST_F(RandomBoneDamageTest, ASkeletonThatCannotBeReadMarksNoBonesYetTheDamageComes)
{
    BoneCreature* creature = MakeCreature(true, "", "missing.json");
    creature->GetTransform()->SetPosition(vec2f(40.0f, 40.0f));
    RandomBoneDamage* wound = Wound(*creature, R"(<bone_count value="2"/><light value="1"/>)");
    EXPECT_TRUE(wound->GetBones().empty());
    EXPECT_TRUE(wound->GetEffects().empty());
    EXPECT_TRUE(wound->GetLights().empty());
    EXPECT_EQ(Run(*creature, *creature, 0.5f, 1.0f), "hit@1000 ");
    delete creature;
}
