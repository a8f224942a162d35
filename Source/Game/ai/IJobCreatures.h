// What the job manager asks of the creature species: whether a creature can be sheared, holding it
// still for the shearer, and the hunters' prey among the animals. The creatures install their
// answer here; until they do, no creature can be sheared and no animal is hunted.
#pragma once

#include "core/Vec2.h"

#include <cstdint>

class AI;

class IJobCreatures
{
public:
    // Whether the creature is one of the species' creatures and answers yes to its shearing query.
    virtual bool CanBeSheared(AI& creature) const = 0;
    // Tells the creature to stand still for its shearer (on a networked replica, its owner).
    virtual void HoldForShearing(AI& creature) = 0;
    // The nearest living animal whose squared cell distance from the cell is at least atLeast takes
    // the hunting value; its squared distance, or -1 when there is none.
    virtual int64_t MarkNearestPrey(const vec2i& from, int64_t atLeast, float value) = 0;

    static void Install(IJobCreatures* creatures) { s_installed = creatures; }
    static IJobCreatures* Get() { return s_installed; }

protected:
    ~IJobCreatures() = default;

private:
    static inline IJobCreatures* s_installed = nullptr;
};
