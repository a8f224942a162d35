// The pictures and effects a world loads for drawing: masks, crack pictures, underground layers,
// the day and night gradient, sky and marker pictures, the snow-surface border and the world's
// particle effects. The engine handles are the world's to release.
#pragma once

#include "Source/Game/render/Border.h"
#include "Source/Game/render/qoMPImage.h"
#include "core/BaseString.h"
#include "core/Properties.h"
#include "core/ReferenceCount.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class engParticleEmitterRef;

// A named mask picture of "data/masks.xml".
struct WorldMask
{
    String name;
    // Engine image handle; -1 when the picture could not be made.
    int32_t image = -1;
    // A copy of another world's mask shares its picture, which that world releases.
    bool ownsImage = true;
};

// One picture of an underground layer.
struct WorldLayerImage
{
    Properties properties;
    Ref<qoMPImage> image;
};

// An underground layer: its pictures (indices into the layer pictures) and two 8-bit masks.
struct WorldUndergroundLayer
{
    std::vector<int32_t> images;
    uint8_t mask = 0;
    uint8_t emptyMask = 0;
};

// The number of the world's particle effects (World::kEmitterNames).
inline constexpr size_t kWorldEmitterCount = 6;

struct WorldVisuals
{
    WorldVisuals();
    ~WorldVisuals();
    WorldVisuals(const WorldVisuals&) = delete;
    WorldVisuals& operator=(const WorldVisuals&) = delete;

    std::vector<WorldMask> masks;
    std::vector<int32_t> crackImages;
    std::vector<WorldLayerImage> layerImages;
    std::vector<WorldUndergroundLayer> undergroundLayers;
    int32_t dayNightGradient = -1;
    std::array<int32_t, 4> skyImages;
    std::array<int32_t, 3> markerImages;
    // The background of the second kind of far-zoom marker of placed entities.
    int32_t secondMarkerImage = -1;
    Ref<Border> snowSurface;
    std::array<std::unique_ptr<engParticleEmitterRef>, kWorldEmitterCount> emitters;
};
