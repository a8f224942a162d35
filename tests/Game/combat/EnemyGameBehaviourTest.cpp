// The attackable behaviour base: its registration, health that stops at 0, the owner's answers,
// the removal and its record; and the registry's box queries that keep cells and entities in place
// while a dwarf stands in the way.
#include "Source/Game/combat/EnemyGameBehaviour.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/BattleEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/AncientSpawner.h"
#include "core/BBox.h"
#include "core/FileUtils.h"
#include "tests/Game/objects/ObjectTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

namespace
{
// The least attackable behaviour: a building-like object of type 0x1037.
class Target final : public EnemyGameBehaviour
{
public:
    // The code contains 0x1000, so the object answers both to its exact type and to the building
    // category.
    int32_t GetType() const override { return 0x1037; }
    int32_t GetHostility() const override { return 8; }
    int32_t GetClan() const override { return 1; }
};

// A dwarf-like attackable object of exact type 1 on the colony's side.
class Dwarfish final : public GameObject, public IEnemyBase
{
public:
    // Type 1 and side 1 are what the box queries and the spawner's test below look for.
    Dwarfish() : GameObject(true, false)
    {
        SetTypeCode(1);
        SetSide(1);
    }
};

class EnemyGameBehaviourTest : public objtest::ObjectTest
{
protected:
    // The registry is released before the base fixture is taken down, so the next test starts with
    // an empty one.
    void TearDown() override
    {
        EnemyManager::ReleaseInstance();
        ObjectTest::TearDown();
    }
};

TEST_F(EnemyGameBehaviourTest, ItRegistersTakesDamageDownToZeroAndAnswersForItsOwner)
{
    // The behaviour is in the registry from its construction, before it has an owner. Code that
    // walks the registry can therefore meet an object that is not alive, has size (0, 0) and
    // reports cell (-1, -1).
    auto* target = new Target();
    EXPECT_FLOAT_EQ(target->GetHealth(), 0.0f) << "no health until a subclass sets it";
    EXPECT_TRUE(EnemyManager::Instance()->IsActive(target));
    EXPECT_FALSE(target->IsAlive()) << "no owner";
    EXPECT_EQ(target->GetTargetSize(), vec2i(0, 0));
    EXPECT_EQ(target->GetCell(), vec2i(-1, -1));

    auto* owner = new GameObject(true, false);
    // The size is rounded to the nearest whole number and not cut off: 59.6 gives 60 and 120.4
    // gives 120.
    owner->GetSizeRect().SetSize(59.6f, 120.4f);
    owner->AddComponent(target);
    // The checks that follow need this update: after it the owner carries layer 0x8 and the target
    // counts as alive.
    m_manager->Update(0.01f);
    EXPECT_EQ(owner->GetLayerMask() & 0x8, 0x8);
    EXPECT_TRUE(target->IsAlive());
    EXPECT_EQ(target->GetTargetSize(), vec2i(60, 120));
    // The behaviour keeps no place of its own here; moving it moves the owner, whose transform
    // then gives the same cell.
    target->SetPosition(vec2f(130.0f, 70.0f));
    EXPECT_EQ(target->GetPosition(), vec2f(130.0f, 70.0f));
    EXPECT_EQ(target->GetCell(), owner->GetTransform()->GetCell());

    target->SetHealth(10.0f);
    target->ApplyDamage(nullptr, 4.0f, 0);
    EXPECT_FLOAT_EQ(target->GetHealth(), 6.0f);
    // Six health less 40 would be -34, and the value is held at 0 instead.
    target->ApplyDamage(nullptr, 40.0f, 0);
    EXPECT_FLOAT_EQ(target->GetHealth(), 0.0f) << "damage stops at 0";
    EXPECT_TRUE(target->IsType(0x1037));
    // A category code matches through its bits, while 0x8000 is absent from 0x1037 and is refused.
    EXPECT_TRUE(target->IsType(0x1000)) << "the building category";
    EXPECT_FALSE(target->IsType(0x8000));

    // Removing the behaviour destroys the whole owner object, not just the component. The mark is
    // set at once; the registry is checked after the manager has had two updates to free them.
    target->Remove();
    EXPECT_TRUE(owner->IsDestroyed());
    m_manager->Update(0.01f);
    m_manager->Update(0.01f);
    EXPECT_TRUE(EnemyManager::Instance()->GetActive().empty()) << "gone with its owner";
}

TEST_F(EnemyGameBehaviourTest, TheRecordIsTheHealthThenTheEnabledByte)
{
    Target target;
    target.SetHealth(7.5f);
    target.SetMaxHealth(20.0f);
    testsupport::MemoryByteStream first;
    target.SaveState(first);
    // The record is five bytes long: a 32-bit float and then 1 for enabled.
    EXPECT_EQ(first.Bytes(), objtest::Bytes().F32(7.5f).U8(1).Get());
    first.Rewind();
    Target loaded;
    ASSERT_TRUE(loaded.LoadState(first));
    EXPECT_FLOAT_EQ(loaded.GetHealth(), 7.5f);
    // The maximum is back at 0 after a load, so a subclass that needs it has to set it again.
    EXPECT_FLOAT_EQ(loaded.GetMaxHealth(), 0.0f) << "the maximum is not saved";
    // Two bytes cannot hold the health, so the load must fail on its first field.
    testsupport::MemoryByteStream cut(std::vector<uint8_t>{1, 2});
    EXPECT_FALSE(Target().LoadState(cut));
}

TEST_F(EnemyGameBehaviourTest, TheBoxQueriesFindLiveRegisteredObjectsOnly)
{
    // The box of cell (2, 5) that keeps a cell or an entity in place: 60 by 160 at (120, 240).
    const BBox guard(vec2f(120.0f, 240.0f), vec2f(60.0f, 160.0f), vec2f(0.0f, 0.0f));
    auto* dwarf = new Dwarfish();
    // The box spans x 120 to 180 and y 240 to 400, so (150, 330) is inside and the 400 used
    // further down lies beyond its right edge.
    dwarf->GetTransform()->SetPosition(vec2f(150.0f, 330.0f));
    EnemyManager* registry = EnemyManager::Instance();
    // The dwarf is taken out of the registry first, to show that standing in the box is not enough
    // to be found.
    registry->RemoveActive(dwarf);
    EXPECT_EQ(registry->FindLiveOfTypeInBox(guard, 1), nullptr) << "taken out of the registry";
    registry->AddActive(dwarf);
    EXPECT_EQ(registry->FindLiveOfTypeInBox(guard, 1), dwarf);
    EXPECT_EQ(registry->FindLiveInBox(guard, 1u), dwarf);
    EXPECT_EQ(registry->FindLiveInBox(guard, 2u), nullptr) << "another side";
    EXPECT_EQ(registry->FindLiveOfTypeInBox(guard, 0x8000), nullptr) << "another type";
    dwarf->GetTransform()->SetPosition(vec2f(400.0f, 330.0f));
    EXPECT_EQ(registry->FindLiveOfTypeInBox(guard, 1), nullptr) << "outside the box";
    dwarf->GetTransform()->SetPosition(vec2f(150.0f, 330.0f));
    dwarf->MarkDead();
    EXPECT_EQ(registry->FindLiveInBox(guard, 1u), nullptr) << "a dead object does not count";

    // A removed attackable behaviour keeps its entry but no longer counts.
    auto* owner = new GameObject(true, false);
    owner->GetTransform()->SetPosition(vec2f(150.0f, 300.0f));
    auto* target = new Target();
    owner->AddComponent(target);
    // The owner needs an update before its new behaviour counts as live and can be found.
    m_manager->Update(0.01f);
    EXPECT_EQ(registry->FindLiveOfTypeInBox(guard, 0x1037), target);
    // The removal is called directly, so the entry stays in the registry. A query must therefore
    // test for removed objects as well as for membership.
    target->OnDestroy();
    EXPECT_TRUE(target->IsRemoved());
    EXPECT_TRUE(registry->IsActive(target));
    EXPECT_EQ(registry->FindLiveOfTypeInBox(guard, 0x1037), nullptr);
    registry->RemoveActive(dwarf);
}
} // namespace

TEST_F(EnemyGameBehaviourTest, ARegisteredDwarfWithinTheRadiusWakesAnAncientSpawner)
{
    // The spawner asks through an installed function pointer, and without one there would be
    // nothing to call, hence the assertion before its use.
    const AncientSpawner::NearTest near = AncientSpawner::GetNearTest();
    ASSERT_NE(near, nullptr) << "the registry installs it";
    auto* dwarf = new Dwarfish();
    dwarf->GetTransform()->SetCell(vec2i(5, 5));
    EnemyManager* registry = EnemyManager::Instance();
    registry->RemoveActive(dwarf);
    EXPECT_FALSE(near(CellPos{5, 8}, 3.0f)) << "taken out of the registry";
    registry->AddActive(dwarf);
    // The distance is measured in cells: from (5, 5) to (5, 8) it is exactly 3, and a radius of 3
    // includes its own edge while 2.9 falls short.
    EXPECT_TRUE(near(CellPos{5, 8}, 3.0f)) << "three cells away";
    EXPECT_FALSE(near(CellPos{5, 8}, 2.9f));
    dwarf->SetTypeCode(0x8000);
    EXPECT_FALSE(near(CellPos{5, 8}, 3.0f)) << "a monster wakes nothing";
    registry->RemoveActive(dwarf);
}

TEST_F(EnemyGameBehaviourTest, EveryAttackableKindFindsTheGameObjectOfItsDynamicType)
{
    // The attackable classes answer directly what the base finds through the dynamic type.
    const auto asked = [](const IEnemyBase* object) -> const GameObject* {
        // This casts sideways from the attackable interface to the game object, which works
        // because the dynamic type derives from both. A behaviour is no game object itself, so the
        // second attempt goes through its owner and gives null when there is none.
        if (const auto* self = dynamic_cast<const GameObject*>(object))
            return self;
        if (const auto* behaviour = dynamic_cast<const GameBehaviour*>(object))
            return behaviour->GetOwner();
        return nullptr;
    };
    auto* dwarf = new Dwarfish();
    auto* detached = new Target();
    auto* owner = new GameObject(true, false);
    auto* attached = new Target();
    owner->AddComponent(attached);
    // The fighter lives on the stack and the building is held by a reference, so neither needs an
    // owner object for the comparison.
    Battle fighter;
    Ref<BattleEntity> building(new BattleEntity());
    IEnemyBase plain;
    const struct
    {
        const char* kind;
        const IEnemyBase* object;
        const GameObject* expected;
    } cases[] = {
        {"a game object of its own", dwarf, dwarf},          {"a behaviour without owner", detached, nullptr},
        {"a behaviour on its owner", attached, owner},       {"a fighting creature", &fighter, &fighter},
        {"a placed entity", building.Get(), building.Get()}, {"neither", &plain, nullptr},
    };
    // Two comparisons are made: one with the object expected by hand and one with the route
    // through the dynamic type. A new class whose direct answer differs from its real base would
    // fail the second.
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.object->GetGameObject(), c.expected) << c.kind;
        EXPECT_EQ(c.object->GetGameObject(), asked(c.object)) << c.kind;
    }
    // The object manager frees the behaviour with an owner.
    (new GameObject(true, false))->AddComponent(detached);
}
