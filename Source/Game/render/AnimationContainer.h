// Holder of the tweens that act on one object: its position offset, angle, scale and colour.
// Stand-in: the tween list with its update pass and the transform values; the owners' overrides
// of the accessors come with the animations.
#pragma once

#include "Source/Game/render/AnimationBase.h"
#include "core/Vec2.h"

#include <array>
#include <cstdint>
#include <vector>

class AnimationContainer
{
public:
    AnimationContainer() = default;
    virtual ~AnimationContainer();
    AnimationContainer(const AnimationContainer&) = delete;
    AnimationContainer& operator=(const AnimationContainer&) = delete;

    // Appends the tween (null: nothing); a delay not above 0 starts it at once. A held tween
    // waits untouched until it is released.
    virtual void AddAnimation(const Ref<AnimationBase>& tween, float delay, bool held);
    virtual void SetColor(const std::array<int32_t, 4>& colour) { m_colour = colour; }
    virtual std::array<int32_t, 4> GetColor() const { return m_colour; }
    virtual void SetScale(float scale) { m_scale = scale; }
    virtual float GetScale() const { return m_scale; }
    virtual void SetPosition(const vec2f& position) { m_position = position; }
    virtual vec2f GetPosition() const { return m_position; }
    virtual void SetAngle(float angle) { m_angle = angle; }
    virtual float GetAngle() const { return m_angle; }
    // One pass: waiting tweens count their delay down, started ones advance, finished ones leave
    // (the last takes the freed place).
    virtual void UpdateAnimations(float dt);

    // Releases every tween.
    void StopAll();
    size_t Count() const { return m_tweens.size(); }
    // True while a tween that is not held is in the list.
    bool IsAnyPlaying() const;
    bool IsEmptied() const { return m_emptied; }
    bool HasColorOverride() const { return m_colorOverride; }
    void SetColorOverride(bool on) { m_colorOverride = on; }

private:
    bool m_colorOverride = false;
    std::vector<Ref<AnimationBase>> m_tweens;
    bool m_emptied = false;
    float m_angle = 0.0f;
    float m_scale = 1.0f;
    std::array<int32_t, 4> m_colour{255, 255, 255, 255};
    vec2f m_position{0.0f, 0.0f};
};
