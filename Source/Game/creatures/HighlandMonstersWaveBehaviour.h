// The monster waves of the highland levels: in place of the regular waves at the colony's edges,
// the portals the player has discovered release the creatures. A countdown of a configured number
// of days begins once the colony reaches the start level at night; at its end the wave goes out
// through the portals, and it ends when day comes. The next wave grows when no dwarf died during
// the last one and shrinks when one did.
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/ai/StateMachine.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "core/BaseString.h"

#include <cstdint>
#include <vector>

class IMonsterPortal;

class HighlandMonstersWaveBehaviour : public TaskBehaviour, public Behaviour::Debugger
{
public:
    enum State : int32_t
    {
        kWaiting = 0,
        kCountdown = 1,
        kWave = 2,
    };
    // Smallest wave, unless the cap is lower.
    static constexpr int32_t kMinimumWave = 5;
    static constexpr float kGrowth = 0.05f;
    static constexpr float kShrink = -0.03f;
    // Seconds before the first portal's first creature, and the step to each next portal.
    static constexpr float kFirstDelay = 3.0f;
    static constexpr float kPortalDelayStep = 0.5f;
    // Seconds of the background sounds' fade and of the wait before the start sound.
    static constexpr float kSoundFadeSeconds = 5.0f;

    // What the waves ask of the layers above the creatures, which the running game installs: the
    // HUD's wave bar (visible, seconds left or -1 for none, fill 0..1), the colony level, the fade
    // of the background sounds, and the engine's own frame time. Without them the bar is not
    // shown, the colony level reads 0, nothing fades, and the bar refreshes by the game's time.
    struct Services
    {
        void (*setWaveBar)(bool visible, float seconds, float fill) = nullptr;
        int32_t (*colonyLevel)() = nullptr;
        void (*fadeOutBackgroundSounds)(float seconds) = nullptr;
        float (*engineFrameTime)() = nullptr;
    };
    static Services& GetServices()
    {
        static Services s_services;
        return s_services;
    }
    // True while a highland waves behaviour has started and not gone: the regular waves stay off.
    static bool IsRunning() { return s_running > 0; }

    HighlandMonstersWaveBehaviour();
    ~HighlandMonstersWaveBehaviour() override;

    // The configuration, and the machine in the waiting state.
    void Awake() override;
    // Switches the regular waves off and hides the wave bar.
    void Start() override;
    void Update(float dt) override;
    // State, remaining, total, adjust, base population.
    void SaveState(IByteStream& stream) override;
    // The same by the file's version; a state read is restored without its entry action.
    bool LoadState(IByteStream& stream) override;

    // Changes the state and runs its entry action.
    void ChangeState(int32_t state);
    void OnEnterState(int32_t state);
    void StartWave();
    void EndWave();

    // The countdown to the start of a night, interval days from the world's current phase.
    float ComputeCountdown() const;
    // The wave size from the base, the growth and the cap.
    static int32_t NextWaveSize(int32_t base, float adjust, int32_t cap);
    // The cap of a wave at the difficulty.
    static int32_t WaveCap(int32_t difficulty, float ratio, int32_t maxCount);
    // The active portals, youngest first, without the neighbours of those before them.
    static std::vector<IMonsterPortal*> ChoosePortals();

    int32_t GetState() const { return m_machine.GetState(); }
    float GetRemaining() const { return m_remaining; }
    float GetTotal() const { return m_total; }
    int32_t GetBasePopulation() const { return m_basePopulation; }
    float GetAdjust() const { return m_adjust; }
    bool IsSoundStarted() const { return m_soundStarted; }
    float GetSpawnInterval() const { return m_spawnInterval; }

private:
    void SetWaveBar(bool visible, float seconds, float fill) const;

    static inline int32_t s_running = 0;

    float m_intervalDays = 0.0f;
    int32_t m_startLevel = 0;
    int32_t m_startPopulation = 0;
    String m_startSound;
    float m_startSoundDelay = 0.0f;
    float m_startSoundDuration = 0.0f;
    StateMachine<State> m_machine;
    float m_remaining = 0.0f;
    float m_total = 0.0f;
    int32_t m_basePopulation = 0;
    float m_spawnInterval = 1.0f;
    int32_t m_spawnsMaxCount = 0;
    float m_adjust = 0.0f;
    float m_difficultRatio = 0.0f;
    bool m_soundStarted = false;
    float m_barTimer = 0.0f;
    bool m_started = false;
};
