// The weather of the world: rain, lightning, fog and ambient sound.
// Stand-in: its per-frame update and its visual update do nothing yet and only record that they
// ran for the frame's order; the weather effects come with the environment.
#pragma once

#include "core/Singleton.h"

class Weather : public IInstance<Weather>
{
public:
    void Update(float dt);
    // Only the visual step of each weather effect (while the world stands still).
    void UpdateVisuals(float dt);
};
