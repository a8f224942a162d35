// The small answers the dwarf's fight files share.
#include "Source/Game/dwarves/WorkerFightSupport.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/IGameWorld.h"

// Answers questions of place and distance for the fight code and changes no state. FightCellSize
// builds on FightWorld, so both use the same fallback world.
World* FightWorld(const Worker& dwarf) { return dwarf.GetWorld() ? dwarf.GetWorld() : CurrentWorld; }

int32_t FightCellSize(const Worker& dwarf)
{
    const IGameWorld* world = IGameWorld::Of(FightWorld(dwarf));
    return world ? world->GetCellSize() : 60;
}

vec2f FightPositionOf(const IEnemyBase* object)
{
    // The cast yields null for a null object too, which then falls through to (0, 0).
    if (const auto* creature = dynamic_cast<const AI*>(object))
        return creature->GetExactPosition();
    const GameObject* owner = object ? object->GetGameObject() : nullptr;
    return owner ? owner->GetTransform()->GetPosition() : vec2f(0.0f, 0.0f);
}

int64_t FightCellDistSq(const vec2i& a, const vec2i& b)
{
    // Widened before subtracting, so distant cells cannot overflow.
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}
