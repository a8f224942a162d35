// Base of everything that tweens act on (creatures, world entities, game sprites, frame-animation
// players): a transform of position offset, angle, scale and colour, and the running tweens.
#pragma once

#include "Source/Game/render/AnimationBase.h"
#include "core/Color4i.h"
#include "core/Vec2.h"

#include <cstddef>
#include <vector>

class AnimationContainer
{
public:
    AnimationContainer() = default;
    // Releases every tween.
    virtual ~AnimationContainer();
    AnimationContainer(const AnimationContainer&) = delete;
    AnimationContainer& operator=(const AnimationContainer&) = delete;

    // Appends the tween (the list takes a reference) and makes this container its target. A
    // tween without a delay (0 or less) is started at once. The delay is stored as given, so such
    // a tween is started once more by its first pass. Null does nothing.
    virtual void AddAnimation(AnimationBase* tween, float delay = 0.0f, bool held = false);

    // The accessors that tweens drive. Owners override them to act on their own transform.
    virtual void SetColor(const Color4i& colour) { m_color = colour; }
    virtual const Color4i* GetColor() const { return &m_color; }
    virtual void SetScale(float scale) { m_scale = scale; }
    virtual float GetScale() const { return m_scale; }
    virtual void SetPosition(const vec2f& position) { m_position = position; }
    virtual vec2f GetPosition() const { return m_position; }
    virtual void SetAngle(float degrees) { m_angle = degrees; }
    virtual float GetAngle() const { return m_angle; }

    // One pass over the tweens in list order, called by the owner once per update: a held tween
    // is skipped; a waiting one counts its delay down and is started when it runs out; then the
    // tween is updated, and removed when it has finished (the last tween of the list takes its
    // place and is updated in the same pass).
    virtual void UpdateAnimations(float dt);

    // Releases every tween and clears the emptied flag.
    void StopAll();
    size_t Count() const { return m_tweens.size(); }
    // True when at least one tween of the list is not held.
    bool IsAnyPlaying() const;
    const std::vector<Ref<AnimationBase>>& GetAnimations() const { return m_tweens; }

    // Set by fade tweens: drawing then uses the container's colour as the drawing colour.
    bool IsColorOverridden() const { return m_colorOverride; }
    void SetColorOverride(bool on) { m_colorOverride = on; }
    // Set when the last tween finished and was removed; cleared by adding a tween and by StopAll.
    bool IsEmptied() const { return m_emptied; }

protected:
    bool m_colorOverride = false;
    std::vector<Ref<AnimationBase>> m_tweens;
    bool m_emptied = false;
    float m_angle = 0.0f;
    float m_scale = 1.0f;
    Color4i m_color{255, 255, 255, 255};
    vec2f m_position{0.0f, 0.0f};
};
