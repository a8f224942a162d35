// The block texture atlases: named elements and the tiles of each atlas picture.
// Stand-in: knows no elements yet, so names give -1 and tiles are not found; the atlases
// themselves come with the block drawing.
#pragma once

#include "core/BaseString.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstdint>

class AtlasTool : public IInstance<AtlasTool>
{
public:
    // The index of the named element; -1 when there is none.
    int32_t FindElement(const String& name) const
    {
        (void)name;
        return -1;
    }
    // The pixel size and the texture offset and scale of one tile of an atlas; false, with an
    // empty size, offset (0, 0) and scale (1, 1), when there is no such tile.
    bool GetTile(int32_t atlas, int32_t index, vec2f& size, vec2f& uvOffset, vec2f& uvScale) const
    {
        (void)atlas, (void)index;
        size = vec2f(0.0f, 0.0f);
        uvOffset = vec2f(0.0f, 0.0f);
        uvScale = vec2f(1.0f, 1.0f);
        return false;
    }
};
