// The guardian finder of a scroll.
#include "Source/Game/combat/MagicFindGuardianBehaviour.h"

#include "Source/Game/combat/MLight.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/WorldTypes.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <vector>

// Runs a scroll's one-time search in two steps. Start plays the effect and sound and schedules
// Reveal; Reveal asks FindGuardian for the nearest tagged object on a hidden cell, lights that
// cell, scrolls the camera there and destroys the owner. The effect, sound and light item come
// from the behaviour's parameters.
REGISTER_GAME_BEHAVIOUR(MagicFindGuardianBehaviour)

void MagicFindGuardianBehaviour::Start()
{
    TaskBehaviour::Start();
    const vec2f at = GetTransform() ? GetTransform()->GetPosition() : vec2f(0.0f, 0.0f);
    if (Effecter* effecter = Effecter::InstanceIfExists())
        effecter->Play(GetParam(HashString("logo_effect")).c_str(), &at, false, false, kEffectSeconds, kEffectLayer,
                       0.0f, true, true, 0.0f, 0.0f);
    const String& sound = GetParam(HashString("logo_sound"));
    if (Sounds* sounds = Sounds::InstanceIfExists(); sounds && !sound.empty())
        sounds->Play(sound, at, vec2f(0.0f, 0.0f));
    // Start returns at once. The search runs about 2 seconds later and so sees the guardians and
    // hidden flags as they are then, not as they were when the scroll was used.
    GetScheduler().Schedule([] { return std::chrono::milliseconds(2000); }, [this](tsc::TaskContext) { Reveal(); });
}

GameObject* MagicFindGuardianBehaviour::FindGuardian(const World* world, const vec2i& from)
{
    GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    const IGameWorld* cells = IGameWorld::Of(world);
    if (!objects || !cells)
        return nullptr;
    GameObject* best = nullptr;
    // Starting from the largest value lets the first guardian on a hidden cell win against no
    // candidate at all.
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (GameObject* guardian : objects->FindGameObjectsWithTag(HashString("scroll_guardian")))
    {
        const vec2i cell = guardian->GetTransform()->GetCell();
        if (!cells->TestCellFlags(cell.x, cell.y, kHiddenFlag))
            continue;
        // Widened before subtracting, because the squares outgrow 32 bits: 50000 cells apart
        // already gives 2500000000.
        const int64_t dx = static_cast<int64_t>(cell.x) - from.x;
        const int64_t dy = static_cast<int64_t>(cell.y) - from.y;
        // Strictly less, so the earlier one stays on a tie: offsets (3, 4) and (5, 0) both give
        // 25.
        if (dx * dx + dy * dy < bestDistance)
        {
            best = guardian;
            bestDistance = dx * dx + dy * dy;
        }
    }
    return best;
}

void MagicFindGuardianBehaviour::Reveal()
{
    GameObject* owner = GetOwner();
    World* world = owner ? owner->GetWorld() : nullptr;
    const IGameWorld* cells = IGameWorld::Of(world);
    // Without a game world or a transform there is nothing to search from, and the scroll goes
    // without showing anything.
    if (GameObject* guardian = cells && GetTransform() ? FindGuardian(world, GetTransform()->GetCell()) : nullptr)
    {
        const vec2i at = guardian->GetTransform()->GetCell();
        Item* light = cells->FindItem(HashString(GetParam(HashString("light_item"))));
        MLight::Cast(*world, CellPos{at.x, at.y}, light, true);
        if (IGameCamera* camera = IGameCamera::Get())
        {
            const float size = static_cast<float>(cells->GetCellSize());
            // The camera takes world units, so the cell is turned into its centre: cell 10 with a
            // size of 60 gives 630.
            camera->ScrollCameraTo(
                vec2f((static_cast<float>(at.x) + 0.5f) * size, (static_cast<float>(at.y) + 0.5f) * size), true);
        }
    }
    // Kept as the last step, since this behaviour belongs to the object being destroyed and must
    // not be used afterwards.
    GameObject::Destroy(owner);
}
