// The animal trap: a placed cage that watches its cell while open, closes on a small animal that
// may be caught, holds it while it lives and opens again when it is gone or the player uses the
// cell; after its "count" catches it wears out and goes. Every live trap is in the class's list,
// through which the creatures and the world find the trap at a cell.
// The cage is drawn in two parts so that a caught animal is inside it: the back in the trap's own
// layer, the front (its skeleton's last two slots) in a layer over the creatures.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/render/AnimationContainer.h"
#include "core/HashString.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class AnimalTrapEntity : public ItemEntity, public AnimationContainer, public StateEntity, public NetworkParamsManager
{
public:
    static const HashString kOpen;
    static const HashString kClosing;
    static const HashString kClosed;
    static const HashString kOpening;
    // Seconds an opened trap waits before it watches its cell.
    static constexpr float kCatchDelay = 5.0f;
    // A creature is caught only this close to the trap horizontally (world units).
    static constexpr float kCatchReach = 10.0f;
    // Catches before the trap wears out when its template sets no "count".
    static constexpr float kDefaultCount = 3.0f;
    // The wearing out: its fade and the time until the world removes it.
    static constexpr float kFadeTime = 0.4f;
    static constexpr float kRemovalTime = 1.4f;
    // The dwarves' jobs at the cell that an opening trap cancels.
    static constexpr uint32_t kTaskMask = 0x400;

    // Joins the list of traps with its state table.
    AnimalTrapEntity();
    ~AnimalTrapEntity() override;
    AnimalTrapEntity(const AnimalTrapEntity&) = delete;
    AnimalTrapEntity& operator=(const AnimalTrapEntity&) = delete;

    // Every live trap, in the order they were made.
    static const std::vector<AnimalTrapEntity*>& GetAll() { return s_all; }

    // Its tweens; then, unless it is marked removed, the entity's frame and, on the machine that
    // runs it, the state, the caught id for the peers, the watch over its cell and its animal.
    void Update(float dt) override;
    // The layer of the cage's front, over the creatures.
    static constexpr int32_t kFrontLayer = 88;
    // The skeleton's slots of the back part (behind the animal) and of the front part.
    static constexpr int32_t kBackFirstSlot = 0;
    static constexpr int32_t kBackLastSlot = 3;
    static constexpr int32_t kFrontFirstSlot = 4;
    static constexpr int32_t kFrontLastSlot = 5;

    // Drawn in the colour of its fade: the back part in its own layer, the front part in
    // kFrontLayer.
    bool Draw(const vec2f& offset) override;
    // Drawing 0 the back, drawing 1 the front: the skeleton limited to its slots of that side. Without a
    // skeleton the picture is drawn once, as the back part.
    void DrawImage(float dx, float dy, int32_t part) override;
    void SetPosition(const vec2f& position) override { ItemEntity::SetPosition(position); }
    using ItemEntity::SetPosition;

    // The trap's cell is the cell.
    bool StandsAt(const vec2i& cell) const { return GetCellPos() == cell; }
    bool IsClosed() const { return IsState(kClosed); }
    // The player used the trap's cell: it opens unless it is open.
    void Reopen();

    uint64_t GetCaughtId() const { return m_caughtId; }
    float GetCatchDelay() const { return m_catchDelay; }
    int32_t GetCatches() const { return m_catches; }

    // A caught id from the host ("NET_PARAM_CATCHED_UID", the id's low and high halves).
    void OnNetParamReceived(uint32_t nameHash, const NetParamValue& value) override;

    // Catches, caught id (8 bytes), the entity's record, the state record.
    void SaveState(IByteStream& stream) override;
    // The record in the form of the file's version; false at the first short read.
    bool LoadState(IByteStream& stream) override;

protected:
    void QueueMoreDrawers(const vec2f& offset, const Color4i& colour) override;
    void OnStateChanged(const HashString& name) override;
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override;
    bool IsStateOwnerAwaitingServer() const override { return GetFlag() != 0; }
    uint64_t GetStateOwnerNetworkId() const override { return GetIdentifier(); }

private:
    // The first creature that may be caught in the trap's cell, close to it; null when none.
    void Watch();
    float CountLimit() const;

    uint64_t m_caughtId = 0;
    float m_catchDelay = 0.0f;
    int32_t m_catches = 0;

    static inline std::vector<AnimalTrapEntity*> s_all;
};

// The first trap of the list that stands at the cell; null when none.
AnimalTrapEntity* FindAnimalTrapAtCell(const vec2i& cell);
