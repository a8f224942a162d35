// Behaviours that act once or on a timer on creatures and dwarves: the timed affecter with its
// aura, invulnerability for a while, the creature killed after its life time, and the healing
// pulse with the effect message the peers receive, byte for byte.
#include "Source/Game/ai/AI.h"
#include "Source/Game/combat/AddEffectBehaviour.h"
#include "Source/Game/combat/Affecter.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/HealingRangeBehaviour.h"
#include "Source/Game/combat/KillMobBehaviour.h"
#include "Source/Game/dwarves/InvulnerableBehaviour.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/render/EffectMessage.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/World.h"
#include "core/NetNotifyFlag.h"
#include "core/Properties.h"
#include "tests/Game/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

using objtest::Bytes;

namespace
{
// A creature of the classic kind with the combat layer and affecters.
// Stays where it is put in the empty test world.
class TestCreature : public Battle
{
public:
    TestCreature() { SetGravity(false); }
};

class TimedBehavioursTest : public objtest::ObjectTest
{
protected:
    // A world, so that the object manager's quadtree takes positions.
    void SetUp() override
    {
        ObjectTest::SetUp();
        m_world.Create(30, 12);
        CurrentWorld = &m_world;
    }
    void TearDown() override
    {
        NetworkHelper::GetSentMessages().clear();
        EnemyManager::ReleaseInstance();
        Effecter::ReleaseInstance();
        ObjectTest::TearDown();
    }
    GameBehaviour* Make(const char* name, const std::string& config)
    {
        GameBehaviour* behaviour = GameBehaviourFactory::Instance()->Create(name);
        if (!config.empty())
            behaviour->SetConfigText("<c>" + config + "</c>");
        return behaviour;
    }
    // Frames of dt until the predicate holds; the seconds it took, or -1.
    template <class Pred>
    float SecondsUntil(Pred pred, float dt, float limit)
    {
        float elapsed = 0.0f;
        while (elapsed < limit)
        {
            m_manager->Update(dt);
            elapsed += dt;
            if (pred())
                return elapsed;
        }
        return -1.0f;
    }
    // A dwarf at the point with the health given, of the "worker" kind, on layer 8.
    Worker* Dwarf(const vec2f& at, float health)
    {
        auto* dwarf = new Worker();
        dwarf->SetLayerMask(8);
        dwarf->SetTypeCode(Properties::InitTypeNames("worker"));
        dwarf->SetHealth(health, 100.0f);
        dwarf->SetGravity(false);
        dwarf->GetTransform()->SetPosition(at);
        return dwarf;
    }

    World m_world;
};
} // namespace

TEST_F(TimedBehavioursTest, AddEffectAppliesTheAffecterAndOneAuraThenGoes)
{
    auto* creature = new TestCreature();
    auto* child = new GameObject(true, false);
    child->GetTransform()->SetParent(creature->GetTransform());
    child->AddComponent(Make("AddEffectBehaviour", R"(<name value="speed"/><value value="2.5"/>)"));
    m_manager->Update(0.01f);
    ASSERT_EQ(creature->GetAffecters().size(), 1u);
    EXPECT_EQ(creature->GetAffecters()[0]->GetNameHash(), HashName("speed"));
    EXPECT_FLOAT_EQ(creature->GetAffecters()[0]->GetDuration(), 1.0f) << "duration 0 gives 1 s";
    EXPECT_FLOAT_EQ(static_cast<AffecterValue<float>*>(creature->GetAffecters()[0].get())->GetValue(), 2.5f);
    m_manager->Update(0.01f);
    EXPECT_TRUE(child->GetBehaviours().empty()) << "it removes itself";

    // A second speed affecter is dropped and the running one keeps its time; an unknown name adds
    // nothing.
    child->AddComponent(Make("AddEffectBehaviour", R"(<name value="speed"/><duration value="4"/>)"));
    child->AddComponent(Make("AddEffectBehaviour", R"(<name value="glow"/>)"));
    m_manager->Update(0.01f);
    ASSERT_EQ(creature->GetAffecters().size(), 1u);
    EXPECT_FLOAT_EQ(creature->GetAffecters()[0]->GetDuration(), 1.0f);

    // On a dwarf without affecters: nothing applied, one aura record however often it starts.
    Worker* dwarf = Dwarf(vec2f(0.0f, 0.0f), 100.0f);
    for (int i = 0; i < 2; ++i)
        dwarf->AddComponent(
            Make("AddEffectBehaviour", R"(<name value="beer"/><duration value="6"/><aura value="glow"/>)"));
    m_manager->Update(0.01f);
    ASSERT_EQ(dwarf->GetTimedEffects().size(), 1u);
    // The dwarf's own frame may already have run the aura down by the step.
    EXPECT_NEAR(dwarf->GetTimedEffects()[0].remaining, 6.0f, 0.01f + 1e-4f);
    m_manager->Update(0.01f);
    // Both remove themselves; the dwarf's own behaviours stay.
    for (GameBehaviour* behaviour : dwarf->GetBehaviours())
        EXPECT_EQ(dynamic_cast<AddEffectBehaviour*>(behaviour), nullptr);
}

TEST_F(TimedBehavioursTest, InvulnerabilityHoldsForItsDurationAndCoversChildren)
{
    Worker* dwarf = Dwarf(vec2f(0.0f, 0.0f), 100.0f);
    auto* held = new GameObject(true, false);
    held->GetTransform()->SetParent(dwarf->GetTransform());
    held->AddComponent(Make("InvulnerableBehaviour", R"(<duration value="1.5"/>)"));
    m_manager->Update(0.1f);
    dwarf->ApplyDamage(nullptr, 10.0f, 0);
    EXPECT_EQ(dwarf->GetHitCount(), 0) << "a child object's marker protects the dwarf";
    const float lasted = SecondsUntil([&] { return held->GetBehaviours().empty(); }, 0.1f, 5.0f);
    EXPECT_NEAR(lasted, 1.5f, 0.21f);
    dwarf->ApplyDamage(nullptr, 10.0f, 0);
    EXPECT_EQ(dwarf->GetHitCount(), 1);
}

TEST_F(TimedBehavioursTest, KillMobWaitsWholeSecondsOfItsLifeTime)
{
    struct Case
    {
        const char* lifeTime;
        float seconds;
    };
    const Case cases[] = {{"0.5", 0.1f}, {"2.9", 2.0f}, {"", 0.1f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lifeTime);
        auto* creature = new TestCreature();
        auto* part = new GameObject(true, false);
        part->GetTransform()->SetParent(creature->GetTransform());
        part->AddComponent(Make("KillMobBehaviour", std::string("<life_time value=\"") + c.lifeTime + "\"/>"));
        // The frame that starts it counts: its scheduler advances in that frame's update.
        EXPECT_NEAR(SecondsUntil([&] { return creature->IsDead(); }, 0.1f, 5.0f), c.seconds, 0.11f);
        GameObject::Destroy(creature);
        m_manager->Update(0.1f);
    }
}

TEST_F(TimedBehavioursTest, HealingPulseHealsUpToMaxCountOfTheWoundedTargets)
{
    NetworkHelper::GetSentMessages().clear();
    Worker* wounded = Dwarf(vec2f(100.0f, 100.0f), 50.0f);
    Worker* wounded2 = Dwarf(vec2f(120.0f, 100.0f), 30.0f);
    Worker* healthy = Dwarf(vec2f(110.0f, 100.0f), 80.0f);
    Worker* far = Dwarf(vec2f(900.0f, 100.0f), 10.0f);
    auto* monster = new TestCreature();
    monster->SetLayerMask(8);
    monster->SetTypeCode(Properties::InitTypeNames("worker"));
    monster->GetTransform()->SetPosition(vec2f(105.0f, 100.0f));

    struct Case
    {
        const char* what;
        std::string config;
        int healed;
    };
    const Case cases[] = {
        {"no targets heals nobody", R"(<radius value="3"/>)", 0},
        {"max count absent heals one", R"(<radius value="3"/><targets value="worker"/>)", 1},
        {"max count 0 also one", R"(<radius value="3"/><targets value="monster,worker"/><max_count value="0"/>)", 1},
        {"max count 5 heals both", R"(<radius value="3"/><targets value="worker"/><max_count value="5"/>)", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* source = new GameObject(true, false);
        source->GetTransform()->SetPosition(vec2f(100.0f, 100.0f));
        auto* heal = static_cast<HealingRangeBehaviour*>(
            Make("HealingRangeBehaviour", c.config + R"(<healing value="20"/><effect value="heal_glow"/>)"));
        source->AddComponent(heal);
        const size_t before = wounded->GetHeals().size() + wounded2->GetHeals().size();
        m_manager->Update(0.01f);
        EXPECT_EQ(static_cast<int>(wounded->GetHeals().size() + wounded2->GetHeals().size() - before), c.healed);
        m_manager->Update(0.01f);
        EXPECT_TRUE(source->GetBehaviours().empty()) << "without an interval it heals once and goes";
    }
    EXPECT_TRUE(healthy->GetHeals().empty()) << "80 % of the maximum needs no healing";
    EXPECT_TRUE(far->GetHeals().empty());
    ASSERT_FALSE(wounded2->GetHeals().empty());
    EXPECT_FLOAT_EQ(wounded2->GetHeals()[0].amount, 20.0f);
    EXPECT_FLOAT_EQ(wounded2->GetHeals()[0].duration, -1.0f) << "duration absent gives -1";

    // Each healed dwarf sends one effect message, unless the send switch is off. (The dwarf's own
    // heal message 104 is the dwarves' and not counted here.)
    const auto effectMessages = [] {
        size_t count = 0;
        for (const auto& message : NetworkHelper::GetSentMessages())
            count += !message.bytes.empty() && message.bytes[0] == 100 ? 1 : 0;
        return count;
    };
    EXPECT_EQ(effectMessages(), 4u);
    PushNetworkSendSwitch();
    auto* quiet = new GameObject(true, false);
    quiet->GetTransform()->SetPosition(vec2f(100.0f, 100.0f));
    quiet->AddComponent(Make("HealingRangeBehaviour", R"(<radius value="3"/><targets value="worker"/>)"));
    m_manager->Update(0.01f);
    PopNetworkSendSwitch();
    EXPECT_EQ(effectMessages(), 4u);
}

TEST_F(TimedBehavioursTest, HealingAtAnIntervalRepeatsAndMessagesHaveTheirLayout)
{
    NetworkHelper::GetSentMessages().clear();
    Dwarf(vec2f(60.0f, 60.0f), 10.0f);
    auto* source = new GameObject(true, false);
    source->GetTransform()->SetPosition(vec2f(60.0f, 30.0f));
    source->AddComponent(Make("HealingRangeBehaviour",
                              R"(<radius value="1"/><interval value="0.5"/><targets value="worker"/>
                                 <effect value="a_name_of_19_chars_"/>)"));
    m_manager->Update(0.1f);
    for (int i = 0; i < 10; ++i)
        m_manager->Update(0.1f);
    // The healer's effect messages; the dwarf's own heal message 104 is the dwarves'.
    std::vector<NetworkHelper::SentMessage> sent;
    for (const auto& message : NetworkHelper::GetSentMessages())
        if (!message.bytes.empty() && message.bytes[0] == 100)
            sent.push_back(message);
    ASSERT_EQ(sent.size(), 2u) << "a pulse every 0.5 s";
    Bytes expected;
    expected.U8(100).F32(60.0f).F32(30.0f).U8(0).F32(5.0f).I32(97).F32(0.0f).U8(1).U8(1).F32(1.0f).F32(10.0f);
    for (char ch : std::string("a_name_of_19_chars_"))
        expected.U8(static_cast<uint8_t>(ch));
    expected.U8(0);
    EXPECT_EQ(sent[0].bytes, expected.Get());
    EXPECT_FALSE(sent[0].reliable);
}

TEST(EffectMessage, NameIsCutToItsFieldZeroFilledAndReadBounded)
{
    EffectMessage m;
    m.name = "a_name_longer_than_twenty";
    auto bytes = m.Write();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[32]), 20), "a_name_longer_than_t");
    m.name = "short";
    bytes = m.Write();
    for (size_t i = 32 + 6; i < 52; ++i)
        EXPECT_EQ(bytes[i], 0) << i;

    EffectMessage read;
    ASSERT_TRUE(EffectMessage::Read(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read.name, "short");
    // A full field without a terminator gives 20 characters, never more.
    for (size_t i = 32; i < 52; ++i)
        bytes[i] = 'z';
    ASSERT_TRUE(EffectMessage::Read(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read.name, std::string(20, 'z'));

    struct Case
    {
        const char* what;
        size_t at;
        uint32_t word;
    };
    const Case refused[] = {
        {"layer beyond the draw layers", 14, 99},
        {"negative layer", 14, 0xFFFFFFFFu},
        {"position not a number", 1, 0x7FC00000u},
        {"infinite end time", 28, 0x7F800000u},
    };
    for (const Case& c : refused)
    {
        auto bad = m.Write();
        for (int i = 0; i < 4; ++i)
            bad[c.at + static_cast<size_t>(i)] = static_cast<uint8_t>(c.word >> (8 * i));
        EXPECT_FALSE(EffectMessage::Read(bad.data(), bad.size(), read)) << c.what;
    }
    EXPECT_FALSE(EffectMessage::Read(bytes.data(), 51, read));
}
