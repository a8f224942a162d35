// The scene-wide store of named values through which separate objects talk without holding
// references: one sets "tornado_off", another reads it or is told when it changes. It exists at
// most once in the scene, as a behaviour of some game object, and is saved with that object.
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/SingletonBehaviour.h"
#include "core/Delegate.h"
#include "core/HashString.h"
#include "core/SimpleVariant.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class Blackboard : public GameBehaviour, public SingletonBehaviour<Blackboard>, public Behaviour::Debugger
{
public:
    using Listener = delegate<void(const SimpleVariant&)>;

    struct Entry
    {
        String name;
        SimpleVariant value;
        uint8_t changed = 0;
        // Owned; called in order of subscription.
        std::vector<std::unique_ptr<Listener>> listeners;
    };

    ~Blackboard() override;

    // The value under the name (an entry made empty when missing); an empty value when the scene
    // has no blackboard.
    static SimpleVariant GetValue(const HashString& name);
    // Stores the value and marks the entry changed, even for the same value; nothing without a
    // blackboard.
    static void SetValue(const HashString& name, const SimpleVariant& value);
    // The entry owns the listener from now on; there is no unsubscribe. Without a blackboard the
    // listener is dropped.
    static void Subscribe(const HashString& name, Listener* listener);
    // The scene's blackboard, or null; looked up again while there is none.
    static Blackboard* Find();

    // Finds or makes the entry; names are compared by their hash alone.
    Entry& EntryOf(const HashString& name);
    const std::map<uint32_t, Entry>& GetEntries() const { return m_entries; }

    // Clears the debugger's lists.
    void Update(float dt) override;
    // Announces each entry changed since the last announcement once, with its last value, in key
    // order.
    void LateUpdate(float dt) override;
    // int32 count, then per entry in key order its name, the 17-byte value (tag byte and slot)
    // and the value's text. No enabled byte.
    void SaveState(IByteStream& stream) override;
    // Drops every entry (and its listeners), then reads the record; every loaded value is
    // announced at the next late update. False on a failed read, keeping what was read.
    bool LoadState(IByteStream& stream) override;

private:
    std::map<uint32_t, Entry> m_entries;
};
