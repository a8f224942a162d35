// The vampire guard: a hostile creature that watches over the portal areas and carries loot. It
// waits dormant (no light, out of play) until its cell is explored, a dwarf comes near or its wave
// starts; awake it fights in melee or, from a band of distances, with sparks and fireballs, raises
// zombies and skeletons around whoever hurts it (at most two that still count), and on death
// hands out what it guards: the portal-block recipes it carries in single play, one portal shard
// per number it carries in a game of the second network layer, one rune, and the boss banner.
// A definition with "params/dead_lord" makes the dead lord: melee only, a wake-up scene, an
// earthquake animation, and "zombie_solder" creatures raised instead.
// Its placement in a new world and the repair after a load are VampireGuardPlacement.cpp's: in
// single play one guard per portal-block recipe at the level portal and the other portal areas, in
// a game of the second network layer up to ten guards carrying the shard numbers 1 to 10.
// The attackable objects near it are those of the attackable registry's active list.
#pragma once

#include "Source/Game/creatures/Monster.h"
#include "Source/Game/render/DLight.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

class IByteStream;
class PathMaker;
class TiXmlElement;
class World;

class VampireGuard : public Monster
{
public:
    static constexpr int32_t kTypeVampireGuard = 0x8C1A;
    static constexpr const char* kAi = "vampire_guard";
    static constexpr const char* kKind = "vampire_guard";
    static constexpr const char* kDeadLordRaised = "zombie_solder";
    // Animations by the table's numbers.
    static constexpr int32_t kAnimAction = 8;
    static constexpr int32_t kAnimStab = 10;
    static constexpr int32_t kAnimBow = 23;
    static constexpr int32_t kAnimQuake = 15;
    static constexpr int32_t kAnimWake = 27;
    static constexpr int32_t kAnimDormant = 36;
    static constexpr int32_t kAnimRaise = 38;
    // Movement states of its own: the dead lord's wake-up scene and the raising.
    static constexpr int32_t kStateWakeScene = 27;
    static constexpr int32_t kStateRaising = 43;
    // Raised undead that count at most before no new raising comes, and how far they may stray.
    static constexpr size_t kRaiseLimit = 2;
    static constexpr int64_t kRaisedReachSquared = 36;
    static constexpr uint16_t kCellHidden = 0x2;
    // The dwarves' type codes the dead lord wakes for.
    static constexpr int32_t kWakeTypes[] = {1, 35874, 41};

    explicit VampireGuard(const String& kindName = String(), World* world = nullptr);
    ~VampireGuard() override;

    // The monster's keys, then "params/vulnerability_mithril" (3), "params/vulnerability_short_range"
    // (1.5) and the presence of "params/dead_lord"; the walk speed gains 0 to 4.
    TiXmlElement* LoadParams() override;

    // ---- The frame ----
    // Both walk timers start again every frame; a dormant guard sends only its keep-alive.
    void Update(float dt) override;
    // The running game clears its selected dwarf through this when the dead lord wakes (the
    // camera then glides to it); installed by the game.
    using SelectionClearHook = std::function<void()>;
    static void SetSelectionClearHook(SelectionClearHook hook) { s_clearSelection = std::move(hook); }
    // The attack animations by mode and the raising animation; the base's choice otherwise.
    void OnAnimationEvent(float dt) override;
    // A network copy is never dormant.
    void UpdateReplica(float dt) override;
    // Dormant, held, dead, dying, locked, invisible or in the dead lord's wake-up scene.
    bool IsGuardOutOfPlay() const;
    // Whether the attacker is a dwarf whose held weapon resource has the property "mithril".
    static bool HasMithrilWeapon(const IEnemyBase* attacker);
    // Out of play it is no target.
    bool IsAlive() const override;
    // It stays when no dwarf lives or its wave ends.
    void Dismiss() override {}

    // ---- Moving ----
    // Two cells tall: the cell above the start must be free.
    bool CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const override;

    // ---- Fighting ----
    IEnemyBase* FindTarget() override;
    // Decides melee or ranged mode and asks for a path (the firing-position search in ranged mode).
    void ChaseTarget() override;
    // The path search's answer.
    void OnPathDone(bool found);
    // The melee blow or the ranged shot on the "attack" event.
    void Strike() override;
    // The mithril and short-range factors, retargeting, and the raising's start.
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    // Up to three undead around the cell while at most one raised still counts.
    void RaiseUndead(const vec2i& cell);
    // A rune, the portal shards or the recipes, then the monster's death and the banner.
    void Die() override;

    // ---- Saving ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- Fields ----
    std::vector<std::string>& GetGuardedRecipes() { return m_guardedRecipes; }
    const std::vector<std::string>& GetGuardedRecipes() const { return m_guardedRecipes; }
    std::vector<int32_t>& GetLootSkins() { return m_lootSkins; }
    const std::vector<int32_t>& GetLootSkins() const { return m_lootSkins; }
    float GetRaiseTimer() const { return m_raiseTimer; }
    void SetRaiseTimer(float seconds) { m_raiseTimer = seconds; }
    const vec2i& GetRaiseCell() const { return m_raiseCell; }
    bool IsDormant() const { return m_dormant; }
    void SetDormant(bool dormant) { m_dormant = dormant; }
    float GetVulnerabilityMithril() const { return m_vulnerabilityMithril; }
    float GetVulnerabilityShortRange() const { return m_vulnerabilityShortRange; }
    bool IsDeadLord() const { return m_deadLord; }
    size_t CountRaised() const { return m_raised.size(); }
    const DLight& GetLight() const { return m_light; }

    // ---- Placement (VampireGuardPlacement.cpp) ----
    static constexpr const char* kGuardianTag = "scroll_guardian";
    static constexpr const char* kPortalBlockGroup = "portal_block";
    static constexpr int32_t kHlkGuards = 10;
    // The flag of a cell pasted from an area template.
    static constexpr uint16_t kCellPasted = 0x100;
    static constexpr const char* kMissingPortalWarning = "   Error: level portal not found! Respawn.";
    // The spawn tables name "vampire_guard": the guards are placed at the next update.
    static void RequestSpawn(const TiXmlElement* spawn);
    // Places the guards once when they are pending.
    static void UpdateSpawn(float dt);
    // The pending flag as one byte.
    static bool SaveSpawnState(IByteStream& stream);
    // The same, then the repair of the assignment; the project's own files written before the
    // guards hold no byte (the flag stays clear). False on a failed read, without the repair.
    static bool LoadSpawnState(IByteStream& stream);
    static bool IsSpawnPending() { return s_spawnPending; }
    static void SetSpawnPending(bool pending) { s_spawnPending = pending; }
    // Single play: one guard per portal-block recipe.
    static void SpawnGuards();
    // Second network layer: up to ten guards with the shard numbers.
    static void SpawnGuardsHlk();
    // Every portal-block recipe not obtained yet is guarded again (single play).
    static void RepairAssignment();
    // The breadth-first search over pasted cells from the start for a free box of 3 x 2 cells
    // standing on the ground; false when there is none.
    static bool FindSpawnCell(const World* world, const vec2i& start, vec2i& out);
    // Pastes the portal level into the world again (the level generator's, above this folder).
    using PortalLevelLoaderFn = bool (*)(World& world);
    static void SetPortalLevelLoader(PortalLevelLoaderFn fn) { s_portalLevelLoader = fn; }

    // ---- Hooks of the layers above ----
    // The bestiary's boss banner.
    using BossDeathFn = void (*)(const String& bestiaryName);
    static void SetBossDeathHook(BossDeathFn fn) { s_bossDeath = fn; }

private:
    // The guard's green light: at the guard once it is awake, outside the world while dormant.
    class GuardLight : public DLight
    {
    public:
        explicit GuardLight(const VampireGuard* owner);
        vec2i GetCell(int32_t cellSize) const override;
        vec2f GetPosition(int32_t cellSize) const override;
        static void Refresh() { Changed(); }

    private:
        const VampireGuard* m_owner;
    };

    void Wake(int32_t revealRadius);
    // The dormant step of the frame; true when the frame ends there.
    bool UpdateDormant();
    void PruneRaised();
    int64_t DistanceSquaredTo(const IEnemyBase* object) const;
    void StopAttack();
    void DropLoot();

    static inline bool s_spawnPending = false;
    static inline SelectionClearHook s_clearSelection;
    static inline PortalLevelLoaderFn s_portalLevelLoader = nullptr;
    static inline BossDeathFn s_bossDeath = nullptr;

    GuardLight m_light;
    std::vector<std::string> m_guardedRecipes;
    std::vector<int32_t> m_lootSkins;
    float m_raiseTimer = 10.0f;
    vec2i m_raiseCell{0, 0};
    bool m_dormant = true;
    float m_vulnerabilityMithril = 3.0f;
    float m_vulnerabilityShortRange = 1.5f;
    // Safe references stay where they are made: a list, never moved.
    std::list<SafeRef<AI>> m_raised;
    bool m_deadLord = false;
};
