// The gargoyle: a flying monster that flies on its own velocity, breaks the colony's built blocks
// that stand in its way, attacks dwarves and buildings, and turns to stone when daylight catches it
// above the horizon. A temple binds it as a guardian with a leash around its post; a bone light
// (the kind "gargoyley_fire") also sets fires.
#pragma once

#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/creatures/Monster.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class Gargoyley : public Monster
{
public:
    static constexpr int32_t kTypeGargoyle = 35868;
    static constexpr const char* kKind = "gargoyley";
    static constexpr int32_t kDrawLayer = 79;
    // The species' animations.
    static constexpr int32_t kAnimMove1 = 40;
    static constexpr int32_t kAnimMove2 = 41;
    static constexpr int32_t kAnimMoveUp = 42;
    static constexpr int32_t kAnimMoveDown = 43;
    static constexpr int32_t kAnimAttackSuper = 44;
    static constexpr int32_t kAnimConvert = 45;
    static constexpr int32_t kAnimConvertOut = 46;
    static constexpr int32_t kAnimationSlots = 47;
    // Activities of its own.
    static constexpr int32_t kActivityOrdered = 39;
    static constexpr int32_t kActivityEscape = 41;
    static constexpr int32_t kActivityRoam = 49;
    static constexpr int32_t kActivityFlyHome = 50;
    // The leash: a bound guardian's radius; chases longer than this beyond twice it end.
    static constexpr int32_t kGuardRadius = 7;
    static constexpr float kChaseLimit = 20.0f;
    static constexpr float kRegroupCooldown = 10.0f;
    static constexpr float kDigRepath = 2.0f;
    static constexpr int32_t kRoamRadius = 7;
    static constexpr int32_t kRoamMinimum = 2;
    static constexpr int32_t kRecentWaypoints = 5;
    static constexpr float kSuperStrength = 300.0f;
    static constexpr float kStrikeFireChance = 0.03f;
    static constexpr float kMoveFireChance = 0.1f;
    // Rows above the topmost used row the gargoyle may still rise into.
    static constexpr int32_t kCeilingRows = 2;
    // The cell flag of a block the colony built, and of a strike mark on it.
    static constexpr uint16_t kBuiltFlag = 0x8;
    static constexpr uint16_t kStrikeFlag = 0x4;

    explicit Gargoyley(const String& kindName = String(kKind), World* world = nullptr);
    ~Gargoyley() override;

    // ---- Parameters ----
    // The monster's keys, "params/petrifaction_resource", "from_stone" and the species' animations.
    TiXmlElement* LoadParams() override;

    // ---- The frame ----
    void Update(float dt) override;
    void OnAnimationEvent(float dt) override;
    // The gargoyle flies on its own velocity: no ground movement.
    void UpdateMovement() override {}
    // Takes the path point at its cell as the current one and the next as its waypoint.
    void AdvancePath();

    // ---- Flights ----
    // A flight to the cell (the waves' order); always accepted, no cool-down.
    bool WalkTo(const vec2i& cell, bool force) override;
    // Home: to the guard cell, or the world's home cell without a post; false during the regroup
    // cool-down.
    bool FlyHome();
    // A free flight of 7 cells (around the roam origin when it has one); nothing while a request of
    // its own is pending.
    void Roam();
    // Leaves a crowded cell through the escape search.
    void EscapeFromCell(AI* other);

    // ---- The path search ----
    // A built block that is still unexplored, and any path-permeable block, do not block its
    // search while it does not fight; a colliding block does.
    bool IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const override;
    bool CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const override;
    // Up: never higher than two rows above the topmost used row; diagonals also need both corners
    // open.
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveDiagonalUp(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveDiagonalDown(const vec2i& neighbour, const SearchNode& node) const override;
    // The topmost row of the world that holds a block (the world's height without one).
    static int32_t TopmostUsedRow(const World* world);

    // ---- Fighting ----
    IEnemyBase* FindTarget() override;
    void Strike() override;
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    void Die() override;
    // Gargoyles stay when the colony has no living dwarves.
    void Dismiss() override {}

    // ---- Messages ----
    void OnMessage(const String& message, const SimpleVariant& value) override;

    // ---- Its record: guard cell and wild flag (from 416), guard radius (from 418), then the
    // creature ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- Hooks of the layers above ----
    // A broken room block: the battle notice about the gargoyle (sourceOnScreen: it is in view).
    using BattleNoticeFn = void (*)(AI& source, bool sourceOnScreen);
    static void SetBattleNoticeHook(BattleNoticeFn fn) { s_battleNotice = fn; }

    // ---- State ----
    bool HasGuardPost() const { return m_guardCell != vec2i(0, 0); }
    const vec2i& GetGuardCell() const { return m_guardCell; }
    int32_t GetGuardRadius() const { return m_guardRadius; }
    bool IsWild() const { return m_wild; }
    bool IsPetrified() const { return m_petrified; }
    bool IsFromStone() const { return m_fromStone; }
    void SetFromStone(bool on) { m_fromStone = on; }
    float GetRegroupCooldown() const { return m_regroupCooldown; }
    void SetRegroupCooldown(float seconds) { m_regroupCooldown = seconds; }
    float GetChaseTime() const { return m_chaseTime; }
    void SetChaseTime(float seconds) { m_chaseTime = seconds; }
    float GetDigRepathTimer() const { return m_digRepath; }
    const vec2i& GetRoamOrigin() const { return m_roamOrigin; }
    const String& GetPetrifactionResource() const { return m_petrifaction; }
    const std::vector<vec2i>& GetRecentWaypoints() const { return m_recent; }
    // The petrification test of the frame (wild, day or late dawn, above the horizon, past its
    // personal delay, a resource to turn into).
    bool ShouldPetrify() const;

private:
    // A flight request to the cell: the daylight ceiling is off with a guard post.
    void RequestFlight(const vec2i& goal, bool dayFlight, bool fromDig);
    void OnFlightDone(bool found, PathMaker& search, bool home);
    void UpdateDigging(float dt);
    void UpdateLeash(float dt);
    void UpdateFlight();
    bool CheckBlockedWaypoint();
    void TurnToStone();

    static inline BattleNoticeFn s_battleNotice = nullptr;

    float m_regroupCooldown = 0.0f;
    bool m_wild = true;
    vec2i m_guardCell{0, 0};
    int32_t m_guardRadius = 0;
    float m_chaseTime = 0.0f;
    std::vector<vec2i> m_recent;
    String m_petrifaction;
    float m_digRepath = 0.0f;
    vec2i m_roamOrigin{0, 0};
    bool m_petrified = false;
    bool m_fromStone = false;
    int32_t m_ceilingRow = 0;
    // The target search's candidates, kept so that steady frames allocate nothing.
    std::vector<IEnemyBase*> m_candidates;
};

// The gargoyle's flight search: in the day phases 0, 1 and 5 it stays below the horizon unless it
// may fly by day; struck built cells are refused; diagonals, digging gargoyles and blocked built
// cells cost more.
class GargoyleyFlyPath : public PathMaker
{
public:
    static constexpr int32_t kDiagonalCost = 2;
    static constexpr int32_t kDiggerCost = 100;
    static constexpr int32_t kBuiltCost = 200;

    GargoyleyFlyPath(AI* owner, PathContainer* container, bool dayFlight);
    bool AcceptCell(const vec2i& cell, const vec2i& from) override;
    int32_t CanPassCell(PathPoint* cur, PathPoint* n) override;
    bool IsDayFlight() const { return m_dayFlight; }

private:
    AI* m_flyer = nullptr;
    bool m_dayFlight = false;
};
