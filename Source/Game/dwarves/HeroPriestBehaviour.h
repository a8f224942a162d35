// A hero power: while the hero fights it shields the dwarves around it; a badly hurt dwarf near
// the hero that is hit gets a protection, at most one per cooldown.
#pragma once

#include "Source/Game/objects/ObjectTemplate.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "core/SafeRef.h"

#include <memory>
#include <vector>

class Worker;

class HeroPriestBehaviour : public TaskBehaviour
{
public:
    HeroPriestBehaviour();
    ~HeroPriestBehaviour() override;

    // The parameters, the "shield" and "protection" templates, and the dwarves' hit event.
    void Awake() override;
    void Start() override;
    // The shield wave while fighting, then the protection of the dwarves hit since the last
    // frame (judged by their health after the hit), then the protection timer.
    void Update(float dt) override;
    void OnDestroy() override;

    // A dwarf was hit: judged at the next update, once the hit has lowered its health.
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
    // The dwarves hit since the last update, held safely in case one is gone by then.
    std::vector<std::unique_ptr<SafeRef<Worker>>> m_hits;
};
