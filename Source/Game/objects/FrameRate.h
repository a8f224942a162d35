// The running game's frame rate: the frames counted in the last whole second, published by the
// application once a second for the game code that scales per-frame chances by it.
#pragma once

#include <cstdint>

class FrameRate
{
public:
    // 0 until the first whole second has been counted.
    static int32_t Get() { return s_framesPerSecond; }
    static void Set(int32_t frames) { s_framesPerSecond = frames; }

private:
    static inline int32_t s_framesPerSecond = 0;
};
