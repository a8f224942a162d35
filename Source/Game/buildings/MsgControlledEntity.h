// A placed entity that enters the state a posted message names. Its states come from the
// template's parameter "states": entries split at ",", each "name" a state that stays and each
// "name-next" a state that plays once and then moves on to next.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "core/HashString.h"

#include <vector>

class MsgControlledEntity : public ItemEntity, public StateEntity
{
public:
    MsgControlledEntity() = default;

    // The states of a "states" parameter, in its order: empty entries are skipped, parts after
    // the second of an entry ignored.
    static std::vector<State> ParseStates(const String& text);

    // The placed entity's template, then the states of its "states" parameter.
    void SetItem(Item* item) override;
    // The placed entity's frame, then the state step.
    void Update(float dt) override;
    // Enters the state of the message's name; a message with a value is not for this entity.
    void Post(const String& message) override;
    void OnMessage(const String& message, const SimpleVariant& value) override;

    // The placed entity's record alone: the state is entered again after a load.
    void SaveState(IByteStream& stream) override { ItemEntity::SaveState(stream); }
    bool LoadState(IByteStream& stream) override { return ItemEntity::LoadState(stream); }

protected:
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override { return PrecacheMedia(); }
    bool IsStateOwnerAwaitingServer() const override { return GetFlag() != 0; }
    uint64_t GetStateOwnerNetworkId() const override { return GetIdentifier(); }
};
