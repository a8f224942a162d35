// A portal shard: a small numbered stone lying in the world that glows, falls and bounces like a
// loose object; activated by the player it plays its activation and then hands its chunk to the
// great portal. Its number (1 to 11) also names its skin.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/render/DLight.h"
#include "core/HashString.h"

#include <cstdint>
#include <string>

class PortalShardEntity : public ItemEntity, public StateEntity, public DLight, public NetworkParamsManager
{
public:
    static constexpr int32_t kDrawLayer = 88;
    static constexpr int32_t kGlowLayer = 97;
    static constexpr float kGravity = 400.0f;
    static constexpr float kFriction = 2000.0f;
    static constexpr float kMaxBounce = 80.0f;
    static constexpr float kBoxWidth = 40.0f;
    static constexpr float kBoxHeight = 30.0f;
    static constexpr float kPushSideways = 160.0f;
    static constexpr float kPushUp = 320.0f;
    static const HashString kActivate;
    static const HashString kRemove;
    static const HashString kSetChunkParam;
    static constexpr const char* kGlow = "scroll_glow";

    // A white point light follows the shard; no number yet (-1).
    PortalShardEntity();
    ~PortalShardEntity() override;

    // The template's states.
    void SetItem(Item* item) override;

    int32_t GetNumber() const { return m_number; }
    const std::string& GetSkinName() const { return m_skinName; }
    const vec2f& GetVelocity() const { return m_velocity; }
    void SetVelocity(const vec2f& velocity) { m_velocity = velocity; }
    int32_t GetGlowHandle() const { return m_glow; }

    // "skin" (number): the shard's number and skin; "add_random_velocity": a push sideways and up.
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // The player's click: the glow stops and the activation plays.
    void OnActivated() override;
    // Whether the world point's cell is the shard's cell.
    bool IsClickedAt(const vec2f& point) override;
    // Breaking a shard down never removes it.
    bool CanBeCrashed() override { return false; }

    // The frame, the state, the number to the others, the glow and the motion.
    void Update(float dt) override;
    // The skin of the number once the media are loaded.
    void OnFirstUpdate(float dt) override;
    // One frame's fall, bounce and friction against the world's blocks.
    void Move(float dt);
    // A copy takes the host's number, and a push.
    void OnNetParamChanged(uint32_t nameHash, int32_t value) override;
    // The glow, then the shard.
    void DrawImage(float dx, float dy, int32_t index) override;
    vec2f GetPosition(int32_t cellSize) const override;

    // The number, the state record, the placed entity's record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

protected:
    void OnStateChanged(const HashString& name) override;
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override;
    bool IsStateOwnerAwaitingServer() const override;
    uint64_t GetStateOwnerNetworkId() const override;

private:
    bool IsCopy() const { return GetFlag() != 0; }
    void SetNumber(int32_t number, const std::string& skin);

    std::string m_skinName;
    int32_t m_number = -1;
    int32_t m_glow = -1;
    vec2f m_velocity{0.0f, 0.0f};
};
