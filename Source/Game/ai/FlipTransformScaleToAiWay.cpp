// Mirroring objects by their creature's facing.
#include "Source/Game/ai/FlipTransformScaleToAiWay.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/Transform.h"

#include <cmath>

// Looks up the creature afresh on each update and gives the object's x scale the sign of its
// facing.
REGISTER_GAME_BEHAVIOUR(FlipTransformScaleToAiWay)

namespace
{
const AI* FindCreature(const GameObject* object)
{
    for (; object; object = object->GetParentObject())
    {
        if (const auto* creature = dynamic_cast<const AI*>(object))
            return creature;
        for (const GameBehaviour* behaviour : object->GetBehaviours())
            if (const auto* creature = dynamic_cast<const AI*>(behaviour))
                return creature;
    }
    return nullptr;
}
} // namespace

void FlipTransformScaleToAiWay::Update(float dt)
{
    (void)dt;
    Transform* transform = GetTransform();
    const AI* creature = FindCreature(GetOwner());
    // While the facing is 0 the last mirroring stays; multiplying by it would flatten the object.
    if (!transform || !creature || creature->GetFacing() == 0)
        return;
    const vec2f& scale = transform->GetScale();
    // The absolute value drops the sign an earlier update left: x -2 becomes 2 for facing 1 and
    // stays -2 for -1.
    transform->SetScale(std::fabs(scale.x) * static_cast<float>(creature->GetFacing()), scale.y);
}
