// Sends an idle dwarf, at most once per cooldown, to carry one unit of a resource to a table.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class Worker;

class TakeToTableBehaviour : public GameBehaviour
{
public:
    static constexpr float kDefaultCooldown = 60.0f;
    // A dwarf standing still longer than this counts as idle.
    static constexpr float kIdleSeconds = 1.0f;

    // cooldown = "cooldown" (0, empty or not a number: 60) and the timer starts at it; the owner
    // as a dwarf.
    void Awake() override;
    // Counts the timer down every frame; once it has run out and the dwarf stands idle, starts it
    // again and gives the dwarf the take-to-table job for "resource" (an unknown name gives none).
    void Update(float dt) override;

    float GetCooldown() const { return m_cooldown; }
    float GetTimer() const { return m_timer; }
    Worker* GetDwarf() const { return m_dwarf; }

private:
    float m_cooldown = 0.0f;
    float m_timer = 0.0f;
    Worker* m_dwarf = nullptr;
};
