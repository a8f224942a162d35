// Gives its object the ability to find the attackable objects that touch it (chain projectiles,
// stun effects, tentacles).
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

#include <cstdint>
#include <vector>

class IEnemyBase;

class EnemySensorBehaviour : public GameBehaviour
{
public:
    // Searches smaller than this on both sides are widened to it around the same centre, so
    // that objects whose positions lie outside a small box but whose boxes reach into it are
    // found.
    static constexpr float kMinSearchSide = 180.0f;

    // Tags the owner "sensor".
    void Start() override;
    // Whether an object of the mask's layers found in the owner's box (by its box when
    // matchByBox is set, else by its position) is itself an attackable that is alive and not out
    // of reach. An attackable behaviour of another object does not count.
    bool HasEnemyNear(int32_t layerMask) const;
    // Empties out, then appends the attackables (the object itself, else its first attackable
    // behaviour) of the objects on the mask's layers whose boxes meet the owner's box, alive and
    // not out of reach, in the order the quadtree returns them. Nothing without an owner.
    void FindEnemiesNear(std::vector<IEnemyBase*>& out, int32_t layerMask) const;

    bool IsMatchByBox() const { return m_matchByBox; }
    void SetMatchByBox(bool on) { m_matchByBox = on; }

private:
    bool m_matchByBox = false;
};
