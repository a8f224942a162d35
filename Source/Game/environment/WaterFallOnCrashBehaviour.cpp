// Water released by a broken block.
#include "Source/Game/environment/WaterFallOnCrashBehaviour.h"

#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/WorldTypes.h"
#include "Tarnex/portable/Portable.h"

#include <climits>

// Remembers which front block stood in the object's cell at the start, compares it on each update,
// and trades the object for a water source as soon as the two differ.
REGISTER_GAME_BEHAVIOUR(WaterFallOnCrashBehaviour)

void WaterFallOnCrashBehaviour::Start()
{
    const GameObject* owner = GetOwner();
    const IGameWorld* world = IGameWorld::Of(owner ? owner->GetWorld() : CurrentWorld);
    const Transform* transform = GetTransform();
    if (world && transform)
        m_blockIndex = world->GetFrontBlockIndex(transform->GetCell().x, transform->GetCell().y);
    const String& count = GetParam(HashString("water_count"));
    const long read = count.empty() ? 0 : EngStrToInt(count.c_str(), 10);
    // Clamps before narrowing, since long can be wider than 32 bits: there 3000000000 becomes
    // 2147483647 instead of wrapping.
    m_waterCount = static_cast<int32_t>(read < INT_MIN ? INT_MIN : (read > INT_MAX ? INT_MAX : read));
}

void WaterFallOnCrashBehaviour::Update(float dt)
{
    (void)dt;
    GameObject* owner = GetOwner();
    World* world = owner ? owner->GetWorld() : CurrentWorld;
    const IGameWorld* cells = IGameWorld::Of(world);
    const Transform* transform = GetTransform();
    if (!cells || !transform || !owner)
        return;
    const vec2i& cell = transform->GetCell();
    // An index still at -1 skips the wait, so the water is released on the first update that gets
    // this far.
    if (m_blockIndex != -1 && cells->GetFrontBlockIndex(cell.x, cell.y) == m_blockIndex)
        return;
    Water::For(*world).AddSource(CellPos{cell.x, cell.y}, m_waterCount);
    GameObject::Destroy(owner);
}
