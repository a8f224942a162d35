// Pausing creatures on unexplored cells.
#include "Source/Game/races/PauseUnexploredCreature.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/WorldTypes.h"

// Keeps the creatures under a holder switched off until their cells are uncovered. Awake turns
// them off, then Update detaches and wakes them one by one and removes the emptied holder.
REGISTER_GAME_BEHAVIOUR(PauseUnexploredCreature)

PauseUnexploredCreature::PauseUnexploredCreature() { SetSaveable(true); }

void PauseUnexploredCreature::Awake()
{
    for (Transform* child : GetTransform()->GetChildren())
        if (GameObject* creature = child ? child->GetOwner() : nullptr)
            creature->SetActive(false);
}

void PauseUnexploredCreature::Update(float dt)
{
    (void)dt;
    GameObject* owner = GetOwner();
    if (!owner)
        return;
    const IGameWorld* world = IGameWorld::Of(owner->GetWorld());
    for (Transform* child : GetTransform()->GetChildren())
    {
        if (!child)
            continue;
        const vec2i cell = child->GetCell();
        // Without a world no cell counts as hidden, so the creature is released.
        if (world && world->IsCellHidden(cell.x, cell.y))
            continue;
        // Detaching changes the list walked here: the walk ends with it.
        child->SetParent(nullptr);
        if (GameObject* creature = child->GetOwner())
            creature->SetActive(true);
        break;
    }
    // The list is fetched again after the detaching, so a holder that has just released its last
    // creature goes in the same frame.
    if (GetTransform()->GetChildren().empty())
        GameObject::Destroy(owner);
}
