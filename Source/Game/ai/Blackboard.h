// The scene-wide store of named values through which separate objects talk without holding
// references: one sets "tornado_off", another reads it. It exists at most once in the scene, as a
// behaviour of some game object.
// Stand-in: the entries and their read and write; the change listeners, their announcement in the
// late update, saving and creation by class name come with the AI's blackboard.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/HashString.h"
#include "core/SimpleVariant.h"

#include <cstdint>
#include <map>

class Blackboard : public GameBehaviour
{
public:
    // The value under the name in the scene's blackboard (an entry made empty when missing); an
    // empty value when the scene has no blackboard.
    static SimpleVariant GetValue(const HashString& name);
    // Stores the value and marks the entry changed; nothing without a blackboard.
    static void SetValue(const HashString& name, const SimpleVariant& value);
    // The first blackboard behaviour of the scene, or null.
    static Blackboard* Find();

private:
    struct Entry
    {
        String name;
        SimpleVariant value;
        uint8_t changed = 0;
    };
    // Finds or makes the entry; names are compared by their hash alone.
    Entry& EntryOf(const HashString& name);

    std::map<uint32_t, Entry> m_entries;
};
