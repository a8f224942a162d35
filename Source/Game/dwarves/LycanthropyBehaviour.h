// The werewolf disease of a dwarf: the infection (raised by bites) grows by itself day after day;
// each night outside a room the dwarf turns into a werewolf with a chance equal to its infection,
// and turns back at daybreak or when its infection is brought back to exactly 0. The werewolf's
// death is the dwarf's. Only the infection is saved; the werewolf is a saved child object.
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/dwarves/ILycanthropy.h"
#include "Source/Game/dwarves/WerewolfChange.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "core/Vec2.h"

class Worker;

class LycanthropyBehaviour : public TaskBehaviour, public ILycanthropy, public Behaviour::Debugger
{
public:
    // Seconds between two night checks, before a changing effect ends in the change, and between
    // two tries to change a sleeping dwarf.
    static constexpr float kNightCheckSeconds = 5.0f;
    static constexpr float kChangeDelaySeconds = 1.0f;
    static constexpr float kSleepRetrySeconds = 10.0f;

    LycanthropyBehaviour();
    ~LycanthropyBehaviour() override;

    void Awake() override;
    // Listens to the night and the day, schedules the night check, and keeps a loaded werewolf's
    // dwarf inactive.
    void Start() override;
    // The scheduler, the infection's growth, and the dwarf's death with its werewolf's.
    void Update(float dt) override;
    void LateUpdate(float dt) override;
    void OnDestroy() override;
    // The infection, one little-endian float.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    void AddInfection(float delta) override;
    bool IsInfected() const override { return m_infection > 0.0f; }
    float GetInfection() const override { return m_infection; }

    // The night's roll, run every 5 seconds by the scheduler.
    void CheckNight();
    // Announces the change and makes the werewolf a second later (a sleeping dwarf is tried
    // again 10 seconds later); nothing while a werewolf exists.
    void StartTransformation();
    // Announces the change back and turns back a second later; nothing without a werewolf.
    void RevertTransformation();

    bool IsNightPending() const { return m_nightPending; }
    float GetIncrementSpeed() const { return m_incrementSpeed; }
    const werewolf::Settings& GetSettings() const { return m_settings; }
    Worker* GetDwarf() const { return m_dwarf; }

private:
    void OnNight() { m_nightPending = true; }
    void OnDay();

    float m_incrementSpeed = 0.0f;
    werewolf::Settings m_settings;
    float m_infection = 0.0f;
    bool m_nightPending = false;
    Worker* m_dwarf = nullptr;
    vec2i m_lastCell{0, 0};
};
