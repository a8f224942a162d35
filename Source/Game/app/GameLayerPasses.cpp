// The running game's draw passes.
#include "Source/Game/app/GameLayerPasses.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/WorldTypes.h"

namespace
{
// The characters' details (equipment extras), drawn only at close zoom.
constexpr int32_t kDetailsLayer = 78;
} // namespace

// Like the other passes here, it looks up its manager without creating one, so a pass whose
// manager does not exist draws nothing.
void GameLayerPasses::DrawEffects(int32_t layer, const vec2f& cameraOffset)
{
    if (Effecter* effects = Effecter::InstanceIfExists())
        effects->Draw(cameraOffset, layer);
}

void GameLayerPasses::DrawJobMarks(int32_t layer)
{
    AIManager* jobs = AIManager::InstanceIfExists();
    if (!jobs)
        return;
    const Game* game = Game::InstanceIfExists();
    // Without a game an empty selection is passed, so the job marks are still drawn.
    jobs->DrawJobMarks(layer, game ? std::span<const SelectedCell>(game->GetSelectedCells())
                                   : std::span<const SelectedCell>());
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

void GameLayerPasses::DrawCharacters(int32_t layer)
{
    if (layer == kDetailsLayer)
    {
        // The zoom test stands before any drawing, so at a distance the creatures' details are
        // left out as well. A missing scale counts as not close.
        const Scale* scale = Scale::InstanceIfExists();
        if (!scale || !scale->IsCloseZoom())
            return;
    }
    // Drawn first, so on a shared layer the dwarves appear over the creatures.
    DrawCreatures(layer);
    // The dwarves' own details layer has nothing of theirs to draw yet.
    if (layer == kDetailsLayer)
        return;
    AIManager* manager = AIManager::InstanceIfExists();
    const Frustum* frustum = Frustum::InstanceIfExists();
    // Visibility cannot be tested without the frustum, so no dwarves are drawn then; the creatures
    // of the layer already have been.
    if (!manager || !frustum)
        return;
    // The other players' dwarves go in as a whole list with the layer, ahead of the colony's,
    // which are filtered one by one below.
    Worker::DrawRemotePass(manager->GetRemoteWorkers(), layer);
    for (Worker* worker : manager->GetWorkers())
    {
        if (!worker || worker->GetDrawLayer() != layer || !frustum->IsPointVisible(worker->GetPosition()))
            continue;
        // The offset comes from the dwarf's own world, with CurrentWorld for a dwarf that has
        // none; if neither gives a game world, the dwarf is drawn unshifted.
        const IGameWorld* world = IGameWorld::Of(worker->GetWorld() ? worker->GetWorld() : CurrentWorld);
        worker->Draw(world ? world->GetCameraOffset() : vec2f(0.0f, 0.0f));
    }
}

void GameLayerPasses::DrawTopOverlays()
{
    AIManager* manager = AIManager::InstanceIfExists();
    const Frustum* frustum = Frustum::InstanceIfExists();
    // Reads the worker without a null test, so it may be called only after the caller has made
    // one, as both loops below do.
    const auto offsetOf = [](const Worker* worker) {
        const IGameWorld* world = IGameWorld::Of(worker->GetWorld() ? worker->GetWorld() : CurrentWorld);
        return world ? world->GetCameraOffset() : vec2f(0.0f, 0.0f);
    };
    // The hearts: the colony's dwarves, the other players' dwarves, then the creatures.
    if (manager && frustum)
        for (const std::vector<Worker*>* dwarves : {&manager->GetWorkers(), &manager->GetRemoteWorkers()})
            for (Worker* worker : *dwarves)
                if (worker && frustum->IsPointVisible(worker->GetPosition()))
                    worker->DrawHealthBar(offsetOf(worker));
    // Needs neither the job manager nor the frustum, which is why the early return comes after it
    // and not at the top.
    if (MonstersManager* monsters = MonstersManager::InstanceIfExists())
        monsters->DrawCreatureOverlays();
    // The dwarves' name plates and thought bubbles.
    if (!manager || !frustum)
        return;
    // A plate names the dwarf the HUD's character panel shows (the one the player selected), not
    // only the one under direct control.
    const Game* game = Game::InstanceIfExists();
    const FastPanelDialog* hud = game ? game->GetHud() : nullptr;
    // Null without a game, a HUD or a shown dwarf. The loop below skips null workers, so in that
    // case the comparison is false for each one and no dwarf is marked as the panel's.
    const Worker* panel = hud ? hud->GetSubPanel() : nullptr;
    for (Worker* worker : manager->GetWorkers())
    {
        if (!worker || !frustum->IsPointVisible(worker->GetPosition()))
            continue;
        // The second argument is true for the panel's dwarf alone, found by comparing pointers;
        // the other visible dwarves get the same call with false.
        worker->DrawOverlay(offsetOf(worker), worker == panel);
    }
}

void GameLayerPasses::DrawWeather()
{
    if (const Weather* weather = Weather::InstanceIfExists())
        weather->Draw();
}
