// The colony's main warehouse: an attackable building whose skeleton plays its states, through
// whose portal every new dwarf arrives, which shows its damage with skins, fire and smoke, and
// whose fall ends a networked game. One running instance is the main warehouse; the dwarf spawner
// asks it for each new dwarf.
// A biome search runs while the confirmed biome portal stays open or on a biome level; each hit of
// a hosted game's wave monster counts as a loss of its wave (WaveLossHook).
// Not built: the health hint a second-layer client shows over it (the HUD's in-game hint has no
// hook below the HUD) and the lowering of the job system's count of dwarves on their way at each
// arrival.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/combat/BattleEntity.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/HashString.h"
#include "core/Vec2.h"

#include <cstdint>
#include <string>
#include <vector>

class Worker;

class MainWarehouseEntity : public BattleEntity, public StateEntity, public AnimationContainer
{
public:
    // What the warehouse asks of the dwarves: the dwarves install it; without it an arrival makes
    // the dwarf through the job system and does nothing more with it.
    class IArrivals
    {
    public:
        // A new dwarf of the kind at the cell; null when none can be made.
        virtual Worker* MakeDwarf(const std::string& kind, const CellPos& cell) = 0;
        // The first dwarf that waits for its revival (life state 4) lives on in the new one: the
        // soul keeper hears "alive", the new dwarf takes its identity and a stone dagger, and the
        // old one leaves the list. True when one was revived.
        virtual bool Revive(Worker& dwarf) = 0;
        // The new dwarf refreshes its equipment, goes idle, fades in over the seconds and stands
        // at the point (null: where it was made, at the warehouse's cell).
        virtual void Present(Worker& dwarf, const vec2f* point, float seconds) = 0;

    protected:
        ~IArrivals() = default;
    };
    // What the warehouse tells the folders above it: the running game installs it; without it the
    // notices are dropped.
    class INotices
    {
    public:
        // The event log's "new" entry for the dwarf, and the game's notice.
        virtual void PostNewDwarf(Worker& dwarf) = 0;
        // The event log's "warehouse_healt" entry with the text ("75%") at the world's start point.
        virtual void PostHealth(const std::string& text) = 0;
        // The HUD shows the stock's new biome portal.
        virtual void ShowCharacterPanel() = 0;
        // The multiplayer tutorial after an arrival on a biome level with more than 4 dwarves.
        virtual void ShowMultiplayerTutorial() = 0;

    protected:
        ~INotices() = default;
    };

    // The states.
    static const HashString kNone;
    static const HashString kIdle;
    static const HashString kBiomeSearchBegin;
    static const HashString kCut;
    static const HashString kDie;
    static const HashString kDead;
    static const HashString kArrival;
    static const HashString kPortaling;
    static const HashString kPortalingBiome;
    // The health of a template without "healt".
    static constexpr float kDefaultHealth = 50.0f;
    // Damage taken in one day beyond which hits count a fifth.
    static constexpr float kDailyDamageLimit = 100.0f;
    static constexpr float kLateHitFactor = 0.2f;
    // The fade of the building's first appearance and of a new dwarf.
    static constexpr float kArrivalFade = 0.5f;
    static constexpr float kDwarfFade = 2.0f;

    MainWarehouseEntity();
    ~MainWarehouseEntity() override;
    MainWarehouseEntity(const MainWarehouseEntity&) = delete;
    MainWarehouseEntity& operator=(const MainWarehouseEntity&) = delete;

    // The main warehouse, or null before one has updated.
    static MainWarehouseEntity* GetMain() { return s_main; }
    static void SetArrivals(IArrivals* arrivals) { s_arrivals = arrivals; }
    static IArrivals* GetArrivals() { return s_arrivals; }
    static void SetNotices(INotices* notices) { s_notices = notices; }
    static INotices* GetNotices() { return s_notices; }

    // Health and maximum health from the template's "healt" (50 without it); the states of the
    // template.
    void SetItem(Item* item) override;

    // Asks for a new dwarf of the kind: false while an arrival is pending, or while a dwarf comes
    // through the portal. Otherwise the portal opens ("portaling", or "portaling_biome" during a
    // biome search), or a warehouse that has not appeared yet arrives (it fades in, "arrival");
    // the kind waits for the portal's "event_spawn" and the answer is true.
    bool RequestArrival(const std::string& kind);
    // An arrival is pending: the warehouse is busy until the dwarf has come out.
    bool IsBusy() const { return m_arrivalPending; }
    bool HasArrived() const { return m_arrived; }
    const std::string& GetPendingKind() const { return m_pendingKind; }
    // Only while an arrival is pending: the dwarf of the pending kind comes out at the portal,
    // reviving the first dwarf that waits for it, and the colony hears of it.
    void SpawnArrival();
    // The bone "portal" plus the position, half a cell lower; the position without a skeleton.
    vec2f GetPortalPoint() const;
    // Whether the portal point comes from the skeleton's bone.
    bool HasPortalBone() const { return GetSkeleton() != nullptr; }
    // A biome search runs: a confirmed biome portal is open, or the level is a biome level.
    static bool IsBiomeSearchActive();
    // Set when the warehouse became a biome portal; the expedition tutorial waits for it.
    bool IsBiomePortalActivated() const { return m_biomePortal; }
    void SetBiomePortalActivated(bool on) { m_biomePortal = on; }
    bool HasBiomeFlag() const { return m_biomeFlag; }
    int32_t GetDamageStage() const { return m_damageStage; }
    float GetDamageToday() const { return m_damageToday; }
    const std::vector<int32_t>& GetEffects() const { return m_effects; }

    // Claims the main warehouse when there is none, then the building's frame: its fade, health,
    // states, the portal's events and the explosions of its fall. The states, the portal and the
    // fall are the skeleton's: a building without one keeps its state and lets no dwarf out.
    void Update(float dt) override;
    // The world remembers the warehouse; a copy of another machine has arrived; the damage skin
    // and the health report start from the current health.
    void OnFirstUpdate(float dt) override;
    // The biome portal once for the stock, the biome skin, and the damage report on a client of
    // the second network layer.
    void OnSecondTick(float elapsed) override;
    // The warehouse's own type code.
    int32_t GetType() const override { return 0x1037; }
    // Nothing while its health is used up. A hit turns "idle" into "cut"; after 100 damage in a
    // day hits count a fifth. Then the building's own damage.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    // The building falls ("die") and ends a networked game; a dying or dead warehouse ignores it.
    // Never lets the world remove it.
    bool OnCrash() override;
    // A block destruction at the warehouse is its fall: never removed.
    bool CanBeCrashed() override { return OnCrash(); }
    // "arrived": the value (a bool, the current one by default) becomes the arrived flag.
    void OnMessage(const String& message, const SimpleVariant& value) override;

    // The skin and effects of the damage stage ceil(health * 4 / max) + 1, when it changed; with
    // all, the effects of every later stage too. Nothing with a maximum health of 0.
    void UpdateDamageSkin(bool all);
    // Posts a health notice when the health crossed 75 %, 50 % or a 5 % step below 25 % since the
    // last report. Nothing with a maximum health of 0.
    void ReportHealth();
    // The fire, smoke and sparks of a damage stage (2 to 4) at its bones.
    void AddDamageEffects(int32_t stage);

    // Draws in the colour of its fade.
    bool Draw(const vec2f& offset) override;
    // The building, then its damage effects.
    void DrawImage(float dx, float dy, int32_t index) override;
    // The entity's position; the fade's tweens move nothing.
    void SetPosition(const vec2f& position) override { ItemEntity::SetPosition(position); }
    using ItemEntity::SetPosition;

    // Arrived, the biome flag, arrival pending (a byte each), the state record, then the attackable
    // building's record.
    void SaveState(IByteStream& stream) override;
    // Reads the forms of older files (see the record's gates in the source); the state becomes
    // "idle" and no arrival is pending afterwards.
    bool LoadState(IByteStream& stream) override;

protected:
    // "die" turns the camera to the warehouse.
    void OnStateChanged(const HashString& name) override;
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override;
    bool IsStateOwnerAwaitingServer() const override;
    uint64_t GetStateOwnerNetworkId() const override;
    // While this machine's arrival is pending in its portal state ("arrival", "portaling",
    // "portaling_biome"), a peer's state other than the fall ("die", "dead") is held back: the
    // last one held is entered when the portal's animation ends after the dwarf came out, by a
    // copy that awaits the server (one that decides its own state goes on by its table). A copy
    // that held none goes on by its table after its own arrival's portal, without telling the
    // peers.
    bool AcceptsReceivedState(const HashString& name) override;
    void OnStateAnimationDone(const HashString& name) override;

private:
    bool IsDying() const { return IsState(kDie) || IsState(kDead); }
    // "arrival", "portaling" or "portaling_biome": a dwarf comes through the portal.
    static bool IsPortalState(const HashString& name);
    void OnDayHasCome() { m_damageToday = 0.0f; }
    // The named bone's position plus the entity's, half a cell lower with lower.
    vec2f BonePoint(const char* bone, bool lower) const;
    void ApplySkin(const std::string& name);
    void UpdateDeathEffects();

    bool m_arrived = false;
    bool m_biomeFlag = false;
    bool m_arrivalPending = false;
    bool m_skinApplied = false;
    bool m_biomePortal = false;
    int32_t m_damageStage = 0;
    std::string m_pendingKind;
    // A peer's state held back during this machine's arrival.
    HashString m_heldState;
    // The portal state shown was entered here for this machine's own arrival, not taken from a
    // peer.
    bool m_ownPortal = false;
    float m_damageToday = 0.0f;
    float m_lastReported = 0.0f;
    std::vector<int32_t> m_effects;
    static inline MainWarehouseEntity* s_main = nullptr;
    static inline IArrivals* s_arrivals = nullptr;
    static inline INotices* s_notices = nullptr;
};
