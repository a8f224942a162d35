// An object that can bring something forth when asked (a nest breeding a creature): Spawn plays
// its spawning and, at the moment the creature should appear, calls the on-spawned callback once
// and empties it.
#pragma once

#include <functional>

class ISpawnable
{
public:
    virtual ~ISpawnable() = default;
    virtual void Spawn() = 0;

    // Set by whoever asks for the spawn; called at most once, then emptied. A new callback
    // replaces one that has not been called yet.
    std::function<void()> onSpawned;
};
