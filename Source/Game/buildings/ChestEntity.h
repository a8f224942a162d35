// A placed chest that holds a prize: breaking it or digging at it opens it, and once its opening
// animation reaches the prize its contents go into the colony stock. Special chests of biome
// levels count for the match statistics, unlock an achievement or end the networked game.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "core/HashString.h"

#include <cstddef>
#include <cstdint>

class ChestEntity : public ItemEntity, public StateEntity
{
public:
    // What a chest asks of the networked game; the running game installs it, and without it the
    // requests are dropped.
    class IHost
    {
    public:
        // Adds the value to the match statistics' counter.
        virtual void AddMatchStatistic(int32_t counter, float value) = 0;
        // The networked game ends at the point.
        virtual void ShowNetworkGameEnd(const vec2f& at) = 0;

    protected:
        ~IHost() = default;
    };

    static const HashString kClosed;
    static const HashString kOpening;
    static const HashString kOpen;
    static const HashString kOnAttack;
    // The animation at which the prize is handed out.
    static constexpr const char* kPrizeAnimation = "prize";
    // The size of the state blob: the hash of the state's name.
    static constexpr size_t kNetStateSize = 4;
    // Boost chests opened in one run beyond which "ACH_OVERBOOST" is unlocked.
    static constexpr int32_t kOverboostCount = 4;

    ChestEntity();
    ~ChestEntity() override;

    static void SetHost(IHost* host) { s_host = host; }
    // The boost chests opened on biome levels since the program started.
    static int32_t GetBoostChestsOpened() { return s_boostChests; }
    static void ResetBoostChestsOpened() { s_boostChests = 0; }

    // A chest of this machine without a state closes; then the entity's frame and its state (its
    // skeleton takes the skin of its block type's "skin" property once it is made); an opening chest hands out its prize (once) when its animation reaches "prize", at once when it
    // has no skeleton or is not visible.
    void Update(float dt) override;
    // "dig": the chest shakes ("on_attack") and closes again.
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // A closed chest opens; never lets the world remove it.
    bool CanBeCrashed() override;
    // In a networked game, switching to "opening" marks the chest opened by this machine.
    void SetState(const HashString& name) override;
    bool IsOpenedHere() const { return m_openedHere; }
    bool HasPrize() const { return GetSecondFlag() != 0; }

    // The 4-byte hash of the state's name; 0 (nothing written) for a smaller buffer.
    size_t WriteNetState(uint8_t* buffer, size_t size) const;
    // Switches to the state of the blob's hash (a peer's doing: the chest is not marked opened
    // here); a blob shorter than 4 bytes, or one that names no state of the table, is ignored.
    // False when ignored.
    bool ReadNetState(const uint8_t* buffer, size_t size);

    // The placed entity's record, then the state record.
    void SaveState(IByteStream& stream) override;
    // The state record only in files above 284.
    bool LoadState(IByteStream& stream) override;

protected:
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override;
    bool IsStateOwnerAwaitingServer() const override;
    uint64_t GetStateOwnerNetworkId() const override;

private:
    void HandOutPrize();

    bool m_openedHere = false;
    bool m_skinDone = false;
    static inline IHost* s_host = nullptr;
    static inline int32_t s_boostChests = 0;
};
