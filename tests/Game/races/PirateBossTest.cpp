// The pirate captain's death turns the pirate lighthouse off.
#include "Source/Game/races/PirateBoss.h"
#include "Source/Game/buildings/PirateLighthouseEntity.h"
#include "tests/Game/creatures/MobTestSupport.h"

#include <gtest/gtest.h>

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
