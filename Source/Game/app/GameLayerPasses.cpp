// The running game's draw passes.
#include "Source/Game/app/GameLayerPasses.h"

#include "Source/Game/ai/AIManager.h"

void GameLayerPasses::DrawJobMarks(int32_t layer)
{
    if (AIManager* jobs = AIManager::InstanceIfExists())
        jobs->DrawJobMarks(layer);
}
