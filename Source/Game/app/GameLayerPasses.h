// The built-in passes of the draw layers that the running game hands to the managers owning them.
// Stand-in: the particle effects (by the effects registry), the job marks (by the job system), the
// block instances, the creatures (by the creature registry) and the colony's dwarves are drawn;
// of the top overlays the creatures' own; the weather's showers. The networked players' dwarves, the dwarves' details
// layer and health bars join with their subsystems.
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
    // The creatures of the layer, then each visible dwarf of the colony whose draw layer it is;
    // the details layer (78) only at close zoom.
    void DrawCharacters(int32_t layer) override;
    // The creature registry's overlays (its creatures' health bars).
    void DrawTopOverlays() override;
    // The weather's showers.
    void DrawWeather() override;
};
