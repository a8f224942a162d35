// The lurker: a mob that sleeps in its colony, neutral and still, while its colony's awakener adds
// the disturbances near it to its slowly fading score. Woken (its colony wakes, it is hurt, or it
// lands after a fall) it fights as an ordinary mob; after about ten seconds without a target it
// walks back to a free cell near its home, centres itself there and sleeps again. Its decisions are
// a behaviour tree over a three-state machine.
#pragma once

#include "Source/Game/ai/BaseLogicBehaviour.h"
#include "Source/Game/objects/IScoreHandler.h"
#include "Source/Game/objects/IWakable.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>

class AnimationBehaviour;
class BaseMob;
class GameObject;

class LurkerLogic : public BaseLogicBehaviour, public IScoreHandler, public IWakable
{
public:
    enum State : int32_t
    {
        StateSleep,
        StateActive,
        StateGotoSpawnPoint,
        StateLast,
    };
    static const char* const kStateNames[StateLast + 1];
    static constexpr const char* kVibrationSound = "lurker_vibration";
    static constexpr const char* kAmbushSound = "lurker_ambush";
    static constexpr const char* kHideSound = "lurker_hide";
    // The walk home searches no farther than this from the home cell.
    static constexpr float kSpawnPointRadius = 10.0f;

    LurkerLogic();
    ~LurkerLogic() override;

    // The owner as a mob, its animation behaviour, and "excitation_stage1", "excitation_stage2",
    // "score_degradation_speed".
    void Awake() override;
    // The damage and landing listeners, the sleeping movement state, the machine and the tree.
    void Start() override;
    // The tree, the score's decay, the mob's fighting and hostility, the animation, the dead
    // lurker leaving its colony, and the vibration sound while asleep.
    void Update(float dt) override;

    // score += amount; true once it has reached the second stage.
    bool AddScore(float score) override;
    // The machine goes to StateActive, then the score is 0.
    void WakeUp() override;
    // A sleeping lurker starts the waking of its colony; every hit wakes the lurker itself.
    void OnDamaged();
    void OnLanded() { WakeUp(); }
    // The free cell nearest the home cell (breadth first, within 10 cells): not blocked, under 3
    // fifths of water, and no other lurker's object on it; the home cell when none is found.
    vec2i FindSpawnPoint() const;

    // The score (4 bytes); the state is not kept: a loaded lurker sleeps.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    int32_t GetState() const;
    void SetState(int32_t state);
    float GetScore() const { return m_score; }
    void SetScore(float score) { m_score = score; }
    float GetExcitationStage1() const { return m_excitationStage1; }
    float GetExcitationStage2() const { return m_excitationStage2; }
    float GetScoreDegradationSpeed() const { return m_scoreDegradationSpeed; }
    BaseMob* GetMob() const { return m_mob; }
    GameObject* GetVibrationSound() const { return m_vibrationSound.Get(); }

private:
    void BuildTree();
    void OnStateChanged(int32_t state);
    void ChooseAnimation(bool sleeping);
    void UpdateVibrationSound(bool sleeping);
    vec2i OwnCell() const;

    BaseMob* m_mob = nullptr;
    AnimationBehaviour* m_animation = nullptr;
    float m_score = 0.0f;
    float m_scoreDegradationSpeed = 0.0f;
    float m_excitationStage1 = 0.0f;
    float m_excitationStage2 = 0.0f;
    SafeRef<GameObject> m_vibrationSound;
};
