// The target mark over a behaviour-based mob: the mark behaviour belongs to the HUD above the
// creatures, which installs the maker that attaches it. Without a maker a mob has no mark.
#pragma once

#include "core/Vec2.h"

class GameObject;

class MobTargetUI
{
public:
    // Attaches a mark behaviour to the object, drawn at the offset from its position, of the size.
    using Maker = void (*)(GameObject& owner, const vec2f& offset, float size);

    static void SetMaker(Maker maker) { s_maker = maker; }
    static void Attach(GameObject& owner, const vec2f& offset, float size)
    {
        if (s_maker)
            s_maker(owner, offset, size);
    }

private:
    static inline Maker s_maker = nullptr;
};
