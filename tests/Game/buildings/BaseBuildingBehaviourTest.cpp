// The attackable building behaviour: its health and codes from the configuration, its one health
// bar, and the fall of its object when the health is used up.
#include "Source/Game/buildings/BaseBuildingBehaviour.h"
#include "Source/Game/combat/BaseBattleBehaviour.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/HasHealt.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/hud/EnergyUIBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/HeartSprite.h"
#include "core/Properties.h"
#include "tests/Game/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Checks a building behaviour on a real game object: the factory makes it, a configuration text
// sets it up, and updates of the manager start it, give it a health bar and carry out the fall of
// its owner. Building runs the first of these updates itself, so a test gets a started behaviour
// and must run further updates for what comes later. The battle behaviour test needs no
// configuration and no manager update; it calls Start directly.
class BaseBuildingBehaviourTest : public objtest::ObjectTest
{
protected:
    void TearDown() override
    {
        // The enemy manager is a singleton that outlives the fixture, so it is released here to
        // keep entries of one test out of the next.
        EnemyManager::ReleaseInstance();
        ObjectTest::TearDown();
    }
    // A building behaviour of the configuration on a new object, awoken and started.
    BaseBuildingBehaviour* Building(const std::string& config, GameObject** owner = nullptr)
    {
        auto* object = new GameObject(true, false);
        auto* building =
            static_cast<BaseBuildingBehaviour*>(GameBehaviourFactory::Instance()->Create("BaseBuildingBehaviour"));
        // The outer element gives sibling elements such as healt, hostility and clan one common
        // root and keeps an empty configuration well formed. The text is set before the behaviour
        // joins its object, so it is there when the update below starts it.
        building->SetConfigText("<c>" + config + "</c>");
        object->AddComponent(building);
        m_manager->Update(0.01f);
        if (owner)
            *owner = object;
        return building;
    }
    // Counts by dynamic_cast, so a type derived from the bar would count as well.
    static int HealthBars(const GameObject& object)
    {
        int bars = 0;
        for (GameBehaviour* behaviour : object.GetBehaviours())
            bars += dynamic_cast<EnergyUIBehaviour*>(behaviour) ? 1 : 0;
        return bars;
    }
};

TEST_F(BaseBuildingBehaviourTest, TheConfigurationGivesHealthAndCodes)
{
    struct Case
    {
        const char* config;
        float health;
        int32_t type;
        int32_t hostility;
        int32_t clan;
    };
    // The first row holds the defaults: health 10, hostility 8, clan 4. A health of 0 and the
    // unknown words "harmless" and "other" fall back to them. "Neutral" with a capital is not read
    // as "neutral": the row gives 2 with the clan monsters, neither the 4 of "neutral" nor the
    // usual 8.
    const Case cases[] = {
        {"", 10.0f, 0x1000, 8, 4},
        {R"(<healt value="0"/>)", 10.0f, 0x1000, 8, 4},
        {R"(<healt value="35"/><hostility value="neutral"/><clan value="dwarfs"/>)", 35.0f, 0x1000, 4, 1},
        {R"(<hostility value="harmless"/><clan value="other"/>)", 10.0f, 0x1000, 8, 4},
        {R"(<hostility value="Neutral"/><clan value="monsters"/>)", 10.0f, 0x1000, 2, 2},
        {R"(<id value="no_such_kind"/>)", 10.0f, 0x1000, 8, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.config);
        GameObject* owner = nullptr;
        BaseBuildingBehaviour* building = Building(c.config, &owner);
        EXPECT_FLOAT_EQ(building->GetHealth(), c.health);
        EXPECT_FLOAT_EQ(building->GetMaxHealth(), c.health);
        EXPECT_EQ(building->GetType(), c.type);
        EXPECT_EQ(building->GetHostility(), c.hostility);
        EXPECT_EQ(building->GetClan(), c.clan);
        // Both bits, 2 and 8, must be set, hence the comparison with the whole mask; other layers
        // of the object do not matter.
        EXPECT_EQ(owner->GetLayerMask() & 0xA, 0xA) << "an enemy and an item";
    }
    // The expected code is looked up by name, so this holds whatever number the table gives
    // "monster". An unknown id, as in the last row above, keeps 0x1000.
    BaseBuildingBehaviour* monster = Building(R"(<id value="monster"/>)");
    EXPECT_EQ(monster->GetType(), Properties::InitTypeNames(String("monster")));
}

TEST_F(BaseBuildingBehaviourTest, OneHealthBarAndTheFallAtNoHealth)
{
    GameObject* owner = nullptr;
    BaseBuildingBehaviour* building = Building("", &owner);
    m_manager->Update(0.01f);
    EXPECT_EQ(HealthBars(*owner), 1);

    // The bar is added before the building behaviour, so it is already on the object when that
    // behaviour starts and looks for one.
    auto* barred = new GameObject(true, false);
    barred->AddComponent(GameBehaviourFactory::Instance()->Create("EnergyUIBehaviour"));
    auto* second =
        static_cast<BaseBuildingBehaviour*>(GameBehaviourFactory::Instance()->Create("BaseBuildingBehaviour"));
    barred->AddComponent(second);
    m_manager->Update(0.01f);
    m_manager->Update(0.01f);
    EXPECT_EQ(HealthBars(*barred), 1) << "an object with a bar gets no second one";

    // 25 points against the default health of 10 stop at 0 and do not go to -15. The owner
    // survives the call itself, so code that is still using it during the hit keeps a live object.
    building->ApplyDamage(nullptr, 25.0f, 0);
    EXPECT_FLOAT_EQ(building->GetHealth(), 0.0f);
    EXPECT_FALSE(owner->IsDestroyed());
    m_manager->Update(0.01f);
    EXPECT_TRUE(owner->IsDestroyed()) << "destroyed in its next update";
}

TEST_F(BaseBuildingBehaviourTest, ADamagedBuildingShowsItsHeartsWhichFadeAgain)
{
    GameObject* owner = nullptr;
    BaseBuildingBehaviour* building = Building(R"(<healt value="30"/>)", &owner);
    m_manager->Update(0.01f);
    EnergyUIBehaviour* bar = nullptr;
    for (GameBehaviour* behaviour : owner->GetBehaviours())
        if (auto* found = dynamic_cast<EnergyUIBehaviour*>(behaviour))
            bar = found;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetSource(), static_cast<const HasHealt*>(building)) << "the building carries the health";
    ASSERT_NE(bar->GetHeartSprite(), nullptr);
    EXPECT_EQ(bar->GetHeartSprite()->GetColor()->a, 0) << "hidden until the health changes";

    // 30 falls to 29.9, a change of 0.1.
    building->ApplyDamage(nullptr, 0.1f, 0);
    m_manager->Update(0.01f);
    EXPECT_EQ(bar->GetHeartSprite()->GetColor()->a, 0) << "a change below 0.2 shows nothing";
    building->ApplyDamage(nullptr, 5.0f, 0);
    // Five steps of 0.05 s make 0.25 s, well past the 0.1 s the hearts need to appear and well
    // short of the 5 s they stay.
    for (int i = 0; i < 5; ++i)
        m_manager->Update(0.05f);
    EXPECT_EQ(bar->GetHeartSprite()->GetColor()->a, 255) << "shown within 0.1 s";
    // 80 steps of 0.1 s make 8 s, more than the 5 s of showing and 2 s of fading together.
    for (int i = 0; i < 80; ++i)
        m_manager->Update(0.1f);
    EXPECT_EQ(bar->GetHeartSprite()->GetColor()->a, 0) << "faded out 5 s and 2 s later";
}

TEST_F(BaseBuildingBehaviourTest, TheBattleBehaviourKeepsItsOwnerAsAMob)
{
    auto* mob = new BaseMob();
    auto* onMob = new BaseBattleBehaviour();
    mob->AddComponent(onMob);
    auto* plain = new GameObject(true, false);
    auto* onPlain = new BaseBattleBehaviour();
    plain->AddComponent(onPlain);
    // Start comes after AddComponent, because the behaviour needs its owner before it can tell
    // whether that is a mob.
    onMob->Start();
    onPlain->Start();
    EXPECT_EQ(onMob->GetMob(), mob);
    EXPECT_EQ(onPlain->GetMob(), nullptr) << "an owner that is no mob";
}
} // namespace
