// A resource lying loose in the world (a dropped resource): what broken blocks, crashed entities
// and felled trees throw out, until a dwarf collects it or it vanishes.
// It flies with gravity, bounces and slides on the block grid in the object manager's fixed step,
// splashes into water, breaks, hatches, glows, and waits until the colony knows it and collects it.
#pragma once

#include "Source/Game/objects/Entity.h"
#include "Source/Game/world/TaskAttributes.h"
#include "core/BaseString.h"
#include "core/BlockPool.h"
#include "core/ReferenceCount.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class BBox;
class RecordIo;
class SoundInstance;
class Sprite;
class World;

class DynamicEntity : public Entity, public TaskAttributes
{
public:
    // The word between the entity's own fields and its Entity record.
    static constexpr int32_t kRecordMarker = 0x7FFFFFFF;
    static constexpr int32_t kDrawLayer = 79;
    // The effects of a glowing drop and of a drop of a shining resource, and their layer.
    static constexpr const char* kGlowEffect = "scroll_glow";
    static constexpr const char* kShineEffect = "res_glow_invent";
    static constexpr int32_t kEffectLayer = 97;
    // The picture drawn over a drop that only its owner may collect for now.
    static constexpr const char* kOwnerMarkerImage = "gfx/level_tiles/voduv_res/shine";
    // The marker fades out over this last second of the owner's time.
    static constexpr float kOwnerMarkerFade = 1.0f;
    // The physics: the downward speed limit, the bounce speed, water's share of the acceleration.
    static constexpr float kMaxVerticalSpeed = 500.0f;
    static constexpr float kBounceSpeed = 80.0f;
    static constexpr float kWaterFactor = 0.125f;
    static constexpr float kRestCheckSeconds = 2.0f;
    static constexpr float kFreshSeconds = 1.5f;
    // The network records, packed, little-endian.
    static constexpr size_t kNetStateSize = 91;
    static constexpr size_t kNetMotionSize = 27;

    // What a dropped entity needs of the folders above the world; each installs its part before
    // the program's entry runs. Without one: no grid contact, no creature hatched, no colony unit
    // near.
    struct Services
    {
        // The contact of the box with the blocks and collision objects around the cell: the
        // overlap per axis and the side of the hit (-1, 0, +1) per axis; false without a hit.
        bool (*collide)(const World& world, const vec2i& cell, const BBox& box, vec2f& overlap, vec2i& side) = nullptr;
        // Makes one creature of the kind at the point; false when it could not be made. intoFarm:
        // a creature made inside a farm run that has room becomes the run's animal.
        bool (*spawnCreature)(const String& kind, const vec2f& position, bool intoFarm) = nullptr;
        // A living unit of the colony's side within the cells (a squared cell distance) of the cell.
        bool (*colonyUnitNear)(const World& world, const vec2i& cell, int32_t squaredCells) = nullptr;
        // Any carrier imp exists.
        bool (*anyImp)() = nullptr;
        // The collector no longer heads for the drop (a dwarf whose activity is none, 31 or 22),
        // so the drop forgets it.
        bool (*collectorGaveUp)(GameObject* collector) = nullptr;
    };
    static Services& GetServices();
    // The water unit (a fifth of a cell) at the point holds water; and the one above it does not.
    static bool IsWaterAt(const World& world, const vec2f& point);
    static bool IsAtWaterSurface(const World& world, const vec2f& point);

    // The resource and recipe indices of the world's definitions (-1 none).
    explicit DynamicEntity(int32_t resource = -1, int32_t recipe = -1);
    ~DynamicEntity() override;

    // Marks the entity finished (and the glow list stale).
    void OnDestroy() override;
    // Each frame, unless the hold flag (the third flag) is set: the behaviours, the owner's time
    // with the fade of the owner marker, the lifetime (hatching at its end), the glow effect
    // (started at the entity or moved to it while the entity glows or its resource has "shine",
    // else stopped with a fade), the revalidation, the grid, solid-block and sea tests, the rest
    // checks of a landed entity (hatching, waking) and the water surface.
    void Update(float dt) override;
    // The physics step (the object manager's fixed step): gravity (an eighth in water), the speed
    // limit, the move, the grid contact with its sound, water making, breaking, bounce and
    // friction. Nothing while landed, flying or carried by a tornado.
    void FixedUpdate(float dt) override;
    // Width gives the size: the resource sprite's shape scaled so that its larger side is width.
    void SetSize(float width, float height) override;

    // Reads the resource's "spawn" and makes the owner marker once.
    void InitFromResource();
    // Throws the entity up at the speed, sideways at a random share of it.
    void Launch(float speed);
    // The lifetime in seconds (-1 unlimited), with a fade over the last fade seconds added to it.
    void SetLifeTime(float lifeTime, float fade);
    // In a network game another player's drop is refused while its owner-only time runs (or is -1).
    bool CanBePicked() const;
    // Sizes the entity to the box of its previous and current positions (top and bottom edges).
    bool SweepIntersects(const BBox& box) const;
    // The network records: state (91 bytes) and motion (27 bytes). Apply refuses a record of another
    // length or of an unknown resource index, and leaves the entity unchanged then.
    std::array<uint8_t, kNetStateSize> GetNetState() const;
    bool ApplyNetState(const uint8_t* bytes, size_t length);
    std::array<uint8_t, kNetMotionSize> GetNetMotion() const;
    bool ApplyNetMotion(const uint8_t* bytes, size_t length);
    // Moves there only when more than 30 units away or in another cell.
    void SyncPosition(const vec2f& point);

    int32_t GetResource() const { return m_resource; }
    int32_t GetRecipe() const { return m_recipe; }
    int32_t GetAmount() const { return m_amount; }
    void SetAmount(int32_t amount) { m_amount = amount; }
    const std::vector<int32_t>& GetContents() const { return m_contents; }
    void SetContents(std::vector<int32_t> contents) { m_contents = std::move(contents); }
    // A random speed from -80 to 80 on both axes (a throw out of a broken block).
    void SetRandomSpeed();
    const vec2f& GetVelocity() const { return m_velocity; }
    // Throws the entity with the velocity (world units per second).
    void SetVelocity(const vec2f& velocity) { m_velocity = velocity; }
    // Stops the entity where it is.
    void Stop() { m_velocity = vec2f(0.0f, 0.0f); }
    // Sends the entity to the point over the seconds (a resource flying to whoever collects it):
    // a straight flight at even speed, advanced by the frame update, during which the physics
    // rests; at once for no seconds.
    void FlyTo(const vec2f& target, float seconds);
    bool IsFlying() const { return m_flightSeconds > 0.0f; }
    // Where the drop lies, one value with the collect state (and saved with it): 0 free, 1 lying
    // on furniture (a table, an altar), 3 taken. Only a free drop is collected.
    int32_t GetRestState() const { return m_collectState; }
    void SetRestState(int32_t state) { m_collectState = state; }
    // The two table flags: the entity lies on a table, laid there from the stock. It lies still
    // there, out of the physics (landed, without gravity).
    bool IsOnTable() const { return m_tableFlags[0] != 0; }
    void SetTableFlags(bool on)
    {
        m_tableFlags = {static_cast<uint8_t>(on), static_cast<uint8_t>(on)};
        m_landed = on ? 1 : m_landed;
        m_gravity = on ? 0 : 1;
    }
    // The state value (76: lying in a pile).
    int32_t GetStateValue() const { return m_stateValue; }
    void SetStateValue(int32_t value) { m_stateValue = value; }
    // The look index the entity was dropped with; -1 the plain look.
    int32_t GetVariant() const { return m_variant; }
    void SetVariant(int32_t variant) { m_variant = variant; }
    // Dropped by a tree block.
    bool IsFallenFromTree() const { return m_fallenFromTree != 0; }
    void SetFallenFromTree(bool fallen) { m_fallenFromTree = fallen ? 1 : 0; }
    // The landed mark: settled after its throw.
    bool IsLanded() const { return m_landed != 0; }
    void SetLanded(bool landed) { m_landed = landed ? 1 : 0; }
    // The second rest flag: a landed entity wakes when a cell next to it changes.
    bool WakesOnChange() const { return m_wakeOnChange != 0; }
    void SetWakesOnChange(bool wakes) { m_wakeOnChange = wakes ? 1 : 0; }
    // The marker flag of a dropped entity that should catch the player's eye (a recipe scroll).
    bool IsMarked() const { return m_marked; }
    void SetMarked(bool marked) { m_marked = marked; }
    // The colony knows about the drop; only ready drops are collected.
    bool IsReady() const { return m_ready != 0; }
    void SetReady(bool ready) { m_ready = ready ? 1 : 0; }
    // The player who made the drop in a network game, and the seconds during which only that
    // player may collect it (-1 for ever).
    int32_t GetOwner() const { return m_owner; }
    void SetOwner(int32_t player) { m_owner = player; }
    float GetOwnerOnlyTime() const { return m_ownerOnlyTime; }
    void SetOwnerOnlyTime(float seconds) { m_ownerOnlyTime = seconds; }
    // Whether this machine shows the drop as guarded: a network game, another player's drop, and
    // the owner's time above 0.
    bool IsGuardedForOthers() const;
    // The marker sprite, made on the first need; null before.
    Sprite* GetOwnerMarker() const { return m_ownerMarker.Get(); }
    // The index of the running glow effect; -1 none.
    int32_t GetGlowEffect() const { return m_glowEffect; }
    // Drawn turned along its velocity.
    void SetRotateWithVelocity(bool on) { m_rotateWithVelocity = on ? 1 : 0; }
    void SetSpin(float degrees) { m_spin = degrees; }
    float GetLifeTime() const { return m_lifeTime; }
    void SetLifeTime(float lifeTime) { m_lifeTime = lifeTime; }
    float GetFadeTime() const { return m_fadeTime; }
    // The physics switches and values.
    bool HasGravity() const { return m_gravity != 0; }
    void SetGravity(bool on) { m_gravity = on ? 1 : 0; }
    bool Bounces() const { return m_bounce != 0; }
    void SetBounce(bool on) { m_bounce = on ? 1 : 0; }
    const vec2f& GetAcceleration() const { return m_acceleration; }
    void SetAcceleration(const vec2f& acceleration) { m_acceleration = acceleration; }
    float GetFriction() const { return m_friction; }
    void SetFriction(float friction) { m_friction = friction; }
    float GetFallDistance() const { return m_fallDistance; }
    // 1 while the drop may be handed out; 0 inactive (inside a block, at sea, hatched).
    bool IsActive() const { return m_active != 0; }
    void SetActive(bool active) { m_active = active ? 1 : 0; }
    // 0 lying free, 1 on furniture, 3 taken or fading out, 5 and 6 cargo packs.
    int32_t GetCollectState() const { return m_collectState; }
    void SetCollectState(int32_t state) { m_collectState = state; }
    bool IsHatchEnabled() const { return m_hatchEnabled != 0; }
    void SetHatchEnabled(bool on) { m_hatchEnabled = on ? 1 : 0; }
    bool HasSpawn() const { return m_hasSpawn != 0; }
    // Counts down from 1.5 s after creation.
    float GetFreshTime() const { return m_fresh; }
    // Set by the assignment pass for a drop beyond its first candidates.
    void SetOverflowMark(bool on) { m_overflow = on ? 1 : 0; }
    bool HasOverflowMark() const { return m_overflow != 0; }
    // Suppresses the next landing sound.
    void SetSilentLanding(bool on) { m_silentLanding = on ? 1 : 0; }
    // The alpha of the lifetime's fade: 1 until the last fade seconds, then down to 0.
    float GetFadeAlpha() const;

    // Appends the entity to its world's dropped entities (nothing without a world).
    void JoinWorldDrops();
    // Carried by a tornado: the tornado moves it and its physics rests until it is let go.
    // Not saved: the tornado's record names what it carries.
    bool IsCaptured() const { return m_captured; }
    void SetCaptured(bool captured) { m_captured = captured; }
    // A hidden entity is not drawn (a missile that hit); shown at first.
    bool IsHidden() const { return m_hidden != 0; }
    void SetHidden(bool hidden) { m_hidden = hidden ? 1 : 0; }

    // A glowing resource lights the world around it.
    bool IsGlowing() const { return m_glow != 0; }
    void SetGlow(bool glow);
    // Counts every making, destroying and glow change of a dropped entity, so that the world's
    // list of glowing entities knows when to gather them again.
    static uint32_t GetGlowGeneration() { return s_glowGeneration; }
    static void MarkGlowsChanged() { ++s_glowGeneration; }

    // The collector that will take the drop (null: unclaimed); cleared when the collector goes.
    GameObject* GetClaimant() const { return m_claimant.Get(); }
    void SetClaimant(GameObject* collector) { m_claimant.Set(collector); }
    // The collectors that found the drop claimed and wait for it (each once; gone ones are left
    // out).
    void AddWaiting(GameObject* collector);
    std::vector<GameObject*> GetWaiting() const;
    // The seconds during which the colony's collectors leave a fresh product alone.
    float GetCollectGuard() const { return m_collectGuard; }
    void SetCollectGuard(float seconds) { m_collectGuard = seconds; }

    // The dwarves that must not collect the drop (the list the colony's assignment consults): a
    // collector whose path search found no way to it joins, each once. Kept by object id, never by
    // pointer, so that a dwarf that goes leaves nothing that points at it.
    void AddUnreachableFor(int32_t collectorId);
    bool IsUnreachableFor(int32_t collectorId) const;
    void ClearUnreachable() { scratch.clear(); }
    // Set once a collector failed to reach the drop (a byte of the record).
    bool IsCollectBlocked() const { return m_collectBlocked != 0; }
    void SetCollectBlocked(bool on) { m_collectBlocked = on ? 1 : 0; }
    // The wait timer on the world clock, restarted when no dwarf of the colony could reach the
    // drop: while it runs no dwarf is sent for it. It counts as stopped once it shows more than
    // kUnreachableWait seconds, and is stopped at first and after a load (it is not saved).
    static constexpr float kUnreachableWait = 20.0f;
    void RestartWaitTimer();
    bool IsWaitTimerRunning() const;
    // The carrier creatures' view of the same timer: it runs from its restart until a carrier's
    // offer stops it, whatever it shows; the seconds since its restart.
    bool IsWaitTimerStarted() const { return m_waitRunning != 0; }
    float GetWaitTimerSeconds() const;
    void StopWaitTimer() { m_waitRunning = 0; }

    // Whether one of its animations still plays: its flight, or one its starter marks (a throw).
    bool IsAnyAnimationPlaying() const { return m_animationPlaying != 0 || IsFlying(); }
    void SetAnimationPlaying(bool playing) { m_animationPlaying = playing ? 1 : 0; }

    // Draws the entity now, moved by (dx, dy), in the current drawing colour: a glowing entity's
    // glow effect first; the owner marker of a guarded drop (its larger side + 10, blue where this
    // machine has the authority, red elsewhere); its resource's icon centred on its position,
    // turned by the angle of its velocity (when it turns with it) plus its spin, scaled to the
    // larger side of its size but never below the icon's own (a resource that gives light shows
    // its second picture, untinted); the most frequent resource of its contents as a small icon
    // beside it; last the glow effect of a drop that no longer glows. Nothing when it is not
    // present, has no resource definition, or lies in a solid front block (one that is neither
    // "through" nor a door).
    void Draw(float dx, float dy);

    // The record: resource and recipe name hashes, motion, collect and drawing state, life time,
    // amount, the contents' name hashes, the marker and the Entity record.
    void SaveState(IByteStream& stream) override;
    // Reads the record in the form of the file's version; names that no definition has leave the
    // resource or recipe unchanged, contents of unknown names are left out. False at the first
    // failed read.
    bool LoadState(IByteStream& stream) override;

private:
    static inline uint32_t s_glowGeneration = 0;

    void UpdateOwnerMarker(float dt);
    void UpdateGlowEffect();
    void StopGlowEffect();
    // The marker sprite, made once; null when its picture cannot be had.
    Sprite* OwnerMarker();

    // The fields between the two hashes and the contents, the same way in and out.
    void MoveFields(RecordIo& io);
    // Comes to rest where it is.
    void Rest();
    // Stops being present (the world then drops it) and leaves the collectable drops.
    void Vanish();
    // The end of the lifetime: hatching of an egg, then gone.
    void EndOfLife();
    // Breaking after a long fall: the resource's yields as new drops or water.
    void Break();
    void Hatch(const String& kind, bool intoFarm);
    void PlayLandingSound();
    void UpdateWaterSurface();
    void UpdateRevalidation(float dt);
    void UpdateLanded(float dt);
    // The front block of the cell is solid for a drop (neither "through" nor a door).
    bool InSolidBlock() const;
    const World* WorldOrCurrent() const;

    int32_t m_resource = -1;
    int32_t m_recipe = -1;
    uint8_t m_landed = 0;
    bool m_captured = false;
    uint8_t m_wakeOnChange = 1;
    vec2f m_velocity;
    float m_friction = 2000.0f;
    uint8_t m_active = 1;
    uint8_t m_collectBlocked = 0;
    int32_t m_collectState = 0;
    uint8_t m_glow = 0;
    uint8_t m_gravity = 1;
    uint8_t m_bounce = 1;
    float m_spin = 0.0f;
    uint8_t m_rotateWithVelocity = 0;
    vec2f m_acceleration{0.0f, 400.0f};
    uint8_t m_ready = 0;
    uint8_t m_hatchEnabled = 0;
    int32_t m_amount = 1;
    float m_lifeTime = -1.0f;
    float m_fadeTime = 0.0f;
    int32_t m_loadMarker = -1;
    std::vector<int32_t> m_contents;
    uint8_t m_animationPlaying = 0;
    int32_t m_variant = -1;
    uint8_t m_fallenFromTree = 0;
    std::array<uint8_t, 2> m_tableFlags{};
    int32_t m_stateValue = 0;
    bool m_marked = false;
    int32_t m_owner = -1;
    float m_ownerOnlyTime = 0.0f;
    Ref<Sprite> m_ownerMarker;
    uint8_t m_markerFailed = 0;
    uint8_t m_markerFading = 0;
    int32_t m_glowEffect = -1;
    // The angle of the velocity while it turns with it, kept while the entity stands still.
    float m_velocityAngle = 0.0f;
    float m_fallDistance = 0.0f;
    // The position before the last physics step (for sweeps).
    vec2f m_previous;
    uint8_t m_hasPrevious = 0;
    float m_revalidTimer = 0.0f;
    int32_t m_splashEffect = -1;
    int32_t m_imageIndex = 0;
    Ref<SoundInstance> m_impactSound;
    uint8_t m_splashSound = 1;
    float m_restCheck = kRestCheckSeconds;
    float m_fresh = kFreshSeconds;
    uint8_t m_silentLanding = 0;
    uint8_t m_hasSpawn = 0;
    uint8_t m_overflow = 0;
    uint8_t m_netByte = 1;
    uint8_t m_hidden = 0;
    SafeRef<GameObject> m_claimant;
    // A collector waiting for the item, held safely; its block is kept for the next one (a refused
    // claim comes every few frames).
    struct WaitingRef
    {
        static void* operator new(size_t size) { return BlockPool<WaitingRef>::Take(size); }
        static void operator delete(void* block, size_t size) { BlockPool<WaitingRef>::Give(block, size); }
        explicit WaitingRef(GameObject* collector) : target(collector) {}
        SafeRef<GameObject> target;
    };
    std::vector<std::unique_ptr<WaitingRef>> m_waiting;
    float m_collectGuard = 0.0f;
    // The wait timer: its start on the world clock, and whether it was started.
    float m_waitStart = 0.0f;
    uint8_t m_waitRunning = 0;
    // The flight of FlyTo: where it started and ends, its length and the time flown.
    vec2f m_flightFrom;
    vec2f m_flightTo;
    float m_flightSeconds = 0.0f;
    float m_flightTime = 0.0f;
    // Advances the flight by dt; the entity stands at the end once the time is up.
    void UpdateFlight(float dt);
};
