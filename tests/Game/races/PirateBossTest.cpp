// The pirate captain's death turns the pirate lighthouse off and takes the ships' cannons with it.
#include "Source/Game/races/PirateBoss.h"
#include "Source/Game/buildings/PirateLighthouseEntity.h"
#include "Source/Game/combat/ShipCannonBehaviour.h"
#include "Source/Game/objects/GameObject.h"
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

TEST_F(PirateBossTest, TheCaptainsDeathTakesTheShipsCannonsWithIt)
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
    for (GameObject* ship : ships)
        EXPECT_TRUE(ship->IsDestroyed());
    EXPECT_FALSE(other->IsDestroyed());
}
