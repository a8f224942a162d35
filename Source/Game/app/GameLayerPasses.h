// The built-in passes of the draw layers that the running game hands to the managers owning them.
// Stand-in: the particle effects (by the effects registry) and the job marks (by the job system)
// are drawn; the creatures, characters, block instances and weather join with their subsystems.
#pragma once

#include "Source/Game/render/ILayerPasses.h"

class GameLayerPasses : public ILayerPasses
{
public:
    void DrawEffects(int32_t layer, const vec2f& cameraOffset) override;
    void DrawJobMarks(int32_t layer) override;
};
