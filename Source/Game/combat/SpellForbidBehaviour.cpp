// The spell-free zone around an object.
#include "Source/Game/combat/SpellForbidBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Tarnex/portable/Portable.h"

#include <algorithm>
#include <cmath>

// Decides whether a point lies in the barred zone: Awake turns the radius from cells into whole
// world units, and IsForbidden picks the zone's shape by that number.
REGISTER_GAME_BEHAVIOUR(SpellForbidBehaviour)

void SpellForbidBehaviour::Awake()
{
    const String& text = GetParam(HashString("radius"));
    const float units = (text.empty() ? 0.0f : EngStrToFloat(text.c_str())) * kUnitsPerCell;
    // Held within the integers, so that any number from data converts.
    m_radius = units == units ? static_cast<int32_t>(std::clamp(std::trunc(units), -2.0e9f, 2.0e9f)) : 0;
}

bool SpellForbidBehaviour::IsForbidden(const vec2f& point) const
{
    const GameObject* owner = GetOwner();
    if (!owner)
        return false;
    // A radius under one unit, such as 0.01 cells (0.6 units), was cut to 0 and takes this branch
    // too. A negative radius goes on to the circle, where no distance is small enough.
    if (m_radius == 0)
        return owner->GetSizeRect().Contains(point);
    const vec2f& position = GetTransform()->GetPosition();
    const double dx = static_cast<double>(point.x) - position.x;
    const double dy = static_cast<double>(point.y) - position.y;
    return std::sqrt(dx * dx + dy * dy) <= static_cast<double>(m_radius);
}
