// An item picked up in the world that flies to its place on the heads-up display.
#pragma once

#include "core/ReferenceCount.h"

#include <cstdint>
#include <functional>
#include <memory>

class engParticleEmitterRef;

class Sprite;

// The flying object: advanced one step a frame (by the frame's unscaled seconds) by the game until
// it reports its arrival; drawn above the heads-up display while it flies.
class PickupFlyer : public ReferenceCount
{
public:
    virtual void Step(float seconds) = 0;
    virtual bool HasArrived() const = 0;
    virtual void Draw() {}
};

// A picture flying by its own animations (an icon of a crafted product on its way to a quick
// slot): it has arrived once none of them plays.
class SpriteFlyer final : public PickupFlyer
{
public:
    explicit SpriteFlyer(Ref<Sprite> sprite);
    ~SpriteFlyer() override;
    void Step(float seconds) override;
    bool HasArrived() const override;
    void Draw() override;

private:
    Ref<Sprite> m_sprite;
};

struct FlyingPickup
{
    // HUD targets of the flight.
    static constexpr int32_t kTargetInventory = 0;
    static constexpr int32_t kTargetCharacters = 1;
    // A quick slot of the HUD panel (the slot index names it); no element bounces.
    static constexpr int32_t kTargetQuickSlot = 2;
    static constexpr int32_t kTargetDiamonds = 3;

    // Seconds before the flight starts.
    float delay = 0.0f;
    Ref<PickupFlyer> flyer;
    int32_t targetKind = kTargetInventory;
    // A trail that follows the flyer; may be null.
    std::shared_ptr<engParticleEmitterRef> trail;
    // A HUD slot to highlight on arrival, when below 18.
    int32_t slotIndex = -1;
    bool waitsWhilePaused = false;
    bool soundPending = false;
    // Called once at the first arrival frame, then dropped.
    std::function<void()> completion;
};
