// The portal that goes away by day.
#include "Source/Game/world/HellPortalEntity.h"

#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldDayNight.h"

// Registers the portal class with the object factory; its one-second tick polls the day phase.
REGISTER_GAME_OBJECT(HellPortalEntity)

void HellPortalEntity::UpdateOnceASecond(float dt)
{
    (void)dt;
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    // With no world there is no phase to read, so the portal stays.
    if (world && world->GetDayPhase() == WorldDayNight::kPhaseDay)
        MarkRemoved();
}
