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

    // Moves the object's mark, when it has one, to the offset from its position.
    using Mover = void (*)(GameObject& owner, const vec2f& offset);

    static void SetMaker(Maker maker) { s_maker = maker; }
    static void SetMover(Mover mover) { s_mover = mover; }
    static void Attach(GameObject& owner, const vec2f& offset, float size)
    {
        if (s_maker)
            s_maker(owner, offset, size);
    }
    static void Move(GameObject& owner, const vec2f& offset)
    {
        if (s_mover)
            s_mover(owner, offset);
    }

private:
    static inline Maker s_maker = nullptr;
    static inline Mover s_mover = nullptr;
};
