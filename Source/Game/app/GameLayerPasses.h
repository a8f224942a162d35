// The built-in passes of the draw layers that the running game hands to the managers owning them.
// Stand-in: the particle effects (by the effects registry), the job marks (by the job system), the
// block instances and the creatures (by the creature registry) are drawn; the characters and
// weather join with their subsystems.
#pragma once

#include "Source/Game/render/ILayerPasses.h"

class GameLayerPasses : public ILayerPasses
{
public:
    void DrawEffects(int32_t layer, const vec2f& cameraOffset) override;
    void DrawJobMarks(int32_t layer) override;
    // The block instances of the pass (0, 1 or 2), offset by the camera.
    void DrawBlockInstances(int32_t mode, const vec2f& cameraOffset) override;
    void DrawCreatures(int32_t layer) override;
};
