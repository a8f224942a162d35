// The shared base of every living creature that is not a dwarf, over the combat layer: its part
// of the creature definition's "params" block (effects, bone light, drops, life time, skins, glow
// slots, debris pieces), damage with poison and the kill bookkeeping, death with its drops and
// corpse, a limited life time, the go-to and wander activities, the portal march, the network
// parameters and its part of the saved object record.
// Stand-ins: the bone positions come with the creature drawing (a bone light and a bone effect
// follow the creature's position); damage on screen is taken at once instead of over 0.3 s;
// holding blocks come with the blocks that hold creatures.
#pragma once

#include "Source/Game/combat/Battle.h"
#include "Source/Game/render/DLight.h"
#include "core/SimpleVariant.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class BlockType;
class CanDigs;
class IByteStream;
class PathMan;
class Sprite;

// One drop rule: what a killed (or cut) creature leaves.
struct DropEntry
{
    // Index into the world's resources; -1 when the world has no resource of that name.
    int32_t resource = -1;
    int32_t minCount = 1;
    int32_t maxCount = 1;
    // Percent.
    int32_t chance = 100;
};

class Creature : public Battle
{
public:
    // A light that follows one bone of its owner.
    class DynamicLightClass : public DLight
    {
    public:
        DynamicLightClass(Creature* owner, int32_t range);
        vec2f GetPosition(int32_t cellSize) const override;

    private:
        Creature* m_owner;
    };

    // Damage kind of poison: it acts over 30 seconds instead of at once.
    static constexpr int32_t kDamagePoison = 328;
    // Draw layers: caught by a farm, a corpse.
    static constexpr int32_t kLayerFarm = 79;
    static constexpr int32_t kLayerCorpse = 16;
    static constexpr int32_t kEffectLayer = 97;

    explicit Creature(const String& kindName = String(), World* world = nullptr);
    ~Creature() override;

    // ---- Parameters ----
    // The base's keys, then (when the definition has "params") this base's keys in their order.
    TiXmlElement* LoadParams() override;
    // Scales health and attack by the difficulty row (attack factor, health factor) of the
    // running game's difficulty index; an index outside the table changes nothing.
    void ApplyDifficulty(const std::vector<std::pair<float, float>>& table, int32_t difficulty);

    // ---- The frame ----
    void Update(float dt) override;
    // The step the registry runs instead of Update on a frame it skips for a far creature.
    virtual void LightUpdate() {}
    // The per-frame step of a copy of another peer's creature.
    virtual void PlayStepEffect(float dt);
    // The registry removes the creature.
    virtual void OnRemoved() {}

    // ---- Life and death ----
    void Die() override;
    // A death that counts as a kill: drops, loot and the kill event follow.
    virtual void Kill();
    // Removes the creature without a kill.
    virtual void Dismiss() { Die(); }
    // Dead, or marked for removal.
    bool IsGone() const { return IsDead() || GetState() == kStateDead || IsRemovable(); }
    // Gone, or its life time ends within 3 seconds.
    bool IsDying() const;
    // Makes the drops once, as a kill would.
    void DropResources();
    // The creature's own health answers for the attackable side.
    float GetHealth() const override { return AI::GetHealth(); }
    // Health += delta, kept between 0 and the maximum.
    void ChangeHealth(float delta);
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    // Deaths without an attacker and with a damage kind in this process; from the 100th on each
    // one reports an achievement. Not saved.
    static int32_t GetGodDeaths() { return s_godDeaths; }
    static void ResetGodDeaths() { s_godDeaths = 0; }

    // ---- Movement ----
    // Paths to the cell; refused while the go-to cool-down runs unless forced.
    virtual bool WalkTo(const vec2i& cell, bool force);
    // Walks a random distance between the two (cells) to one side, the next time to the other.
    virtual bool Wander(int32_t minimum, int32_t maximum, bool force);
    // A living dwarf within the radius in cells.
    virtual bool IsDwarfNear(int32_t radius) const;
    virtual void UpdatePortalMarch();
    virtual int32_t GetFearRadius() const { return 3; }
    // Starts the creature's step sound ("sounds/step") at its position, when it has one.
    virtual void PlayStepSound();

    // ---- Appearance ----
    // The fade-in and grow of a newly placed creature over the duration; it idles meanwhile.
    void SpawnAppear(float duration);
    virtual void ApplySkin();
    void SetSkin(const String& name) { m_skin = name; }
    const String& GetSkin() const { return m_skin; }
    // The glow colour shown on the glow slots (enemy or friend; SetGlow shows them).
    const std::array<int32_t, 3>& GetGlowColour(bool enemy) const { return enemy ? m_enemyGlow : m_friendGlow; }
    const std::vector<String>& GetGlowSlots() const { return m_glowSlots; }
    // Layer 79 while caught by a farm.
    virtual int32_t GetDrawLayer() const;
    void SetBaseDrawLayer(int32_t layer) { m_drawLayer = layer; }
    // Stores the colour; a network game also tells the peers.
    void SetColor(const Color4i& colour) override;
    int32_t GetAlpha() const { return GetColor()->a; }

    // ---- Network parameters ----
    // Applies a parameter received from a peer; other names and values of another kind are
    // ignored.
    void SetVariable(const String& name, const SimpleVariant& value);

    // ---- Dwarf interaction ----
    void SetCaught(bool caught);
    void StartCutting();
    bool CanBeCut() const { return m_canCut; }
    bool CanCatch() const { return m_canCatch; }
    bool IsCaughtByFarm() const { return m_caughtByFarm; }
    void SetCaughtByFarm(bool caught) { m_caughtByFarm = caught; }
    // Kept inside a farm's fence after being caught.
    bool IsPenned() const override { return m_caughtByFarm; }
    bool IsCutting() const { return m_cutting; }

    // ---- Saving ----
    // The creature's fields, then the combat record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- Fields read by the registry, the species and the tests ----
    float GetAttack() const { return m_attack; }
    // A species' strike may add to its attack for one blow.
    void SetAttack(float attack) { m_attack = attack; }
    float GetAttackDamage() const override { return m_attack; }
    const std::vector<DropEntry>& GetDrops() const { return m_drops; }
    const std::vector<DropEntry>& GetCutDrops() const { return m_cutDrops; }
    float GetLifeTime() const { return m_lifeTime; }
    void SetLifeTime(float seconds) { m_lifeTime = seconds; }
    bool IsKilled() const { return m_killed; }
    // The kill has been counted (experience given) once.
    bool IsDeathCounted() const { return m_deathCounted; }
    void SetDeathCounted(bool counted) { m_deathCounted = counted; }
    float GetLootMultiplier() const { return m_lootMultiplier; }
    bool IsBornInPortal() const { return m_bornInPortal; }
    void SetBornInPortal(bool born) { m_bornInPortal = born; }
    const vec2i& GetPortalTarget() const { return m_portalTarget; }
    void SetPortalTarget(const vec2i& cell) { m_portalTarget = cell; }
    // Born in a portal, marching to the target: both portal marks and the network parameter.
    void SetPortalBirth(const vec2i& target);
    bool IsPortalSpawned() const { return m_portalSpawned; }
    bool IsPortalMarchDone() const { return m_portalMarchDone; }
    uint8_t GetSpeciesMark() const { return m_speciesMark; }
    void SetSpeciesMark(uint8_t mark) { m_speciesMark = mark; }
    float GetGoToCooldown() const { return m_goToCooldown; }
    float GetWanderCooldown() const { return m_wanderCooldown; }
    int32_t GetWanderDirection() const { return m_wanderDirection; }
    const vec2i& GetWanderHome() const { return m_wanderHome; }
    void SetWanderHome(const vec2i& cell) { m_wanderHome = cell; }
    const vec2i& GetWanderRange() const { return m_wanderRange; }
    float GetHoldTimer() const { return m_holdTimer; }
    bool IsHoldAligned() const { return m_holdAligned; }
    // Whether the block type holds creatures of this creature's type (its "creature" list names it).
    bool IsHeldBy(const BlockType* block) const;
    // The named bone's position on the current skeletal animation plus the creature's position;
    // the creature's position when it shows no skeleton or has no such bone.
    vec2f GetBonePoint(const String& bone) const;
    const std::vector<String>& GetSkins() const { return m_skins; }
    const std::vector<Ref<Sprite>>& GetPieces() const { return m_pieces; }
    DynamicLightClass* GetBoneLight() const { return m_boneLight.get(); }
    const String& GetBoneLightBone() const { return m_boneLightBone; }
    int32_t GetDeathEffect() const { return m_deathEffect; }
    int32_t GetEffect() const { return m_effect; }
    bool IsIndependent() const { return m_independent; }
    CanDigs* GetDigAbility() const { return m_digAbility.Get(); }
    void SetDigAbility(CanDigs* dig);
    PathMan* GetPathMan() const { return m_pathMan.Get(); }
    bool UsesGoToHandling() const { return m_useGoToHandling; }
    // Whether the creature loses health while its cell burns (on by default).
    bool BurnsInFire() const { return m_burnsInFire; }
    void SetBurnsInFire(bool on) { m_burnsInFire = on; }
    void SetUseGoToHandling(bool on) { m_useGoToHandling = on; }

    // ---- What the creature update pass keeps in the creature ----
    float GetSleepTimer() const { return m_sleepTimer; }
    void SetSleepTimer(float seconds) { m_sleepTimer = seconds; }
    int32_t GetFrameSkip() const { return m_frameSkip; }
    void SetFrameSkip(int32_t count) { m_frameSkip = count; }
    // Armed by the object manager's removal of the object.
    bool IsRemovalArmed() const { return m_removalArmed; }
    float GetRemovalTime() const { return m_removalTime; }
    void ArmRemoval(float seconds)
    {
        m_removalArmed = true;
        m_removalTime = seconds;
    }
    void TickRemoval(float dt) { m_removalTime -= dt; }
    // Set on a copy of a creature that another machine simulates. A copy's frame is the
    // registry's copy step alone: the object manager's update pass leaves it out, so the local
    // death checks (a cell still empty or solid while the owner's world arrives) never kill it;
    // it dies when its owner says so.
    bool IsNetworkReplica() const { return m_replica; }
    bool IsReplica() const override { return m_replica; }
    void SetNetworkReplica(bool replica)
    {
        m_replica = replica;
        SetUpdatedByOwner(replica);
    }
    bool IsBestiaryDiscovered() const { return m_bestiaryDiscovered; }
    void SetBestiaryDiscovered(bool discovered) { m_bestiaryDiscovered = discovered; }
    // The cool-down of the registry's blocked-ahead check, seconds.
    float GetBlockCheckCooldown() const { return m_blockCheckCooldown; }
    void SetBlockCheckCooldown(float seconds) { m_blockCheckCooldown = seconds; }
    // The pending push of the frame; (0, 0) when nothing pushes the creature.
    vec2f GetPendingPush() const { return m_pendingPush; }
    void SetPendingPush(const vec2f& push) { m_pendingPush = push; }
    // The effects attached to the creature follow it and stop when it goes.
    bool KeepsAttachedEffects() const override { return true; }
    void AttachEffect(int32_t effect) override { m_attachedEffects.push_back(effect); }
    const std::vector<int32_t>& GetAttachedEffects() const { return m_attachedEffects; }

    // Finds the dwarves for IsDwarfNear: true when a living dwarf stands within the squared cell
    // distance of the cell. The running game registers it; without one no dwarf is near.
    using DwarfNearFn = bool (*)(const vec2i& cell, int64_t radiusSquared);
    static void SetDwarfNearSource(DwarfNearFn fn) { s_dwarfNear = fn; }
    // The portal march's answers from the multiplayer waves: the next waypoint after a cell and
    // the main warehouse's cell; false when there is none.
    struct PortalMarchSource
    {
        bool (*nextWaypoint)(const vec2i& from, vec2i& next);
        bool (*warehouseCell)(vec2i& cell);
    };
    static void SetPortalMarchSource(const PortalMarchSource& source) { s_march = source; }
    // The attacker's "hunter" skill (0 to 100) from its skill container; without a source, 0.
    using HunterSkillFn = float (*)(IEnemyBase* attacker);
    static void SetHunterSkillSource(HunterSkillFn fn) { s_hunterSkill = fn; }
    // The hit flag: set by every damage.
    bool WasHit() const { return m_hit; }
    void ClearHit() { m_hit = false; }

protected:
    // The kill's drop rules, for a species that changes them before it dies.
    std::vector<DropEntry>& MutableDrops() { return m_drops; }
    // For species whose walks search with a strategy of their own, as Wander does: the walk
    // cool-down that Wander and the go-to handling share, the walking direction, and an emptied
    // path manager (the same one, with its spare searches, when no one else holds it; else a new
    // one in place of the previous one).
    void SetWanderCooldown(float seconds) { m_wanderCooldown = seconds; }
    void SetWanderDirection(int32_t direction) { m_wanderDirection = direction; }
    PathMan* RenewPathMan();
    // Reads a drop list ("name[-count[-chance]]" entries); strip trims each part, and
    // needCount skips entries without a count.
    static std::vector<DropEntry> ParseDrops(const std::vector<String>& entries, bool strip, bool needCount);
    // Drops the count of the resource at the point through the world's resource drop.
    virtual void DropResourceAt(int32_t resource, int32_t count, const vec2f& point);
    void StopMoving();
    void UpdateGoToHandling();
    void UpdateAttachedEffects();
    // The frame's animation-event steps: the attack warning, the cold breath.
    void UpdateAnimationEvents();
    // A farm animal held while it is sheared or caged; a farm animal that left the fence; an
    // order whose job is gone.
    void UpdateFarmAndOrders(World* world, const vec2i& cell);
    // The step sound on the "step" event of a moving creature.
    void PlayStepOnEvent();
    // The farm at the cell counts its animals again.
    static void RefreshFarmAt(const vec2i& cell);

private:
    friend class CreatureTestAccess;
    // The base record of the creature (the combat layer's record, which carries the creature
    // base's own record after it).
    void SaveBaseRecord(IByteStream& stream);
    bool LoadBaseRecord(IByteStream& stream);
    void ReadParamsBlock(TiXmlElement* definition);
    void MakeDrops();
    int32_t StartFollowingEffect(const String& name);

    static inline DwarfNearFn s_dwarfNear = nullptr;
    static inline HunterSkillFn s_hunterSkill = nullptr;
    static inline PortalMarchSource s_march{nullptr, nullptr};
    static inline int32_t s_godDeaths = 0;

    float m_attack = 0.0f;
    std::vector<DropEntry> m_drops;
    std::vector<DropEntry> m_cutDrops;
    bool m_bornInPortal = false;
    bool m_portalMarchDone = false;
    vec2i m_portalTarget{0, 0};
    int32_t m_wanderDirection = 1;
    uint8_t m_speciesMark = 0;
    float m_speciesTimer = -1.0f;
    float m_lifeTime = -1.0f;
    std::vector<int32_t> m_attachedEffects;
    bool m_independent = false;
    bool m_canCut = false;
    bool m_canCatch = false;
    bool m_caughtByFarm = false;
    bool m_cutting = false;
    float m_cuttingTimer = 0.0f;
    bool m_useGoToHandling = true;
    Ref<CanDigs> m_digAbility;
    bool m_portalSpawned = false;
    float m_sleepTimer = -1.0f;
    String m_boneEffectBone;
    int32_t m_boneEffect = -1;
    std::unique_ptr<DynamicLightClass> m_boneLight;
    String m_boneLightBone;
    bool m_burnsInFire = true;
    std::vector<Ref<Sprite>> m_pieces;
    float m_goToCooldown = 0.0f;
    float m_wanderCooldown = 0.0f;
    Ref<PathMan> m_pathMan;
    int32_t m_deathEffect = -1;
    bool m_deathCounted = false;
    bool m_killed = false;
    float m_holdTimer = -1.0f;
    bool m_holdAligned = false;
    // The holding block's speed factor; the frame's factor is it times the affecters' speed.
    float m_holdSpeed = 1.0f;
    vec2i m_wanderHome{0, 0};
    vec2i m_wanderRange{0, 0};
    int32_t m_effect = -1;
    String m_coldBreath;
    std::vector<String> m_skins;
    String m_skin;
    std::array<int32_t, 3> m_enemyGlow{255, 0, 0};
    std::array<int32_t, 3> m_friendGlow{0, 255, 0};
    std::vector<String> m_glowSlots;
    float m_lootMultiplier = 1.0f;
    bool m_hit = false;
    // The configured draw layer.
    int32_t m_drawLayer = 4;
    // What the update pass keeps in the creature.
    int32_t m_frameSkip = 0;
    bool m_removalArmed = false;
    float m_removalTime = 0.0f;
    bool m_replica = false;
    bool m_bestiaryDiscovered = false;
    vec2f m_pendingPush{0.0f, 0.0f};
    float m_blockCheckCooldown = 0.0f;

public:
    // ---- The skin and the glow on the skeletons (CreatureSkins.cpp) ----
    // Every skeleton of the creature takes the skin of the current skin name (those without a skin
    // of that name keep theirs).
    void PutSkinOnSkeletons();
    // Shows the glow slots on every skeleton in the enemy colour, or in the friend colour.
    void SetGlow(bool enemy);

    // ---- The chase ----
    // Goes for the current target: the attack activity and a path request (at most 2 s of
    // search) to the target's cell. A target on a cell the creature cannot enter, or one no path
    // leads to, is remembered until it moves and let go. Nothing but the activity while the
    // activity is locked or without a target.
    void ChaseTarget() override;
    // A creature begins its attack by going for the target (ChaseTarget).
    void StartAttack() override { ChaseTarget(); }
    // Paths again to the target while walking to it; otherwise (not attacking, not walking, no
    // target, the fight paused) it starts the chase anew.
    virtual void RefreshChase();
    // A new path maker for the creature, filling its own path.
    virtual Ref<PathMaker> CreatePathMaker();
    // The fight is paused (a kind with a battle behaviour answers it); the chase starts over.
    virtual bool IsBattlePaused() const { return false; }
    // The seconds a chase's path search may take.
    static constexpr float kChaseSearchSeconds = 2.0f;

protected:
    // The frame's body steps: a creature at rest over a hole moves into the hole's column so that
    // it fits and falls; a creature showing "dies_end" lies one cell wide.
    void FitIntoHole(const World* world);
    void LieDown(const World* world);
    // A block at the creature's cell that holds its type centres it and sets its speed to the
    // block's "speed"; off such a block its speed comes back. The hold time of a block with the
    // hold flag (the block types carry no such flag yet) is not drawn: every holding block is
    // treated as one without it.
    void UpdateHoldingBlock(const World* world);
    // Frost stops the current skeletal animation; without it the animation runs again, unless
    // the creature is jumping or falling (movement states 6 to 8), whose own step decides.
    void UpdateFreezing();

private:
    // The cell of the attackable object's game object; false when it has none.
    static bool CellOfTarget(const IEnemyBase* target, vec2i& cell);
    // The chase's search ended.
    void OnChasePath(bool found);
};
