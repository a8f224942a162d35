// The device-disabling circle.
#include "Source/Game/objects/DisableDevicesBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Tarnex/portable/Portable.h"

// Reads a radius from the parameters and tests cells against the circle it gives around the owner.
// The static query asks the instances the object manager finds, one after another, until one
// covers the cell.
REGISTER_GAME_BEHAVIOUR(DisableDevicesBehaviour)

void DisableDevicesBehaviour::Awake()
{
    const String& text = GetParam(HashString("radius"));
    const long radius = text.empty() ? 0 : EngStrToInt(text.c_str(), 10);
    // A value beyond 32 bits becomes 0 rather than being cut down to an unrelated number.
    m_radius = radius > INT32_MAX || radius < INT32_MIN ? 0 : static_cast<int32_t>(radius);
}

bool DisableDevicesBehaviour::Covers(const vec2i& cell) const
{
    if (!GetTransform())
        return false;
    const vec2i& own = GetTransform()->GetCell();
    // In 64 bits, so that far cells or a large radius cannot overflow.
    const int64_t dx = static_cast<int64_t>(cell.x) - own.x;
    const int64_t dy = static_cast<int64_t>(cell.y) - own.y;
    const int64_t r = m_radius;
    // Comparing squares needs no root: radius 5 covers an offset of 3,4 (25 >= 25) but not one of
    // 4,4 (32).
    return r * r >= dx * dx + dy * dy;
}

bool DisableDevicesBehaviour::IsCellDisabled(const vec2i& cell)
{
    GameObjectManager* manager = GameObjectManager::InstanceIfExists();
    if (!manager)
        return false;
    for (GameBehaviour* behaviour : manager->FindObjectsOfType(typeid(DisableDevicesBehaviour)))
        if (static_cast<DisableDevicesBehaviour*>(behaviour)->Covers(cell))
            return true;
    return false;
}
