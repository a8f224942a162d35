// The dwarf: a creature of the combat layer with the dwarf's own state (its job and assignment,
// what it carries, its eight equipment slots, its needs, appearance, timers and effect handles),
// built by the job system from the definition "worker" or "worker_female".
// Lifecycle and fields are in Worker.cpp, the definition in WorkerParams.cpp, the equipment
// queries in WorkerEquipment.cpp, the skills in WorkerSkills.cpp, the start hook in WorkerNet.cpp,
// the frame in WorkerUpdate.cpp, job taking and dispatch in WorkerTasks.cpp, the job filter in
// WorkerAcceptance.cpp and the job start and building in WorkerJobStart.cpp.
// The key commands' sleep and train orders are also recorded (GetOrders).
// Its pieces: the constants and small records in WorkerTypes.h (a base, so each reads as
// Worker::kName), the queries of outside callers in IDwarf.h, the record's fields in
// WorkerRecord.h with their one-line queries in WorkerRecordAccess.h (a base too), each topic's
// private state in its Worker<Topic>State.h (the frame's own in WorkerFrameState.h, the body its
// definition made in WorkerBodyState.h), the notes on the jobs it leaves alone in
// WorkerJobNotes.h, and the topic objects, which reach the dwarf through WorkerLinks. Files that only name the dwarf's constants or ask its queries include
// WorkerTypes.h or IDwarf.h instead of this header.
// The routines that reach the world, the colony, paths, effects and sounds say what they do
// beside their definitions in the Worker<Topic>.cpp files; the decisions and queries on what the
// dwarf knows of itself are in its topic objects (WorkerCare.h, WorkerFight.h, WorkerNeeds.h,
// WorkerCarry.h, WorkerMovement.h, WorkerLook.h and WorkerPastimes.h); the steering under direct
// control and the ledge moves are WorkerSteering.h's.
#pragma once

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/ai/ITaskWorker.h"
#include "Source/Game/ai/IWorkerPathHooks.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/ai/Wish.h"
#include "Source/Game/buildings/HouseItem.h"
#include "Source/Game/buildings/Rails.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/IAuraHolder.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/combat/ISkillContainer.h"
#include "Source/Game/combat/ParachuteImpl.h"
#include "Source/Game/dwarves/ExPair.h"
#include "Source/Game/dwarves/IDwarf.h"
#include "Source/Game/dwarves/IDwarfControlable.h"
#include "Source/Game/dwarves/IHealable.h"
#include "Source/Game/dwarves/IPointAndclick.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/WishEntity.h"
#include "Source/Game/dwarves/WorkerBodyState.h"
#include "Source/Game/dwarves/WorkerCare.h"
#include "Source/Game/dwarves/WorkerCarry.h"
#include "Source/Game/dwarves/WorkerCreatureJobs.h"
#include "Source/Game/dwarves/WorkerFight.h"
#include "Source/Game/dwarves/WorkerFrameState.h"
#include "Source/Game/dwarves/WorkerJobNotes.h"
#include "Source/Game/dwarves/WorkerLook.h"
#include "Source/Game/dwarves/WorkerMovement.h"
#include "Source/Game/dwarves/WorkerNeeds.h"
#include "Source/Game/dwarves/WorkerPastimes.h"
#include "Source/Game/dwarves/WorkerRecordAccess.h"
#include "Source/Game/dwarves/WorkerSteering.h"
#include "Source/Game/dwarves/WorkerTypes.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/IDrinkable.h"
#include "Source/Game/objects/IWakable.h"
#include "Source/Game/render/DLight.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Color3i.h"
#include "core/IContainer.h"
#include "core/ReferenceCount.h"
#include "core/SafeRef.h"
#include "core/TimerDelegateContainer.h"
#include "core/XmlParam.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BlockWaterPond;
class MPortal;
class PathMaker;
class DynamicEntity;
class SimpleVariant;
class SpineAnimationEntity;
class TiXmlElement;
class VoduvResource;
class World;
class WorkerLinks;
namespace Skel
{
class Skin;
}

class Worker : public Battle,
               public WorkerRecordAccess,
               public IDwarf,
               public IAuraHolder,
               public TimerDelegateContainer,
               public DLight,
               public IPointAndclick,
               public IDrinkable,
               public IDwarfControlable,
               public IWakable,
               public IHealable,
               public ISkillContainer,
               public ITaskWorker,
               public IWorkerPathHooks
{
public:
    explicit Worker(const String& definitionName = String("worker"), World* world = nullptr);
    ~Worker() override;
    void Instantiate() override;
    AI& Creature() override { return *this; }
    const AI& Creature() const override { return *this; }
    Worker& Self() override { return *this; }
    const Worker& Self() const override { return *this; }

    // ---- The definition ----
    TiXmlElement* LoadParams() override;
    void LoadAppearanceGroups(const TiXmlElement* definition);
    static void CollectWishList(const std::string& prefix, std::vector<Ref<Wish>>& list);
    static int32_t DwarfAnimationSlot(const std::string& name);
    static const std::vector<std::pair<std::string, int32_t>>& GetDwarfAnimationTable();
    // The shared equipment-animation tables ("ani_tools", "ani_cloths", "ani_helmet",
    // "ani_boots", "ani_items"): per table, the slot values in order; and the slots that boots
    // hide. Filled by the first dwarf whose definition has them.
    static const std::vector<std::string>& GetEquipmentAnimationSlots(size_t table);
    static const std::vector<std::string>& GetBootsHideSlots();
    static void ResetSharedTables();

    // ---- Values of the definition ----
    const std::vector<AttachSlot>& GetAttachSlots() const { return m_body.attachSlots; }
    std::vector<AttachSlot>& GetAttachSlots() { return m_body.attachSlots; }
    void LoadAttachSpines(const TiXmlElement* definition);
    float GetBaseArmor() const { return m_body.baseArmor; }
    float GetBaseMaxHealth() const { return m_body.baseMaxHealth; }
    const std::string& GetMonkSkin(int32_t kind) const;
    float GetMonkArmor(int32_t kind) const;
    const std::vector<CustomSkin>& GetCustomSkins() const { return m_body.customSkins; }
    const std::string& GetParam(const std::string& name) const;
    Wish* GetNeedWish(const std::string& name) const override;
    const std::string& GetHealthBarImage() const { return m_body.healthBarImage; }
    // The colour of the multiplayer colour slots, and the glow colours (red, green, blue, alpha).
    const Color3i& GetPlayerColour() const { return m_body.playerColour; }
    // The dwarf's skeletons, made for its animations, in the order they were made.
    const std::vector<Ref<SpineAnimationEntity>>& GetSkeletons() const { return m_body.skeletons; }

    // ---- Player colours ----
    static Color3i PlayerColour(int32_t player);

    // ---- Speed and ammunition ----
    float GetSpeedFactor() const override;
    bool ToggleAmmunition(int32_t resource);
    static std::vector<int32_t> GetAmmunitionGroup(int32_t weapon);

    // ---- The network ----
    void Start() override;

    // ---- Small queries ----
    bool HasArrived() const override;
    bool CanBeInterrupted() const;
    bool IsRidingOrClimbing() const;
    void SetClickTarget(const CellPos& cell) override;
    // The point light that follows the dwarf.
    vec2f GetPosition(int32_t cellSize) const override;
    vec2i GetCell(int32_t cellSize) const override;
    using Battle::GetCell;
    using Battle::GetPosition;

    // ---- Orders of the key commands (recorded) ----
    // The key command's sleep order: recorded, then the bed search of GoSleep().
    void GoSleep(bool force) override;
    // The key command's and the action menu's train order: recorded, then the training start
    // with a hint over the dwarf (GoTrain(true, false)); target unused.
    void GoTrain(bool force, GameObject* target) override;
    // The orders given so far, as "bed", "train!" (forced) and so on.
    const std::vector<std::string>& GetOrders() const { return m_orders; }

    bool IsAlive() const override { return m_alive && GetState() != kStateDead; }
    void SetAlive(bool alive) { m_alive = alive; }

    bool IsInvulnerable() const;
    void DebugDraw();
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    bool NeedsHealing() const override { return IsAlive() && m_health < 0.8f * m_maxHealth; }
    void Heal(float amount, float duration, const String& effect) override;
    void ChangeHealth(float delta) override;
    // The heals received, in order.
    const std::vector<HealRecord>& GetHeals() const { return m_heals; }
    float GetHealth() const override { return m_health; }
    float GetMaxHealth() const override { return m_maxHealth; }
    void SetHealth(float health, float maximum);
    // The state message carries the dwarf's own health, so a copy's health bar and death follow
    // its owner's.
    float GetStateHealth() const override { return m_health; }
    float GetStateMaxHealth() const override { return m_maxHealth; }
    void SetStateHealth(float health, float maximum) override { SetHealth(health, maximum); }
    bool TakeDamage(float amount);

    // ---- Equipment: eight slots, each with its item and the slot's extra (resource indices) ----
    int32_t GetSlotItem(int32_t slot) const;
    int32_t GetSlotDefault(int32_t slot) const;
    // Sets the slot's item as it stands (no stock moves) and refreshes the equipment flags.
    void SetSlotItem(int32_t slot, int32_t resource);
    void SetSlotDefault(int32_t slot, int32_t resource);
    bool Equip(int32_t resource, int32_t slot);
    int32_t GetCarryCapacity() const;
    void RefreshEquipmentFlags();
    bool HasParachute() const { return m_equipmentFlags[0] != 0; }
    bool HasAutoladders() const { return m_equipmentFlags[1] != 0; }
    bool HasJetpack() const override { return m_equipmentFlags[2] != 0; }
    // The parachute that carries the dwarf down the last cells of a long fall. A member, not
    // a base: its operations share names with the creature's own (its state, its update).
    ParachuteImpl& GetParachute() { return m_parachute; }
    void SetEquipped(size_t slot, int32_t resource);

    // The sleep-wanted flag: a sleep order that waits until the dwarf stops riding.
    bool NeedsSleep() const override { return m_record.shelterFlags[3] != 0; }
    bool IsControlled() const { return m_controlled; }
    // Direct control: the dwarf is steered from outside (the movement base's flag) until let go.
    void SetControlled(bool controlled);
    // -1 left or +1 right.
    int32_t GetFacing() const { return m_frame.facingSide; }
    void SetFacing(int32_t facing) { m_frame.facingSide = facing; }
    // The steering of a controlled dwarf: -1, 0 or +1 each.
    int32_t controlHorizontal = 0;
    int32_t controlVertical = 0;

    // The aura of a timed affecter: one more record of the effects that follow the dwarf.
    bool HasAuras() const override { return !m_record.timedEffects.empty(); }
    void AddAura(int32_t effectIndex, float remaining) override;
    bool IsMoving() const { return m_frame.moving; }
    void SetMoving(bool moving) { m_frame.moving = moving; }
    // The angle (degrees) the dwarf's skeleton is drawn at.
    float GetDrawAngle() const { return m_frame.drawAngle; }

    void Dance();
    float GetReactionTimer() const;

    // ---- What the job system asks while it weighs jobs ----
    int32_t TaskDistance(const CellPos& cell) const override;
    bool HoldsResource(int32_t resource) const override;
    // The dwarf's ways to the storages (RefreshStoragePaths fills them).
    const std::vector<Ref<PathContainer>>& GetStoragePaths() const override { return m_record.storagePaths; }
    // The job system asks for the ways: RefreshStoragePaths.
    void RequestStoragePaths() override { RefreshStoragePaths(); }
    // The refreshes made so far.
    int32_t GetStoragePathRequests() const { return m_frame.storagePathRequests; }

    // ---- The frame (WorkerUpdate.cpp) ----
    void SetExtraSkeleton(SpineAnimationEntity* skeleton);
    void Update(float dt) override;
    bool IsOutOfPlay() const override;
    bool IsSteered() const { return IsPlayerControlled(); }
    void SetSoulState(int32_t state, float countdown);
    // The swimming skill value (no efficiency).
    float SwimmingSkill() const { return GetSkillValue(Prop_swimmer); }
    void UpdateSleepPose();
    void StopSnoring();
    void UpdatePausedPose();
    void UpdateMovedSteps();
    void UpdateGettingAway();
    void UpdateHairIdle();
    void UpdateGrip(float dt);
    void UpdateAnimalBag(float dt);
    void UpdateCarriedHold();
    void UpdateFallFlags();
    // Sets the three fall flags: falling, fell off a climb up, fell off a rock climb.
    void SetFallFlags(bool falling, bool offClimb, bool offRock);
    void UpdateBubbles();
    bool UpdateSettling();
    void UpdateTraffic();
    void UpdateRangedApproach();
    void UpdateShieldMarkers();
    void UpdateWorkMarkers();
    bool IsApproachingForShot() const { return m_fight.approaching != 0; }
    void SetApproachingForShot(bool on) { m_fight.approaching = on ? 1 : 0; }
    float GetGripTime() const { return m_frame.gripTime; }
    void UpdateCabinAndEscape();
    void UpdateTornadoEscape();
    bool HasRunningPathSearch() const;

    // ---- Taking and leaving jobs (WorkerTasks.cpp) ----
    bool TakeTask(const AIManager::Candidate& candidate);
    bool TakeBuildTaskForCarried();
    void AbortTask() override;
    void TakeTableTask(int32_t resource);
    void StopWorkSound();
    void StartPastime(int32_t kind);
    bool StepOutOfCell();
    // The overrides that carry the dwarf's side effects of a change.
    void SetState(int32_t code) override;
    void SetActivity(int32_t code) override;
    void SetCell(int32_t x, int32_t y) override;
    int32_t DispatchActivity(float dt);
    bool IsPathArrived() const;
    bool HasSolidCellFlag() const { return m_frame.solidCell; }

    // ---- Job acceptance (WorkerAcceptance.cpp) ----
    bool AcceptsJob(CharTask* job);
    bool CanReachJobCell(CharTask* job);
    void GiveUpTakenJob(CharTask* job, int32_t negatedCost);
    void ReleaseTask();
    // The notes on the jobs the dwarf leaves alone for a while (WorkerJobNotes.h).
    void AvoidJob(CharTask* job, float seconds);
    bool IsJobAvoided(const CharTask* job);
    bool IsDivingHelmetAvailable() const;
    bool HasDivingHelmetAccess() const;

    // ---- Job start, building and walk orders (WorkerJobStart.cpp) ----
    void UpdateJobStart();
    void DoBuildTask(float dt);
    bool StartActivity();
    void WalkTo(const CellPos& cell, IContainer* callback);
    void OnClickWalkArrived();
    void DoCatchTask(float dt);
    static void SetCatchHook(CatchHook hook) { s_catchHook = hook; }
    // ---- Needs orders (WorkerJobStart.cpp) ----
    // Each is refused (false) while the dwarf is steered from outside, and while its own order
    // cool-down runs unless forced.
    bool IsEating() const override { return GetActivity() == kActivityEatItem; }
    bool IsSleeping() const override { return GetActivity() == kActivitySleep || m_record.shelterFlags[3] != 0; }
    bool IsGoingToWarehouse() const override;
    bool CommandWarehouse(bool forced) override;
    bool CommandSleep(bool forced) override;
    bool CommandUnload(bool forced);
    bool TryBuildWithCarried(bool forced);
    // Whether the dwarf stands at the goal of its path.
    bool IsAtGoal() const { return HasArrived(); }
    float GetBuildTimeLeft() const { return m_frame.buildTimeLeft; }
    // Seconds in the current movement state.
    float GetStateTime() const { return m_frame.stateTime; }
    CellPos FindFreeCellNear(const CellPos& cell) const;

    // ---- Movement, path neighbours, passability and transport ----
    void SetMoveMode(int32_t mode);
    static std::array<uint8_t, kMoveModeMessageSize> MoveModeMessage(float x, float y, int32_t mode);
    bool CanStandAt(int32_t x, int32_t y, const vec2i& from) const override;
    bool IsCellBlocked(int32_t x, int32_t y, bool pathSearch, const vec2i& from) const override;
    bool CanEnterCell(int32_t x, int32_t y, bool pathSearch, bool second) const override;
    // The column, sight and reach tests and the worm escape filter (WorkerMovement.h).
    bool IsColumnClear(const vec2i& from, const vec2i& to, int32_t steps) const;
    bool HasLineOfSightTo(const vec2i& from, const vec2i& target) const;
    bool CanClimbDownPath(int32_t side) const;
    bool CanClimbWallPath(int32_t side) const;
    bool WearsDivingHelmet() const;
    bool HasEquippedProperty(int32_t property) const;
    // The answers the dwarves' path strategies ask.
    bool IsFleeing() const override;
    bool IsInColumnReach(const vec2i& entityCell, const vec2i& dwarfCell, float radius) const override;
    void CollectPathNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal,
                               PathMaker& maker) override;
    void GetNeighbours(std::vector<PathPoint*>& out, PathPoint* n, PathPoint* s, PathMaker& search);
    void UpdateFlight(float dt);
    const vec2f& GetFlightVelocity() const { return m_move.flightVelocity; }
    PathPoint* FilterWormEscapePoint(PathPoint* point, const vec2i& wormCell, float wormDirection) const;
    void OnStuck();
    void UpdateMovement() override;
    void UpdatePathProgress() override;
    // -1 the wall is on the left, 1 on the right, 0 none.
    int32_t GetWallSide() const { return m_move.wallSide; }
    void SetWallSide(int32_t side) { m_move.wallSide = side; }
    void RideElevator(float dt);
    // Seconds until the dwarf may board a trolley again (5 after it got off).
    float GetRailCooldown() const { return m_move.railCooldown; }
    void Teleport(MPortal* portal, const vec2i& exit);
    void UpdatePathChecks();
    void UpdateTransport(float dt);
    static std::array<uint8_t, kPortalArrivalMessageSize> PortalArrivalMessage(uint64_t networkId, const vec2i& cell);
    void OnClickPathFound(bool found, PathMaker& search);
    void OnRetryPathFound(bool found, PathMaker& search);
    void OnEscapePathFound(bool found, PathMaker& search);
    void OnWalkPathFound(bool found, PathMaker& search);
    void OnShelterPathFound(bool found, PathMaker& search);
    void OnEscapeCellPathFound(bool found, PathMaker& search);
    void OnRetreatPathFound(bool found, PathMaker& search);
    void ReleaseClickPathRequest();
    void ClearActivity();

    // ---- Digging, animation choice, drawing and speech ----
    void DoDigTask(float dt);
    int32_t ChooseTool(int32_t resource) const;
    void SetHeldTool(int32_t resource);
    void HideWeaponAttachments();
    void CheckPathObstacle();
    float GetMinerDropBonus() const;
    float GetBlocksDug() const { return m_frame.blocksDug; }

    void OnAnimationEvent(float dt) override;
    void SetAnimation(int32_t index) override;
    void PlayAnimation(bool loop);
    void PlayCurrentAnimation(bool loop) override { PlayAnimation(loop); }
    // The armed poses, the shield, the name plate's name and icon and the ranged animation speed
    // (WorkerLook.h).
    bool IsArmedPose(int32_t index) const { return m_look.IsArmedPose(index); }
    void RefreshWeaponAttachment();
    // The slot of an animation name of either table; -1 for an unknown name.
    static int32_t AnimationSlot(const char* name);
    // Whether the slot holds an animation.
    bool HasAnimation(int32_t index) const { return GetAnimation(index) != nullptr; }
    // The parachute's landing waits to be shown (set when the canopy starts its landing).
    bool IsParachuteLandingPending() const { return m_look.parachuteLandingPending; }
    void SetClimbIdle(bool ladder, bool rock);
    // The seconds in the current movement state: 5 separate standing from idling.
    void SetStateTime(float seconds) { m_frame.stateTime = seconds; }

    void Draw(const vec2f& offset) override;
    std::u16string GetDisplayName() const { return m_look.GetDisplayName(); }
    void SetNameText(const std::string& text);
    void SetNameIndex(int32_t index);
    void DrawOverlay(const vec2f& offset, bool shownInPanel);
    // The hearts of the dwarf's own health.
    void DrawHealthBar(const vec2f& offset) override;
    int32_t GetActionIcon() const { return m_look.GetActionIcon(); }
    float GetRangedAnimationSpeed() const { return m_look.GetRangedAnimationSpeed(); }
    // While set, the body is drawn in the drawing colour the caller set (another player's dwarf
    // in the light of its cell) instead of white.
    void SetDrawTinted(bool on) { m_look.drawTinted = on; }
    bool IsDrawTinted() const { return m_look.drawTinted; }
    void CollectSkeletons(std::vector<SpineAnimationEntity*>& out) const override;
    static void DrawRemotePass(const std::vector<Worker*>& remote, int32_t layer);

    void Say(const std::string& key);
    static bool WasSaid(const std::string& key);
    static void ResetSpeechTimes();
    bool HasToolFor(const CharTask* job);
    bool HasToolFor(const CharTask& job) { return HasToolFor(&job); }
    void StartTalkWith(Worker* starter);
    Worker* GetTalkPartner() const { return m_record.talkPartner.Get(); }

    // ---- The saved record, death and the ghost ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;
    // The dwarf's own age (its record's), not the creature base's.
    float GetAge() const { return m_record.age; }
    void SetAge(float age) { m_record.age = age; }
    void SetAppearanceChoice(size_t group, int32_t chosen);
    void Die() override;
    static void ReapplyFallenDwarves();
    // The draw layer: a living dwarf draws in 83, its body in 79.
    int32_t GetDrawLayer() const { return m_frame.drawLayer; }

    // ---- Carrying, hauling and crafting ----
    // The capacity, the collecting rule, the drawn load and the stolen count (WorkerCarry.h).
    int32_t GetBaseCapacity() const { return m_carry.GetBaseCapacity(); }
    void SetBaseCapacity(int32_t capacity) { m_carry.baseCapacity = capacity; }
    bool CanCollectMore() const { return m_carry.CanCollectMore(); }
    bool TakeCollectTask(DynamicEntity* item, int32_t cost);
    DynamicEntity* GetCollectTarget() const { return m_carry.collectTarget.Get(); }
    bool ClaimCollectTarget(PathContainer* path);
    void OnCollectTargetUnreachable(DynamicEntity& item);
    bool CanTakeOver(Worker* other);
    void DoCollectTask(float dt);
    // The containers taken from stock for carried items (given back on unloading).
    const std::vector<int32_t>& GetPacks() const { return m_carry.packs; }
    size_t CountDrawnUnits() const { return m_carry.CountDrawnUnits(); }
    std::vector<CarriedUnitPlace> PlaceCarriedUnits(const vec2f& point, float rotation) const;
    void DrawCarriedResources(const vec2f& point, float rotation);
    static int32_t GetStolenCount() { return WorkerCarry::GetStolenCount(); }
    static void ResetStolenCount() { WorkerCarry::ResetStolenCount(); }

    bool UnloadAtWarehouse();
    bool StartWarehouseWalk();
    void DoHaulTask(float dt);
    void DoFetchSharedTask(float dt);
    void DoRefillTask(float dt);
    void GatherOnTheWay();
    bool IsSharedStockLoad() const { return m_carry.sharedStockLoad != 0; }
    void SetSharedStockLoad(bool on) { m_carry.sharedStockLoad = on ? 1 : 0; }
    // Fills cells (emptied first) with the warehouse cells the dwarf unloads at.
    void WarehouseCells(std::vector<CellPos>& cells) const;
    bool IsWarehouseCell(const CellPos& cell) const;

    void DoVoduvAtWorkplace(float dt);
    // The skill scale and the workplace kinds (WorkerCarry.h).
    float ScaleBySkill(int32_t skill, float base) const { return m_carry.ScaleBySkill(skill, base); }
    static int32_t WorkplaceKindOf(const ItemEntity* workplace) { return WorkerCarry::WorkplaceKindOf(workplace); }
    static int32_t SkillOfWorkplace(int32_t kind) { return WorkerCarry::SkillOfWorkplace(kind); }
    ItemEntity* GetWorkplace() const { return m_carry.workplace.Get(); }
    int32_t GetCraftedItems() const { return m_carry.craftedItems; }

    // ---- Hunger, sleep and wishes ----
    void UpdateNeeds(float dt);
    void UpdateSatiety(float dt);
    void UpdateHunger() { m_needs.UpdateHunger(); }
    bool CommandEat(bool forced) override;
    DynamicEntity* GoEat();
    void EatFood(int32_t resource);
    // The meal history and its gain (WorkerNeeds.h).
    int32_t CountRecentMeals(int32_t resource) const;
    DynamicEntity* GetClaimedItem() const;
    static Worker* FindClaimant(const DynamicEntity* item);
    static void ForgetSpeechTime(const std::string& key);
    void DoEatTask(float dt);
    // The on-screen lines the dwarf raised (WorkerNeeds.h).
    const std::vector<std::string>& GetMessages() const { return m_needs.messages; }
    bool IsCellOnScreen() const override;
    static void SetScreenTestOverride(int32_t answer) { s_screenOverride = answer; }

    // Sleep (WorkerNeedsSleep.cpp). Keeps the bed whose house exists, or takes the colony's first
    // free bed; tells the player (when on screen) why there is none.
    void GoSleep();
    HouseItem* GetBed() const override { return m_record.bed.Get(); }
    void SetBed(HouseItem* bed) override { m_record.bed = Ref<HouseItem>(bed); }
    const CellPos& GetPendingBedCell() const override { return m_record.pendingBedCell; }
    void SetPendingBedCell(const CellPos& cell) override { m_record.pendingBedCell = cell; }
    void DoGoToBedTask(float dt);
    void UpdateSleepHealth(float dt);
    void WakeUp() override;
    void UpdateIdleChecks();
    void PurgeAttackerMemory();
    int32_t GetAnimationCode() const { return m_needs.animationCode; }

    WishEntity* AddWish(Wish* wish, uint8_t finishedMark, bool noDelay, int32_t bubbleImage) override;
    void RemoveWish(const Wish* wish) override;
    void RemoveWishes(bool all);
    void UpdateWishesAndWater(float dt);

    // ---- Fighting, danger and fleeing ----
    // Fighting and the weapon in hand: WorkerFight.cpp; the blow, shots, casts and the comrade to
    // heal: WorkerFightAttack.cpp; damage and kills:
    // WorkerFightDamage.cpp; help calls, fleeing and ranged positioning: WorkerFightDanger.cpp.
    // Type codes the fighters test (category bits included).

    // The combat layer's decisions, the dwarf's way.
    IEnemyBase* FindTarget() override;
    void WakeForCombat() override;
    void EngageTarget() override;
    bool WantsToAttack(IEnemyBase* candidate) override;
    bool ShouldRetreat(IEnemyBase* threat) override;
    // Runs Flee away from the threat (null: none).
    void Retreat(IEnemyBase* threat) override { Flee(threat); }
    bool CanFight() override;
    bool ClearTarget() override;
    bool CanKeepTarget(IEnemyBase* target) const override;
    void ApproachTarget() override;
    void CheckPathBlocker() override;
    // The number of dwarves fighting the object (not out of play, activity 25, that target).
    static int32_t CountAttackersOf(const IEnemyBase* target);
    bool IsCellAllowed(const vec2i& cell) const;

    void Hit();
    float ComputeAttackDamage(IEnemyBase* target, const VoduvResource* weapon, float base) const;
    bool IsBraveEnough(IEnemyBase* candidate) const;
    bool IsGroupLosing() const;
    bool FindComradeToHeal();
    void StartStaffHealing();
    // The decisions on what the dwarf knows of itself (WorkerFight.h).
    int32_t ChooseBestItem(int32_t property) const { return m_fight.ChooseBestItem(property); }
    void UpdateHeldItem();
    void SetHeldWeapon(int32_t resource);
    void ClearHuntTarget() { m_fight.ClearHuntTarget(); }
    IEnemyBase* GetHuntTarget() const { return m_fight.GetHuntTarget(); }
    bool IsHostileTo(IEnemyBase* other) const { return m_fight.IsHostileTo(other); }
    float GetDamageTakenFactor() const { return m_fight.GetDamageTakenFactor(); }
    float ScaleIncomingDamage(float x) const { return x * GetDamageTakenFactor(); }
    bool IsRangedStance() const { return m_fight.rangedStance != 0; }
    void SetAlwaysEngage(bool on) { m_fight.alwaysEngage = on ? 1 : 0; }
    int32_t GetVisibleEnemyCount() const { return m_fight.visibleEnemies; }
    // The key of the last hit sound looked up (empty: none), for the sound and the tests.
    const std::string& GetLastHitSoundKey() const { return m_fight.lastHitSound; }
    // The fight's own step of the frame: timers, the monk's effect and the staff heal. The
    // attack state itself is entered and left by the combat layer's attack cycle.
    void UpdateFightFrame(float dt);
    void OnFightMarker(IAnimation& animation);
    SpineAnimationEntity* FindGunAttachment() const;
    void RestartWeaponAttachments();

    // Damage and kills.
    void OnAttackBegin(IEnemyBase* attacker) override;
    void OnDamageDealt(IEnemyBase* victim, float amount) override;
    void OnKill(IEnemyBase* victim, int32_t kind) override;
    void OnHealthBonusChanged(const SimpleVariant& value);
    void ListenToHealthBonus();
    int32_t GetKills() const { return m_fight.kills; }
    float GetKillScore() const { return m_fight.killScore; }
    float GetUnderAttackTimer() const override { return m_fight.underAttackTimer; }
    bool IsShieldReady() const { return m_fight.shieldReady != 0; }
    void SetShieldReady(bool on) { m_fight.shieldReady = on ? 1 : 0; }
    bool IsShieldBlockPending() const { return m_fight.shieldBlockPending != 0; }
    void SetShieldBlockPending(bool on) { m_fight.shieldBlockPending = on ? 1 : 0; }
    static float ShieldBlockChance(float swordsman) { return WorkerFight::ShieldBlockChance(swordsman); }
    static int32_t GetArrowKills() { return WorkerFight::GetArrowKills(); }
    static void ResetArrowKills() { WorkerFight::ResetArrowKills(); }

    bool HandleNetMessage(const uint8_t* data, size_t size) override;

    void ResetBattle() override;
    void UpdateMonkEffect();

    std::shared_ptr<Skel::Skin> ApplyAppearance(SpineAnimationEntity* skeleton, bool full);
    void RefreshAttachments();
    void AddSkeleton(const Ref<SpineAnimationEntity>& skeleton, const std::string& name);
    void CopyFrom(Worker* other);
    bool IsHatForced() const { return m_look.hatForced; }
    void SetHatForced(bool on) { m_look.hatForced = on; }

    void OnNetParamChanged(uint32_t nameHash, int32_t value) override;

    void CallForHelp(IEnemyBase* attacker, bool hurt);
    void CallComrades(IEnemyBase* attacker, int32_t radius, bool idleOnly);
    void Flee(IEnemyBase* attacker);
    float GetAttackRange() const { return m_fight.GetAttackRange(); }
    void SetAttackRangeBase(int32_t cells) { m_fight.attackRangeBase = cells; }
    bool MayFlyNow() const { return m_fight.MayFly(); }
    void PositionForShot();
    void KeepFiringPosition();
    // The last ranged request: 0 none, 1 escape from the cell, 2 approach, 3 retreat between
    // the two radii (squared cells).
    int32_t GetShotRequestKind() const { return m_fight.shotRequest; }
    std::pair<int32_t, int32_t> GetRetreatRadii() const { return m_fight.retreatRadii; }

    void Cheer();
    void OnEnterLiquid() override;
    void OnEnterWater();
    // Hand-held items with a skeleton of their own: for slot kinds 3 to 5 the item skeletons on
    // each of the skeletons are taken off, and an item with "spine" gets a skeleton of that
    // resource on each of them, at "gun_pistole" for a pistol, else "gun_rifle". The first form
    // acts on the dwarf's own skeletons.
    void SetEquipmentAnimation(int32_t slotKind, int32_t resource);
    void SetEquipmentAnimation(int32_t slotKind, int32_t resource,
                               const std::vector<Ref<SpineAnimationEntity>>& skeletons);

    // ---- The job manager's cadences, assignment and queries ----
    // What the assignment pass and the job upkeep ask of the dwarf (WorkerAssignment.cpp).
    AI* TaskCreature() override { return this; }
    const AI* TaskCreature() const override { return this; }
    bool IsOnNeedErrand() const override;
    bool CanTakeTask(CharTask* job) override { return AcceptsJob(job); }
    float GetTaskSkillEfficiency(int32_t skill) const override { return GetSkillEfficiency(skill); }
    float GetHunterValue() const override { return GetSkillValue(Prop_hunter); }
    bool HasTaskSkill(int32_t skill) const override;
    CharTask* GetCurrentTask() const override { return GetTask(); }
    CharTask* GetReservedTask() const override { return m_jobNotes.GetReservedTask(); }
    void SetReservedTask(CharTask* job) override { m_jobNotes.SetReservedTask(job); }
    // Room for another unit (capacity with the bags, no creature in tow): a dwarf without it is
    // full and goes to unload. Whether it may pick up drops adds the network game's warehouse rule.
    bool CanCarryMoreUnits() const override { return m_carry.HasRoomForMore(); }
    bool CanCollectMoreUnits() const override { return CanCollectMore(); }
    bool CarriesAnything() const override { return !m_record.carried.empty(); }
    // The warehouse trips' cool-down: after an unload walk that found no way the dwarf waits it
    // out before it tries again, and meanwhile works like any other.
    float GetUnloadDelay() const override { return m_record.cooldowns[0]; }
    bool IsCategoryDisabled(int32_t category) const override;
    // Stand-in until direct orders and pastimes keep their busy flags: the order flag.
    bool IsBusyForCollecting() const override { return m_record.orderFlag != 0; }
    bool IsCollectExcluded(const CellPos& cell) override;
    void ExcludeCollect(const CellPos& cell, float seconds) override;
    bool MayExcludeCollect() const override { return m_jobNotes.HasCollectNotes(); }
    int32_t CountTrailingDigs(int32_t limit) const override;
    bool TakeCandidate(const TaskCandidate& candidate) override;
    bool TakeBuildTaskForCarriedUnits() override { return TakeBuildTaskForCarried(); }
    void GoUnloadCarried(bool forced) override { CommandUnload(forced); }
    void AbortJob() override { AbortTask(); }
    bool IsBringingResource(int32_t resource) const override;
    void RefreshStoragePaths();
    void AddStoragePath(bool found, PathMaker& search);
    void AllowStoragePathRefresh();

    // ---- Orders, job hold and removal, services and the job list's record ----
    // The dwarf's name, saved ahead of its own record in the job list's record.
    const std::string& GetDwarfName() const { return m_dwarfName; }
    void SetDwarfName(const std::string& name) { m_dwarfName = name; }
    // A dead dwarf that will come back: the job list keeps it over a save. Stand-in until the
    // dwarf's death and respawn set it: only tests and the dwarf's record set it.
    bool IsWaitingToRespawn() const { return m_waitingToRespawn; }
    void SetWaitingToRespawn(bool on) { m_waitingToRespawn = on; }
    void DropCurrentTask() override { m_record.task = nullptr; }
    int32_t TaskDeathNumber() const override { return m_record.deathNumber; }
    bool IsUnderDirectControl() const override { return m_controlled; }

    // ---- Elixirs, healing, notifications, staff spells and the remote copy ----
    void Drink(int32_t resource, bool immediate, bool fromStock) override;
    DynamicEntity* FindElixirOnTable() const;
    // The idle drink trigger (WorkerCare.h).
    void UpdateDrinkTrigger(float dt) { m_care.UpdateDrinkTrigger(dt); }
    void ShowInHand(int32_t resource);
    float GetBeersDrunk() const { return m_frame.beersDrunk; }
    float GetDrinkCooldown() const { return m_care.GetDrinkCooldown(); }
    void SetDrinkCooldown(float seconds) { m_care.SetDrinkCooldown(seconds); }
    bool HasAffecterNamed(const char* name) const;
    float GetAffecterSpeed() const;
    static void SetAddManaHook(AddManaFn hook) { s_addMana = hook; }

    void HealWithStaff();
    // The heal message (WorkerCare.h).
    static void WriteHealMessage(uint64_t id, float amount, float duration, const String& effect,
                                 std::array<uint8_t, kHealMessageSize>& out);
    static bool ReadHealMessage(const uint8_t* data, size_t size, HealMessage& out);

    void RaiseTroubleEvent(int32_t kind);
    // The low-health notice (WorkerCare.h).
    void UpdateLowHealthEvent() { m_care.UpdateLowHealth(); }
    bool IsLowHealthFlagged() const { return m_care.IsLowHealthFlagged(); }

    bool ChooseSpell(VoduvResource* staff, float power);
    VoduvResource* GetHealingItem() const;
    void SetHealingItem(const VoduvResource* item);
    std::vector<HealingLogEntry>& GetHealingLog() { return m_care.GetLog(); }
    void DropCarried();
    void DropEquipmentAtDeath();
    CellPos FindShelter();
    int32_t CountTrailingActivity(int32_t activity, int32_t limit) const;
    int32_t FindEquipmentSlot(int32_t resource) const;
    bool HasSkill(int32_t skill) const;
    GameObject* FindAttachedMob() const;
    float GetAttackDamage() const override;
    void AppearWithFade(float t);

    bool IsRemoteReplica() const;
    // A dwarf's type code and clan as the fighters read them: 1 and the colony's clan, for a
    // remote copy an allied dwarf's code on a host's machine, else an opposing one's and clan 2;
    // a code or clan set on the dwarf (SetTypeCode, SetSide) comes first.
    int32_t GetType() const override;
    int32_t GetClan() const override;
    // The combat layer's copy rules (a copy forwards its damage and pushes to the owner and sends
    // no state of its own) hold for another player's dwarf shown here.
    bool IsReplica() const override { return IsRemoteReplica(); }
    void UpdateRemote(float dt);
    // Uncovers the world's cells within the dwarf's sight radius around its cell.
    void RevealSight();
    // The owner's position samples of a remote copy, oldest first: the combat layer's buffer of
    // received positions (message 28), each with the owner's time step since the one before.
    void AddRemoteSample(float x, float y, float step) { ReplicaPathToFollow().push_back({0.0f, vec2f(x, y), step}); }
    const std::vector<ReplicaPoint>& GetRemoteSamples() const { return GetReplicaPath(); }
    void SendAppearance(int32_t first, int32_t second, int32_t third);
    void FillAppearanceRecord(int32_t first, int32_t second, std::array<uint8_t, kAppearanceRecordSize>& record);
    bool ApplyAppearanceRecord(const uint8_t* record, size_t size);
    void ApplyRemoteAppearance();
    void RefreshRemoteSleepPose();
    float GetSleepHeight() const { return m_frame.sleepHeight; }
    void SendHeldWeapon();
    static void SetTroubleEventHook(TroubleEventFn hook) { s_troubleEvent = hook; }

    // ---- Levels, initial equipment and monks ----
    void SetMonkKind(int32_t kind);

    // ---- Pastimes, training, pests, furniture, chat and planting ----
    // The idle steps, the pastime choice and the kinds (WorkerPastimes.h); the routines below
    // (WorkerPastimeRoutines.cpp) are the dwarf's.
    void UpdatePastimes(float dt) { m_pastimes.Update(dt); }
    void ChoosePastime() { m_pastimes.Choose(); }
    void RunPastime(int32_t kind) { m_pastimes.Run(kind); }
    float GetPastimeIdleTime() const { return m_pastimes.GetIdleTime(); }
    bool IsInPastimeRoom() const;
    void WanderInRoom();
    void CookAtFreeKitchen();
    void ClearRoomPlants();
    static uint64_t DrawCookingGroupId();
    void EndCheer();

    static int32_t TrainingSkillOfWeapon(int32_t resource);
    // Starts a training fight at a device for the weapon's skill; refusals are reported by key
    // ("SpeechNoBattleSkill", "SpeechNoCompatibleWeapon", "SpeechNoTrainingPlace",
    // "SpeechNoEmpyTreiningDevice") as a hint over the dwarf and/or a UI message; a skill at the
    // cap (100 plus the library bonus) ends silently. Nothing while steered from outside.
    void GoTrain(bool showHint, bool notify);
    static void SetTrainingDeviceLister(TrainingDeviceLister lister) { s_trainingDevices = lister; }
    static std::vector<TrainingDevice> ListTrainingDevices();
    // The device to train the skill at from the cell: among the active, unbroken devices of the
    // skill that no other dwarf fights, the lowest squared cell distance minus 30 times the
    // efficiency (truncated); the first wins a tie; null when none.
    static IEnemyBase* FindTrainingDevice(int32_t skill, int32_t x, int32_t y, const Worker* dwarf);
    int32_t GetTrainingCounter() const { return m_frame.trainingCounter; }

    void UpdateChat();
    bool IsTalking() const { return m_frame.talking; }

    void TryPlantTree(float dt);
    void TryPlantSeed(float dt);

    void HuntPestsInRoom();
    void StartFurnitureUpgrade();
    static int32_t GetFurnitureUpgradeCount() { return s_furnitureUpgrades; }
    // Called by every start and load of a world.
    static void ResetFurnitureUpgradeCount() { s_furnitureUpgrades = 0; }

    // ---- Fishing, freeing, shearing, held states and direct orders ----
    // The jobs at a creature or the water (WorkerCreatureJobs.h).
    static TaskServices& GetTaskServices() { return WorkerCreatureJobs::GetTaskServices(); }
    void DoFishingTask(float dt) { m_creatureJobs.DoFishingTask(dt); }
    BlockWaterPond* GetPond() const { return m_creatureJobs.GetPond(); }
    AI* GetHookedFish() const { return m_creatureJobs.GetHookedFish(); }
    void DoReleaseTask(float dt) { m_creatureJobs.DoReleaseTask(dt); }
    void DoShearTask(float dt) { m_creatureJobs.DoShearTask(dt); }

    void Post(const String& message) override;
    void OnMessage(const String& message, const SimpleVariant& value) override;

    bool CheckNoMagicArea(bool force);
    bool IsInNoMagicArea() const;
    bool OrderDig(const CellPos& cell);
    void OrderAttack(IEnemyBase* target);
    void OrderBuild(const CellPos& cell, int32_t resource);
    void StopAndAbort();

    // ---- Heroes, hero powers and lycanthropy ----
    void AddBlowListener(IBlowListener* listener);
    void RemoveBlowListener(IBlowListener* listener);
    void NotifyBlowListeners();
    size_t GetBlowListenerCount() const { return m_blowListeners.size(); }

    // ---- Direct control, ledges and the dwarf's own items ----
    // The steering and the ledge moves (WorkerSteering.h).
    void UpdateDirectControl() { m_steering.Update(); }
    // The vertical direction of an edge manoeuvre or a steered climb (-1 up, 1 down); the edge
    // cell and anchor (GetEdgeCell, GetEdgeAnchor) are saved with the record.
    int32_t GetEdgeDirection() const { return m_frame.edgeDirection; }
    void SetEdgeDirection(int32_t direction) { m_frame.edgeDirection = direction; }
    bool TakeDivingHelmet();
    bool IsJobUnderWater() const;
    void ReturnTakenItem();
    void AddDigDrop(GameObject* drop);

private:
    void Order(const char* name, bool force);
    static bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kSlotCount; }
    void LoadAnimationSlots(const TiXmlElement* definition);
    void LoadDwarfValues(const TiXmlElement* definition);
    void ApplyColours(const TiXmlElement* definition);
    void AttachEquipmentSkeletons();

    // ---- Stand-in state of the key commands ----
    bool m_alive = true;
    float m_health = 100.0f;
    float m_maxHealth = 100.0f;
    bool m_controlled = false;
    std::vector<std::string> m_orders;
    std::vector<HealRecord> m_heals;

    // The frame's own state and the body its definition made (WorkerFrameState.h, WorkerBodyState.h).
    WorkerFrameState m_frame;
    WorkerBodyState m_body;

    // ---- The job road's own state ----
    void UpdateFlyingFlag();
    void SyncCarriedCount();
    void UpdateFloatingText();
    void UpdateAttachedEffects(float dt);
    void UpdateGroundEffect();
    void UpdateSpeechBubble();
    void UpdateBeforeMovement(float dt);
    void ApplyClimbingSpeed();
    void UpdateAfterMovement();
    void UpdateAutoladders();
    bool FindAutoladderCell(const World& world, vec2i& out) const;
    WorkerJobNotes m_jobNotes;
    bool UpdateDead(float dt);
    void UpdateClickTarget();
    void UpdateHorns();
    void UpdateSiege();
    void UpdateSpeedAndBreath(float dt);
    void UpdateIdleSteps();
    void RecordActivity(int32_t activity);
    void ArrivalTurn();
    void AddPlannerGoal(const CellPos& from, const CellPos& goal, int32_t kind);
    bool UpdateTimedInline(float dt);
    static inline CatchHook s_catchHook = nullptr;

public:
    // Skills
    Skills& GetSkills() { return m_skills; }
    const Skills& GetSkills() const { return m_skills; }
    float GetSkillValue(int32_t id) const override;
    float GetSkillEfficiency(int32_t id) const;
    void GrowSkill(int32_t id, float amount);
    void OnSkillRaised(int32_t id);
    void SendSkills();
    // The floating text over the dwarf; null when none.
    const Ref<ReferenceCount>& GetFloatingText() const { return m_floatingText; }

private:
    void CheckSkillRewards(int32_t id);
    Skills m_skills{Skills::kDwarfMaximum};
    Ref<ReferenceCount> m_floatingText;

    // ---- Movement, path neighbours, passability and transport ----
    // The movement's own state and tests (WorkerMovement.h).
    WorkerMovement m_move;
    bool ClimbWall();
    void EndWait();
    bool CheckRails(const std::vector<Ref<PathPoint>>& points, int32_t index);
    void UpdateTrolley(float dt);
    int32_t CountRailPoints(const vec2i& trolleyCell, bool& trolleyOnPath, vec2i& last) const;

    // ---- Digging, animation choice, drawing and speech ----
    // Digging.
    void StartDigWork(CharTask& job);
    void WorkAtBlock(float dt);
    void BreakDugBlock(CharTask& job, float dt);
    void FinishDig(CharTask& job);
    // Animation choice.
    bool ChooseWorkAnimation();
    void ChooseMovingAnimation();
    void ChooseStandingAnimation();
    bool ChooseClimbAnimation();
    void ShowAnimation(int32_t index);
    void ShowAndPlay(int32_t index, bool loop);
    void ShowOnceWhilePending(int32_t index, bool& pending, int32_t current, bool finished);
    void ReactToMarkers();
    bool HasShield() const { return m_look.HasShield(); }
    // The look's own state and queries (WorkerLook.h).
    WorkerLook m_look;

    // ---- The saved record, death and the ghost ----
    // The record's one field list for both directions (WorkerRecord.cpp).
    class RecordFields;
    friend class RecordFields;

    // ---- Carrying, hauling and crafting ----
    // Carrying, hauling and crafting's own state and decisions (WorkerCarry.h).
    WorkerCarry m_carry;
    bool PickUp(DynamicEntity& item, const vec2f& point);
    void EatFromLoadOrReport();
    static bool IsEdibleFromLoad(int32_t resource) { return WorkerCarry::IsEdibleFromLoad(resource); }
    vec2f PickUpPoint() const;
    void OnHaulPathFound(bool found, PathMaker& search);
    // The debug log's line on a walk that found no way: once per goal, until a walk goes on
    // (ColonyDebugLog). The kind tells the goals apart; what names the goal; a goal cell with a
    // negative coordinate is none.
    static constexpr uint32_t kNoWayToJob = 1;
    static constexpr uint32_t kNoWayToWarehouse = 2;
    static constexpr uint32_t kNoWayToDrop = 3;
    void LogNoWay(uint32_t kind, const CellPos& goal, const char* what) const;
    bool RequestOnwardPath(const CellPos& cell);
    void ArriveAtWarehouse();
    void FinishCraft();

    // ---- Hunger, sleep and wishes ----
    // The steps of activities 26 and 16 when they start (StartActivity).
    bool StartEating();
    bool StartSleeping();
    // Releases the claimed item (its claim goes with it).
    void ReleaseClaimedItem() { m_record.foodItem.Set(nullptr); }
    void ReportNeed(const char* message, const char* speech);
    void RequestNeedPath(const CellPos& cell, float* cooldownOnFailure);
    // The needs' own state and decisions (WorkerNeeds.h).
    WorkerNeeds m_needs;
    static inline int32_t s_screenOverride = -1;

    // ---- Fighting, danger and fleeing ----
    void ShootAt(IEnemyBase* target, const VoduvResource* weapon, float damage);
    void CastAt(IEnemyBase* target, const VoduvResource* weapon);
    void MonkSuperAttack(IEnemyBase* target);
    void PlayHitSound(IEnemyBase* target, const VoduvResource* weapon);
    void StrikeStance();
    void RequestPathTo(const vec2i& cell);
    void CounterAttack(IEnemyBase* attacker);
    bool EmptySlot(int32_t slot);
    // The equipment outcome's refresh: the flags, then the look.
    void RefreshAfterEquip();
    std::array<uint8_t, 3> m_equipmentFlags{};
    ParachuteImpl m_parachute{this};
    // The fight's own state and decisions (WorkerFight.h).
    WorkerFight m_fight;

    // ---- Orders, job hold and removal, services and the job list's record ----
    std::string m_dwarfName;
    bool m_waitingToRespawn = false;

    // ---- Elixirs, healing, notifications, staff spells and the remote copy ----
    void StartAura(const char* effect, const vec2f& offset, float duration, float life, float end);
    bool StartDrinking();
    void FetchDrinkFromTable();
    // The drink trigger, the low-health notice and the spell-cast log (WorkerCare.h).
    WorkerCare m_care;
    static inline AddManaFn s_addMana = nullptr;
    static inline TroubleEventFn s_troubleEvent = nullptr;

    // ---- Pastimes, training, pests, furniture, chat and planting ----
    void ReportTraining(const char* key, bool showHint, bool notify);
    WorkerPastimes m_pastimes;
    // What the topic objects reach of the dwarf (made with the dwarf).
    std::unique_ptr<WorkerLinks> m_links;
    friend class WorkerLinks;
    static inline int32_t s_furnitureUpgrades = 0;
    static inline TrainingDeviceLister s_trainingDevices = nullptr;

    // ---- Fishing, freeing, shearing, held states and direct orders ----
    WorkerCreatureJobs m_creatureJobs;

    // ---- Heroes, hero powers and lycanthropy ----
    std::vector<IBlowListener*> m_blowListeners;

    // ---- Direct control, ledges and the dwarf's own items ----
    WorkerSteering m_steering;
    bool UpdateGatherDrops();
};
