// The weather of the world: rain, lightning, fog and ambient sound.
#include "Source/Game/environment/Weather.h"

#include "core/UpdateTrace.h"

void Weather::Update(float dt) { UpdateTrace::Record("Weather", dt); }

void Weather::UpdateVisuals(float dt) { UpdateTrace::Record("Weather.Visuals", dt); }
