// The spirit of a dead dwarf: a placed entity that appears ("arrive"), flies to the colony's soul
// keeper ("fly"), fades out near it and, once out of sight, removes itself and tells its dwarf
// "soul_keep". The world makes one for every template with the property "dwarf_spirit".
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/render/AnimationContainer.h"
#include "core/HashString.h"
#include "core/Vec2.h"

#include <cstdint>

class DwarfGhost : public ItemEntity, public StateEntity, public AnimationContainer
{
public:
    static const HashString kArrive;
    static const HashString kFly;
    // The flight: speed (units per second), the fastest turn (degrees per second), the distance
    // at which the fade starts, the fade's length and the margin of the view (world units).
    static constexpr float kSpeed = 80.0f;
    static constexpr float kMaxTurnRate = 30.0f;
    static constexpr float kFadeDistance = 170.0f;
    static constexpr float kFadeTime = 0.7f;
    static constexpr int32_t kViewMargin = 60;

    DwarfGhost() = default;
    ~DwarfGhost() override;

    // Reads the states of the template.
    void SetItem(Item* item) override;
    // The first update enters "arrive" and picks the target: the middle of the home cell on a
    // biome level, else the first soul keeper (none: the ghost rises and leaves). Each update
    // steps the animations, the entity and its state; in "fly" it steers towards the target and
    // starts its fade within 170 units; once leaving, it waits while it is in view and its
    // animations run, then removes itself and sends its dwarf "soul_keep".
    void Update(float dt) override;
    // "id": the value becomes the dwarf id; other messages are ignored.
    void OnMessage(const String& message, const SimpleVariant& value) override;
    void SetValue(const String& name, const SimpleVariant& value);
    // The entity's position; the fade's tweens move nothing.
    void SetPosition(const vec2f& position) override { ItemEntity::SetPosition(position); }
    using ItemEntity::SetPosition;
    // Draws in the colour of its fade.
    bool Draw(const vec2f& offset) override;
    // The dwarf id (8 bytes), the state record, then the entity record.
    void SaveState(IByteStream& stream) override;
    // The dwarf id is 4 bytes in files older than 64-bit ids. False as soon as a part fails.
    bool LoadState(IByteStream& stream) override;

    uint64_t GetDwarfId() const { return m_dwarfId; }
    const vec2f& GetTarget() const { return m_target; }
    const vec2f& GetVelocity() const { return m_velocity; }
    bool IsLeaving() const { return m_done != 0; }
    // The heading (degrees) of the ghost: 0 upwards, 90 to the left, 270 to the right.
    float GetHeading() const;

protected:
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override;
    bool IsStateOwnerAwaitingServer() const override;

private:
    void PickTarget();
    void Fly(float dt);
    // Whether the ghost may go: out of view, or its animations are over.
    bool MayLeave() const;

    vec2f m_target{0.0f, 0.0f};
    uint64_t m_dwarfId = 0;
    vec2f m_velocity{0.0f, 0.0f};
    uint8_t m_done = 0;
    bool m_started = false;
};
