// The cave beast: a large animal of the caves built on the yak. Left alone it lives the yak's
// peaceful life. It never climbs: where its path rises two or three cells and turns sideways it
// leaps onto the ledge in one big jump. Told to guard a temple it hovers on its parachute over
// the spot, lands, walks back there whenever it has nothing to do and attacks the dwarves; a
// definition with "params/aggressive" makes it hostile as well. Doors stop it.
// The guardian keeps its state in the creature's portal fields, which the creature record saves:
// the portal-born flag marks a guardian and the portal target is the guarded cell.
#pragma once

#include "Source/Game/combat/ParachuteImpl.h"
#include "Source/Game/races/Yak.h"

#include <cstdint>

class CaveBeast : public Yak
{
public:
    static constexpr int32_t kTypeCaveBeast = 0x4C1D;
    static constexpr const char* kKind = "cave_beast";
    static constexpr int32_t kHostile = 2;
    static constexpr int32_t kNeutral = 8;
    // The big jump: the rises it takes, its vertical speeds and their factor, its sideways speed
    // and the weaker jump in deep water (above 2 fifths).
    static constexpr int32_t kMinRise = 2;
    static constexpr int32_t kMaxRise = 3;
    static constexpr float kRiseTwoSpeed = -300.0f;
    static constexpr float kRiseThreeSpeed = -370.0f;
    static constexpr float kJumpFactor = 1.312f;
    static constexpr float kWaterDivisor = 1.5f;
    static constexpr int32_t kDeepWater = 2;
    static constexpr float kJumpSideSpeed = 40.0f;
    // The guardian's wait before it walks back, and its walk away from a failed trip.
    static constexpr float kPostWait = 0.5f;
    static constexpr int32_t kWalkAwayMin = 5;
    static constexpr int32_t kWalkAwayMax = 10;
    static constexpr const char* kGuardianMessage = "TempleGuardian";
    static constexpr const char* kGuardMessage = "GuardTemple";
    static constexpr const char* kEdgeBone = "edge";
    static constexpr const char* kEndBone = "end";

    CaveBeast(World* world, const String& kindName);

    // The yak's keys, then the parachute's, "params/aggressive" (present or not),
    // "params/climbs_speed" and the animation names "big_jump", "fly" and "landing".
    TiXmlElement* LoadParams() override;
    // The guardian's frame, or the yak's.
    void Update(float dt) override;
    // A big jump in progress, or one that starts from a walk; otherwise the animal's movement.
    void UpdateMovement() override;
    // The guardian's animations: flying while in the air on its parachute, then the landing.
    void OnAnimationEvent(float dt) override;
    // Under an open parachute the body hangs from the canopy: drawn displaced by the canopy's
    // anchor (its own "end" bone as the hanging point), the draw colour kept around the canopy.
    void Draw(const vec2f& offset) override;
    // "TempleGuardian" makes it a guardian of its current cell, "GuardTemple" sends it there.
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // The guardian's post is not a portal march.
    void UpdatePortalMarch() override {}

    // ---- Cells and paths ----
    bool CanClimbAt(int32_t x, int32_t y) const override
    {
        (void)x;
        (void)y;
        return false;
    }
    // Up a column with fewer open cells than "params/over_high"; otherwise the animal's rule.
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;
    // Nothing holds it while its parachute is out; otherwise the animal's rule.
    bool IsNotHeld(const vec2i& neighbour, const SearchNode& node) const override;
    // Sideways into any cell it may enter; otherwise the animal's rule.
    bool CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const override;

    // ---- The big jump ----
    // The cells the path rises straight up in the beast's column from the current point before it
    // turns to the side (-1 left, +1 right); 0 when it turns the other way or the beast cannot
    // climb ("params/climbs_speed" 0).
    int32_t VerticalRun(int32_t side) const;
    // The vertical speed of a big jump up the rise, weaker by the water divisor when the beast is
    // in water deeper than 2 fifths.
    static float BigJumpSpeed(int32_t rise, bool deepWater);
    // Starts a big jump onto a ledge two or three cells up; false when the path makes none.
    bool TryBigJump();
    bool IsBigJumping() const { return m_bigJump; }
    // The leaping beast's "edge" bone has reached the ledge: it hangs there until the leap ends.
    bool HasGrabbed() const { return m_grabbed; }
    // The "edge" bone relative to the beast's position; (0, 0) without a skeleton.
    vec2f EdgeOffset() const;
    const vec2f& GetJumpTarget() const { return m_jumpTarget; }
    // The jump's vertical speed (negative is upward).
    float GetJumpSpeed() const { return m_jumpSpeed; }

    // ---- Fighting ----
    // A guardian or aggressive beast: the nearest dwarf within "params/radius" in sight (a side
    // neighbour always is), not given up; none for a peaceful beast.
    IEnemyBase* FindTarget() override;
    int32_t GetHostility() const override { return IsGuardian() || m_aggressive ? kHostile : kNeutral; }

    bool IsGuardian() const { return IsBornInPortal(); }
    const vec2i& GetGuardCell() const { return GetPortalTarget(); }
    bool IsAggressive() const { return m_aggressive; }
    float GetClimbSpeed() const { return m_climbSpeed; }
    ParachuteImpl& GetParachute() { return m_parachute; }

private:
    void UpdateGuardian(float dt);
    // Ends a big jump on the ledge and walks on.
    void FinishBigJump();
    // One frame of a big jump in progress (the grab of the ledge and the animation's end).
    void StepBigJump();

    ParachuteImpl m_parachute;
    bool m_bigJump = false;
    bool m_grabbed = false;
    vec2f m_jumpTarget{0.0f, 0.0f};
    float m_jumpSpeed = 0.0f;
    bool m_aggressive = false;
    float m_climbSpeed = 0.0f;
    int32_t m_animBigJump = -1;
    int32_t m_animFly = -1;
    int32_t m_animLanding = -1;
};
