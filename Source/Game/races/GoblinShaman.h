// The goblin shaman: the goblin that stays at the camp. It pokes around the camp in short walks
// with pauses, stands to face a dwarf that comes within its sight and runs to another spot near
// the camp when it is hit. Goblins fighting near it strike harder and move faster (Goblin).
#pragma once

#include "Source/Game/creatures/Monster.h"
#include "core/Vec2.h"

#include <cstdint>

class GoblinShaman : public Monster
{
public:
    static constexpr int32_t kTypeShaman = 0x8C12;
    static constexpr const char* kAi = "goblin_shaman";
    static constexpr int32_t kStateWalkPending = 40;
    static constexpr float kFlightSpeed = 1.3f;
    static constexpr float kLongestRest = 3.0f;

    explicit GoblinShaman(const String& kindName = String(), World* world = nullptr);

    // The monster's keys, then "params/camp_radius" (5).
    TiXmlElement* LoadParams() override;
    void Update(float dt) override;
    // The damage; unless already walking or waiting for a walk, it flees along a camp walk.
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    // The fighters' class of the shaman: the class that dwarves attack however hurt they are.
    static constexpr int32_t kTargetClass = 16;
    int32_t GetHostility() const override { return kTargetClass; }
    // It never climbs, steps straight down or steps diagonally.
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;
    bool IsNotHeld(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveDiagonalUp(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveDiagonalDown(const vec2i& neighbour, const SearchNode& node) const override;

    // The camp it keeps to: found on first use (the first goblin camp entity); (0, 0) until then.
    vec2i GetCampCell();
    // A walk of two or three cells' radius around the camp along its row.
    void StartCampWalk();
    int32_t GetWalkRadius() const { return m_walkRadius; }

private:
    bool HasPendingRequest() const;

    vec2i m_campCell{0, 0};
    int32_t m_walkRadius = 5;
};
