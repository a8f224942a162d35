// A flight towards a ring around a threat: free flight without an origin limit whose heuristic
// prefers the ring cell nearest the threat from which the threat can be seen.
#pragma once

#include "Source/Game/races/PathFlyFree.h"
#include "core/SafeRef.h"

class GameObject;
class IEnemyBase;

class PathFlyRetreat : public PathFlyFree
{
public:
    // inner and outer: the ring's radii in cells.
    PathFlyRetreat(AI* owner, PathContainer* container, IEnemyBase* threat, int32_t inner, int32_t outer);

    // The threat's squared distance to the node when it lies in the ring, off the threat's cell and
    // in sight of it; outer^2 otherwise (also without a threat).
    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;

    int32_t GetInner() const { return m_inner; }
    int32_t GetOuter() const { return m_outer; }
    IEnemyBase* GetThreat() const;

private:
    AI* m_owner = nullptr;
    SafeRef<GameObject> m_threatObject;
    IEnemyBase* m_threat = nullptr;
    int32_t m_inner = 0;
    int32_t m_outer = 0;
};
