// The scorpion: a small desert monster that crawls out of sand the dwarves dig near the surface,
// fights the nearest dwarf it can see, strikes back at whoever hits it, never climbs, and goes back
// to the cell it came from once the colony is gone.
#pragma once

#include "Source/Game/creatures/Monster.h"
#include "core/Vec2.h"

#include <cstdint>

class IByteStream;
class TiXmlElement;

class Scorpion : public Monster
{
public:
    static constexpr int32_t kTypeScorpion = 0x8C18;
    static constexpr const char* kKind = "scorpion";
    // Seconds after a dig of sand (successful or not) before sand is tried again.
    static constexpr float kSpawnCooldown = 60.0f;
    static constexpr float kFadeIn = 0.6f;
    static constexpr int32_t kActivityHome = 28;

    explicit Scorpion(const String& kindName = String(kKind), World* world = nullptr);
    ~Scorpion() override;

    void Update(float dt) override;
    // The base placement; the cell also becomes its home.
    void SetCell(int32_t x, int32_t y) override;
    // A scorpion never climbs.
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;
    // The nearest dwarf in play within the radius that is adjacent or in line of sight and not
    // remembered as out of reach; the number of those counted becomes the candidate count.
    IEnemyBase* FindTarget() override;
    // With no dwarf left it walks home instead of leaving.
    void Dismiss() override { ReturnHome(); }
    // Unless it walks home already: a path to the home cell; walking home on success.
    void ReturnHome();
    // The creature's damage; then the attacker becomes its target unless it fights already.
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    // The home cell with the flag set; otherwise the base's enter test.
    bool CanEnterOrHome(const vec2i& cell, bool flag) const;
    bool CanClingTo(const vec2i& cell, bool flag) const;

    // ---- Its record: the home cell, then the creature ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    const vec2i& GetHomeCell() const { return m_home; }
    void SetHomeCell(const vec2i& cell) { m_home = cell; }

    // ---- Sand (class-wide, not saved) ----
    // A dwarf digs the cell: at or above the horizon row, in sand, with no cool-down running and
    // the kind enabled, a scorpion comes out with the chance in percent; the cool-down starts
    // whenever the draw calls for one, made or not.
    static void OnSandDug(const vec2i& cell);
    // "params/chance" of the kind's definition.
    static void LoadSpawnParams(const TiXmlElement* definition);
    // The cool-down runs down.
    static void UpdateSpawning(float dt);
    static float GetSpawnChance() { return s_chance; }
    static void SetSpawnChance(float percent) { s_chance = percent; }
    static float GetCooldown() { return s_cooldown; }
    static void SetCooldown(float seconds) { s_cooldown = seconds; }

private:
    vec2i m_home{0, 0};

    static inline float s_chance = 0.0f;
    static inline float s_cooldown = 0.0f;
};
