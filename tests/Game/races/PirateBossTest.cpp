// The pirate captain's death ends the pirate episode: the lighthouse turns off, the ships' cannons
// fall silent, the pirates are doomed, the spawners go and the ship starts to leave.
#include "Source/Game/races/PirateBoss.h"
#include "Source/Game/buildings/PirateLighthouseEntity.h"
#include "Source/Game/combat/ShipCannonBehaviour.h"
#include "Source/Game/combat/SpellForbidBehaviour.h"
#include "Source/Game/creatures/PirateShipDestroyer.h"
#include "Source/Game/creatures/PirateSpawner.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/Pirate.h"
#include "tests/Game/creatures/MobTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class PirateBossTest : public mobtest::MobWorldTest
{
};
} // namespace

TEST_F(PirateBossTest, TheCaptainsDeathTurnsTheLighthouseOff)
{
    Ref<PirateLighthouseEntity> lighthouse(new PirateLighthouseEntity());
    Step(0.0f);
    lighthouse->SetState(PirateLighthouseEntity::kOn);
    auto* boss = new PirateBoss(String("plain"), &world);
    boss->SetCell(2, 2);
    boss->Die();
    EXPECT_TRUE(lighthouse->IsState(PirateLighthouseEntity::kOff));

    m_objects->RemoveObject(lighthouse.Get());
}

TEST_F(PirateBossTest, TheCaptainsDeathSilencesTheShipsCannons)
{
    std::vector<GameObject*> ships;
    for (int i = 0; i < 2; ++i)
    {
        auto* ship = new GameObject(true, false);
        ship->AddComponent(new ShipCannonBehaviour());
        ships.push_back(ship);
    }
    auto* other = new GameObject(true, false);
    Step(0.0f);
    auto* boss = new PirateBoss(String("plain"), &world);
    boss->SetCell(2, 2);
    boss->Die();
    // Switched off and left in place: disabled, and awoken so that nothing wakes them again.
    for (GameObject* ship : ships)
    {
        EXPECT_FALSE(ship->IsDestroyed());
        auto* cannon = ship->GetComponent<ShipCannonBehaviour>();
        ASSERT_NE(cannon, nullptr);
        EXPECT_FALSE(cannon->IsEnabled());
        EXPECT_TRUE(cannon->IsAwoken());
    }
    EXPECT_FALSE(other->IsDestroyed());
}

TEST_F(PirateBossTest, TheCaptainsDeathDoomsTheCrewAndSendsTheShipAway)
{
    auto* spawnerObject = new GameObject(true, false);
    spawnerObject->AddComponent(new PirateSpawner());
    auto* ship = new GameObject(true, false);
    ship->AddTag(HashString(PirateBoss::kShipTag));
    ship->AddComponent(new SpellForbidBehaviour());
    Step(0.0f);
    auto* pirate = new Pirate();
    pirate->GetTransform()->SetParent(spawnerObject->GetTransform());
    auto* boss = new PirateBoss(String("plain"), &world);
    boss->SetCell(2, 2);
    boss->Die();
    EXPECT_TRUE(pirate->IsDoomed());
    EXPECT_EQ(pirate->GetTransform()->GetParent(), nullptr);
    EXPECT_TRUE(spawnerObject->IsDestroyed());
    auto* destroyer = ship->GetComponent<PirateShipDestroyer>();
    ASSERT_NE(destroyer, nullptr);
    EXPECT_FLOAT_EQ(destroyer->GetCountdown(), PirateBoss::kShipLeaves);
    Step(0.0f);
    EXPECT_EQ(ship->GetComponent<SpellForbidBehaviour>(), nullptr);
}

// Each step of the death is skipped when its object is missing.
TEST_F(PirateBossTest, TheCaptainsDeathWithNothingAroundDoesNoHarm)
{
    auto* boss = new PirateBoss(String("plain"), &world);
    boss->SetCell(2, 2);
    boss->Die();
    boss->Die();
    SUCCEED();
}
