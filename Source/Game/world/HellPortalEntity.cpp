// The portal that goes away by day.
#include "Source/Game/world/HellPortalEntity.h"

#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/world/World.h"

REGISTER_GAME_OBJECT(HellPortalEntity)

void HellPortalEntity::UpdateOnceASecond(float dt)
{
    (void)dt;
    if (CurrentWorld && CurrentWorld->GetDayPhase() == World::kPhaseDay)
        MarkRemoved();
}
