// A placed entity whose state follows the message "state": the message's value names the state
// to enter. The states come from the template's "states" list; a state that plays once moves on
// to its successor on the machine that owns the entity, and every change goes to the other
// players, so a copy on another machine follows the owner's states.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "core/HashString.h"

class MsgStateEntity : public ItemEntity, public StateEntity
{
public:
    MsgStateEntity() = default;

    // The placed entity's template, then its state list in the template's order.
    void SetItem(Item* item) override;
    // An entity of this machine without a state enters the first one before its first frame; a
    // state set by a message before then stays. The placed entity's frame, then (this machine's
    // entity only) the state step, then the skeleton.
    void Update(float dt) override;
    // "state" enters the state its value names (a list's items joined with ","); any other
    // message is ignored.
    void OnMessage(const String& message, const SimpleVariant& value) override;

    // The placed entity's record alone: the state is entered again after a load.
    void SaveState(IByteStream& stream) override { ItemEntity::SaveState(stream); }
    bool LoadState(IByteStream& stream) override { return ItemEntity::LoadState(stream); }

    bool IsInitialStatePending() const { return m_initialPending; }

protected:
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override { return PrecacheMedia(); }
    // Another machine's copy changes its state only through messages.
    bool IsStateOwnerAwaitingServer() const override { return GetFlag() != 0; }
    uint64_t GetStateOwnerNetworkId() const override { return GetIdentifier(); }

private:
    bool m_initialPending = true;
};
