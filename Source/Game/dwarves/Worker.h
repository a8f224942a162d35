// The dwarf.
// Stand-in: the values the running game's key commands and camera read (alive, health and its
// maximum, state, activity, the sleep-need flag, control mode, facing and the two control
// inputs) and the orders they give, which are recorded; the eight equipped resources, the moving
// flag, the drawing angle and the equipment skeletons attached at slots of its skeleton, which
// are set from outside; needs, skills, jobs, movement, the equipping itself, drawing, direct
// control (IDwarfControlable) and the saved record come with the dwarves.
#pragma once

#include "Source/Game/ai/AI.h"
#include "core/ReferenceCount.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class SpineAnimationEntity;
class TiXmlElement;

class Worker : public AI
{
public:
    // The movement state of a dying creature (final).
    static constexpr int32_t kStateDying = 22;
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

    bool IsAlive() const { return m_alive && m_state != kStateDying; }
    void SetAlive(bool alive) { m_alive = alive; }
    float GetHealth() const { return m_health; }
    float GetMaxHealth() const { return m_maxHealth; }
    void SetHealth(float health, float maximum)
    {
        m_health = health;
        m_maxHealth = maximum;
    }
    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    int32_t GetActivity() const { return m_activity; }
    void SetActivity(int32_t activity) { m_activity = activity; }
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

    // The resource index in each equipment slot; -1 for an empty slot.
    const std::array<int32_t, kEquipSlots>& GetEquipped() const { return m_equipped; }
    void SetEquipped(size_t slot, int32_t resource)
    {
        if (slot < kEquipSlots)
            m_equipped[slot] = resource;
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

private:
    void Order(const char* name, bool force);

    bool m_alive = true;
    float m_health = 100.0f;
    float m_maxHealth = 100.0f;
    int32_t m_state = 0;
    int32_t m_activity = 0;
    bool m_needsSleep = false;
    bool m_controlled = false;
    int32_t m_facing = 1;
    std::vector<std::string> m_orders;
    std::array<int32_t, kEquipSlots> m_equipped{-1, -1, -1, -1, -1, -1, -1, -1};
    bool m_moving = false;
    float m_drawAngle = 0.0f;
    std::vector<AttachSlot> m_attachSlots;
};
