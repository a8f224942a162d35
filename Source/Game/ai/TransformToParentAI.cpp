// Moving the parent creature to the child.
#include "Source/Game/ai/TransformToParentAI.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/Transform.h"

// Carries a child transform's cell and position up to the creature owning its parent transform. It
// runs in LateUpdate and does nothing without a parent or when the parent's owner is no AI.
REGISTER_GAME_BEHAVIOUR(TransformToParentAI)

void TransformToParentAI::LateUpdate(float)
{
    Transform* transform = GetTransform();
    if (!transform || !transform->GetParent())
        return;
    auto* creature = dynamic_cast<AI*>(transform->GetParent()->GetOwner());
    if (!creature)
        return;
    const vec2i& cell = transform->GetCell();
    creature->SetCell(cell.x, cell.y);
    creature->SetExactPosition(transform->GetPosition());
}
