// The dwarf's saved record (WorkerRecord.h, in the order WorkerRecord.cpp writes and reads it)
// with the one-line queries and setters that only read or write its fields, grouped by the
// dwarf's topics. `Worker` derives from it, so callers ask the dwarf by these names; whatever
// changes the record with side effects, or answers from more than the record, is the dwarf's.
#pragma once

#include "Source/Game/dwarves/WorkerRecord.h"
#include "Source/Game/dwarves/WorkerTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class WorkerRecordAccess : public WorkerTypes
{
public:
    // ---- Values of the definition ----
    const std::vector<uint32_t>& GetExcludedTaskCategories() const { return m_record.excludedCategories; }
    float GetRestHealth() const { return m_record.restHealth; }
    float GetBaseAttack() const { return m_record.baseAttack; }
    int32_t GetRetreatCount() const { return m_record.retreatCount; }
    // The fatal-attack, attack, escape-alone and escape-most health thresholds.
    float GetFatalAttackHealth() const { return m_record.healthThresholds[0]; }
    float GetAttackHealth() const { return m_record.healthThresholds[1]; }
    float GetEscapeAloneHealth() const { return m_record.healthThresholds[2]; }
    float GetEscapeMostHealth() const { return m_record.escapeMostHealth; }
    float GetCallHelpRadius() const { return m_record.callHelpRadius; }
    float GetFlySpeed() const { return m_record.flySpeed; }
    float GetSpecialAttack() const { return m_record.specialAttack; }
    float GetSuperAttackChance() const { return m_record.superAttackChance; }
    const std::string& GetMonkEffectBone() const { return m_record.monkEffectBone; }
    const std::string& GetMonkEffectName() const { return m_record.monkEffectName; }
    int32_t GetMonkKind() const { return m_record.monkKind; }
    const std::string& GetStaffBone() const { return m_record.boneNames[0]; }
    const std::string& GetFishingPoleBone() const { return m_record.boneNames[1]; }
    // 0 male, 1 female.
    int32_t GetGender() const { return m_record.gender; }
    const std::vector<AppearanceGroup>& GetAppearanceGroups() const { return m_record.appearanceGroups; }
    const std::vector<Ref<Wish>>& GetDayWishes() const { return m_record.dayWishes; }
    const std::vector<Ref<Wish>>& GetNightWishes() const { return m_record.nightWishes; }
    const XmlIntQuad& GetEnemyGlow() const { return m_record.enemyGlow; }
    const XmlIntQuad& GetFriendGlow() const { return m_record.friendGlow; }
    const std::vector<std::string>& GetGlowSlots() const { return m_record.glowSlots; }

    // ---- Speed and ammunition ----
    const std::vector<int32_t>& GetChosenAmmunition() const { return m_record.chosenAmmunition; }

    // ---- Small queries ----
    int32_t GetMoveMode() const { return m_record.moveMode; }
    void SetMoveModeRaw(int32_t mode) { m_record.moveMode = mode; }
    const CellPos& GetClickTarget() const { return m_record.clickTarget; }
    void SetLongClickPath(bool on) { m_record.clickFlags[2] = on ? 1 : 0; }
    CharTask* GetTask() const { return m_record.task.Get(); }
    ExPair* GetAssignment() const { return m_record.assignment.Get(); }
    PathMan* GetPathPlanner() const { return m_record.pathPlanner.Get(); }
    int32_t GetSoulState() const { return m_record.soulState; }
    float GetChatCooldown() const { return m_record.chatCooldown; }
    float GetPlantingCooldown(size_t which) const { return m_record.plantingCooldowns[which & 1]; }
    int32_t GetPlantingChoice() const { return m_record.plantingChoice; }
    int32_t GetHeldWeapon() const { return m_record.heldWeapon; }
    int32_t GetHeadgear() const { return m_record.headgear; }
    int32_t GetAttachedWeapon() const { return m_record.attachedWeapon; }
    float GetSwimBreathTime() const { return m_record.swimTimeBase; }

    // ---- Equipment: eight slots, each with its item and the slot's extra (resource indices) ----
    // The resource index in each equipment slot; -1 for an empty slot.
    const std::array<int32_t, kEquipSlots>& GetEquipped() const { return m_record.slotItems; }
    void SetNeedsSleep(bool needs) { m_record.shelterFlags[3] = needs ? 1 : 0; }
    std::vector<TimedEffectRecord>& GetTimedEffects() { return m_record.timedEffects; }

    // ---- What the job system asks while it weighs jobs ----
    // The resources in the dwarf's hands (indices, one entry a unit).
    std::vector<int32_t>& GetCarried() { return m_record.carried; }
    void SetStoragePaths(std::vector<Ref<PathContainer>> paths) { m_record.storagePaths = std::move(paths); }

    // ---- The frame (WorkerUpdate.cpp) ----
    // Climbing steps counted towards the panting sound, on ladders and on walls; whether it plays.
    int32_t GetLadderSteps() const { return m_record.breathCounters[0]; }
    int32_t GetWallSteps() const { return m_record.breathCounters[1]; }
    bool IsPanting() const { return m_record.breathSound != 0; }
    // The last shelter cell the dwarf reached; (0, 0) once it moved on.
    const CellPos& GetReachedCell() const { return m_record.reachedCell; }
    bool MayTakeJobs() const { return m_record.workFlags[2] != 0; }
    void SetMayTakeJobs(bool on) { m_record.workFlags[2] = on ? 1 : 0; }
    bool IsAnsweringHorn() const { return m_record.shelterFlags[2] != 0; }
    bool IsSheltering() const { return m_record.shelterFlags[0] != 0; }
    bool IsClickPathRequested() const { return m_record.clickFlags[0] != 0; }
    bool IsClickPathPending() const { return m_record.clickFlags[1] != 0; }
    float GetPathTimer() const { return m_record.pathTimer; }
    float GetWalkedPixels() const { return m_record.savedFloats[1]; }
    float GetBreathReserve() const { return m_record.breathReserve; }
    bool IsBreathFull() const { return m_record.breathFull != 0; }
    bool HasFallenOffClimb() const { return m_record.fallFlags[1] != 0; }
    bool HasFallenOffRock() const { return m_record.fallFlags[2] != 0; }
    bool IsShieldOpen() const { return m_record.poseFlags[1] != 0; }
    int32_t GetBubblesEffect() const { return m_record.bubblesEffect; }
    // The effect of the current work; -1 none.
    int32_t GetWorkEffect() const { return m_record.workEffect; }
    void SetWorkEffect(int32_t effect) { m_record.workEffect = effect; }
    bool IsSnoring() const { return m_record.snoreSound != 0; }
    bool HasLostGrip() const { return m_record.fallFlags[0] != 0; }

    // ---- Taking and leaving jobs (WorkerTasks.cpp) ----
    // The order flag: a direct order of the player is under way.
    bool HasOrder() const { return m_record.orderFlag != 0; }
    const std::vector<int32_t>& GetActivityHistory() const { return m_record.activityHistory; }
    bool IsAborting() const { return m_record.aborting != 0; }

    // ---- Movement, path neighbours, passability and transport ----
    // Set by the neighbour rules when a beware object closed a column to the search.
    bool IsBewareSet() const { return m_record.workFlags[1] != 0; }
    // Lets the next search plan autoladders anywhere, not only near its goal.
    void SetWideAutoladders(bool on) { m_record.workFlags[3] = on ? 1 : 0; }
    // The swimming charge: the dwarf may dive.
    void SetSwimCharge(bool on) { m_record.breathFull = on ? 1 : 0; }
    void SetHeadgear(int32_t resource) { m_record.headgear = resource; }
    bool IsFlying() const { return m_record.flying[0] != 0; }
    void SetFlying(bool on) { m_record.flying[0] = on ? 1 : 0; }
    void SetFlySpeed(float speed) { m_record.flySpeed = speed; }
    void SetEscapeAloneHealth(float health) { m_record.healthThresholds[2] = health; }
    int8_t GetRideDirection() const { return m_record.rideDirection; }
    // Set when a flight search came back without points; cleared when one came back with points.
    bool IsEscapeFailed() const { return m_record.noPathFlag != 0; }
    // Set by a found click path of at least half the click radius.
    bool IsLongClickPath() const { return m_record.clickFlags[2] != 0; }

    // ---- Digging, animation choice, drawing and speech ----
    // The blows the block still needs.
    float GetWorkTime() const { return m_record.workTime; }
    void SetWorkTime(float blows) { m_record.workTime = blows; }
    // The items the dwarf's digging dropped from a block with contents.
    size_t CountDigDrops() const { return m_record.digDrops.size(); }
    CharTask* GetInterruptedTask() const { return m_record.interruptedTask.Get(); }
    int32_t GetSpeechBubble() const { return m_record.speechBubble; }

    // ---- The saved record, death and the ghost ----
    const std::vector<int32_t>& GetResourcesToFetch() const { return m_record.resourcesToFetch; }
    const std::vector<int32_t>& GetGathered() const { return m_record.gathered; }
    const std::array<int32_t, 7>& GetStatistics() const { return m_record.statistics; }
    std::array<int32_t, 7>& GetStatistics() { return m_record.statistics; }
    uint64_t GetTempleLink() const { return m_record.templeLink; }
    void SetTempleLink(uint64_t id) { m_record.templeLink = id; }
    int32_t GetDeathNumber() const { return m_record.deathNumber; }
    void SetDeathNumber(int32_t number) { m_record.deathNumber = number; }
    float GetSoulCountdown() const { return m_record.soulCountdown; }
    const CellPos& GetEdgeCell() const { return m_record.edgeCell; }
    const vec2f& GetEdgeAnchor() const { return m_record.edgeAnchor; }
    GameObject* GetFoodItem() const { return m_record.foodItem.Get(); }
    void SetTask(CharTask* task) { m_record.task = Ref<CharTask>(task); }

    // ---- Carrying, hauling and crafting ----
    // The last pick-up was a resource pack.
    bool IsPackLoad() const { return m_record.poseFlags[5] != 0; }
    // The creature the dwarf leads or carries (its network id; 0 none).
    uint64_t GetCarriedCreature() const { return m_record.carriedCreature; }
    void SetCarriedCreature(uint64_t id) { m_record.carriedCreature = id; }
    std::vector<int32_t>& GetResourcesToFetch() { return m_record.resourcesToFetch; }
    float GetWorkTimeTotal() const { return m_record.workTimeTotal; }

    // ---- Hunger, sleep and wishes ----
    const std::vector<int32_t>& GetMealHistory() const { return m_record.mealHistory; }
    void SetMealHistory(std::vector<int32_t> history) { m_record.mealHistory = std::move(history); }
    bool IsHungry() const { return m_record.eventFlags[0] != 0; }
    float GetEatCooldown() const { return m_record.cooldowns[2]; }
    void SetEatCooldown(float seconds) { m_record.cooldowns[2] = seconds; }
    float GetRestCountdown() const { return m_record.restCountdowns[1]; }
    const std::vector<Ref<WishEntity>>& GetWishes() const { return m_record.wishes; }

    // ---- Fighting, danger and fleeing ----
    float GetHealCountdown() const { return m_record.healTimer; }
    void SetHealCountdown(float seconds) { m_record.healTimer = seconds; }
    void SetChosenAmmunition(std::vector<int32_t> list) { m_record.chosenAmmunition = std::move(list); }
    int32_t GetMonkEffect() const { return m_record.monkEffect; }
    void SetGender(int32_t gender) { m_record.gender = gender; }
    float GetHelpCallCooldown() const { return m_record.helpCallCooldown; }
    void SetHelpCallCooldown(float seconds) { m_record.helpCallCooldown = seconds; }

    // ---- Elixirs, healing, notifications, staff spells and the remote copy ----
    // The cached spell candidates (resource indices); emptied when a missile item is equipped.
    const std::vector<int32_t>& GetSpellCandidates() const { return m_record.rangedList; }
    size_t GetShelterCount() const { return m_record.shelterList.size(); }
    void SetReachedCell(const CellPos& cell) { m_record.reachedCell = cell; }
    std::vector<int32_t>& GetActivityHistory() { return m_record.activityHistory; }

    // ---- Pastimes, training, pests, furniture, chat and planting ----
    int32_t GetSavedCheerState() const { return m_record.savedCombat[0]; }
    int32_t GetSavedCheerActivity() const { return m_record.savedCombat[1]; }
    bool IsKeepTraining() const { return m_record.poseFlags[6] != 0; }
    void SetKeepTraining(bool on) { m_record.poseFlags[6] = on ? 1 : 0; }
    void SetChatCooldown(float seconds) { m_record.chatCooldown = seconds; }
    void SetPlantingCooldown(size_t which, float seconds) { m_record.plantingCooldowns[which & 1] = seconds; }

    // ---- Fishing, freeing, shearing, held states and direct orders ----
    int32_t GetGroundDropCount() const { return m_record.catchCount; }
    // The creature being shorn or freed (its network id); 0 when none.
    uint64_t GetTargetCreatureId() const { return m_record.shornOrCaptive; }
    bool IsHeldByRider() const { return m_record.poseFlags[7] != 0; }
    bool IsHeldByZombie() const { return m_record.poseFlags[8] != 0; }

protected:
    // The dwarf's own fields, in the order of its record.
    WorkerRecord m_record;
};
