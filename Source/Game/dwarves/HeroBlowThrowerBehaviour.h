// A hero power: every blow of the hero throws the nearby enemies back and may fire a freezing
// missile at its target; while it fights, it buffs the dwarves around it.
#pragma once

#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/ObjectTemplate.h"
#include "Source/Game/objects/TaskBehaviour.h"

#include <memory>

class HeroBlowThrowerBehaviour : public TaskBehaviour, public Worker::IBlowListener
{
public:
    // The hero's own push at each blow, the push given to a thrown creature (sideways, upward),
    // and the speed from which a creature counts as moving already.
    static constexpr float kSelfLift = -120.0f;
    static constexpr float kThrowSideways = 150.0f;
    static constexpr float kThrowLift = -120.0f;
    static constexpr float kMovingSpeed = 50.0f;
    static constexpr int32_t kEffectLayer = 97;

    HeroBlowThrowerBehaviour();
    ~HeroBlowThrowerBehaviour() override;

    void Awake() override;
    // The dwarf, and this behaviour in its blow listeners.
    void Start() override;
    void Update(float dt) override;
    // Leaves the dwarf's blow listeners: the behaviour may end before its dwarf.
    void OnDestroy() override;

    // The blow: the hero's lift, the throw, the hit effect and the freezing missile.
    void OnBlow(Worker& dwarf) override;

    Worker* GetDwarf() const { return m_dwarf; }
    float GetBuffTimer() const { return m_buffTimer; }

private:
    float m_throwRadius = 0.0f;
    float m_throwCount = 0.0f;
    std::unique_ptr<ObjectTemplate> m_buff;
    float m_buffCooldown = 0.0f;
    float m_buffRadius = 0.0f;
    float m_freezingChance = 0.0f;
    float m_buffTimer = 0.0f;
    Worker* m_dwarf = nullptr;
};
