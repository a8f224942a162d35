// The running game's picture of a frame: the world's passes into the draw layers, the layers, the
// world's overlay, then the dialogs over everything.
#include "Source/Game/app/Game.h"

#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/world/World.h"

void Game::Draw()
{
    Render* render = Render::Instance();
    const bool worldShown = !m_loading && m_world && m_world->GetWidth() > 0;
    if (worldShown)
    {
        m_world->UpdateView();
        m_world->DrawSky();
        m_world->DrawGrid();
        m_world->DrawBackWater();
        m_world->DrawWater();
    }
    // Every frame, so that what any subsystem queued is drawn (or, while loading, dropped) and
    // the layers start the next frame empty.
    render->DrawLayers(0, Render::kLastLayer, nullptr);
    if (worldShown)
        m_world->DrawOverlay();
    // Stand-in: the camera shake, the block instances' pre-draw, the game objects' render pass,
    // the minimap and the fades come with their subsystems.
    DialogManager::Instance()->Draw();
}
