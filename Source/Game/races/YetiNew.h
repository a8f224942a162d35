// The yeti: a captive that wanders and, while no cage holds it, digs into hidden rock near it,
// until a dwarf's release job frees it or its cage opens. Freed, it either runs free (its free skin,
// roaming near the ice-biome crystal) or becomes the colony's pet (its pet skin): the job pass hands
// a pet dropped resources, which it carries one at a time to the colony's home cell and adds to the
// stock on a main warehouse's cell. Its own task queue drives it, thinking every half second.
#pragma once

#include "Source/Game/ai/AI_TaskManagerV2.h"
#include "Source/Game/ai/ITaskCarrier.h"
#include "Source/Game/creatures/Monster.h"
#include "Source/Game/creatures/WallClimbingCreature.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/SafeRef.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class GameObject;

class YetiNew : public Monster, public AI_TaskManagerV2, public WallClimbingCreature, public ITaskCarrier
{
public:
    static constexpr const char* kKind = "yeti_new";
    static constexpr int32_t kTypeYeti = 1062;
    static constexpr int32_t kTypeHostileYeti = 35882;
    static constexpr int32_t kTypeCrystal = 6184;
    // The network parameter by which a copy tells the machine that drives the yeti that a dwarf of
    // the copy's machine is freeing it (the driving machine then holds it still).
    static constexpr const char* kFreeingParamName = "NET_PARAM_YETI_FREEING";
    // The clan of a captive, which the dwarves' release job looks for.
    static constexpr int32_t kClanCaptive = 3;
    static constexpr int32_t kAnimStopCargo = 52;
    static constexpr int32_t kAnimMoveCargo = 53;
    static constexpr int32_t kAnimationSlots = 54;
    static constexpr int32_t kClimbBase = 40;
    // The movement state after a portal passage.
    static constexpr int32_t kStatePortalPassed = 1;
    static constexpr float kFreeChance = 0.4f;
    static constexpr float kDigChance = 0.3f;
    static constexpr float kCrystalWalkChance = 0.1f;
    static constexpr int32_t kDigRadiusSq = 100;
    static constexpr int32_t kDigAreaSq = 900;
    static constexpr int32_t kDigMessageReachSq = 2;
    static constexpr float kHurtWait = 0.6f;
    // The hurt animation ("pain") a "damage" message asks for.
    static constexpr int32_t kAnimHurt = 37;
    static constexpr float kReleaseIdle = 2.0f;
    // The wait of a yeti walking into another yeti ahead that goes the same way.
    static constexpr float kCrowdPause = 0.7f;
    // The squared cell distance below which a dwarf's release job holds the yeti still.
    static constexpr int64_t kReleaseReachSq = 10;
    // The network record's size and the message that tells the other machines the new owner.
    static constexpr size_t kNetRecordSize = 20;
    static constexpr uint8_t kOwnerMessage = 52;
    static constexpr size_t kOwnerMessageSize = 13;
    // The message the collect order sends itself once it reached the item.
    static constexpr const char* kPickUpMessage = "yeti_pick_up";
    // The skeleton slot that shows the carried resource.
    static constexpr const char* kCargoSlot = "cargo";

    YetiNew(World* world, const String& kindName);
    ~YetiNew() override;

    // ---- Parameters ----
    // The monster's keys, "params/free_skin", "params/pet_skin", the climbing animations (40 to 51)
    // and "stop_cargo" (52) and "move_cargo" (53).
    TiXmlElement* LoadParams() override;
    // The creature's skin; the roaming cell becomes the yeti's cell.
    void ApplySkin() override;

    // ---- The frame ----
    // Held still while a dwarf frees it; else the task queue, the monster's frame and the attack
    // cycle, the delivery timer, the cage and the delivery on a main warehouse's cell.
    void Update(float dt) override;
    // The replica's step, then the network parameter that tells the owner a dwarf here frees it.
    void UpdateReplica(float dt) override;
    // Stand (2) is "stop_cargo" (52) while it carries.
    void SetAnimation(int32_t index) override;
    // The monster's animation choice; while it walks the walk and the stand are those with cargo
    // when it carries, and outside a wall a climbing animation goes back to the stand. A hurt
    // animation asked for plays once first and is held until it ends (unless it dies).
    void OnAnimationEvent(float dt) override;
    bool IsHurtPending() const { return m_hurtPending; }
    // Tinted: reddish when hostile here, green for another machine's pet on the lobby's server.
    void Draw(const vec2f& offset) override;
    // Climbing: a queued or running climb lets the tasks move it; a walk straight up beside a wall
    // or over an edge down a wall starts a climb; otherwise the monster's movement.
    void UpdateMovement() override;
    // The two climbs; true when one started (or the edge turned out to be a step).
    bool TryClimbUp();
    bool TryClimbDown();
    // The path search's step rules of a wall climber: no step from a node after two upward wall
    // steps in a row, cells beside a wall enterable, and each node's wall marks and count noted.
    bool IsStepAllowed(const vec2i& neighbour, const SearchNode& node) const override;
    bool IsStepPassable(const vec2i& neighbour, const SearchNode& node) const override;
    void AnnotatePathPoint(const vec2i& cell, const vec2i& from, PathPoint* node) override;
    // The carried resource falls at its cell, then the monster dies.
    void Die() override;
    // Planning, every half second with an empty queue and outside the idle, fight, escape and flight
    // activities: digs or wanders as a captive, walks to the crystal as a free yeti, delivers as a
    // pet with cargo.
    void Think() override;

    // ---- Identity ----
    // 35882 when it is hostile here, else 1062.
    int32_t GetType() const override;
    // 2 once freed, 4 while captive.
    int32_t GetHostility() const override { return m_freedState == 1 ? kHostile : kNeutral; }
    // 2 when hostile here, 3 while captive, else the colony's 1.
    int32_t GetClan() const override;
    // Freed, driven by another machine, in a running lobby match, on a machine that does not serve it.
    bool IsHostileHere() const;

    // ---- Fighting ----
    // The creature's damage; then a new attacker nearer than the target is taken on.
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    // A captive drops its target; a freed yeti never chases dwarves, yetis or the crystal.
    void ChaseTarget() override;

    // ---- Messages ----
    // "you_free" frees it (with a value in a network game the yeti's new owner); "dig" with a cell
    // digs it when it lies next to the yeti; "damage" holds it a moment in its hurt animation; "rcf"
    // ends a climb.
    void OnMessage(const String& message, const SimpleVariant& value) override;

    // ---- Freeing ----
    // Leaves the attackable registry, freed, free by chance (never on a "params/pvp" level), the
    // skin of its kind, uncaged.
    void Free();
    // A dwarf in play runs the release job on it within reach while it is registered and marked for
    // release.
    bool IsBeingFreed() const;
    // The creature's cage holds it (set by the cage; the cages come with the buildings).
    bool IsCaged() const { return m_caged; }
    // The crowding step of the frame: with an activity and a path, a yeti that another yeti
    // walking the same way blocks ahead idles kCrowdPause seconds and then resumes its activity
    // and movement state; true when it does.
    bool WaitBehindSameKind();
    void SetCaged(bool caged) { m_caged = caged; }

    // ---- Carrying (the job pass) ----
    bool IsFreeForCarry() const override;
    int32_t CarryCollectState() const override { return 0; }
    CellPos CarrierCell() const override { return CellPos{GetCell().x, GetCell().y}; }
    // The collect order: the queue is cleared and the yeti walks to the item and takes it up.
    void TakeCarryJob(DynamicEntity* item, const CellPos& cell) override;
    bool IsImpCarrier() const override { return false; }
    // The item is taken up: its resource becomes the cargo and the delivery order follows.
    void PickUp(DynamicEntity* item);
    // The carried resource's icon at the "cargo" slot, fitted to "resourcesize" and tinted with
    // the world's light at the yeti; nothing without cargo or without an icon.
    void DrawCargo(const SpineAnimationEntity::SlotGeom& geom) const;
    // Home to deliver, once per half "doagaintime".
    void OrderDelivery();
    // One unit of the cargo into the stock when it stands on a main warehouse's cell.
    bool TryDeliver();
    // A pet walking onto a portal step of its path goes through the portal there when it leads to
    // the next point; a step without such a portal ends the walk.
    void UsePortals();

    // ---- Digging ----
    // A random hidden block beside the open cells within 10 cells of the yeti (and 30 of the world's
    // centre, above the crystal when there is one); (0, 0) when none.
    vec2i FindDigTarget() const;

    // ---- Records ----
    // The own fields, then the creature's record.
    void SaveState(IByteStream& stream) override;
    // The same; this project's files written before the yeti had its record hold the creature's
    // record alone. A cargo that names no resource is read as none.
    bool LoadState(IByteStream& stream) override;
    // The network record: freed state, cargo, free flag (four bytes), roaming cell.
    bool ReadNetState(const uint8_t* data, size_t size) override;
    size_t WriteNetState(uint8_t* buffer, size_t size) const override;

    int32_t GetCargo() const { return m_cargo; }
    void SetCargo(int32_t resource) { m_cargo = resource; }
    bool IsFree() const { return m_isFree; }
    int32_t GetFreedState() const { return m_freedState; }
    bool IsPet() const { return m_freedState == 1 && !m_isFree; }
    const vec2i& GetRoamCell() const { return m_roamCell; }
    bool IsClimbing() const { return m_isClimbing; }
    float GetCargoTimer() const { return m_cargoTimer; }
    const String& GetFreeSkin() const { return m_freeSkin; }
    const String& GetPetSkin() const { return m_petSkin; }

private:
    void Wander();
    void WalkNear(const vec2i& cell);
    void UpdateCage();
    void ApplyOwnSkin();
    bool CrystalCell(vec2i& cell) const;

    int32_t m_cargo = -1;
    bool m_isFree = false;
    vec2i m_roamCell{0, 0};
    int32_t m_freedState = 0;
    bool m_isClimbing = false;
    bool m_hurtPending = false;
    String m_freeSkin;
    bool m_cagedSeen = false;
    float m_cargoTimer = 0.0f;
    String m_petSkin;
    bool m_caged = false;
    SafeRef<GameObject> m_collectItem;
};
