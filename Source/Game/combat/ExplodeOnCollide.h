// Breaks the blocks around the point where its object first hits the ground fast enough: the
// power falls from "damage" at the centre to "damping" of it at the edge of the "radius", and a
// block breaks where its digging effort ("extract") lies below the power there.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <vector>

class RigidBodySimplyfied;

class ExplodeOnCollide : public GameBehaviour
{
public:
    // Reads the keys; finds the rigid body and registers the impact with it.
    void Awake() override;

    // The cells a blast of the radius visits around the centre, in their order (a cell may come
    // more than once): the centre alone for radius 1; else the centre's column, then the rest of
    // the filled disc row by row as the integer midpoint circle walks it.
    static void BlastCells(const CellPos& centre, int32_t radius, std::vector<CellPos>& out);
    // The power a block must stay below to break at the distance in cells: the centre's power
    // within 1.5 cells, falling linearly to damping × damage at the radius.
    static float Threshold(float distance, int32_t radius, float damage, float damping);

    // The impact: a blast at the object's cell when the body is faster than the minimum speed,
    // at most max count times.
    void OnImpact();

    float GetDamage() const { return m_damage; }
    int32_t GetRadius() const { return m_radius; }
    float GetDamping() const { return m_damping; }
    float GetMinimumSpeed() const { return m_minimumSpeed; }
    int32_t GetMaxCount() const { return m_maxCount; }
    bool ExplodesAll() const { return m_explodeAll; }

private:
    float m_damage = 10.0f;
    int32_t m_radius = 3;
    float m_damping = 0.5f;
    float m_minimumSpeed = 400.0f;
    int32_t m_maxCount = 1;
    bool m_explodeAll = false;
    RigidBodySimplyfied* m_body = nullptr;
    std::vector<CellPos> m_cells;
};
