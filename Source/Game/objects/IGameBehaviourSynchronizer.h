// Companion of a behaviour in a networked game: bound to the behaviour when it is attached and
// deleted with it; writes the behaviour's state as a compact snapshot and applies a peer's one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class GameBehaviour;

class IGameBehaviourSynchronizer
{
public:
    virtual ~IGameBehaviourSynchronizer() = default;
    virtual void Attach(GameBehaviour* behaviour) = 0;
    // The behaviour's state as a snapshot buffer.
    virtual std::vector<uint8_t> Serialize() = 0;
    // Applies a snapshot; a buffer that is shorter than its entry count says is refused whole.
    // False when refused.
    virtual bool Deserialize(const uint8_t* data, size_t size) = 0;
};
