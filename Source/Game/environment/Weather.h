// The weather: rain and snow, lightning and fog.
// Stand-in: only the lightning flash that the world's light reads (the flag, the time since the
// flash began and its brightness curve); precipitation, strikes, thunder and fog come with the
// environment.
#pragma once

#include "core/Singleton.h"

class Weather : public IInstance<Weather>
{
public:
    // The flash brightness, 0..1, at the current flash time: the flash curve's keyframes
    // interpolated linearly, 0 from one second on.
    static float GetFlashBrightness();
    // True while rain falls. Stand-in: never, until the showers come with the weather; the water's
    // absorption therefore always runs.
    static bool IsRaining() { return false; }
    // The per-frame update and, while the world stands still, only the visual step of each
    // effect. Stand-in: they record that they ran; the weather effects come with the environment.
    void Update(float dt);
    void UpdateVisuals(float dt);
};

// True while a lightning flash lasts.
inline bool WeatherFlashFlag = false;
// Seconds since the flash began.
inline float WeatherFlashTime = 0.0f;
