// The dwarf.
// Stand-in: the values the running game's key commands and camera read (alive, health and its
// maximum, the movement state and activity of the creature base, the sleep-need flag, control
// mode, facing and the two control inputs) and the orders they give, which are recorded; the
// equipment slots with Equip, the last job given, the damage cap over its damage log, the moving
// flag, the drawing angle and the equipment skeletons attached at slots of its skeleton, which
// are set from outside; needs, skills, the job system, movement, drawing, direct control
// (IDwarfControlable) and the saved record come with the dwarves. Heals are recorded, not applied;
// damage is refused while the dwarf is invulnerable and otherwise counted as its attackable side
// counts it.
#pragma once

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/ITaskWorker.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/dwarves/IHealable.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/ReferenceCount.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SpineAnimationEntity;
class TiXmlElement;

class Worker : public AI, public IEnemyBase, public IHealable, public ITaskWorker
{
public:
    static constexpr size_t kEquipSlots = 8;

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
    };

    explicit Worker(const String& kindName = String("worker"));
    // Leaves the job manager's list.
    ~Worker() override;

    // Looks for a bed to sleep in.
    void GoSleep(bool force);
    // Sends the dwarf to a training device; target null lets the dwarf choose.
    void GoTrain(bool force, GameObject* target);

    bool IsAlive() const override { return m_alive && GetState() != kStateDead; }
    void SetAlive(bool alive) { m_alive = alive; }

    // True while the dwarf's object, one of its behaviours, or any object below it carries the
    // invulnerability marker.
    bool IsInvulnerable() const;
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

    // Equipment: eight slots, each with its current item and the slot's default item (resource
    // indices, -1 none).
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

    // A job handed to the dwarf. Stand-in until the job system takes it: the dwarf keeps the last
    // job it was given.
    static constexpr int32_t kJobTakeToTable = 0x40000;
    struct Job
    {
        int32_t type = 0;
        CellPos cell;
        int32_t resource = -1;
    };
    const Job* GetJob() const { return m_hasJob ? &m_job : nullptr; }
    // Hands the dwarf a take-to-table job for the resource at a random visible table: the cells of
    // the block instances whose block type has "table" that are not hidden. Nothing without one.
    void TakeResourceToTable(int32_t resource);
    // The need of sleep marks the dwarf as tired.
    bool NeedsSleep() const { return m_needsSleep; }
    void SetNeedsSleep(bool needs) { m_needsSleep = needs; }
    bool IsControlled() const { return m_controlled; }
    void SetControlled(bool controlled) { m_controlled = controlled; }
    // -1 left or +1 right.
    int32_t GetFacing() const { return m_facing; }
    void SetFacing(int32_t facing) { m_facing = facing; }
    // The steering of a controlled dwarf: -1, 0 or +1 each.
    int32_t controlHorizontal = 0;
    int32_t controlVertical = 0;

    // A visual effect that runs on the dwarf for a while (an aura); counted down with the dwarves.
    struct TimedEffectRecord
    {
        int32_t reservedA = 0;
        int32_t reservedB = 0;
        int32_t effectIndex = -1;
        float remaining = 0.0f;
        int16_t active = 1;
    };
    std::vector<TimedEffectRecord>& GetTimedEffects() { return m_timedEffects; }

    // The resource index in each equipment slot; -1 for an empty slot.
    const std::array<int32_t, kEquipSlots>& GetEquipped() const { return m_slotItems; }
    void SetEquipped(size_t slot, int32_t resource)
    {
        if (slot < kEquipSlots)
            m_slotItems[slot] = resource;
    }
    bool IsMoving() const { return m_moving; }
    void SetMoving(bool moving) { m_moving = moving; }
    // The angle (degrees) the dwarf's skeleton is drawn at.
    float GetDrawAngle() const { return m_drawAngle; }
    void SetDrawAngle(float angle) { m_drawAngle = angle; }
    std::vector<AttachSlot>& GetAttachSlots() { return m_attachSlots; }
    // Reads the records of "attach_spines/attach" below the dwarf's parameters: "resource" (a
    // resource name, looked up in the world's resources), "slot", and "spine" children with
    // "attach", "value", "idle" and "move".
    void LoadAttachSpines(const TiXmlElement* params);

    // The orders given so far, as "bed", "train!" (forced) and so on.
    const std::vector<std::string>& GetOrders() const { return m_orders; }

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
    // The resources in the dwarf's hands (indices, one entry a unit); set from outside until the
    // dwarves carry what they fetch.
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

private:
    void Order(const char* name, bool force);
    static bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kSlotCount; }

    bool m_alive = true;
    float m_health = 100.0f;
    float m_maxHealth = 100.0f;
    bool m_needsSleep = false;
    bool m_controlled = false;
    int32_t m_facing = 1;
    std::vector<std::string> m_orders;
    std::vector<TimedEffectRecord> m_timedEffects;
    std::vector<HealRecord> m_heals;
    std::array<int32_t, kSlotCount> m_slotItems{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int32_t, kSlotCount> m_slotDefaults{-1, -1, -1, -1, -1, -1, -1, -1};
    Job m_job;
    bool m_hasJob = false;
    float m_reactionTimer = -1.0f;
    static_assert(kEquipSlots == kSlotCount);
    bool m_moving = false;
    float m_drawAngle = 0.0f;
    std::vector<AttachSlot> m_attachSlots;
    std::vector<int32_t> m_carried;
    std::vector<Ref<PathContainer>> m_storagePaths;
    int32_t m_storagePathRequests = 0;
    float m_lastStoragePathRequest = 0.0f;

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
    // missing ones); only in a running game of the second network layer.
    void SendSkills();
    // The floating text over the dwarf; null when none.
    const Ref<ReferenceCount>& GetFloatingText() const { return m_floatingText; }

private:
    void CheckSkillRewards(int32_t id);
    Skills m_skills{Skills::kDwarfMaximum};
    Ref<ReferenceCount> m_floatingText;
};
