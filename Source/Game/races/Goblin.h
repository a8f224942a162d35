// The raiding goblin of the goblin band. Its commander (GoblinCommander) sends it to the colony's
// home and back to its camp; it walks there by its own path requests, fights dwarves that come
// close, puts up ladders to climb, takes one unit of the colony's stock at a warehouse or the home
// cell, carries it home in a bag drawn on its back and hands it to the commander at the camp.
// Between raids it walks short tours left and right of the camp.
// The goblin species' spawn hooks (LoadSpawnParams and the others) drive the commander; they live
// in GoblinSpawn.cpp.
#pragma once

#include "Source/Game/creatures/Monster.h"
#include "core/Vec2.h"

#include <cstdint>
#include <string>
#include <vector>

class IByteStream;
class TiXmlElement;

class Goblin : public Monster
{
public:
    static constexpr int32_t kTypeGoblin = 0x8C0C;
    static constexpr int32_t kTypeShaman = 0x8C12;
    static constexpr const char* kKind = "goblin";
    static constexpr const char* kLadderBlock = "goblin_ladder";
    // Activities of the goblin (the framework's codes).
    static constexpr int32_t kActivityReturnToCamp = 14;
    static constexpr int32_t kActivityRaid = 15;
    static constexpr int32_t kActivityTour = 37;
    static constexpr int32_t kActivityGoToPoint = 39;
    static constexpr float kStealCooldown = 10.0f;
    static constexpr float kCrowdWait = 0.7f;
    static constexpr float kCrowdRest = 0.3f;
    static constexpr int64_t kShamanReachSq = 64;
    static constexpr float kShamanBonus = 0.1f;
    static constexpr int64_t kNoTargetDistance = 10000;
    // The kill counts that unlock the two goblin achievements, and the achievements' rows.
    static constexpr int32_t kKillAchievementCount = 10;
    static constexpr int32_t kMegaKillAchievementCount = 50;
    static constexpr int32_t kKillCounterRow = 0;
    static constexpr const char* kKillAchievement = "ACH_KILL_GOBLINS";
    static constexpr const char* kMegaKillAchievement = "ACH_MEGAKILL_GOBLINS";

    explicit Goblin(const String& kindName = String(), World* world = nullptr);
    ~Goblin() override;

    // ---- Parameters ----
    // The monster's keys, then "params/attack_healt", "params/camp_fight_radius",
    // "params/wait_time" and "params/tour_distance", then the skeleton elements.
    TiXmlElement* LoadParams() override;

    // ---- The frame ----
    void Update(float dt) override;
    // The bag behind the goblin, the goblin, the bag in front while it shows animation 4.
    void Draw(const vec2f& offset) override;
    // The bag falls at the goblin's cell, the monster dies, the goblin kill count grows.
    void Die() override;
    // Goblins stay when the colony has no living dwarves.
    void Dismiss() override {}
    // Straight up its own column from the climb anchor while it has ladders; otherwise the base.
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;

    // ---- Attackable answers ----
    // Only a dwarf (type code 1) other than itself.
    bool CanAttack(const IEnemyBase* other) const override;
    // The damage; the return cool-down ends; an attacker that is neither its target nor
    // remembered becomes its target.
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;

    // ---- Fighting ----
    // The nearest colony object in sight within the radius and the camp fight radius.
    IEnemyBase* FindTarget() override;
    bool CanEngage(IEnemyBase* candidate) override { return candidate != nullptr; }
    // Far from the camp with little health.
    bool ShouldGiveUp(IEnemyBase* target) override;
    // The bag falls, the goblin turns home.
    void OnCannotEngage(IEnemyBase* object) override;
    // The monster's blow with the shaman bonus.
    void Strike() override;

    // ---- Orders ----
    // Refused while the raid cool-down runs unless forced; a path to the colony's home.
    bool OrderRaid(bool force);
    // Nothing while the return cool-down runs unless forced; a path to the camp. Always false.
    bool OrderReturnToCamp(bool force);
    // One unit of the colony's stock into the empty bag, once the steal cool-down has run out.
    void StealResources();
    // The bag's icons at the skeleton's "bag" bone, for the draw offset.
    void DrawBag(const vec2f& offset);

    // ---- Fields ----
    float GetWaitTime() const { return m_waitTime; }
    int32_t GetLadderCount() const { return m_ladderCount; }
    float GetShamanBonus() const { return m_shamanBonus; }
    float GetAttackHealth() const { return m_attackHealth; }
    int32_t GetCampFightRadius() const { return m_campFightRadius; }
    int32_t GetTourMin() const { return m_tourMin; }
    int32_t GetTourMax() const { return m_tourMax; }
    std::vector<int32_t>& GetBag() { return m_bag; }
    int32_t GetTourDirection() const { return m_tourDirection; }
    int32_t GetWaypointMode() const { return m_waypointMode; }
    void SetWaypoint(int32_t mode, const vec2i& cell)
    {
        m_waypointMode = mode;
        m_waypointCell = cell;
    }
    const vec2i& GetWaypointCell() const { return m_waypointCell; }
    float GetRaidCooldown() const { return m_raidCooldown; }
    float GetReturnCooldown() const { return m_returnCooldown; }
    void SetReturnCooldown(float seconds) { m_returnCooldown = seconds; }
    float GetStealCooldown() const { return m_stealCooldown; }
    void SetStealCooldown(float seconds) { m_stealCooldown = seconds; }
    const vec2i& GetClimbAnchor() const { return m_climbAnchor; }
    void SetClimbAnchor(const vec2i& cell) { m_climbAnchor = cell; }

    // ---- Saving: the goblin's record, then the creature's ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- The spawn hooks of the species (GoblinSpawn.cpp) ----
    static void LoadSpawnParams(const TiXmlElement* element);
    static bool SaveSpawnState(IByteStream& stream);
    static bool LoadSpawnState(IByteStream& stream);
    static void UpdateSpawns(float dt);

private:
    void DropBag();
    void BeginWalk();
    void StartTour();
    bool HasPendingRequest() const;
    void RequestPathTo(const vec2i& goal);
    void PutUpLadder();

    float m_waitTime = 0.0f;
    int32_t m_ladderCount = 1;
    float m_shamanBonus = 0.0f;
    float m_attackHealth = 0.0f;
    int32_t m_campFightRadius = 0;
    int32_t m_tourMin = 0;
    int32_t m_tourMax = 0;
    std::vector<int32_t> m_bag;
    int32_t m_tourDirection = 1;
    int32_t m_waypointMode = 0;
    vec2i m_waypointCell{0, 0};
    float m_raidCooldown = 0.0f;
    float m_returnCooldown = 0.0f;
    std::string m_text;
    int32_t m_colour[3] = {255, 255, 255};
    float m_stealCooldown = 0.0f;
    // The cell whose column the goblin may climb by its ladders; (0, 0) for none.
    vec2i m_climbAnchor{0, 0};
    // Set once the bag has fallen for this death.
    bool m_bagDropped = false;
};
