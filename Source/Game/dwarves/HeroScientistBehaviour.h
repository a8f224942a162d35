// A hero power: on a long walk the hero opens a portal pair along its path, skipping the end
// points guarded by foes; when many dropped items lie around it, it casts a collecting spell.
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstdint>

class Item;
class Worker;

class HeroScientistBehaviour : public TaskBehaviour
{
public:
    // Casts the portal spell with the portal template at the cell (the third argument is the
    // spell's static flag, always set here); whether a portal was made. The running game connects
    // it to the portal spell's cast; left null, no portal opens.
    using PortalCaster = bool (*)(const CellPos& cell, Item* portal, bool staticFlag);
    static void SetPortalCaster(PortalCaster caster) { s_castPortal = caster; }
    static PortalCaster GetPortalCaster() { return s_castPortal; }

    // Seconds between two collecting checks.
    static constexpr float kCollectCheckSeconds = 5.0f;
    // The hostile category and fighter kind of a foe that guards a path point.
    static constexpr int32_t kFoeKind = 2;

    HeroScientistBehaviour();
    ~HeroScientistBehaviour() override;

    // The parameters (the radii in world units).
    void Awake() override;
    // The dwarf, and the collecting check every 5 seconds.
    void Start() override;
    void Update(float dt) override;

    // Opens a portal pair along the dwarf's walk when it is long enough and an end point is
    // free of foes; whether the pair was cast (the cooldown set).
    bool TryPortals();
    // Casts the collecting spell when enough free dropped items lie around; whether it did.
    bool CheckCollecting();

    Worker* GetDwarf() const { return m_dwarf; }
    float GetPortalTimer() const { return m_portalTimer; }
    float GetCollectTimer() const { return m_collectTimer; }

private:
    // Whether a foe guards the point's cell.
    bool IsGuarded(const vec2i& cell) const;

    Worker* m_dwarf = nullptr;
    float m_portalTimer = 0.0f;
    float m_collectTimer = 0.0f;
    float m_portalCooldown = 120.0f;
    int32_t m_minPathLength = 10;
    int32_t m_pathOffset = 4;
    float m_enemyRadius = 0.0f;
    int32_t m_collectTrigger = 10;
    float m_collectRadius = 0.0f;
    float m_collectCooldown = 120.0f;

    static inline PortalCaster s_castPortal = nullptr;
};
