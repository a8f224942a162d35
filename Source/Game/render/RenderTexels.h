// Half a texel of an engine texture on each axis, the inset that keeps neighbouring tiles of a
// picture from bleeding into each other. While a frame's layers are drawn the last answer is kept,
// since consecutive quads mostly share a texture; outside that scope every question goes to the
// engine (a handle can be released and made again with another size between frames).
#pragma once

#include "core/Vec2.h"

#include <cstdint>

class RenderTexels
{
public:
    // (0.5 / width, 0.5 / height); (0, 0) when there is no engine or it knows no such texture.
    static vec2f HalfTexel(int32_t texture)
    {
        if (s_remember && texture == s_handle)
            return s_half;
        return Ask(texture);
    }

    // Remembers the last answer while it lives.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

private:
    static vec2f Ask(int32_t texture);

    static inline bool s_remember = false;
    static inline int32_t s_handle = -1;
    static inline vec2f s_half;
};
