// The state entity driven by posted message names.
#include "Source/Game/buildings/MsgControlledEntity.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/SpineAniWrapper.h"

#include <string>

// Turns a text parameter and posted message names into states of an item entity. SetItem parses
// the "states" parameter into the state list, Post enters the state whose name is the message, and
// Update runs the entity's frame before the state step. The animation of a state is looked up in
// the template under the state's own name.
REGISTER_GAME_OBJECT(MsgControlledEntity)

std::vector<StateEntity::State> MsgControlledEntity::ParseStates(const String& text)
{
    std::vector<State> states;
    const std::string all(text.c_str());
    size_t start = 0;
    while (start <= all.size())
    {
        size_t end = all.find(',', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string entry = all.substr(start, end - start);
        // Stepping past the comma also ends the loop: at the last entry end is all.size(), so
        // start becomes size + 1.
        start = end + 1;
        if (entry.empty())
            continue;
        const size_t dash = entry.find('-');
        State state;
        state.name = HashString(entry.substr(0, dash));
        if (dash == std::string::npos)
            state.loop = 1;
        else
        {
            const size_t nextEnd = entry.find('-', dash + 1);
            // For "open-idle-x" dash is 4 and nextEnd is 9, so 9 - 4 - 1 = 4 characters from
            // position 5 give "idle".
            state.next = HashString(
                entry.substr(dash + 1, nextEnd == std::string::npos ? std::string::npos : nextEnd - dash - 1));
        }
        states.push_back(state);
    }
    return states;
}

void MsgControlledEntity::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    if (item)
        AddStates(ParseStates(item->GetParam(HashString("states"))));
}

void MsgControlledEntity::Update(float dt)
{
    ItemEntity::Update(dt);
    SyncAnimationState();
}

void MsgControlledEntity::Post(const String& message) { SetState(HashString(message)); }

void MsgControlledEntity::OnMessage(const String& message, const SimpleVariant& value)
{
    (void)message;
    (void)value;
}

IAnimation* MsgControlledEntity::GetStateAnimation() { return GetSkeleton(); }

String MsgControlledEntity::GetStateAnimationName(const HashString& state) const
{
    const Item* item = GetItem();
    return item ? item->GetParam(state) : String();
}
