// A behaviour that owns one skeleton instance for its object and a tint colour for it; other
// behaviours reach the skeleton through it.
// Stand-in: the skeleton is given by SetEntity (or made by a subclass), advanced every update
// while it is on screen and let go on destruction; making it from parameters, random skins,
// the start animation, the view test and queued drawing come with the skeletal behaviours.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/ISpineEntityable.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/ReferenceCount.h"

#include <array>

class SpineBehaviour : public GameBehaviour, public ISpineEntityable
{
public:
    // Red, green, blue and alpha in 0..1.
    using Colour = std::array<float, 4>;

    ~SpineBehaviour() override = default;

    // Advances the skeleton by the frame time unless it is off screen.
    void Update(float dt) override
    {
        if (m_entity && !m_entity->IsOffScreen())
            m_entity->Update(dt, true);
    }
    // Lets the skeleton go.
    void OnDestroy() override { m_entity = nullptr; }

    SpineAnimationEntity* GetSpineEntity() override { return m_entity.Get(); }
    void SetEntity(Ref<SpineAnimationEntity> entity) { m_entity = std::move(entity); }
    const Colour& GetColor() const { return m_colour; }
    void SetColor(const Colour& colour) { m_colour = colour; }

protected:
    Ref<SpineAnimationEntity> m_entity;
    Colour m_colour{1.0f, 1.0f, 1.0f, 1.0f};
};
