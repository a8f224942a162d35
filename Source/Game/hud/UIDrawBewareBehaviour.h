// Shows the column of cells that a placed entity warns about (a trap's fall, a pump's pipe), as
// far as its "beware" value reaches up and down, while the pointer is over the entity.
#pragma once

#include "Source/Game/hud/AreaOverlay.h"
#include "Source/Game/objects/GameBehaviour.h"

#include <cstdint>

class World;

class UIDrawBewareBehaviour : public GameBehaviour
{
public:
    // "color".
    void Awake() override;
    // With an item entity on the object (the object itself, else its first behaviour that is
    // one) and the draw gate passed with the hover test, queues the filled squares of the column.
    void Render() override;

    // Calls fn(cell) for each cell of the column of length n at the cell: downwards from the cell
    // itself while below n, stopping after a cell out of which the way down is blocked; then
    // upwards from the cell above the same way. Nothing for n of 0 or less.
    template <class Fn>
    static void ForEachColumnCell(const World& world, const vec2i& cell, int32_t n, Fn&& fn);

    const AreaOverlay::Colour& GetColour() const { return m_colour; }

private:
    // Whether moving from the cell into the next one is blocked.
    static bool IsStepBlocked(const World& world, const vec2i& from, const vec2i& to);

    AreaOverlay::Colour m_colour = AreaOverlay::kWhite;
};

template <class Fn>
void UIDrawBewareBehaviour::ForEachColumnCell(const World& world, const vec2i& cell, int32_t n, Fn&& fn)
{
    const int32_t length = n < AreaOverlay::kMaxReach ? n : AreaOverlay::kMaxReach;
    for (int32_t i = 0; i < length; ++i)
    {
        const vec2i c(cell.x, cell.y + i);
        fn(c);
        if (IsStepBlocked(world, c, vec2i(c.x, c.y + 1)))
            break;
    }
    for (int32_t i = 1; i < length; ++i)
    {
        const vec2i c(cell.x, cell.y - i);
        fn(c);
        if (IsStepBlocked(world, c, vec2i(c.x, c.y - 1)))
            break;
    }
}
