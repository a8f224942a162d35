// Rock climbing for the climbing species that are not data-driven mobs: the twelve climbing
// animation names from a base index, and the two path tests for a wall to climb up or down.
// Stand-in: the definition's animation list is loaded by the creature drawing; the climber only
// numbers the names and sizes the creature's list of animation players.
#pragma once

#include "core/Vec2.h"

#include <cstdint>

class AI;
class TiXmlElement;

class RockClimber
{
public:
    static constexpr int32_t kNameCount = 12;
    static const char* const kNames[kNameCount];

    // The creature (not owned), the index of the first climbing name and whether the path tests
    // refuse a column that needs no rock climbing.
    RockClimber(AI* creature, int32_t baseIndex, bool standTest)
        : m_creature(creature), m_base(baseIndex), m_standTest(standTest)
    {
    }

    // With a definition and a creature: the creature's list of animation players grows to the
    // base + 12 entries.
    void RegisterAnimations(const TiXmlElement* definition);
    // The index of a climbing name; -1 for another name.
    int32_t IndexOf(const char* name) const;
    // A wall on the side for the run of path points in the creature's column from the point it
    // walks to next (the path index; ended at a ladder point too), then a step to that side; out
    // receives the run's last cell (the creature's own cell for an empty run).
    bool CanClimbUp(int32_t direction, vec2i& out) const;
    // A drop below the next point (the one at the path index) with a wall on the side of the run
    // below it; out receives the run's last point.
    bool PathGoesDown(int32_t direction, vec2i& out) const;

    int32_t GetBaseIndex() const { return m_base; }

private:
    bool IsBlocked(const vec2i& cell) const;
    // Every tested cell is a ladder or can be entered: no rock climbing is needed.
    bool NeedsNoClimb(const vec2i* cells, size_t count) const;

    AI* m_creature = nullptr;
    int32_t m_base = 0;
    bool m_standTest = false;
};
