// Objects that live in water: the check interval, the water needed, and the fade before removal.
#include "Source/Game/environment/DestroyWaterEmptyBehaviour.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/FaderBehaviour.h"
#include "core/Config.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class DestroyWaterEmptyTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        Config::Instance()->blocksize = 60;
        GridTableTest::SetUp();
        Paint({"...", "...", "###"}, {}, 1);
    }
    void TearDown() override
    {
        object.reset();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    DestroyWaterEmptyBehaviour* Fish(const char* config)
    {
        object = std::make_unique<GameObject>(true, false);
        const CellPos cell = At(1, 1);
        object->GetTransform()->SetCell(cell.x, cell.y);
        auto* fish = static_cast<DestroyWaterEmptyBehaviour*>(
            GameBehaviourFactory::Instance()->Create("DestroyWaterEmptyBehaviour"));
        if (config)
            fish->SetConfigText(config);
        object->AddComponent(fish);
        fish->LoadConfig();
        fish->Awake();
        fish->Start();
        return fish;
    }
    void SetWater(int32_t fifths) { world.GetCell(At(1, 1))->water = static_cast<uint8_t>((1u << fifths) - 1u); }
    // Frames of 0.1 s until the object is destroyed; the seconds it took, or -1.
    float SecondsUntilDestroyed(DestroyWaterEmptyBehaviour* fish, float limit)
    {
        for (int frame = 1; frame * 0.1f <= limit + 1e-4f; ++frame)
        {
            fish->Update(0.1f);
            if (object->IsDestroyed())
                return static_cast<float>(frame) * 0.1f;
        }
        return -1.0f;
    }

    std::unique_ptr<GameObject> object;
};

TEST_F(DestroyWaterEmptyTest, DefaultsCheckEveryTwoSecondsForAFullCell)
{
    SetWater(5);
    DestroyWaterEmptyBehaviour* fish = Fish(nullptr);
    EXPECT_EQ(fish->GetInterval(), 2.0f);
    EXPECT_EQ(fish->GetMinWater(), 5);
    EXPECT_EQ(fish->GetFadeTime(), 0.0f);
    EXPECT_EQ(SecondsUntilDestroyed(fish, 5.0f), -1.0f);
    // The cell drops to four fifths at 5 s: the check at 6 s finds it short.
    SetWater(4);
    EXPECT_NEAR(SecondsUntilDestroyed(fish, 5.0f), 1.0f, 1e-4f);
}

TEST_F(DestroyWaterEmptyTest, AFadeGoesFirstAndTheObjectFollowsAfterTheFadeTime)
{
    SetWater(2);
    DestroyWaterEmptyBehaviour* fish =
        Fish("<c><interval value=\"0.5\"/><min_water value=\"2\"/><fade value=\"1.5\"/></c>");
    EXPECT_EQ(SecondsUntilDestroyed(fish, 2.0f), -1.0f);
    SetWater(1);
    // The check at 2.5 s attaches a fader of 1.5 s towards alpha 0 ...
    for (int i = 0; i < 5; ++i)
        fish->Update(0.1f);
    const FaderBehaviour* fader = object->GetComponent<FaderBehaviour>();
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->GetDuration(), 1.5f);
    EXPECT_EQ(fader->GetTargetAlpha(), 0.0f);
    EXPECT_FALSE(object->IsDestroyed());
    // ... and the object goes 1.5 s after the check.
    EXPECT_NEAR(SecondsUntilDestroyed(fish, 3.0f), 1.5f, 1e-4f);
    EXPECT_EQ(object->GetComponents<FaderBehaviour>().size(), 1u);
}

TEST_F(DestroyWaterEmptyTest, NegativeIntervalsStillLetTheFrameEnd)
{
    SetWater(5);
    DestroyWaterEmptyBehaviour* fish = Fish("<c><interval value=\"-3\"/></c>");
    // Checked once a millisecond at most: a frame of 0.1 s ends after a hundred checks.
    fish->Update(0.1f);
    EXPECT_FALSE(object->IsDestroyed());
    EXPECT_EQ(fish->GetScheduler().PendingCount(), 1u);
}

TEST_F(DestroyWaterEmptyTest, WaterUnitsCountFifthsUpFromTheBottomOfTheWorld)
{
    SetWater(2);
    const float top = static_cast<float>(At(1, 1).y) * 60.0f;
    const float left = static_cast<float>(At(1, 1).x) * 60.0f;
    // The cell's bottom two fifths (12 units each) hold water.
    EXPECT_TRUE(Water::HasWaterUnitAt(world, Water::PointToUnit(world, vec2f(left + 5.0f, top + 59.0f))));
    EXPECT_TRUE(Water::HasWaterUnitAt(world, Water::PointToUnit(world, vec2f(left + 5.0f, top + 37.0f))));
    EXPECT_FALSE(Water::HasWaterUnitAt(world, Water::PointToUnit(world, vec2f(left + 5.0f, top + 35.0f))));
    EXPECT_FALSE(Water::HasWaterUnitAt(world, Water::PointToUnit(world, vec2f(left + 65.0f, top + 59.0f))));
    EXPECT_FALSE(Water::HasWaterUnitAt(world, Water::PointToUnit(world, vec2f(-1.0e30f, 1.0e30f))));
    EXPECT_FALSE(Water::HasWaterUnitAt(world, vec2i(0, 1 << 30)));
}
} // namespace
