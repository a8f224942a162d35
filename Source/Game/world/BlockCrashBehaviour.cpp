// Breaking the block under an object.
#include "Source/Game/world/BlockCrashBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/world/World.h"

// Everything happens once, in Start: the block at the object's cell is crashed if the owner has a
// world, and then the object is destroyed.
REGISTER_GAME_BEHAVIOUR(BlockCrashBehaviour)

void BlockCrashBehaviour::Start()
{
    const String& text = GetParam(HashString("drop"));
    const bool drop = text.empty() || text == "true";
    GameObject* owner = GetOwner();
    if (!owner)
        return;
    if (World* world = owner->GetWorld())
    {
        const vec2i& cell = GetTransform()->GetCell();
        world->CrashBlock(cell.x, cell.y, -1, 0, 0, false, drop);
    }
    // Reached without a world too, so the object goes even when no block was crashed.
    GameObject::Destroy(owner);
}
