// The attackable placed entity: damage down to the crash hook (once), the type tests, the hit box,
// the health bar and the record.
#include "Source/Game/combat/BattleEntity.h"
#include "Source/Game/render/Render.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

namespace
{
using worldtest::WorldDataTest;

// Counts its crashes; keeps itself when asked to.
class CountingBattleEntity : public BattleEntity
{
public:
    bool OnCrash() override
    {
        ++crashes;
        return removable;
    }
    int crashes = 0;
    bool removable = true;
};

class BattleEntityTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        world.Create(10, 10);
    }
};

TEST_F(BattleEntityTest, DamageRunsTheCrashHookOnceAtNoHealth)
{
    Ref<CountingBattleEntity> entity(new CountingBattleEntity());
    entity->SetHealth(10.0f);
    entity->SetMaxHealth(10.0f);
    entity->ApplyDamage(nullptr, 4.0f, 0);
    EXPECT_FLOAT_EQ(entity->GetHealth(), 6.0f);
    EXPECT_TRUE(entity->IsAlive());
    EXPECT_EQ(entity->crashes, 0);
    entity->ApplyDamage(nullptr, 6.0f, 0);
    EXPECT_EQ(entity->crashes, 1);
    EXPECT_FALSE(entity->IsAlive());
    EXPECT_TRUE(entity->IsRemoveMarked());
    entity->ApplyDamage(nullptr, 1.0f, 0);
    entity->Update(0.1f);
    EXPECT_EQ(entity->crashes, 1) << "only once";

    // Health set to 0 otherwise crashes at the next update; a hook that keeps the entity keeps it.
    Ref<CountingBattleEntity> kept(new CountingBattleEntity());
    kept->removable = false;
    kept->SetHealth(0.0f);
    kept->Update(0.1f);
    kept->Update(0.1f);
    EXPECT_EQ(kept->crashes, 1);
    EXPECT_FALSE(kept->IsRemoveMarked());
}

TEST_F(BattleEntityTest, TypeCodesAreExactOrCategories)
{
    Ref<BattleEntity> entity(new BattleEntity());
    struct Case
    {
        int32_t code;
        bool matches;
    };
    const Case cases[] = {{0x1000, true}, {0x8000, false}, {0x1001, false}, {0, false}, {0x1400, true}};
    for (const Case& c : cases)
        EXPECT_EQ(entity->IsType(c.code), c.matches) << std::hex << c.code;
    EXPECT_EQ(entity->GetHostility(), 8);
    EXPECT_EQ(entity->GetTargetSize(), vec2i(60, 60));
}

TEST_F(BattleEntityTest, TheHitBoxIsSixtySquareAtTheEntity)
{
    Ref<BattleEntity> entity(new BattleEntity());
    entity->SetPosition(vec2f(200.0f, 100.0f));
    const BBox box = entity->GetHitBox();
    EXPECT_TRUE(box.Contains(vec2f(171.0f, 71.0f)));
    EXPECT_TRUE(box.Contains(vec2f(229.0f, 129.0f)));
    EXPECT_FALSE(box.Contains(vec2f(231.0f, 100.0f)));
}

TEST_F(BattleEntityTest, TheRecordHoldsBothHealthsBeforeThePlacedEntity)
{
    Ref<BattleEntity> entity(new BattleEntity());
    entity->SetHealth(7.5f);
    entity->SetMaxHealth(20.0f);
    testsupport::MemoryByteStream first;
    entity->SaveState(first);
    const std::vector<uint8_t> head(first.Bytes().begin(), first.Bytes().begin() + 8);
    EXPECT_EQ(head, testsupport::Bytes().F32(7.5f).F32(20.0f).v);
    Ref<BattleEntity> loaded(new BattleEntity());
    first.Rewind();
    ASSERT_TRUE(loaded->LoadState(first));
    EXPECT_FLOAT_EQ(loaded->GetHealth(), 7.5f);
    EXPECT_FLOAT_EQ(loaded->GetMaxHealth(), 20.0f);
    testsupport::MemoryByteStream second;
    loaded->SaveState(second);
    EXPECT_EQ(second.Bytes(), first.Bytes());
    testsupport::MemoryByteStream cut(testsupport::Bytes().F32(1.0f).U8(0).v);
    EXPECT_FALSE(Ref<BattleEntity>(new BattleEntity())->LoadState(cut));
}
} // namespace
