// A hero power: while the hero fights it shields the dwarves around it; a badly hurt dwarf near
// the hero that is hit gets a protection, at most one per cooldown.
#pragma once

#include "Source/Game/objects/ObjectTemplate.h"
#include "Source/Game/objects/TaskBehaviour.h"

#include <memory>

class Worker;

class HeroPriestBehaviour : public TaskBehaviour
{
public:
    HeroPriestBehaviour();
    ~HeroPriestBehaviour() override;

    // The parameters, the "shield" and "protection" templates, and the dwarves' hit event.
    void Awake() override;
    void Start() override;
    // The shield wave while fighting, then the protection timer.
    void Update(float dt) override;
    void OnDestroy() override;

    // A dwarf is being hit: judged at once, by its health before the hit lowers it.
    void OnDwarfHit(Worker* dwarf);
    // The protection rule for one hit dwarf.
    void Protect(Worker& dwarf);

    Worker* GetDwarf() const { return m_dwarf; }
    float GetShieldTimer() const { return m_shieldTimer; }
    float GetProtectionTimer() const { return m_protectionTimer; }

private:
    float m_shieldCooldown = 0.0f;
    float m_protectionCooldown = 0.0f;
    float m_shieldRadius = 0.0f;
    float m_protectionRadius = 0.0f;
    float m_protectionHpRatio = 0.0f;
    Worker* m_dwarf = nullptr;
    float m_shieldTimer = 0.0f;
    float m_protectionTimer = 0.0f;
    std::unique_ptr<ObjectTemplate> m_shield;
    std::unique_ptr<ObjectTemplate> m_protection;
};
