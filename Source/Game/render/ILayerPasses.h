// The built-in passes of the draw layers: the drawing of the creatures, characters, job marks,
// block instances, particle effects and weather that the managers owning them do themselves, in
// the turn of fixed layers (see Render::DrawLayers). The running game installs one object that
// hands each pass to its manager; a pass that nobody does stays empty.
#pragma once

#include "core/Vec2.h"

#include <cstdint>

class ILayerPasses
{
public:
    virtual ~ILayerPasses() = default;

    // Creatures whose draw layer is the layer (layer 4).
    virtual void DrawCreatures(int32_t layer) { (void)layer; }
    // The particle effects of the layer (9, 13, 76 after the layer's items, 97).
    virtual void DrawEffects(int32_t layer, const vec2f& cameraOffset) { (void)layer, (void)cameraOffset; }
    // The block instances: mode 0 on layer 13, 1 on layer 80, 2 on layer 96.
    virtual void DrawBlockInstances(int32_t mode, const vec2f& cameraOffset) { (void)mode, (void)cameraOffset; }
    // The marks of the dwarves' jobs of the layer (14, 82, 96).
    virtual void DrawJobMarks(int32_t layer) { (void)layer; }
    // The characters of the layer (16, 20, 73, 78, 79, 83, 84, 97).
    virtual void DrawCharacters(int32_t layer) { (void)layer; }
    // The weather (layer 95).
    virtual void DrawWeather() {}
    // The characters' and creatures' top overlays (layer 98).
    virtual void DrawTopOverlays() {}
};
