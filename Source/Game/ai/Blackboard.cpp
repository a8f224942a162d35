// The blackboard: entries, their announcement and their record.
#include "Source/Game/ai/Blackboard.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/world/WorldDayNight.h"
#include "core/FileUtils.h"

// Keeps named values in a map keyed by name hash and separates changing a value from announcing
// it. SetValue only stores and marks; LateUpdate later clears the mark and calls the entry's
// listeners. The static calls look the board up each time and do without one: reads give an empty
// value, writes are lost. Saving covers names and values but not listeners, and loading marks each
// entry so that the next late update announces it.
REGISTER_GAME_BEHAVIOUR(Blackboard)

namespace
{
// The night's sky turns red while the blood moon is up.
[[maybe_unused]] const bool s_bloodMoonQueryInstalled =
    (WorldDayNight::SetBloodMoonQuery(
         [] { return Blackboard::GetValue(HashString("bloodmoon_active")).AsBool(false); }),
     true);
} // namespace

Blackboard::~Blackboard() { ForgetInstance(this); }

Blackboard* Blackboard::Find() { return Instance(); }

Blackboard::Entry& Blackboard::EntryOf(const HashString& name)
{
    // The text is kept only when the entry is made; a second name with the same hash shares the
    // entry under the first name.
    auto [it, added] = m_entries.try_emplace(name.Hash());
    if (added)
        it->second.name = name.Text();
    return it->second;
}

SimpleVariant Blackboard::GetValue(const HashString& name)
{
    Blackboard* board = Find();
    // Reading a missing name also creates its entry, which is then saved with the others.
    return board ? board->EntryOf(name).value : SimpleVariant();
}

void Blackboard::SetValue(const HashString& name, const SimpleVariant& value)
{
    Blackboard* board = Find();
    if (!board)
        return;
    Entry& entry = board->EntryOf(name);
    // Marked without comparing: setting 3 and then 5 before the late update gives one
    // announcement, with 5.
    entry.changed = 1;
    entry.value = value;
}

void Blackboard::Subscribe(const HashString& name, Listener* listener)
{
    // Ownership is taken before the checks, so the early return deletes the listener instead of
    // leaking it.
    std::unique_ptr<Listener> owned(listener);
    Blackboard* board = Find();
    if (!board || !owned)
        return;
    board->EntryOf(name).listeners.push_back(std::move(owned));
}

void Blackboard::Update(float dt)
{
    (void)dt;
    Behaviour::Debugger::Clear();
}

void Blackboard::LateUpdate(float dt)
{
    (void)dt;
    for (auto& [hash, entry] : m_entries)
    {
        if (!entry.changed)
            continue;
        // Cleared before the calls: a listener that sets this same entry marks it again, and that
        // change is announced at the next late update. Clearing afterwards would lose it.
        entry.changed = 0;
        // By index: a listener may subscribe another one to the same entry.
        for (size_t i = 0; i < entry.listeners.size(); ++i)
            (*entry.listeners[i])(entry.value);
    }
}

void Blackboard::SaveState(IByteStream& stream)
{
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_entries.size()));
    for (const auto& [hash, entry] : m_entries)
    {
        FileUtils::WriteString(stream, entry.name);
        uint8_t packed[SimpleVariant::kPackedSize];
        entry.value.Pack(packed);
        stream.WriteBytes(packed, sizeof packed);
        FileUtils::WriteString(stream, entry.value.text);
    }
}

bool Blackboard::LoadState(IByteStream& stream)
{
    // Listeners go with their entries, so a subscriber from before the load must subscribe again
    // to hear changes.
    m_entries.clear();
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        std::string name;
        uint8_t packed[SimpleVariant::kPackedSize];
        std::string text;
        if (!FileUtils::ReadString(stream, name) || !stream.ReadBytes(packed, sizeof packed) ||
            !FileUtils::ReadString(stream, text))
            return false;
        // The hash is not in the record but worked out again from the name; a name occurring twice
        // keeps its later value.
        Entry& entry = EntryOf(HashString(String(name)));
        entry.value.Unpack(packed);
        entry.value.text = text;
        entry.changed = 1;
    }
    return true;
}
