// The behaviour that owns one skeleton instance for its object: made from the skeletal-animation
// catalogue with a random skin and a looping start animation, advanced every frame (frozen off
// screen when asked), tinted by a colour of its own and queued for drawing on request. Other
// behaviours reach the skeleton through it.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/ISpineEntityable.h"
#include "Source/Game/render/IColor.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/Color4i.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <array>
#include <cstdint>

class SpineBehaviour : public GameBehaviour, public IColor, public ISpineEntityable
{
public:
    // Red, green, blue and alpha in 0..1.
    using Colour = std::array<float, 4>;

    SpineBehaviour() = default;
    // With a skeleton its maker has set up: the parameters make no other one and set no skin or
    // animation on it.
    explicit SpineBehaviour(Ref<SpineAnimationEntity> entity) : m_entity(std::move(entity)) {}
    ~SpineBehaviour() override = default;

    // Without a skeleton yet: makes one of the catalogue's "spine" (not advanced by the
    // catalogue), sets one of the comma-separated "skins" at random and plays "animation" in a
    // loop. Always: "pause_instead_fake" = "true" freezes the skeleton off screen.
    void Awake() override;
    // Marks the skeleton off screen when the object's box is out of view, and advances it unless
    // it is off screen and frozen there.
    void Update(float dt) override;
    // Lets the skeleton go.
    void OnDestroy() override { m_entity = nullptr; }

    // Queues the skeleton into the layer, drawn at the screen point with the scale and tinted by
    // the colour; nothing without a skeleton.
    void PushDraw(int32_t layer, const vec2f& screenPoint, float scale);

    SpineAnimationEntity* GetSpineEntity() override { return m_entity.Get(); }
    void SetEntity(Ref<SpineAnimationEntity> entity) { m_entity = std::move(entity); }
    void SetColor(const Color4f& colour) override { m_colour = {colour.r, colour.g, colour.b, colour.a}; }
    Color4f GetColor() override { return Color4f(m_colour[0], m_colour[1], m_colour[2], m_colour[3]); }
    void SetColor(const Colour& colour) { m_colour = colour; }
    const Colour& GetColour() const { return m_colour; }
    bool IsPauseInsteadFake() const { return m_pauseInsteadFake; }

    // Each component x 255, truncated and clamped to 0..255.
    static Color4i ToBytes(const Colour& colour);

protected:
    bool m_pauseInsteadFake = false;
    Ref<SpineAnimationEntity> m_entity;
    Colour m_colour{1.0f, 1.0f, 1.0f, 1.0f};
};
