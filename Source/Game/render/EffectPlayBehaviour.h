// Plays a particle effect that follows its object, and removes the object when the effect ends.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

#include <cstdint>

class EffectPlayBehaviour : public GameBehaviour
{
public:
    // The effects' draw layer and fade-in.
    static constexpr int32_t kLayer = 97;
    static constexpr float kFadeIn = 0.5f;
    // The fade of a stop, and the seconds a looping effect still lives after it.
    static constexpr int32_t kStopFade = 30;
    static constexpr float kStopTime = 5.0f;

    // Reads "transpose".
    void Awake() override;
    // Places the effect at the object and turns it with the object.
    void Start() override;
    // Removes the object once the effect is finished (or there is none); moves and turns the
    // effect with the object.
    void LateUpdate(float dt) override;
    void OnEnable() override { PlayEffect(); }
    // Both stop the effect with a fade and forget it; enabling again plays it anew.
    void OnDisable() override { StopEffect(); }
    void OnDestroy() override { StopEffect(); }

    // Plays "effect" (with "time" and "loop") unless an effect is playing already.
    void PlayEffect();

    int32_t GetEffect() const { return m_effect; }
    bool IsTransposed() const { return m_transpose; }

private:
    void StopEffect();

    bool m_transpose = false;
    int32_t m_effect = -1;
    float m_stopTime = kStopTime;
};
