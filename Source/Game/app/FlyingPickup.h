// An item picked up in the world that flies to its place on the heads-up display.
#pragma once

#include "core/ReferenceCount.h"

#include <cstdint>
#include <functional>
#include <memory>

class engParticleEmitterRef;

// The flying object: advanced one step a frame by the game until it reports its arrival.
class PickupFlyer : public ReferenceCount
{
public:
    virtual void Step() = 0;
    virtual bool HasArrived() const = 0;
};

struct FlyingPickup
{
    // HUD targets of the flight.
    static constexpr int32_t kTargetInventory = 0;
    static constexpr int32_t kTargetCharacters = 1;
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
