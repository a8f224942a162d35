// The blackboard's entries (a stand-in that the behaviour trees of the AI grow).
#include "Source/Game/ai/Blackboard.h"

#include "Source/Game/objects/GameObjectManager.h"

Blackboard* Blackboard::Find()
{
    GameObjectManager* manager = GameObjectManager::InstanceIfExists();
    return manager ? manager->FindObjectOfType<Blackboard>() : nullptr;
}

Blackboard::Entry& Blackboard::EntryOf(const HashString& name)
{
    auto [it, added] = m_entries.try_emplace(name.Hash());
    if (added)
        it->second.name = name.Text();
    return it->second;
}

SimpleVariant Blackboard::GetValue(const HashString& name)
{
    Blackboard* board = Find();
    return board ? board->EntryOf(name).value : SimpleVariant();
}

void Blackboard::SetValue(const HashString& name, const SimpleVariant& value)
{
    Blackboard* board = Find();
    if (!board)
        return;
    Entry& entry = board->EntryOf(name);
    entry.changed = 1;
    entry.value = value;
}
