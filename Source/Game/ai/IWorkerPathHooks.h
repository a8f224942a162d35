// What the dwarves' path strategies ask of the dwarf they search for. The dwarf implements it;
// a strategy finds it on its owner and treats an owner without it as a dwarf without a jetpack
// that does not flee.
#pragma once

#include "core/Vec2.h"

class IWorkerPathHooks
{
public:
    // The dwarf wears a jetpack: it flies, so steps cost alike in every direction.
    virtual bool HasJetpack() const = 0;
    // The dwarf's flee flag (set together with its fleeing activity).
    virtual bool IsFleeing() const = 0;
    // True when the dwarf's cell lies within radius rows of the entity's cell in its column, with
    // every cell between them open.
    virtual bool IsInColumnReach(const vec2i& entityCell, const vec2i& dwarfCell, float radius) const = 0;

protected:
    ~IWorkerPathHooks() = default;
};
