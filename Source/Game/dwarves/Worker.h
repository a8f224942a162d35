// The dwarf: a creature of the combat layer with the dwarf's own state (its job and assignment,
// what it carries, its eight equipment slots, its needs, appearance, timers and effect handles),
// built by the job system from the definition "worker" or "worker_female".
// Lifecycle and fields are in Worker.cpp, the definition in WorkerParams.cpp, the equipment
// queries in WorkerEquipment.cpp, the skills in WorkerSkills.cpp, the start hook in WorkerNet.cpp,
// the frame in WorkerUpdate.cpp, job taking and dispatch in WorkerTasks.cpp, the job filter in
// WorkerAcceptance.cpp and the job start and building in WorkerJobStart.cpp.
// Stand-ins: the orders of the key commands are recorded, damage is capped over its damage log
// and heals are recorded; the routines of most activities (digging, hauling, crafting, eating,
// fighting, fishing ...), needs, the movement modes, drawing and the saved record come later. The
// parachute, the running timers and the drink, wake and skill interfaces join the bases with the
// code that uses them.
#pragma once

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/ai/ITaskWorker.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/ai/Wish.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/dwarves/ExPair.h"
#include "Source/Game/dwarves/IHealable.h"
#include "Source/Game/dwarves/IPointAndclick.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/render/DLight.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Color3i.h"
#include "core/IContainer.h"
#include "core/ReferenceCount.h"
#include "core/SafeRef.h"
#include "core/XmlParam.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SpineAnimationEntity;
class TiXmlElement;
class World;

class Worker : public Battle, public DLight, public IPointAndclick, public IHealable, public ITaskWorker
{
public:
    static constexpr size_t kEquipSlots = 8;
    // The layer bits of a dwarf: every object (1), every classic creature (8) and dwarves (32).
    static constexpr int32_t kLayerMask = 41;
    // The dwarf thinks more often than other creatures.
    static constexpr float kThinkInterval = 0.06f;
    // The number of the dwarf's animation slots, and the first slot of its own names.
    static constexpr int32_t kAnimationSlots = 136;
    static constexpr int32_t kFirstDwarfAnimation = 40;
    // Monk kinds; -1 an ordinary dwarf.
    static constexpr int32_t kMonkNone = -1;
    static constexpr int32_t kMonkKinds = 4;
    // The dwarf's parameters of the skeletal drawing.
    static constexpr const char* kHeartImage = "gfx/characters/extra/heart";
    static constexpr const char* kRemoteHeartImage = "gfx/characters/extra/heart_green";

    // One variant of an equipment skeleton, for one skeleton of the dwarf.
    struct AttachSpine
    {
        // The dwarf skeleton resource the variant belongs to.
        std::string attach;
        // The equipment's skeletal animation, and its animations while standing and moving (no
        // "move": "idle" throughout).
        std::string value;
        std::string idle;
        std::string move;
        // The dwarf's moving flag when the animation last changed.
        bool moving = false;
        // Drawn in this frame.
        bool drawn = false;
        // Made on the first draw.
        Ref<SpineAnimationEntity> instance;
    };
    // Equipment drawn at a slot of the dwarf's skeleton while its resource is equipped.
    struct AttachSlot
    {
        // -1: a resource the world does not know.
        int32_t resource = -1;
        std::string slot;
        std::vector<AttachSpine> spines;
        // The resource's name as the definition gives it.
        std::string resourceName;
    };
    // A group of interchangeable skins of which one is chosen per dwarf.
    struct AppearanceGroup
    {
        std::string name;
        std::vector<std::string> skins;
        // -1 when the group has no skins.
        int32_t chosen = -1;
    };
    // A skin the definition declares for the dwarf's skeletons: named "name", copied from the
    // skin of the equipment-skin row "type" (its male or female skin by the dwarf's gender), its
    // pictures from "file" with "%mod%" expanded.
    struct CustomSkin
    {
        std::string name;
        std::string mod;
        std::string type;
        std::string file;
        // The row's skin for the dwarf's gender; empty when no row is called "type".
        std::string baseSkin;
    };
    // An effect that follows the dwarf (an aura): its offset, the playing effect, the time left
    // and whether it runs out.
    struct TimedEffectRecord
    {
        float offsetX = 0.0f;
        float offsetY = 0.0f;
        int32_t effectIndex = -1;
        float remaining = 0.0f;
        uint8_t active = 1;
    };

    // A dwarf of the definition (not read here: the job system calls LoadParams next) in the
    // world (null: the world in use).
    explicit Worker(const String& definitionName = String("worker"), World* world = nullptr);
    // Leaves the job manager's lists (no entry names the dwarf afterwards).
    ~Worker() override;

    // ---- The definition ----
    // Applies the definition the creature registry holds for the dwarf's kind: the creature
    // layer's keys, then the dwarf's (parameters, equipment skeletons, animation names and slots,
    // health thresholds, monk values, bones, the animal bag, title, colours, gender and the
    // appearance groups). Tables shared by all dwarves are filled by the first dwarf of the run.
    // Null when the registry has no such definition (the dwarf then keeps its defaults).
    TiXmlElement* LoadParams() override;
    // Empties the appearance groups and reads them anew, then the custom skins.
    void LoadAppearanceGroups(const TiXmlElement* definition);
    // Appends the job system's wishes called prefix1, prefix2 … up to the first missing number.
    static void CollectWishList(const std::string& prefix, std::vector<Ref<Wish>>& list);
    // The slot of a dwarf animation name (40 to 135); -1 for another name. Fills the shared table
    // on first use.
    static int32_t DwarfAnimationSlot(const std::string& name);
    // The shared table: name and slot, in the order entered.
    static const std::vector<std::pair<std::string, int32_t>>& GetDwarfAnimationTable();
    // The shared equipment-animation tables ("ani_tools", "ani_cloths", "ani_helmet",
    // "ani_boots", "ani_items"): per table, the slot values in order; and the slots that boots
    // hide. Filled by the first dwarf whose definition has them.
    static const std::vector<std::string>& GetEquipmentAnimationSlots(size_t table);
    static const std::vector<std::string>& GetBootsHideSlots();
    // Forgets the shared tables (tests, and a new run of definitions).
    static void ResetSharedTables();

    // ---- Values of the definition ----
    const std::vector<AttachSlot>& GetAttachSlots() const { return m_attachSlots; }
    std::vector<AttachSlot>& GetAttachSlots() { return m_attachSlots; }
    // Reads the records of "attach_spines/attach": "resource" (looked up in the world's
    // resources), "slot", and "spine" children with "attach", "value", "idle" and "move".
    void LoadAttachSpines(const TiXmlElement* definition);
    const std::vector<uint32_t>& GetExcludedTaskCategories() const { return m_excludedCategories; }
    float GetRestHealth() const { return m_restHealth; }
    float GetBaseAttack() const { return m_baseAttack; }
    int32_t GetRetreatCount() const { return m_retreatCount; }
    // The fatal-attack, attack, escape-alone and escape-most health thresholds.
    float GetFatalAttackHealth() const { return m_healthThresholds[0]; }
    float GetAttackHealth() const { return m_healthThresholds[1]; }
    float GetEscapeAloneHealth() const { return m_healthThresholds[2]; }
    float GetEscapeMostHealth() const { return m_escapeMostHealth; }
    float GetCallHelpRadius() const { return m_callHelpRadius; }
    float GetFlySpeed() const { return m_flySpeed; }
    float GetBaseArmor() const { return m_baseArmor; }
    float GetBaseMaxHealth() const { return m_baseMaxHealth; }
    float GetSpecialAttack() const { return m_specialAttack; }
    float GetSuperAttackChance() const { return m_superAttackChance; }
    const std::string& GetMonkSkin(int32_t kind) const;
    float GetMonkArmor(int32_t kind) const;
    const std::string& GetMonkEffectBone() const { return m_monkEffectBone; }
    const std::string& GetMonkEffectName() const { return m_monkEffectName; }
    int32_t GetMonkKind() const { return m_monkKind; }
    void SetMonkKind(int32_t kind) { m_monkKind = kind; }
    const std::string& GetStaffBone() const { return m_boneNames[0]; }
    const std::string& GetFishingPoleBone() const { return m_boneNames[1]; }
    const std::string& GetResourcesBone() const { return m_boneNames[2]; }
    const std::string& GetAnimalBagAnimation(size_t view) const { return m_animalBagAnimations[view & 1]; }
    SpineAnimationEntity* GetAnimalBagSkeleton(size_t view) const { return m_animalBag[view & 1].Get(); }
    // 0 male, 1 female.
    int32_t GetGender() const { return m_gender; }
    const std::vector<AppearanceGroup>& GetAppearanceGroups() const { return m_appearanceGroups; }
    const std::vector<CustomSkin>& GetCustomSkins() const { return m_customSkins; }
    const std::string& GetParam(const std::string& name) const;
    const std::vector<Ref<Wish>>& GetDayWishes() const { return m_dayWishes; }
    const std::vector<Ref<Wish>>& GetNightWishes() const { return m_nightWishes; }
    // The need wish of the name ("scared", "nobed" …); null when the job system has none.
    Wish* GetNeedWish(const std::string& name) const;
    const std::string& GetHealthBarImage() const { return m_healthBarImage; }
    // The colour of the multiplayer colour slots, and the glow colours (red, green, blue, alpha).
    const Color3i& GetPlayerColour() const { return m_playerColour; }
    const XmlIntQuad& GetEnemyGlow() const { return m_enemyGlow; }
    const XmlIntQuad& GetFriendGlow() const { return m_friendGlow; }
    const std::vector<std::string>& GetGlowSlots() const { return m_glowSlots; }
    const std::vector<std::string>& GetColourSlots() const { return m_colourSlots; }
    // The dwarf's skeletons, made for its animations, in the order they were made.
    const std::vector<Ref<SpineAnimationEntity>>& GetSkeletons() const { return m_skeletons; }

    // ---- Player colours ----
    static constexpr int32_t kPlayerColours = 11;
    // The colour of a player index; a fixed default outside 0 to 10.
    static Color3i PlayerColour(int32_t player);

    // ---- Speed and ammunition ----
    // The creature speed times the dwarf's factor: 1.3 on a long click path, plus the "speed" of
    // the accessories; on a ladder the ladder's speed and the climbing skill; in deep water the
    // swimming skill; less the summed "slowdown" of the equipment.
    float GetSpeedFactor() const override;
    // Adds or removes the ammunition the player picked; false when no equipped item takes it.
    bool ToggleAmmunition(int32_t resource);
    // The resource indices of the ammunition that belongs with a weapon; empty for anything that
    // is not a missile weapon.
    static std::vector<int32_t> GetAmmunitionGroup(int32_t weapon);
    const std::vector<int32_t>& GetChosenAmmunition() const { return m_chosenAmmunition; }

    // ---- The network ----
    // The start hook: tells the host the dwarf's skills (SendSkills, with the skills below).
    void Start() override;

    // ---- Small queries ----
    // While steered from outside, a squared cell distance below 6 to the path's last point counts
    // as reached.
    bool HasArrived() const override;
    // Not while working at a block (states 2 and 3) or turning towards it (18 to 20).
    bool CanBeInterrupted() const;
    // Riding a lift (mode 5), seated (mode 9) or climbing (state 9).
    bool IsRidingOrClimbing() const;
    int32_t GetMoveMode() const { return m_moveMode; }
    void SetMoveModeRaw(int32_t mode) { m_moveMode = mode; }
    // The player's point-and-click order: ignored while the dwarf is out of play, a remote copy,
    // while a horn sounds or in siege mode; a new cell aborts the current job first.
    void SetClickTarget(const CellPos& cell) override;
    const CellPos& GetClickTarget() const { return m_clickTarget; }
    void SetLongClickPath(bool on) { m_clickFlags[2] = on ? 1 : 0; }
    CharTask* GetTask() const { return m_task.Get(); }
    ExPair* GetAssignment() const { return m_assignment.Get(); }
    PathMan* GetPathPlanner() const { return m_pathPlanner.Get(); }
    int32_t GetSoulState() const { return m_soulState; }
    float GetChatCooldown() const { return m_chatCooldown; }
    float GetPlantingCooldown(size_t which) const { return m_plantingCooldowns[which & 1]; }
    int32_t GetPlantingChoice() const { return m_plantingChoice; }
    int32_t GetHeldWeapon() const { return m_heldWeapon; }
    int32_t GetHeadgear() const { return m_headgear; }
    int32_t GetAttachedWeapon() const { return m_attachedWeapon; }
    float GetSwimBreathTime() const { return m_swimTimeBase; }
    // The point light that follows the dwarf.
    vec2f GetPosition(int32_t cellSize) const override;
    vec2i GetCell(int32_t cellSize) const override;
    using Battle::GetCell;
    using Battle::GetPosition;

    // ---- Orders of the key commands (recorded) ----
    void GoSleep(bool force);
    // Sends the dwarf to a training device; target null lets the dwarf choose.
    void GoTrain(bool force, GameObject* target);
    // The orders given so far, as "bed", "train!" (forced) and so on.
    const std::vector<std::string>& GetOrders() const { return m_orders; }

    bool IsAlive() const override { return m_alive && GetState() != kStateDead; }
    void SetAlive(bool alive) { m_alive = alive; }

    // True while the dwarf's object, one of its behaviours, or any object below it carries the
    // invulnerability marker.
    bool IsInvulnerable() const;
    // The debug view: a line along the flight direction (60 units per unit of the direction) when
    // there is one, and a cross at the "edge" bone of the dwarf's skeleton.
    void DebugDraw();
    static constexpr float kDebugCrossHalfSize = 10.0f;
    // Ignored while invulnerable.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    bool NeedsHealing() const override { return IsAlive() && m_health < 0.8f * m_maxHealth; }
    struct HealRecord
    {
        float amount = 0.0f;
        float duration = 0.0f;
        String effect;
    };
    void Heal(float amount, float duration, const String& effect) override
    {
        m_heals.push_back({amount, duration, effect});
    }
    const std::vector<HealRecord>& GetHeals() const { return m_heals; }
    float GetHealth() const override { return m_health; }
    float GetMaxHealth() const { return m_maxHealth; }
    void SetHealth(float health, float maximum)
    {
        m_health = health;
        m_maxHealth = maximum;
    }
    // The window the damage log keeps and the window a hit is judged by, in seconds.
    static constexpr float kDamageKeepWindow = 30.0f;
    static constexpr float kDamageWindow = 5.0f;
    // One hit: capped at half the maximum health and logged in the dwarf's damage log (made on
    // the first hit); ignored, health unchanged and false, when the damage logged in the last 5
    // seconds is then above half the maximum health. Otherwise the capped amount is taken off the
    // health.
    bool TakeDamage(float amount);

    // ---- Equipment: eight slots, each with its item and the slot's extra (resource indices) ----
    static constexpr int32_t kSlotCount = 8;
    int32_t GetSlotItem(int32_t slot) const { return ValidSlot(slot) ? m_slotItems[static_cast<size_t>(slot)] : -1; }
    int32_t GetSlotDefault(int32_t slot) const
    {
        return ValidSlot(slot) ? m_slotDefaults[static_cast<size_t>(slot)] : -1;
    }
    void SetSlotItem(int32_t slot, int32_t resource)
    {
        if (ValidSlot(slot))
            m_slotItems[static_cast<size_t>(slot)] = resource;
    }
    void SetSlotDefault(int32_t slot, int32_t resource)
    {
        if (ValidSlot(slot))
            m_slotDefaults[static_cast<size_t>(slot)] = resource;
    }
    // Takes one unit of the item from the colony stock (false, nothing changed, when there is none
    // or the item has no slot), returns the item it replaces to the stock and puts it into the
    // slot; slot -1 is the item's own slot.
    bool Equip(int32_t resource, int32_t slot);
    // The resource index in each equipment slot; -1 for an empty slot.
    const std::array<int32_t, kEquipSlots>& GetEquipped() const { return m_slotItems; }
    void SetEquipped(size_t slot, int32_t resource)
    {
        if (slot < kEquipSlots)
            m_slotItems[slot] = resource;
    }

    // The need of sleep marks the dwarf as tired.
    bool NeedsSleep() const { return m_needsSleep; }
    void SetNeedsSleep(bool needs) { m_needsSleep = needs; }
    bool IsControlled() const { return m_controlled; }
    void SetControlled(bool controlled) { m_controlled = controlled; }
    // -1 left or +1 right.
    int32_t GetFacing() const { return m_facingSide; }
    void SetFacing(int32_t facing) { m_facingSide = facing; }
    // The steering of a controlled dwarf: -1, 0 or +1 each.
    int32_t controlHorizontal = 0;
    int32_t controlVertical = 0;

    std::vector<TimedEffectRecord>& GetTimedEffects() { return m_timedEffects; }
    bool IsMoving() const { return m_moving; }
    void SetMoving(bool moving) { m_moving = moving; }
    // The angle (degrees) the dwarf's skeleton is drawn at.
    float GetDrawAngle() const { return m_drawAngle; }
    void SetDrawAngle(float angle) { m_drawAngle = angle; }

    // The movement state of a walking dwarf.
    static constexpr int32_t kStateWalking = 4;
    // The dwarf's reaction to fireworks and to a growing colony: a dwarf that is not walking
    // starts a reaction that comes 3 to 8 seconds later. Stand-in: the timer is kept; the dance it
    // leads to and the test for standing in water come with the dwarves.
    void Dance();
    // Seconds until the reaction; -1 without one.
    float GetReactionTimer() const { return m_reactionTimer; }

    // ---- What the job system asks while it weighs jobs ----
    // Stand-in until the dwarves keep their own distance measure: the squared cell distance from
    // the dwarf's position cell.
    int32_t TaskDistance(const CellPos& cell) const override;
    // The resources in the dwarf's hands (indices, one entry a unit).
    std::vector<int32_t>& GetCarried() { return m_carried; }
    bool HoldsResource(int32_t resource) const override;
    // The dwarf's ways to the storages. Stand-in until the dwarves request them through the path
    // search: set from outside, and a request is only counted.
    const std::vector<Ref<PathContainer>>& GetStoragePaths() const override { return m_storagePaths; }
    void SetStoragePaths(std::vector<Ref<PathContainer>> paths) { m_storagePaths = std::move(paths); }
    // The seconds of world clock between two requests.
    static constexpr float kStoragePathInterval = 3.0f;
    void RequestStoragePaths() override;
    int32_t GetStoragePathRequests() const { return m_storagePathRequests; }

    // ---- Activities the dwarf's routines run under (the creature base's activity code) ----
    static constexpr int32_t kActivityDig = 2;
    static constexpr int32_t kActivityBuild = 3;
    static constexpr int32_t kActivityGoToWarehouse = 14;
    static constexpr int32_t kActivityUnload = 15;
    static constexpr int32_t kActivitySleep = 16;
    static constexpr int32_t kActivityFetchForBuild = 17;
    static constexpr int32_t kActivityCollect = 23;
    static constexpr int32_t kActivityFight = 25;
    static constexpr int32_t kActivityEatItem = 26;
    static constexpr int32_t kActivityChat = 30;
    static constexpr int32_t kActivityWalkToJob = 31;
    static constexpr int32_t kActivityLightLamp = 32;
    static constexpr int32_t kActivityFish = 34;
    static constexpr int32_t kActivityWalkTo = 39;
    static constexpr int32_t kActivityStepAside = 41;
    static constexpr int32_t kActivityDrinkItem = 42;
    static constexpr int32_t kActivityCraft = 43;
    static constexpr int32_t kActivityShear = 49;
    static constexpr int32_t kActivityCatch = 50;
    static constexpr int32_t kActivityFree = 51;
    static constexpr int32_t kActivityUpgrade = 53;
    static constexpr int32_t kActivityHairIdle = 54;
    static constexpr int32_t kActivityFetchShared = 55;
    static constexpr int32_t kActivityExtinguish = 56;
    static constexpr int32_t kActivityRefill = 59;
    static constexpr int32_t kActivityDeliverToTable = 62;
    // Movement states of the dwarf besides the base's.
    static constexpr int32_t kStateFishing = 35;
    static constexpr int32_t kStateTimedWork = 43;
    static constexpr int32_t kStatePreparing = 44;
    static constexpr int32_t kStateCatching = 50;
    // Path goal kinds: reach the goal, stand next to it, stand on it.
    static constexpr int32_t kGoalReach = 1;
    static constexpr int32_t kGoalBeside = 2;
    static constexpr int32_t kGoalOn = 3;
    // Seconds a path to a click target, a horn or a shelter is given.
    static constexpr float kPathTime = 5.0f;

    // ---- The frame (WorkerUpdate.cpp) ----
    // Everything the dwarf does in one frame, in a fixed order of steps: timers, death, the
    // player's click target, horns and siege mode, speed, breath, the movement base, the combat
    // step and the job start, the idle clean-ups, a failed arrival, and the activity's routine.
    void Update(float dt) override;
    // Out of play: held, dead, locked or in a portal (activity 29 with movement mode 11).
    bool IsOutOfPlay() const;
    bool IsSteered() const { return IsPlayerControlled(); }
    bool MayTakeJobs() const { return m_workFlags[2] != 0; }
    void SetMayTakeJobs(bool on) { m_workFlags[2] = on ? 1 : 0; }
    bool IsAnsweringHorn() const { return m_shelterFlags[2] != 0; }
    bool IsSheltering() const { return m_shelterFlags[0] != 0; }
    bool IsClickPathRequested() const { return m_clickFlags[0] != 0; }
    bool IsClickPathPending() const { return m_clickFlags[1] != 0; }
    float GetPathTimer() const { return m_pathTimer; }
    float GetWalkedPixels() const { return m_savedFloats[1]; }
    float GetBreathReserve() const { return m_breathReserve; }
    bool IsBreathFull() const { return m_breathFull != 0; }
    void SetSoulState(int32_t state, float countdown)
    {
        m_soulState = state;
        m_soulCountdown = countdown;
    }
    // The swimming skill value (no efficiency). Stand-in until the skills are kept: the value of
    // the entry named "swimmer" in the skill list.
    float SwimmingSkill() const { return GetSkillValue(Prop_swimmer); }

    // ---- Taking and leaving jobs (WorkerTasks.cpp) ----
    // Takes the job system's offer: the assignment, the goals by job type and the path search.
    // False (nothing started) while riding or climbing, for a dig job without a tool, for a build
    // job that first makes the dwarf step out of the cell, and for a type without goals.
    bool TakeTask(const AIManager::Candidate& candidate);
    // Takes a listed build job that the carried resources serve; false without one.
    bool TakeBuildTaskForCarried();
    // Ends the current job and everything the dwarf did for it; nothing while riding a lift.
    void AbortTask();
    // Takes the resource to a table that is neither hidden nor blocked for the dwarf, chosen at
    // random; nothing without one.
    void TakeTableTask(int32_t resource);
    void StopWorkSound();
    // Sets the order flag and starts the pastime of the kind (0 to 7); the pastime routines come
    // with the idle dwarf's pastimes and do nothing yet.
    void StartPastime(int32_t kind);
    // The order flag: a direct order of the player is under way.
    bool HasOrder() const { return m_orderFlag != 0; }
    // Steps aside out of the dwarf's cell to the nearer enterable neighbour (activity 41); false
    // when no neighbour can be entered. Stand-in until the danger routines' own form comes.
    bool StepOutOfCell();
    // Whether the dwarf can take a tool for a dig job. Stand-in until the tools and speech come:
    // a dwarf is without a tool only when SetHasTool(false) said so.
    bool HasToolFor(const CharTask& job) const
    {
        (void)job;
        return m_standInHasTool;
    }
    void SetHasTool(bool has) { m_standInHasTool = has; }
    // The overrides that carry the dwarf's side effects of a change.
    void SetState(int32_t code) override;
    void SetActivity(int32_t code) override;
    void SetCell(int32_t x, int32_t y) override;
    // Runs the routine of the current activity (the first row of the table that applies); the
    // activity of the row that took the frame, or -1 when none did. Rows of routines not built yet
    // take the frame and do nothing.
    int32_t DispatchActivity(float dt);
    // Whether the path has arrived at its goal.
    bool IsPathArrived() const;
    const std::vector<int32_t>& GetActivityHistory() const { return m_activityHistory; }
    bool IsAborting() const { return m_aborting != 0; }
    bool HasSolidCellFlag() const { return m_solidCell; }

    // ---- Job acceptance (WorkerAcceptance.cpp) ----
    // The dwarf's filter of the assignment pass; false for null.
    bool AcceptsJob(CharTask* job);
    // Whether the job's cell can be reached at all; puts a job nobody can reach on hold.
    bool CanReachJobCell(CharTask* job);
    // Another dwarf took the job: a dwarf walking to it with a cost not below the taker's stops.
    void GiveUpTakenJob(CharTask* job, int32_t negatedCost);
    // Drops the current job reference (a device job gets the carried units of its resource back
    // as units still to bring).
    void ReleaseTask();
    // The dwarf leaves the job alone for the seconds; IsJobAvoided forgets expired records.
    void AvoidJob(CharTask* job, float seconds);
    bool IsJobAvoided(const CharTask* job);
    // Whether a diving helmet is in stock, and whether the dwarf may use one.
    bool IsDivingHelmetAvailable() const;
    bool HasDivingHelmetAccess() const;

    // ---- Job start, building and walk orders (WorkerJobStart.cpp) ----
    // Every frame: hands a taken job whose path searches ended to its work activity, or records
    // the failure; ends the click walks.
    void UpdateJobStart();
    // The building routine of activity 3.
    void DoBuildTask(float dt);
    // Plans the first step of the activity just set; false for activity 15 when a build job
    // was taken instead, true otherwise.
    bool StartActivity();
    // Activity 39: walks to the cell; the callback (owned from now on) runs on arrival.
    void WalkTo(const CellPos& cell, IContainer* callback);
    // Arrival of a click or horn walk: the click flags and target are cleared and the dwarf idles.
    void OnClickWalkArrived();
    // ---- Needs orders (WorkerJobStart.cpp) ----
    // Each is refused (false) while the dwarf is steered from outside, and while its own order
    // cool-down runs unless forced.
    bool IsEating() const { return GetActivity() == kActivityEatItem; }
    bool IsSleeping() const { return GetActivity() == kActivitySleep || m_shelterFlags[3] != 0; }
    bool IsGoingToWarehouse() const
    {
        return GetActivity() == kActivityGoToWarehouse || GetActivity() == kActivityUnload;
    }
    // Aborts the job and goes to the warehouse (activity 14).
    bool CommandWarehouse(bool forced);
    // Aborts the job and goes to sleep (activity 16); refused while already going to sleep; a
    // riding dwarf only remembers the wish to sleep.
    bool CommandSleep(bool forced);
    // The job system's order to bring the carried resources to a warehouse (activity 15).
    bool CommandUnload(bool forced);
    // The build job for the carried resources, at most once a second unless forced.
    bool TryBuildWithCarried(bool forced);
    // Whether the dwarf stands at the goal of its path.
    bool IsAtGoal() const { return HasArrived(); }
    float GetBuildTimeLeft() const { return m_buildTimeLeft; }
    // Seconds in the current movement state and since the activity last changed.
    float GetStateTime() const { return m_stateTime; }
    float GetActivityTime() const { return m_activityTime; }
    // A complaint to the player. Stand-in until the speech bubbles come: the keys are recorded.
    void Say(const char* key);
    const std::vector<std::string>& GetSpeeches() const { return m_speeches; }

    // ---- Movement, path neighbours, passability and transport ----

    // ---- Digging, animation choice, drawing and speech ----

    // ---- The saved record, death and the ghost ----

    // ---- Carrying, hauling and crafting ----

    // ---- Hunger, sleep and wishes ----

    // ---- Fighting, danger and fleeing ----

    // ---- The job manager's cadences, assignment and queries ----

    // ---- Orders, job hold and removal, services and the job list's record ----
    // The dwarf's name, saved ahead of its own record in the job list's record.
    const std::string& GetDwarfName() const { return m_dwarfName; }
    void SetDwarfName(const std::string& name) { m_dwarfName = name; }
    // A dead dwarf that will come back: the job list keeps it over a save. Stand-in until the
    // dwarf's death and respawn set it: only tests and the dwarf's record set it.
    bool IsWaitingToRespawn() const { return m_waitingToRespawn; }
    void SetWaitingToRespawn(bool on) { m_waitingToRespawn = on; }
    // The job system asks an idle dwarf to look for work at once. Stand-in until the dwarf's
    // routines search on request: the requests are counted.
    void SearchWorkNow() { ++m_workSearchRequests; }
    int32_t GetWorkSearchRequests() const { return m_workSearchRequests; }

private:
    void Order(const char* name, bool force);
    static bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kSlotCount; }
    // The steps of LoadParams, in WorkerParams.cpp.
    void LoadAnimationSlots(const TiXmlElement* definition);
    void LoadDwarfValues(const TiXmlElement* definition);
    void ApplyColours(const TiXmlElement* definition);
    void AttachEquipmentSkeletons();

    // ---- Stand-in state of the key commands and the equipment drawing ----
    bool m_alive = true;
    float m_health = 100.0f;
    float m_maxHealth = 100.0f;
    bool m_needsSleep = false;
    bool m_controlled = false;
    int32_t m_facingSide = 1;
    std::vector<std::string> m_orders;
    std::vector<HealRecord> m_heals;
    float m_reactionTimer = -1.0f;
    bool m_moving = false;
    float m_drawAngle = 0.0f;
    std::vector<AttachSlot> m_attachSlots;
    int32_t m_storagePathRequests = 0;
    float m_lastStoragePathRequest = 0.0f;
    std::vector<Ref<SpineAnimationEntity>> m_skeletons;
    std::vector<std::string> m_skeletonNames;
    std::vector<CustomSkin> m_customSkins;
    std::string m_healthBarImage;
    Color3i m_playerColour{255, 255, 255};
    float m_baseMaxHealth = 0.0f;

    // ---- The dwarf's own fields, in the order of its record ----
    Ref<CharTask> m_task;
    Ref<CharTask> m_interruptedTask;
    Ref<CharTask> m_releasedTask;
    float m_paramValue = 0.0f;
    std::string m_paramResourcesName;
    std::vector<int32_t> m_paramResources;
    std::vector<int32_t> m_carried;
    std::vector<int32_t> m_resourcesToFetch;
    std::vector<int32_t> m_chosenAmmunition;
    std::array<int32_t, kSlotCount> m_slotItems{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int32_t, kSlotCount> m_slotDefaults{-1, -1, -1, -1, -1, -1, -1, -1};
    SafeRef<GameObject> m_bed;
    std::array<int32_t, 2> m_savedCombat{0, 0};
    std::array<float, 3> m_healthThresholds{0.0f, 0.0f, 0.0f};
    float m_escapeMostHealth = 0.0f;
    float m_callHelpRadius = 0.0f;
    float m_baseAttack = 0.0f;
    float m_specialAttack = 1.0f;
    std::array<float, 6> m_cooldowns{};
    float m_sleepHitCountdown = 0.0f;
    int32_t m_savedIntA = 0;
    std::array<int32_t, 2> m_damageInts{0, 0};
    int32_t m_savedIntB = 0;
    float m_restHealth = 0.0f;
    std::array<uint8_t, 4> m_workFlags{0, 0, 1, 0};
    std::vector<int32_t> m_gathered;
    CellPos m_pendingBedCell{0, 0};
    std::vector<int32_t> m_activityHistory;
    int32_t m_moveMode = 0;
    std::vector<std::unique_ptr<SafeRef<GameObject>>> m_digDrops;
    Ref<ReferenceCount> m_pond;
    Ref<PathMan> m_pathPlanner;
    Ref<ExPair> m_assignment;
    std::array<uint8_t, 4> m_shelterFlags{};
    CellPos m_clickTarget{0, 0};
    std::array<uint8_t, 3> m_clickFlags{};
    std::vector<TimedEffectRecord> m_timedEffects;
    std::vector<Ref<PathContainer>> m_storagePaths;
    struct ShelterCandidate
    {
        CellPos cell{0, 0};
        float distance = 0.0f;
        float penalty = 0.0f;
    };
    std::vector<ShelterCandidate> m_shelterList;
    uint64_t m_appearanceSeed = 0;
    int32_t m_appearanceVariant = 0;
    int32_t m_soulState = 0;
    int32_t m_deathNumber = 0;
    int32_t m_savedIntC = 0;
    XmlIntQuad m_enemyGlow{255, 0, 0, 255};
    XmlIntQuad m_friendGlow{0, 255, 0, 255};
    std::vector<std::string> m_glowSlots;
    std::vector<std::string> m_colourSlots;
    std::array<int32_t, 2> m_deathValues{0, 0};
    uint8_t m_orderFlag = 0;
    uint8_t m_furtherFlag = 0;
    std::array<int32_t, 7> m_statistics{};
    int32_t m_gender = 0;
    std::vector<AppearanceGroup> m_appearanceGroups;
    std::vector<std::unique_ptr<ReferenceCount>> m_ownedObjects;
    int32_t m_heldWeapon = -1;
    int32_t m_headgear = -1;
    uint8_t m_breathFull = 0;
    int32_t m_monkKind = kMonkNone;
    uint64_t m_templeLink = 0;
    int32_t m_monkEffect = -1;
    std::array<std::string, kMonkKinds> m_monkSkins;
    std::array<float, kMonkKinds> m_monkArmor{1.0f, 1.0f, 1.0f, 1.0f};
    std::string m_monkEffectBone;
    std::string m_monkEffectName;
    std::vector<Ref<SpineAnimationEntity>> m_weaponAttachments;
    std::vector<int32_t> m_mealHistory;
    float m_workTime = 0.0f;
    float m_workTimeTotal = 0.0f;
    float m_age = 0.0f;
    std::array<float, 3> m_restCountdowns{};
    std::vector<Ref<ReferenceCount>> m_wishes;
    std::vector<Ref<Wish>> m_dayWishes;
    std::vector<Ref<Wish>> m_nightWishes;
    SafeRef<GameObject> m_foodItem;
    std::array<uint8_t, 2> m_eventFlags{};
    float m_carriedFoodCooldown = 0.0f;
    int32_t m_bubblesEffect = -1;
    int32_t m_retreatCount = 3;
    // In the order "scared", "nobed", "hangry", "want_sleep", "inwater", "dialog", "thinking",
    // "need_home", "waiting", "low_energy".
    std::array<Ref<Wish>, 10> m_needWishes;
    Worker* m_talkPartner = nullptr;
    Ref<ReferenceCount> m_hookedFish;
    vec2f m_hookPoint{0.0f, 0.0f};
    float m_lineLength = 0.0f;
    CellPos m_reachedCell{0, 0};
    SafeRef<GameObject> m_lift;
    int8_t m_rideDirection = 0;
    uint8_t m_rideByte = 0;
    std::vector<CellPos> m_rideList;
    int32_t m_rideValue = 0;
    CellPos m_boardingCell{0, 0};
    SafeRef<GameObject> m_vehicle;
    std::vector<CellPos> m_fearList;
    std::vector<CellPos> m_avoidedJobs;
    int32_t m_speechBubble = -1;
    float m_reportedSatiety = 0.0f;
    float m_reportedHealth = 0.0f;
    int32_t m_groundEffect = -1;
    int32_t m_snoreSound = 0;
    int32_t m_sleepEffect = -1;
    std::array<int32_t, 3> m_animationValues{};
    SafeRef<GameObject> m_healingItem;
    std::vector<int32_t> m_healingLog;
    float m_healTimer = 0.0f;
    uint8_t m_castReady = 0;
    std::vector<int32_t> m_rangedList;
    int32_t m_workEffect = -1;
    float m_swimTimeBase = 0.0f;
    std::array<int32_t, 2> m_breathCounters{0, 0};
    int32_t m_breathSound = 0;
    std::array<std::string, 3> m_boneNames;
    float m_savedFloat = 1.0f;
    int32_t m_attachedWeapon = -1;
    uint8_t m_animationFlag = 0;
    std::array<int32_t, 2> m_climbValues{0, 0};
    float m_helpCallCooldown = 0.0f;
    uint8_t m_aborting = 0;
    uint8_t m_climbFacing = 0;
    std::array<int32_t, 2> m_climbFacingValues{0, 0};
    float m_buildWithCarriedCooldown = 0.0f;
    int32_t m_workSound = 0;
    uint8_t m_secondShield = 0;
    Ref<ReferenceCount> m_jobReferenceA;
    Ref<ReferenceCount> m_jobReferenceB;
    std::vector<int32_t> m_jobList;
    SafeRef<GameObject> m_huntTarget;
    std::array<int32_t, 3> m_huntValues{0, 0, 0};
    Ref<ReferenceCount> m_pendingPathRequest;
    uint64_t m_shornOrCaptive = 0;
    uint64_t m_carriedCreature = 0;
    std::unique_ptr<IContainer> m_arrivalCallback;
    std::array<uint8_t, 3> m_fallFlags{};
    float m_rangedCountdown = 0.0f;
    std::array<float, 2> m_savedFloats{0.0f, 0.0f};
    std::array<uint8_t, 4> m_stanceFlags{};
    uint32_t m_stanceWord = 0;
    std::vector<CellPos> m_visitedShelters;
    CellPos m_shelterCell{0, 0};
    CellPos m_reachedShelterCell{0, 0};
    std::array<Ref<SpineAnimationEntity>, 2> m_animalBag;
    std::array<std::string, 2> m_animalBagAnimations;
    Ref<SpineAnimationEntity> m_extraSkeleton;
    float m_chatCooldown = 20.0f;
    int32_t m_syncedCarried = 0;
    std::array<int32_t, 3> m_soulValues{0, 0, 0};
    float m_soulCountdown = 0.0f;
    std::array<uint8_t, 9> m_poseFlags{0, 0, 0, 0, 1, 0, 0, 0, 0};
    float m_secondTimer = 0.0f;
    uint8_t m_weakAnimation = 0;
    float m_superAttackChance = 0.0f;
    std::vector<int32_t> m_superAttackList;
    std::array<uint8_t, 2> m_flying{};
    float m_flightValue = 0.0f;
    float m_flySpeed = 0.0f;
    std::vector<uint32_t> m_excludedCategories;
    int32_t m_skillGainValue = 0;
    int32_t m_catchCount = 0;
    std::array<float, 2> m_plantingCooldowns{-1.0f, -1.0f};
    int32_t m_plantingChoice = -1;
    float m_breathReserve = 0.0f;
    std::array<CellPos, 4> m_flightCells{};
    float m_pathTimer = 0.0f;
    vec2f m_flightDirection{0.0f, 0.0f};

    // ---- The job road's own state ----
    // Set by every state other than climbing; a dwarf with it breaks the block of a blocked cell
    // it is put on.
    bool m_solidCell = true;
    bool m_standInHasTool = true;
    float m_buildTimeLeft = 0.0f;
    float m_stateTime = 0.0f;
    float m_activityTime = 0.0f;
    float m_walkedCells = 0.0f;
    std::vector<std::string> m_speeches;
    struct AvoidedJob
    {
        Ref<CharTask> task;
        float until = 0.0f;
    };
    std::vector<AvoidedJob> m_avoidedJobRecords;
    // Steps of the frame, in WorkerUpdate.cpp.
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

    // The rest of the parameters: the definition's "params" children by name, the title text,
    // and the base armour.
    std::vector<std::pair<std::string, std::string>> m_params;
    float m_baseArmor = 0.1f;

public:
    // Skills
    Skills& GetSkills() { return m_skills; }
    const Skills& GetSkills() const { return m_skills; }
    // The stored value of the skill id cut to a whole number, plus the bonuses of equipped items
    // and of the world's affecting blocks that list the skill (their "skill_value" relative to
    // the whole value), plus the skill changers on the dwarf and below it (their factor times
    // the whole value); may exceed the cap. 0 without the skill.
    float GetSkillValue(int32_t id) const;
    // The skill's parameter times its value / 100; 0 when no definition of the dwarf's skills has
    // a non-zero parameter for the id.
    float GetSkillEfficiency(int32_t id) const;
    // Growth by work, nothing on a biome level or without the skill: the value moves
    // 0.2 % * amount of its distance towards the cap. A whole-point gain shows "<title> +<gain>"
    // in green over the dwarf, sends the skills and runs the statistic and achievement checks.
    void GrowSkill(int32_t id, float amount);
    // After a skill book: sends the skills, then the statistic and achievement checks.
    void OnSkillRaised(int32_t id);
    // Message 76 to the host with the first three skills (name hashes, then values; zeros for
    // missing ones); only in a running client of the second network layer, for a dwarf of this
    // machine.
    void SendSkills();
    // The floating text over the dwarf; null when none.
    const Ref<ReferenceCount>& GetFloatingText() const { return m_floatingText; }

private:
    void CheckSkillRewards(int32_t id);
    Skills m_skills{Skills::kDwarfMaximum};
    Ref<ReferenceCount> m_floatingText;

    // ---- Movement, path neighbours, passability and transport ----

    // ---- Digging, animation choice, drawing and speech ----

    // ---- The saved record, death and the ghost ----

    // ---- Carrying, hauling and crafting ----

    // ---- Hunger, sleep and wishes ----

    // ---- Fighting, danger and fleeing ----

    // ---- The job manager's cadences, assignment and queries ----

    // ---- Orders, job hold and removal, services and the job list's record ----
    std::string m_dwarfName;
    bool m_waitingToRespawn = false;
    int32_t m_workSearchRequests = 0;
};
