// The mana generator: a placed building that runs its template's states; each completed cycle of
// its "idle" animation adds the template's "use_mana" to the colony's mana, floats a "+1" with the
// mana icon and plays "mana_up". A light above it follows the "light_on" and "light_off" events of
// its skeleton. A loaded generator continues its idle cycle at the saved animation time.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/render/DLight.h"
#include "core/HashString.h"

#include <cstdint>

class ManaGeneratorEntity : public ItemEntity, public StateEntity, public DLight
{
public:
    static const HashString kIdle;
    // The light stands this far above the generator (world units).
    static constexpr float kLightHeight = 60.0f;
    // The light's reach when the template gives no "radius".
    static constexpr float kDefaultRadius = 5.0f;
    // The icon and the sound of a gain.
    static constexpr const char* kGainIcon = "gfx/ui/icons/mana_blue";
    static constexpr const char* kGainSound = "mana_up";

    ManaGeneratorEntity();
    ~ManaGeneratorEntity() override;
    ManaGeneratorEntity(const ManaGeneratorEntity&) = delete;
    ManaGeneratorEntity& operator=(const ManaGeneratorEntity&) = delete;

    // Takes the template's states, the light's reach ("radius") and colour ("color").
    void SetItem(Item* item) override;
    // The entity's frame, the state that follows the skeleton, then the light by the skeleton's
    // last event.
    void Update(float dt) override;

    // Mana points of one cycle: "use_mana" (1 by default), as an integer.
    int32_t GetManaPerCycle() const;
    bool IsLightOn() const { return m_lightOn; }
    float GetSavedAnimationTime() const { return m_savedAnimTime; }

    // The light: above the generator, shining while switched on by the skeleton.
    vec2f GetPosition(int32_t cellSize) const override;
    vec2i GetCell(int32_t cellSize) const override;
    bool IsActive() const override { return m_lightOn; }

    // The animation time (the skeleton's, or the saved one without it), the state record, the
    // placed entity's record.
    void SaveState(IByteStream& stream) override;
    // The animation time only in files above 409, the state record only from 408 on; false at the
    // first failed read.
    bool LoadState(IByteStream& stream) override;

protected:
    void OnStateChanged(const HashString& name) override;
    void OnStateAnimationDone(const HashString& name) override;
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override;
    bool IsStateOwnerAwaitingServer() const override { return GetFlag() != 0; }
    uint64_t GetStateOwnerNetworkId() const override { return GetIdentifier(); }

private:
    // The gain of one completed idle cycle.
    void ProduceMana();
    void SetLightOn(bool on);

    bool m_lightOn = false;
    float m_savedAnimTime = 0.0f;
};
