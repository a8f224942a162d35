// Every class registered by name: each name creates its own class, whatever the letter case, is
// the name under which the class is known when class names are stored, and comes back from a save
// as the same class.
#include "Source/Game/ai/FlipTransformScaleToAiWay.h"
#include "Source/Game/ai/RigidBodySimplyfied.h"
#include "Source/Game/ai/TransformToParentAI.h"
#include "Source/Game/combat/RandomBoneDamage.h"
#include "Source/Game/environment/DestroyWaterEmptyBehaviour.h"
#include "Source/Game/hud/TargetUIBehaviour.h"
#include "Source/Game/hud/UIDrawBewareBehaviour.h"
#include "Source/Game/hud/UIDrawRadiusBehaviour.h"
#include "Source/Game/hud/UIDrawRectBehaviour.h"
#include "Source/Game/hud/UIDwarfActionBehaviour.h"
#include "Source/Game/hud/UISpeakerBehaviour.h"
#include "Source/Game/hud/UITimerBehaviour.h"
#include "Source/Game/items/BlinkEntityBehaviour.h"
#include "Source/Game/objects/DestroyDurationBehaviour.h"
#include "Source/Game/objects/DestroyOutFrustumBehaviour.h"
#include "Source/Game/objects/DisableDefaultBlockDrawBehaviour.h"
#include "Source/Game/objects/EventBehaviour.h"
#include "Source/Game/objects/ExecutionOrder.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/RandomInstantiateBehaviour.h"
#include "Source/Game/objects/SaveableGameObject.h"
#include "Source/Game/objects/TimeStampBehaviour.h"
#include "Source/Game/objects/TransformToParent.h"
#include "Source/Game/races/RaiderHostilityMarker.h"
#include "Source/Game/races/WormSlimeRenderer.h"
#include "Source/Game/render/DrawSimpleIconBehaviour.h"
#include "Source/Game/render/DynamicLightBehaviour.h"
#include "Source/Game/render/EarthQuakeBehaviour.h"
#include "Source/Game/render/EffectPlayBehaviour.h"
#include "Source/Game/render/EventInstantiateBehaviour.h"
#include "Source/Game/render/EventSoundBehaviour.h"
#include "Source/Game/render/FaderBehaviour.h"
#include "Source/Game/render/RandomStateBehaviour.h"
#include "Source/Game/render/SoundSourceBehaviour.h"
#include "Source/Game/render/VisibleOnSpineAttach.h"
#include "Source/Game/world/AreaScanAsyncBehaviour.h"
#include "Source/Game/world/BackgroundBlocksRender.h"
#include "Source/Game/world/BlocksPrefabBehaviuor.h"
#include "Source/Game/world/DestroyOnCrashBehaviour.h"
#include "Source/Game/worldgen/SpawnMarkerBehaviour.h"
#include "tests/Game/objects/ObjectTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <typeinfo>

namespace
{
struct Registration
{
    const char* name;
    const std::type_info& type;
};

const Registration kBehaviours[] = {
    {"AreaScanAsyncBehaviour", typeid(AreaScanAsyncBehaviour)},
    {"BackgroundBlocksRender", typeid(BackgroundBlocksRender)},
    {"BlinkEntityBehaviour", typeid(BlinkEntityBehaviour)},
    {"BlocksPrefabBehaviuor", typeid(BlocksPrefabBehaviuor)},
    {"DestroyDurationBehaviour", typeid(DestroyDurationBehaviour)},
    {"DestroyOnCrashBehaviour", typeid(DestroyOnCrashBehaviour)},
    {"DestroyOutFrustumBehaviour", typeid(DestroyOutFrustumBehaviour)},
    {"DestroyWaterEmptyBehaviour", typeid(DestroyWaterEmptyBehaviour)},
    {"DisableDefaultBlockDrawBehaviour", typeid(DisableDefaultBlockDrawBehaviour)},
    {"DrawSimpleIconBehaviour", typeid(DrawSimpleIconBehaviour)},
    {"DynamicLightBehaviour", typeid(DynamicLightBehaviour)},
    {"EarthQuakeBehaviour", typeid(EarthQuakeBehaviour)},
    {"EffectPlayBehaviour", typeid(EffectPlayBehaviour)},
    {"EventBehaviour", typeid(EventBehaviour)},
    {"EventInstantiateBehaviour", typeid(EventInstantiateBehaviour)},
    {"EventSoundBehaviour", typeid(EventSoundBehaviour)},
    {"FaderBehaviour", typeid(FaderBehaviour)},
    {"FlipTransformScaleToAiWay", typeid(FlipTransformScaleToAiWay)},
    {"PirateAggroMarker", typeid(RaiderHostilityMarker)},
    {"RandomBoneDamage", typeid(RandomBoneDamage)},
    {"RandomInstantiateBehaviour", typeid(RandomInstantiateBehaviour)},
    {"RandomStateBehaviour", typeid(RandomStateBehaviour)},
    {"RigidBodySimplyfied", typeid(RigidBodySimplyfied)},
    {"SoundSourceBehaviour", typeid(SoundSourceBehaviour)},
    {"SpawnMarkerBehaviour", typeid(SpawnMarkerBehaviour)},
    {"TargetUIBehaviour", typeid(TargetUIBehaviour)},
    {"TimeStampBehaviour", typeid(TimeStampBehaviour)},
    {"TransformToParent", typeid(TransformToParent)},
    {"TransformToParentAI", typeid(TransformToParentAI)},
    {"UIDrawBewareBehaviour", typeid(UIDrawBewareBehaviour)},
    {"UIDrawRadiusBehaviour", typeid(UIDrawRadiusBehaviour)},
    {"UIDrawRectBehaviour", typeid(UIDrawRectBehaviour)},
    {"UIDwarfActionBehaviour", typeid(UIDwarfActionBehaviour)},
    {"UISpeakerBehaviour", typeid(UISpeakerBehaviour)},
    {"UITimerBehaviour", typeid(UITimerBehaviour)},
    {"VisibleOnSpineAttach", typeid(VisibleOnSpineAttach)},
    {"WormSlimeRenderer", typeid(WormSlimeRenderer)},
};

const Registration kGameObjects[] = {
    {"GameObject", typeid(GameObject)},
    {"SaveableGameObject", typeid(SaveableGameObject)},
};

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    return text;
}

// The registered names, without those that tests register for themselves at run time.
template <class Factory>
std::set<std::string> RegisteredNames(const Factory& factory)
{
    std::set<std::string> names;
    for (const String& name : factory.GetNames())
        if (name.rfind("Test", 0) != 0)
            names.insert(name);
    return names;
}

template <class Factory, size_t N>
void CheckRegistrations(const Factory& factory, const Registration (&table)[N])
{
    std::set<std::string> expected;
    for (const Registration& r : table)
    {
        expected.insert(r.name);
        for (const std::string& asked : {std::string(r.name), Lower(r.name)})
        {
            std::unique_ptr<std::remove_pointer_t<decltype(factory.Create(""))>> made(factory.Create(asked));
            ASSERT_NE(made, nullptr) << asked;
            EXPECT_EQ(typeid(*made), r.type) << asked;
        }
        EXPECT_EQ(factory.ClassNameOf(r.type), r.name);
    }
    EXPECT_EQ(RegisteredNames(factory), expected);
}

// The scene saved into bytes and loaded back by a fresh manager.
void SaveAndLoadScene()
{
    testsupport::MemoryByteStream stream;
    GameObjectManager::InstanceIfExists()->SaveState(stream);
    delete GameObjectManager::InstanceIfExists();
    new GameObjectManager();
    stream.Rewind();
    ASSERT_TRUE(GameObjectManager::InstanceIfExists()->LoadState(stream));
}

using RegistrationSaves = objtest::ObjectTest;
} // namespace

TEST(Registrations, EveryBehaviourNameCreatesItsClass)
{
    CheckRegistrations(*GameBehaviourFactory::Instance(), kBehaviours);
}

TEST(Registrations, EveryGameObjectNameCreatesItsClass)
{
    CheckRegistrations(*GameObjectFactory::Instance(), kGameObjects);
}

TEST(Registrations, PlainObjectsDifferOnlyInSaveability)
{
    std::unique_ptr<GameObject> plain(GameObjectFactory::Instance()->Create("GameObject"));
    std::unique_ptr<GameObject> saveable(GameObjectFactory::Instance()->Create("SaveableGameObject"));
    EXPECT_TRUE(plain->IsUpdatable());
    EXPECT_FALSE(plain->IsSaveable());
    EXPECT_TRUE(saveable->IsUpdatable());
    EXPECT_TRUE(saveable->IsSaveable());
}

TEST(Registrations, ListedClassesTakeTheirPlaceInTheExecutionOrder)
{
    ExecutionOrder* order = ExecutionOrder::Instance();
    for (const Registration& r : kBehaviours)
        EXPECT_EQ(order->IndexOf(r.type), ExecutionOrder::IndexOfName(r.name)) << r.name;
    EXPECT_EQ(order->IndexOf(typeid(TransformToParent)), 7);
    EXPECT_EQ(order->IndexOf(typeid(TransformToParentAI)), 8);
    EXPECT_EQ(order->IndexOf(typeid(EffectPlayBehaviour)), 12);
    EXPECT_EQ(order->IndexOf(typeid(GameBehaviour)), -1);
    EXPECT_EQ(ExecutionOrder::IndexOfName("StunBehaviour"), 20);
    EXPECT_EQ(ExecutionOrder::IndexOfName("stunbehaviour"), -1);
}

TEST_F(RegistrationSaves, EveryBehaviourNameComesBackFromASave)
{
    for (const Registration& r : kBehaviours)
    {
        auto* holder = new SaveableGameObject();
        holder->SetName(r.name);
        GameBehaviour* behaviour = GameBehaviourFactory::Instance()->Create(r.name);
        behaviour->SetSaveable(true);
        holder->AddComponent(behaviour);
    }
    SaveAndLoadScene();
    for (const Registration& r : kBehaviours)
    {
        std::vector<GameObject*> found = GameObjectManager::InstanceIfExists()->FindByName(r.name);
        ASSERT_EQ(found.size(), 1u) << r.name;
        ASSERT_EQ(found[0]->GetBehaviours().size(), 1u) << r.name;
        EXPECT_EQ(typeid(*found[0]->GetBehaviours()[0]), r.type) << r.name;
    }
}

TEST_F(RegistrationSaves, EveryGameObjectNameComesBackFromASave)
{
    for (const Registration& r : kGameObjects)
    {
        GameObject* object = GameObjectFactory::Instance()->Create(r.name);
        object->SetName(r.name);
        object->SetForceSaveable(true);
    }
    SaveAndLoadScene();
    for (const Registration& r : kGameObjects)
    {
        std::vector<GameObject*> found = GameObjectManager::InstanceIfExists()->FindByName(r.name);
        ASSERT_EQ(found.size(), 1u) << r.name;
        EXPECT_EQ(typeid(*found[0]), r.type) << r.name;
    }
}

TEST(Registrations, StatelessBehavioursRecordOnlyTheEnabledByte)
{
    // Their timers, contacts, effects and lists start afresh after a load; the record is the
    // base's one byte.
    const char* names[] = {"DestroyDurationBehaviour",
                           "DestroyOnCrashBehaviour",
                           "DestroyOutFrustumBehaviour",
                           "DestroyWaterEmptyBehaviour",
                           "EarthQuakeBehaviour",
                           "EffectPlayBehaviour",
                           "EventBehaviour",
                           "EventInstantiateBehaviour",
                           "EventSoundBehaviour",
                           "FaderBehaviour",
                           "FlipTransformScaleToAiWay",
                           "RandomInstantiateBehaviour",
                           "RandomStateBehaviour",
                           "RigidBodySimplyfied"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        std::unique_ptr<GameBehaviour> behaviour(GameBehaviourFactory::Instance()->Create(name));
        ASSERT_NE(behaviour, nullptr);
        behaviour->SetEnabled(false);
        testsupport::MemoryByteStream saved;
        behaviour->SaveState(saved);
        EXPECT_EQ(saved.Bytes(), std::vector<uint8_t>{0});
        testsupport::MemoryByteStream loaded(std::vector<uint8_t>{1});
        ASSERT_TRUE(behaviour->LoadState(loaded));
        EXPECT_TRUE(behaviour->IsEnabled());
        EXPECT_EQ(loaded.Tell(), 1);
    }
}
