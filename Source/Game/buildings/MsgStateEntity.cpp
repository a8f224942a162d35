// The state entity driven by the message "state".
#include "Source/Game/buildings/MsgStateEntity.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/SpineAniWrapper.h"

// Drives an item entity's states from the value of the message "state". SetItem takes the state
// list from the template, and the first update picks a starting state unless one is already set.
// With a non-zero flag the state step is skipped, while the skeleton still advances.
REGISTER_GAME_OBJECT(MsgStateEntity)

void MsgStateEntity::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    if (item)
        AddStates(item->GetStates());
}

void MsgStateEntity::Update(float dt)
{
    const bool remote = GetFlag() != 0;
    if (m_initialPending && !remote && GetCurrentState().Hash() == 0 && GetCurrentState().Text().empty())
    {
        if (!GetStates().empty())
            SetState(GetStates().front().name);
        // Cleared even when the list is empty, so a later update makes no second attempt.
        m_initialPending = false;
    }
    ItemEntity::Update(dt);
    if (!remote)
        SyncAnimationState();
    if (SpineAniWrapper* skeleton = GetSkeleton())
        skeleton->Update(dt);
}

void MsgStateEntity::OnMessage(const String& message, const SimpleVariant& value)
{
    if (message == "state")
        SetState(HashString(value.ToString(String(), ',')));
}

IAnimation* MsgStateEntity::GetStateAnimation() { return GetSkeleton(); }

String MsgStateEntity::GetStateAnimationName(const HashString& state) const
{
    const Item* item = GetItem();
    return item ? item->GetParam(state) : String();
}
