// The werewolf hero's power: the hero turns into a werewolf whenever it starts to fight, and turns
// back once the werewolf no longer fights and at least "return_duration" (plus 0 to 3) seconds
// have passed. The werewolf's death is the hero's. Saves nothing of its own.
#pragma once

#include "Source/Game/dwarves/WerewolfChange.h"
#include "Source/Game/objects/TaskBehaviour.h"

class Worker;

class HeroLycanthropyBehaviour : public TaskBehaviour
{
public:
    // Seconds of the change effect, and before the effect ends in the change.
    static constexpr float kEffectSeconds = 3.0f;
    static constexpr float kChangeDelaySeconds = 0.2f;
    static constexpr float kSleepRetrySeconds = 10.0f;

    HeroLycanthropyBehaviour();
    ~HeroLycanthropyBehaviour() override;

    void Awake() override;
    void Start() override;
    void Update(float dt) override;
    // Nothing is written and nothing read.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // Sets the changing guard and the least time in werewolf form, then announces the change
    // and makes the werewolf 0.2 seconds later; nothing while the guard is set.
    void StartTransformation();

    bool IsChanging() const { return m_changing; }
    float GetReturnTimer() const { return m_returnTimer; }
    float GetReturnDuration() const { return m_returnDuration; }
    const werewolf::Settings& GetSettings() const { return m_settings; }
    Worker* GetDwarf() const { return m_dwarf; }

private:
    void Spawn();
    void Back();

    werewolf::Settings m_settings;
    float m_returnDuration = 10.0f;
    float m_returnTimer = 0.0f;
    bool m_changing = false;
    Worker* m_dwarf = nullptr;
};
