// The pixel sizes of engine textures, asked by the immediate drawing for its half-texel inset.
// While a frame's layers are drawn the last answer is kept, since consecutive quads mostly share a
// texture; outside that scope every question goes to the engine (a handle can be released and
// made again with another size between frames).
#pragma once

#include <cstdint>

class RenderTextureSizes
{
public:
    // False, with (0, 0), when there is no engine or it knows no such texture.
    static bool Get(int32_t texture, float& width, float& height);

    // Remembers sizes while it lives.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

private:
    static inline bool s_remember = false;
    static inline int32_t s_handle = -1;
    static inline bool s_known = false;
    static inline float s_width = 0.0f;
    static inline float s_height = 0.0f;
};
