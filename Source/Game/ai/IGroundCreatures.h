// The question the creature base asks of the creature registry: does a creature that others can
// stand on (a ground creature) stand at a cell. The registry registers its answer; without one,
// no cell holds such a creature.
#pragma once

#include "core/Vec2.h"

class IGroundCreatures
{
public:
    virtual ~IGroundCreatures() = default;
    virtual bool IsStandOnCreatureAt(const vec2i& cell) const = 0;

    // The registered answer, or null.
    static IGroundCreatures* Get() { return s_registered; }
    // Null unregisters; the registered object must unregister before it is destroyed.
    static void Register(IGroundCreatures* creatures) { s_registered = creatures; }

private:
    static inline IGroundCreatures* s_registered = nullptr;
};
