// The logic of a pirate of a landing party: it walks between the patrol points of the pirate
// spawner it belongs to.
// Stand-in: only the start is built — the patrol points of the spawner above the pirate are
// copied and shuffled; the patrol and leaving tree, its state machine and the rests at each
// point come with the pirates' species.
#pragma once

#include "Source/Game/ai/BaseLogicBehaviour.h"
#include "core/Vec2.h"

#include <vector>

class PirateBehaviour : public BaseLogicBehaviour
{
public:
    // When the pirate's Transform has a parent whose object carries a pirate spawner, copies the
    // spawner's patrol points and shuffles them twice.
    void Start() override;

    const std::vector<vec2i>& GetPatrolPoints() const { return m_patrolPoints; }

private:
    std::vector<vec2i> m_patrolPoints;
};
