// A hero power: the idle hero goes home to rest and recovers health there; while it digs, it
// buffs the dwarves around it.
#pragma once

#include "Source/Game/ai/Activities.h"
#include "Source/Game/objects/ObjectTemplate.h"
#include "Source/Game/objects/TaskBehaviour.h"

#include <memory>

class Worker;

class HeroRestingDiggerBehaviour : public TaskBehaviour
{
public:
    // Seconds of standing still before the idle hero looks for rest; seconds between two heals;
    // cells within which an active dig job makes a resting place.
    static constexpr float kIdleSeconds = 5.0f;
    static constexpr float kHealSeconds = 5.0f;
    static constexpr float kDigJobCells = 6.0f;
    // The dwarf's action state (its action animation), and the activity of the walk home.
    static constexpr int32_t kStateAction = Activities::kStateAction;
    static constexpr int32_t kActivityGoHome = Activities::kActivityWalkTo;
    // The dig job's type code.
    static constexpr uint32_t kDigJob = 1;

    HeroRestingDiggerBehaviour();
    ~HeroRestingDiggerBehaviour() override;

    // The parameters and the "buff" template.
    void Awake() override;
    // The dwarf, and the heal every 5 seconds while it rests.
    void Start() override;
    void Update(float dt) override;

    // The path search's answer for the walk home.
    void OnRestPath(bool found);
    // Whether the hero's cell is a resting place: near an active dig job, or a shelter cell.
    bool IsAtRestingPlace() const;

    Worker* GetDwarf() const { return m_dwarf; }
    float GetBuffTimer() const { return m_buffTimer; }
    float GetRecover() const { return m_recover; }

private:
    Worker* m_dwarf = nullptr;
    float m_buffTimer = 0.0f;
    float m_recover = 0.0f;
    float m_buffCooldown = 0.0f;
    float m_buffRadius = 0.0f;
    std::unique_ptr<ObjectTemplate> m_buff;
};
