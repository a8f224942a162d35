// The world's pictures and effects: no picture until the loading stages make them.
#include "Source/Game/world/WorldVisuals.h"

#include "framework/engParticleEmitterRef.h"

WorldVisuals::WorldVisuals()
{
    skyImages.fill(-1);
    markerImages.fill(-1);
}

WorldVisuals::~WorldVisuals() = default;
