// Frame and update counting with the frames-per-second figure of the last full second.
#pragma once

#include <cmath>
#include <cstdint>

namespace Tarnex
{
struct FpsCounter
{
    uint64_t renderedFrames = 0;
    uint64_t updateSteps = 0;
    uint32_t framesThisSecond = 0;
    float secondsThisSecond = 0.0f;
    uint32_t framesPerSecond = 0;

    void CountFrame()
    {
        ++renderedFrames;
        ++framesThisSecond;
    }

    // Once a full second of frame time has accumulated, the frames of that second are published
    // and the remainder of the time is carried into the next second.
    void Update(float frameTime)
    {
        ++updateSteps;
        secondsThisSecond += frameTime;
        if (secondsThisSecond >= 1.0f)
        {
            secondsThisSecond = std::fmod(secondsThisSecond, 1.0f);
            framesPerSecond = framesThisSecond;
            framesThisSecond = 0;
        }
    }
};
} // namespace Tarnex
