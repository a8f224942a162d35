// Draws the blocks of the cells' third layer, behind the front and back layers: each frame it
// queues one drawer into draw layer 5 that draws the third-layer blocks of the visible cells, lit
// by the world's light and with their borders.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

#include <cstdint>

class World;

class BackgroundBlocksRender : public GameBehaviour
{
public:
    static constexpr int32_t kLayer = 5;

    // Queues the drawer of the third layer into layer 5; the layer owns it for the frame.
    void Render() override;
    // Draws the third layer of the world the object belongs to (the drawer's function).
    void DrawThirdLayer();
    // The same for a given world.
    static void DrawThirdLayerOf(World& world);
};
