// Fuzz target: one configuration text as data gives it to the behaviours that read their work
// from it: the random state switches, the random spawner, the animation event reactions, the
// rigid body's physics parameters, the fader and the timed removals. Each is awoken and run for a
// few frames on an object of a fresh manager, with its animation firing an event, and no frame
// may hang (every delay is at least a millisecond).
// fuzz-link: game
#include "Source/Game/ai/RigidBodySimplyfied.h"
#include "Source/Game/environment/DestroyWaterEmptyBehaviour.h"
#include "Source/Game/objects/DestroyDurationBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/ISpineEntityable.h"
#include "Source/Game/objects/RandomInstantiateBehaviour.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/EventInstantiateBehaviour.h"
#include "Source/Game/render/EventSoundBehaviour.h"
#include "Source/Game/render/FaderBehaviour.h"
#include "Source/Game/render/RandomStateBehaviour.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/DestroyOnCrashBehaviour.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
class FuzzSkeleton : public GameBehaviour, public ISpineEntityable
{
public:
    SpineAnimationEntity* GetSpineEntity() override { return &entity; }
    SpineAnimationEntity entity{String("fuzz")};
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto* manager = new GameObjectManager();
    auto* object = new GameObject(true, false);
    auto* skeleton = new FuzzSkeleton();
    object->AddComponent(skeleton);
    auto* animation = new AnimationBehaviour();
    object->AddComponent(animation);
    GameBehaviour* behaviours[] = {
        new RandomStateBehaviour(),     new RandomInstantiateBehaviour(), new EventInstantiateBehaviour(),
        new EventSoundBehaviour(),      new RigidBodySimplyfied(),        new FaderBehaviour(),
        new DestroyDurationBehaviour(), new DestroyOnCrashBehaviour(),    new DestroyWaterEmptyBehaviour()};
    for (GameBehaviour* behaviour : behaviours)
    {
        behaviour->SetConfigText(text.c_str());
        object->AddComponent(behaviour);
    }
    const char* events[] = {"", "step", "a", "land", ""};
    for (const char* event : events)
    {
        skeleton->entity.SetCurrentEvent(event);
        // A task due again at once would never let the frame end.
        manager->Update(0.25f);
        if (manager->GetObjects().size() > 100000)
            std::abort();
        if (object->IsDestroyed())
            break;
    }
    delete manager;
    return 0;
}
