// The built-in passes of the draw layers that the running game hands to the managers owning them.
// Stand-in: only the job marks are drawn (by the job system); the creatures, characters, block
// instances, effects and weather join with their subsystems.
#pragma once

#include "Source/Game/render/ILayerPasses.h"

class GameLayerPasses : public ILayerPasses
{
public:
    void DrawJobMarks(int32_t layer) override;
};
