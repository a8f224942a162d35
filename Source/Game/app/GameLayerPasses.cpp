// The running game's draw passes.
#include "Source/Game/app/GameLayerPasses.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/BlocksManager.h"

void GameLayerPasses::DrawEffects(int32_t layer, const vec2f& cameraOffset)
{
    if (Effecter* effects = Effecter::InstanceIfExists())
        effects->Draw(cameraOffset, layer);
}

void GameLayerPasses::DrawJobMarks(int32_t layer)
{
    if (AIManager* jobs = AIManager::InstanceIfExists())
        jobs->DrawJobMarks(layer);
}

void GameLayerPasses::DrawBlockInstances(int32_t mode, const vec2f& cameraOffset)
{
    if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
        blocks->DrawInstances(cameraOffset.x, cameraOffset.y, mode);
}

void GameLayerPasses::DrawCreatures(int32_t layer)
{
    if (MonstersManager* monsters = MonstersManager::InstanceIfExists())
        monsters->DrawCreatures(layer);
}
