/*
 * Forwards steps and drawing to the held sprite, and does nothing without one.
 */
#include "Source/Game/app/FlyingPickup.h"

#include "Source/Game/render/Sprite.h"

#include <utility>

SpriteFlyer::SpriteFlyer(Ref<Sprite> sprite) : m_sprite(std::move(sprite)) {}

SpriteFlyer::~SpriteFlyer() = default;

void SpriteFlyer::Step(float seconds)
{
    if (m_sprite && m_sprite->IsAnyPlaying())
        m_sprite->UpdateAnimations(seconds);
}

// A null sprite counts as arrived, so its flight cannot wait forever.
bool SpriteFlyer::HasArrived() const { return !m_sprite || !m_sprite->IsAnyPlaying(); }

void SpriteFlyer::Draw()
{
    if (m_sprite)
        m_sprite->Draw(false);
}
