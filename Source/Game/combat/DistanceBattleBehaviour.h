// The distance attack of a data-driven mob: it keeps its shooting distance from its target with a
// clear line between them (approaching when too far, backing away when too near or out of sight)
// and at each attack moment shoots one missile of its "ammo_resource".
#pragma once

#include "Source/Game/ai/IPathThreat.h"
#include "Source/Game/combat/BaseBattleBehaviour.h"

#include <cstdint>

class PathMaker;

class DistanceBattleBehaviour : public BaseBattleBehaviour, private IPathThreat
{
public:
    // The missile's hit chance and arc factor.
    static constexpr float kHitChance = 0.7f;
    static constexpr float kMissileArc = -0.02f;
    // The missile's size factor when the ammunition names none, and the size of a resource index
    // without a definition.
    static constexpr float kDefaultAmmoSize = 0.3f;
    static constexpr int32_t kUndefinedAmmoSize = 20;

    // The fight activity, then the positioning step.
    void StartAttack() override;
    // Shoots, then positions again.
    void OnAttackHit() override;
    bool IsDistanceAttack() const override { return true; }
    // An approach ends early once the mob is within the band: the rest of the walk is dropped and
    // the mob positions again.
    void Update(float dt) override;

    // Attack state when the target is within the band (squared cell distance 2 to (R - 2)²) with a
    // clear line; an approach search when it is farther; otherwise a retreat search away from it.
    // A second search is not asked for while one of this behaviour's is pending.
    void MoveToAttackPosition();

    // (R - 2)² for the mob's attack radius R in cells.
    static int64_t BandLimit(int32_t radius);
    // The missile's drawn size for the ammunition resource: 60 × its "size" (0.3 without one)
    // truncated, 18 when that gives 0, 20 for an index without a definition.
    static int32_t MissileSize(int32_t resource);

    bool IsApproaching() const { return m_approaching; }

protected:
    // The ends of the two searches: walk what was found (or the partial path), else drop into
    // idle with the target ignored (the reference is kept).
    void OnApproachFound(bool found, PathMaker& maker);
    void OnRetreatFound(bool found, PathMaker& maker);

private:
    // The target's cell for the retreat search; the mob's own without a target.
    vec2i GetThreatCell() const override;
    void OnSearchEnded(bool found, PathMaker& maker, size_t usablePoints);
    // Whether one of this behaviour's searches is still pending on the mob.
    bool HasPendingSearch() const;

    bool m_approaching = false;
};
