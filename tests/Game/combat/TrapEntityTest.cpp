// The colony's trap: its reach, its damage relative to the victim's maximum health, one victim per
// snap, re-arming after 3 seconds, fading after its last use, and its record in older layouts.
#include "Source/Game/combat/TrapEntity.h"
#include "Source/Game/combat/CombatTypes.h"
#include "Source/Game/combat/DefenceRecordVersions.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/FileUtils.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::MemoryByteStream;

namespace
{
// A creature that counts the damage it takes.
class Victim : public GameObject, public IEnemyBase
{
public:
    // The type code decides whether a trap takes the victim. Layer and position are left to Spawn,
    // without which no trap would find it.
    Victim(int32_t type, float maxHealth) : GameObject(true, false), m_max(maxHealth) { SetTypeCode(type); }
    // A trap with a percentage takes its damage from this value.
    float GetMaxHealth() const override { return m_max; }
    // The hit is only written down and no health is lost, so a victim never dies and can be caught
    // again by a later snap.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override
    {
        (void)attacker;
        (void)kind;
        taken.push_back(amount);
    }
    // One entry for each hit: the length counts the snaps and the values give the damage.
    std::vector<float> taken;

private:
    float m_max;
};

class TrapEntityTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources("");
        // "snare" hurts by a share of the maximum health and has two uses; "spikes" has a fixed,
        // negative amount. Both take zombies only.
        dir.Write("data/items.xml",
                  R"(<items>
                       <item name="snare" properties="trap,creature=zombie,healt=50%,count=2"/>
                       <item name="spikes" properties="trap,creature=zombie,healt=-15"/>
                     </items>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.ClearContents();
        world.Create(40, 40);
        // Made before any trap or victim, as Spawn flushes its victims into it.
        manager = new GameObjectManager();
        EnemyManager::Instance();
    }
    void TearDown() override
    {
        world.ClearContents();
        delete GameObjectManager::InstanceIfExists();
        EnemyManager::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // Every trap goes to the same cell, so a test that places several clears the world in between.
    // The result is null when the entity made is no trap.
    TrapEntity* Place(const char* name)
    {
        return dynamic_cast<TrapEntity*>(
            world.CreateItemEntity(world.FindItem(HashString(name)), CellPos{10, 20}, nullptr, -1));
    }
    // A creature at the offset from the trap's position.
    Victim* Spawn(TrapEntity& trap, float dx, int32_t type = Combat::kTypeZombie, float maxHealth = 200.0f)
    {
        // The world does not own the victim: clearing it leaves the victim alive, and the tests
        // delete it themselves.
        auto* victim = new Victim(type, maxHealth);
        victim->SetLayerMask(0x8);
        victim->GetTransform()->SetPosition(trap.GetTransform()->GetPosition() + vec2f(dx, 0.0f));
        // Without the flush the trap's first update could not find the new victim, since no test
        // updates the manager.
        manager->FlushPending();
        return victim;
    }
    void Step(float dt, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            const auto& entities = world.GetItemEntities();
            // The list is walked by index and its size read again each time, so an update that
            // changes the list leaves no stale iterator behind.
            for (size_t e = 0; e < entities.size(); ++e)
                entities[e]->Update(dt);
        }
    }
    GameObjectManager* manager = nullptr;
};

TEST_F(TrapEntityTest, ItCatchesOnlyTheKindsCloseToIt)
{
    struct Case
    {
        float dx;
        int32_t type;
        bool caught;
    };
    // The reach is the same on both sides: 8 is inside and 12 outside, while the exact edge
    // between them is left open. The skeleton stands right on the trap, so only its kind can save
    // it.
    const Case cases[] = {
        {8.0f, Combat::kTypeZombie, true},    {-8.0f, Combat::kTypeZombie, true},   {12.0f, Combat::kTypeZombie, false},
        {-12.0f, Combat::kTypeZombie, false}, {0.0f, Combat::kTypeSkeleton, false},
    };
    for (const Case& c : cases)
    {
        TrapEntity* trap = Place("snare");
        ASSERT_NE(trap, nullptr) << "the world makes a trap for a \"trap\" template";
        Victim* victim = Spawn(*trap, c.dx, c.type);
        Step(0.1f);
        EXPECT_EQ(victim->taken.size(), c.caught ? 1u : 0u) << c.dx << " of kind " << c.type;
        // A trap that caught nothing stays armed, so an empty update costs no use.
        EXPECT_EQ(trap->IsArmed(), !c.caught);
        // The trap goes before its victim is deleted, and the cell is free for the next case.
        world.ClearContents();
        delete victim;
    }
}

TEST_F(TrapEntityTest, TheDamageIsHealtOfTheMaximumHealthAndAlwaysPositive)
{
    struct Case
    {
        const char* trap;
        float maxHealth;
        float damage;
    };
    // Half of 200 is 100 and half of 30 is 15. The -15 of "spikes" becomes 15 points; read as a
    // percentage of 200 it would give 30.
    const Case cases[] = {{"snare", 200.0f, 100.0f}, {"snare", 30.0f, 15.0f}, {"spikes", 200.0f, 15.0f}};
    for (const Case& c : cases)
    {
        TrapEntity* trap = Place(c.trap);
        ASSERT_NE(trap, nullptr);
        Victim* victim = Spawn(*trap, 0.0f, Combat::kTypeZombie, c.maxHealth);
        Step(0.1f);
        // Comparing the whole list also proves that there was exactly one hit.
        EXPECT_EQ(victim->taken, std::vector<float>{c.damage}) << c.trap << " on " << c.maxHealth;
        world.ClearContents();
        delete victim;
    }
}

TEST_F(TrapEntityTest, OneVictimPerSnapThenItReArmsAndFadesAfterItsLastUse)
{
    TrapEntity* trap = Place("snare");
    ASSERT_NE(trap, nullptr);
    EXPECT_EQ(trap->GetUseLimit(), 2.0f);
    // Both victims stand within reach, one on each side, so a trap that hurt everything near it
    // would show two hits.
    Victim* first = Spawn(*trap, -5.0f);
    Victim* second = Spawn(*trap, 5.0f);
    Step(0.5f);
    // The sum is checked because the order in which the two are found is not fixed here.
    EXPECT_EQ(first->taken.size() + second->taken.size(), 1u) << "only the first found is hurt";
    EXPECT_EQ(trap->GetUseCount(), 1);
    // Re-armed after 3 s; the second snap takes the next one found.
    Step(0.5f, 5);
    // Five steps make 2.5 s since the snap; the sixth reaches 3 s and arms the trap.
    EXPECT_FALSE(trap->IsArmed());
    Step(0.5f);
    EXPECT_TRUE(trap->IsArmed());
    // Arming and snapping fall in separate updates: the step before only armed it, and this one
    // makes the second snap.
    Step(0.5f);
    EXPECT_EQ(first->taken.size() + second->taken.size(), 2u);
    EXPECT_EQ(trap->GetUseCount(), 2);
    // After the last use it waits 3 s, then fades and is marked for removal in 1.4 s.
    Step(0.5f, 5);
    // The same count again: 2.5 s after the last snap nothing has happened yet, and the next step
    // completes the 3 s.
    EXPECT_FALSE(trap->IsRemoveMarked());
    Step(0.5f);
    EXPECT_TRUE(trap->IsRemoveMarked());
    // The mark only starts the removal; the delay of 1.4 s is the time left for fading.
    EXPECT_FLOAT_EQ(trap->GetRemovalDelay(), 1.4f);
    EXPECT_EQ(first->taken.size() + second->taken.size(), 2u) << "a used-up trap snaps no more";
    delete first;
    delete second;
}

// The record: the snaps (files above 184), the placed entity's record.
TEST_F(TrapEntityTest, TheRecordKeepsTheSnapsAndALoadedTrapIsArmed)
{
    // The trap is saved right after a snap, so it is unarmed and has one use counted.
    TrapEntity* trap = Place("snare");
    ASSERT_NE(trap, nullptr);
    Victim* victim = Spawn(*trap, 0.0f);
    Step(0.1f);
    ASSERT_EQ(trap->GetUseCount(), 1);
    MemoryByteStream out;
    trap->SaveState(out);
    const std::vector<uint8_t> bytes = out.Bytes();
    ASSERT_GE(bytes.size(), 4u);
    // The count comes first, as a little-endian word: 1 is stored as the bytes 1, 0, 0, 0.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), testsupport::Bytes().I32(1).v);
    {
        Ref<TrapEntity> loaded(new TrapEntity());
        loaded->SetItem(world.FindItem(HashString("snare")));
        MemoryByteStream in(bytes);
        ASSERT_TRUE(loaded->LoadState(in));
        EXPECT_EQ(in.Position(), bytes.size());
        EXPECT_EQ(loaded->GetUseCount(), 1);
        // The saved trap was waiting to arm again; that wait is not carried over, while the count
        // is.
        EXPECT_TRUE(loaded->IsArmed());
    }
    {
        // A file of version 184 holds no snaps: the record begins with the placed entity's.
        const FileUtils::LoadVersionScope scope(SaveVersion::kTrapUseCount - 1);
        Ref<TrapEntity> old(new TrapEntity());
        old->SetItem(world.FindItem(HashString("snare")));
        // These 41 bytes are the placed entity's record alone. Reading a count first would take
        // four bytes too many, so the end position checked below would not fit.
        const std::vector<uint8_t> placed = testsupport::Bytes()
                                                .U8(0)
                                                .F32(-1.0f)
                                                .I32(-1)
                                                .U8(0)
                                                .I32(0x7FFFFFFF)
                                                .I32(77)
                                                .U8(0)
                                                .F32(100.0f)
                                                .F32(60.0f)
                                                .U8(1)
                                                .F32(60.0f)
                                                .F32(60.0f)
                                                .U8(1)
                                                .I32(0)
                                                .v;
        MemoryByteStream in(placed);
        ASSERT_TRUE(old->LoadState(in));
        EXPECT_EQ(in.Position(), placed.size());
        // With no count in the file, the trap starts as unused.
        EXPECT_EQ(old->GetUseCount(), 0);
    }
    // Two bytes end inside the count, and one byte less than the whole ends in the last field.
    // Both are read in the current form, as the older version ended with its block.
    for (size_t cut : {size_t{2}, bytes.size() - 1})
    {
        Ref<TrapEntity> shortened(new TrapEntity());
        MemoryByteStream in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        EXPECT_FALSE(shortened->LoadState(in)) << cut;
    }
    delete victim;
}
} // namespace
