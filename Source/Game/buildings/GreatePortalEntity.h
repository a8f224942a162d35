// The great portal: a placed entity that the colony rebuilds from eleven numbered chunks, one for
// each portal shard the player activates. Its skeleton shows one rock piece per placed chunk; the
// first chunk wakes it, the eleventh plays its finishing animation, opens it and ends the game.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/render/SpineAnimation.h"
#include "core/BBox.h"
#include "core/HashString.h"

#include <array>
#include <cstddef>
#include <cstdint>

class World;

class GreatePortalEntity : public ItemEntity, public StateEntity, public NetworkParamsManager
{
public:
    static constexpr int32_t kChunkCount = 11;
    static constexpr int32_t kDrawLayer = 74;
    static constexpr int32_t kEffectLayer = 97;
    // The size of the state blob: the chunks, a zero byte and the count.
    static constexpr size_t kNetStateSize = 16;
    // The notification kind of a found chunk, and the game event that tells the host.
    static constexpr int32_t kChunkEventKind = 22;
    static constexpr int32_t kChunkGameEvent = 8;
    // The cells uncovered around the portal when it wakes.
    static constexpr int32_t kRevealRadius = 5;
    static const HashString kDisable;
    static const HashString kDisableToIdle;
    static const HashString kIdle;
    static const HashString kFinish;
    static const HashString kSetPartsParam;
    static const HashString kEndGameEvent;
    static constexpr const char* kEffect = "portal_multiplayer_01";

    GreatePortalEntity();
    ~GreatePortalEntity() override;

    // The template's states.
    void SetItem(Item* item) override;

    // The great portal of the world: the first live placed entity whose template has
    // "greate_portal", when it is one; null otherwise and without a world.
    static GreatePortalEntity* Find(const World* world);

    // Places the chunk (0 to 10) on the host: the network value, the wake-up with the first, the
    // finish, the end of the game and the achievements with the eleventh, the appearance, the
    // event log and the host's game event. Nothing for a number outside 0 to 10, on a copy, or for
    // a chunk already placed.
    void AddChunk(int32_t number);
    bool HasChunk(int32_t number) const;
    int32_t GetChunkCount() const { return m_count; }
    // The skin of the placed chunks, the hint with the count, and the portal's effect once the
    // portal is complete and idle. Only with a skeleton.
    void UpdateAppearance();
    int32_t GetEffectHandle() const { return m_effect; }

    // The frame, the state, the dirty network values; a finishing portal opens at its skeleton's
    // "open_portal" event; the running effect follows the bone "portal".
    void Update(float dt) override;
    // The appearance once the media are loaded.
    void OnFirstUpdate(float dt) override;
    void OnWorldLoaded() override;
    // A copy places the chunk the host sends (0 to 10 only).
    void OnNetParamChanged(uint32_t nameHash, int32_t value) override;
    // Visible when the box of the template's "dead_radius_x" and "dead_radius_y" cells (5 and 8
    // without them) above and beside the portal meets the view.
    bool IsVisible() override;
    // The base drawing, then the portal's effect.
    void DrawImage(float dx, float dy, int32_t index) override;

    // The 16-byte blob for a joining peer; 0 (nothing written) for a smaller buffer.
    size_t WriteNetState(uint8_t* buffer, size_t size) const;
    // Takes the blob's chunks and count; a blob shorter than 16 bytes, or one whose count lies
    // outside 0 to 11, is ignored (false).
    bool ReadNetState(const uint8_t* buffer, size_t size);

    // The count, the chunks, the state record, the placed entity's record.
    void SaveState(IByteStream& stream) override;
    // A loaded portal that was finishing, or asleep with chunks placed, is idle. A count outside
    // 0 to 11 fails the load.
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
    void StartEffect();
    void UnlockCompletionAchievements();

    std::array<uint8_t, kChunkCount> m_chunks{};
    int32_t m_count = 0;
    SpineSkin m_appearance;
    int32_t m_effect = -1;
    BBox m_screenBox;
    bool m_screenBoxMade = false;
};
