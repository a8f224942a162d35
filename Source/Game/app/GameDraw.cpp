// The running game's picture of a frame.
#include "Source/Game/app/Game.h"

#include "Source/Game/hud/DialogManager.h"

void Game::Draw()
{
    // Stand-in of the game's drawing: the dialogs draw. The world's passes (UpdateView, DrawSky,
    // DrawGrid, DrawBackWater, DrawWater, then Render::DrawLayers and DrawOverlay) are not called
    // yet: drawn every frame through the software renderer they keep a headless run above its
    // processor budget.
    DialogManager::Instance()->Draw();
}
