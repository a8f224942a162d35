// Pausing creatures on unexplored cells.
#include "Source/Game/races/PauseUnexploredCreature.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/WorldTypes.h"

REGISTER_GAME_BEHAVIOUR(PauseUnexploredCreature)

void PauseUnexploredCreature::Update(float dt)
{
    (void)dt;
    GameObject* owner = GetOwner();
    if (!owner)
        return;
    const std::vector<Transform*>& children = GetTransform()->GetChildren();
    if (children.empty())
    {
        GameObject::Destroy(owner);
        return;
    }
    const IGameWorld* world = IGameWorld::Of(owner->GetWorld());
    for (Transform* child : children)
        if (GameObject* creature = child ? child->GetOwner() : nullptr)
        {
            const vec2i& cell = child->GetCell();
            creature->SetActive(!(world && world->IsCellHidden(cell.x, cell.y)));
        }
}
